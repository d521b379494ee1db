#include "application/screens/journal/journal_share_to_chat_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_attachment_viewer.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

// The toasts go to the page on top: the picker itself has closed.
Gtk::Widget* toastContext() {
  auto* top = appNavigator().top();
  return top ? top->widget : nullptr;
}

void sharedToast(const std::string& name) {
  if (auto* at = toastContext()) AppToast::success(at, tr("Shared with ", "Megosztva: ") + name);
}

// The upload job's work: the file to the server, then its media message, told delivered or not.
platform::Task<void> uploadAndSend(std::shared_ptr<ApiClient> api, std::string path, std::string fileName,
                                   std::string kind, std::string conversationId, std::shared_ptr<bool> delivered,
                                   platform::CancellationToken cancel, UploadProgressFn progress) {
  MediaService service(api);
  MediaUploadOptions options;
  options.cancelToken = cancel;
  options.fileName = fileName;
  options.onProgress = progress;
  MediaInfo media = co_await service.uploadFile(path, options);
  auto& chat = platform::state::notifierOf(appProviderContainer(), chatProvider(conversationId));
  nlohmann::ordered_json payload{{"type", kind}, {"media", media.toJson()}};
  *delivered = co_await chat.send(std::move(payload), /*awaitDelivery*/ true);
}

}  // namespace

JournalShareToChatScreen::JournalShareToChatScreen(const AppPage& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  const auto arg = platform::json::tryParse(page.arg).value_or(nullptr);
  const std::string itemId = arg.is_object() ? arg.value("item", std::string()) : std::string();
  const std::string attachmentId = arg.is_object() ? arg.value("attachment", std::string()) : std::string();
  auto journal = scope_.read(journalProvider);
  if (const auto* item = journal->state().view ? journal->state().view->find(itemId) : nullptr) {
    text_ = item->shareText();
    for (const auto& a : item->attachments)
      if (!attachmentId.empty() && a.localId == attachmentId) attachment_ = a;
  }
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(journalText(JournalText::menuShareToChat));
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

void JournalShareToChatScreen::rebuild() {
  discardChildren(list_);
  rows_.clear();
  const auto& chats = scope_.read(visibleChatsProvider);
  const auto* list = chats.valueOrNull();
  if (!list) return;  // loading or failed: an empty list
  const auto& users = scope_.read(usersProvider);
  const auto me = scope_.read(signedInUserInputProvider);
  const std::string myId = me ? me->id : std::string();
  for (const auto& c : *list) {
    std::string name;
    if (c.type == "group") {
      name = c.name && !c.name->empty() ? *c.name : tr("Group", "Csoport");
    } else {
      std::string other = myId;
      for (const auto& m : c.members)
        if (m != myId) {
          other = m;
          break;
        }
      const auto user = lookupAppUser(users.valueOrNull(), other);
      name = user ? user->displayName : "...";
    }
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* label = Gtk::make_managed<Gtk::Label>(name);
    label->set_xalign(0);
    b->add(*label);
    b->set_relief(Gtk::RELIEF_NONE);
    const std::string id = c.id;
    b->signal_clicked().connect([this, id, name] {
      auto text = text_;
      auto attachment = attachment_;
      popAppRoute(appNavigator());  // `this` is gone from here on
      sendJournalShare(id, name, std::move(text), std::move(attachment)).detach();
    });
    list_.pack_start(*b, Gtk::PACK_SHRINK);
    rows_.push_back({id, name, b});
  }
  list_.show_all();
}

platform::Task<void> sendJournalShare(std::string conversationId, std::string name, std::string text,
                                      std::optional<JournalAttachment> attachment) {
  auto& container = appProviderContainer();
  auto& chat = platform::state::notifierOf(container, chatProvider(conversationId));
  const std::string trimmed = trimmedText(text);
  bool delivered = true;
  if (!trimmed.empty()) {
    nlohmann::ordered_json payload{{"type", "text"}, {"text", trimmed}};
    auto send = chat.send(std::move(payload), /*awaitDelivery*/ true);
    delivered = co_await std::move(send);
  }
  if (!attachment) {
    // The chat shows a message still on its way as pending; the toast waits for the server.
    if (!trimmed.empty() && delivered) sharedToast(name);
    co_return;
  }
  const std::string fileName = attachment->fileName.empty() ? "attachment" : attachment->fileName;
  const std::string mime = attachment->mimeType;
  const bool video = mime.rfind("video/", 0) == 0;
  const std::string kind = video ? "video" : mime.find("pdf") != std::string::npos ? "document" : "image";
  // The file is sealed at rest: the upload reads a private plaintext copy, removed once it is done.
  auto opening = journalAttachmentPlainCopy(*attachment);
  const std::optional<std::string> copy = co_await std::move(opening);
  if (!copy) {
    if (auto* at = toastContext())
      AppToast::error(at, tr("The attachment could not be opened", "A mellékletet nem sikerült megnyitni"));
    co_return;
  }
  MediaUploadItem item{conversationId, video ? MediaUploadKind::video : MediaUploadKind::image, fileName, *copy,
                       std::nullopt};
  auto api = container.read(apiClientInputProvider);
  const std::string path = *copy;
  auto sentToo = std::make_shared<bool>(false);
  MediaUploadWork work = [api, path, fileName, kind, conversationId, sentToo](platform::CancellationToken cancel,
                                                                              UploadProgressFn progress) {
    return uploadAndSend(api, path, fileName, kind, conversationId, sentToo, std::move(cancel), std::move(progress));
  };
  MediaUploadWaitOptions options;
  options.onError = [](std::exception_ptr, const std::string& message) {
    if (auto* at = toastContext()) AppToast::error(at, message);
  };
  auto wait = mediaUploadPort().enqueueAndWait(container, std::move(item), std::move(work), std::move(options));
  const MediaUploadWaitResult result = co_await std::move(wait);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (result == MediaUploadWaitResult::success && *sentToo && delivered) sharedToast(name);
}

}  // namespace vantrel
