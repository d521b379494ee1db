#include "application/screens/whiteboard/board_share_to_chat_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/home/avatar_view.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

Gtk::Widget* topPage() {
  auto* top = appNavigator().top();
  return top ? top->widget : nullptr;
}

platform::Task<void> uploadBoardAndSend(std::shared_ptr<ApiClient> api, std::string path, std::string conversationId,
                                        platform::CancellationToken cancel, UploadProgressFn progress) {
  MediaService service(api);
  MediaUploadOptions options;
  options.cancelToken = cancel;
  options.fileName = "board.png";
  options.onProgress = progress;
  auto uploading = service.uploadFile(path, options);
  MediaInfo media = co_await std::move(uploading);
  auto& chat = platform::state::notifierOf(appProviderContainer(), chatProvider(conversationId));
  nlohmann::ordered_json payload{{"type", "image"}, {"media", media.toJson()}};
  auto sending = chat.send(std::move(payload));
  co_await std::move(sending);
}

}  // namespace

BoardShareToChatScreen::BoardShareToChatScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()), path_(page.arg) {
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(tr("Share in chat", "Megosztás chatbe"));
  title->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  scroll->add(list_);
  pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  scope_.listen(visibleChatsProvider, [this](const auto*, const auto&) { rebuild(); });
  scope_.listen(usersProvider, [this](const auto*, const auto&) { rebuild(); });
  show_all();
  rebuild();
}

BoardShareToChatScreen::~BoardShareToChatScreen() {
  // Left without choosing: the exported picture is not needed any more.
  if (!sent_ && !path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

void BoardShareToChatScreen::rebuild() {
  discardChildren(list_);
  rows_.clear();
  const auto* list = scope_.read(visibleChatsProvider).valueOrNull();
  if (!list) return;  // loading or failed: an empty list
  const auto& users = scope_.read(usersProvider);
  const auto me = scope_.read(signedInUserInputProvider);
  const std::string myId = me ? me->id : std::string();
  for (const auto& c : *list) {
    std::string name;
    auto* avatar = Gtk::make_managed<AvatarView>(18);
    if (c.type == "group") {
      name = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
      avatar->showGroup(name, c.avatarUrl);
    } else {
      std::string other = myId;
      for (const auto& m : c.members)
        if (m != myId) {
          other = m;
          break;
        }
      const auto user = lookupAppUser(users.valueOrNull(), other);
      name = user ? user->displayName : "...";
      avatar->showUser(user);
    }
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* label = Gtk::make_managed<Gtk::Label>(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    b->add(*row);
    b->set_relief(Gtk::RELIEF_NONE);
    const std::string id = c.id;
    b->signal_clicked().connect([this, id, name] {
      sent_ = true;
      auto path = path_;
      popAppRoute(appNavigator());  // `this` is gone from here on
      sendBoardToChat(id, name, std::move(path)).detach();
    });
    list_.pack_start(*b, Gtk::PACK_SHRINK);
    rows_.push_back({id, name, b});
  }
  list_.show_all();
}

platform::Task<void> sendBoardToChat(std::string conversationId, std::string title, std::string path) {
  auto& container = appProviderContainer();
  auto api = container.read(apiClientInputProvider);
  MediaUploadItem item{conversationId, MediaUploadKind::image, "board.png", path, std::nullopt};
  MediaUploadWork work = [api, path, conversationId](platform::CancellationToken cancel, UploadProgressFn progress) {
    return uploadBoardAndSend(api, path, conversationId, std::move(cancel), std::move(progress));
  };
  MediaUploadWaitOptions options;
  options.onComplete = [title] {
    if (auto* at = topPage()) AppToast::success(at, tr("Board sent to ", "Tábla elküldve: ") + title);
  };
  options.onError = [](std::exception_ptr, const std::string& message) {
    if (auto* at = topPage()) AppToast::error(at, message);
  };
  auto wait = mediaUploadPort().enqueueAndWait(container, std::move(item), std::move(work), std::move(options));
  co_await std::move(wait);
  // The private export has been uploaded (or given up): it goes.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace vantrel
