/*
 * Lets the user pick a conversation, then uploads the exported board and sends it there as an
 * image message. The page only lives until the tap; the sending is a detached task that hands its
 * work to the upload queue and waits for it. The exported file has one owner at a time: the page
 * until a choice is made, then sendBoardToChat, and the flag sent_ marks the handover.
 */
#include "application/screens/whiteboard/board_share_to_chat_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

// Looked up when a message is due, because the picker page has closed by then. Null when no page
// is open, in which case the toast is skipped.
Gtk::Widget* topPage() {
  auto* top = appNavigator().top();
  return top ? top->widget : nullptr;
}

// The message is built from the upload's result, so nothing is sent unless the upload succeeded.
// Failures are not caught here: they leave as exceptions to whoever runs the work.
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
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), path_(page.arg) {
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
  list_ = Gtk::make_managed<ChatPickerList>(ChatPickerList::Options{.avatarSize = 18, .ellipsize = true},
                                            [this](const std::string& id, const std::string& name) {
                                              // Set before the page is popped, because the
                                              // destructor reads it: if it were still false, the
                                              // file would be deleted before the upload could read
                                              // it.
                                              sent_ = true;
                                              auto path = path_;
                                              popAppRoute(appNavigator());  // `this` is gone from here on
                                              // Detached because the page that started it is gone,
                                              // so no task scope of the page could hold it.
                                              sendBoardToChat(id, name, std::move(path)).detach();
                                            });
  list_->set_margin_start(12);
  list_->set_margin_end(12);
  scroll->add(*list_);
  pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

BoardShareToChatScreen::~BoardShareToChatScreen() {
  // Left without choosing: the exported picture is not needed any more.
  if (!sent_ && !path_.empty()) {
    // The error_code form does not throw on a file system error, which matters in a destructor. A
    // file that is already gone is not an error either.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

platform::Task<void> sendBoardToChat(std::string conversationId, std::string title, std::string path) {
  auto& container = appProviderContainer();
  auto api = container.read(apiClientInputProvider);
  MediaUploadItem item{conversationId, MediaUploadKind::image, "board.png", path, std::nullopt};
  // The captures are copies, so the work does not depend on this function's locals or on the
  // closed page, and each call starts a fresh upload from the same values.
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
  // The file has to outlast this wait, since the queued work reads it by path.
  auto wait = mediaUploadPort().enqueueAndWait(container, std::move(item), std::move(work), std::move(options));
  co_await std::move(wait);
  // The private export has been uploaded (or given up): it goes.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace vantrel
