/*
 * Lets the user pick a chat for one journal item, then sends the item's words and files there. The
 * constructor reads the request from the page argument, looks the item up in the journal and keeps
 * its text and files for the tap. The tap starts sendJournalShare(), which runs on without the
 * screen: text first, then the files one at a time through the upload port, whose job calls
 * uploadAndSend(). A delivery flag gathered along the way decides whether the success toast is
 * shown.
 */
#include "application/screens/journal/journal_share_to_chat_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_attachment_viewer.h"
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
  // The arguments are held by value in this coroutine's frame, so it does not lean on the closure
  // that started it. If the upload throws, no message is sent and *delivered keeps the false it
  // was made with.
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

JournalShareToChatScreen::JournalShareToChatScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  const auto arg = platform::json::tryParse(page.arg).value_or(nullptr);
  const auto field = [&arg](const char* key) {
    // contains() has to come before the lookup: on a const value, operator[] with a missing key is
    // undefined behaviour. A missing or non-string field reads as an empty string.
    return arg.is_object() && arg.contains(key) && arg[key].is_string() ? arg[key].get<std::string>() : std::string();
  };
  const std::string itemId = field("item");
  std::vector<std::string> fileIds;
  if (arg.is_object() && arg.contains("files") && arg["files"].is_array())
    for (const auto& id : arg["files"])
      if (id.is_string()) fileIds.push_back(id.get<std::string>());
  // The flag swaps the item's words for a file name when exactly one file matched; with none or
  // several the text becomes empty.
  const bool nameAsText = arg.is_object() && arg.value("nameAsText", false);
  auto journal = appProviderContainer().read(journalProvider);
  // Without a loaded view or a matching item, text_ and files_ stay empty, and a tap on a chat
  // then sends nothing.
  if (const auto* item = journal->state().view ? journal->state().view->find(itemId) : nullptr) {
    text_ = item->shareText();
    // The requested ids set the order, not the item's own list: ids b, a give files b, a. An id
    // the item does not have is passed over.
    for (const auto& id : fileIds)
      for (const auto& a : item->attachments)
        if (a.localId == id) files_.push_back(a);
    // One file shared from its viewer goes with its name as the words beside it.
    if (nameAsText) text_ = files_.size() == 1 ? files_.front().fileName : std::string();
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
  list_ = Gtk::make_managed<ChatPickerList>(ChatPickerList::Options{},
                                            [this](const std::string& id, const std::string& name) {
                                              // Members cannot be read after the pop, so both are
                                              // copied to locals first and moved on from there.
                                              // detach() lets the send run with nobody waiting for
                                              // it.
                                              auto text = text_;
                                              auto files = files_;
                                              popAppRoute(appNavigator());  // `this` is gone from here on
                                              sendJournalShare(id, name, std::move(text), std::move(files)).detach();
                                            });
  list_->set_margin_start(12);
  list_->set_margin_end(12);
  scroll->add(*list_);
  pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

platform::Task<void> sendJournalShare(std::string conversationId, std::string name, std::string text,
                                      std::vector<JournalAttachment> files) {
  auto& container = appProviderContainer();
  auto& chat = platform::state::notifierOf(container, chatProvider(conversationId));
  const std::string trimmed = trimmedText(text);
  // Starts true so that a share with blank text depends on its files alone. Later answers are
  // joined with &&: text true, first file false, second file true gives false, so no success
  // toast.
  bool delivered = true;
  if (!trimmed.empty()) {
    nlohmann::ordered_json payload{{"type", "text"}, {"text", trimmed}};
    auto send = chat.send(std::move(payload), /*awaitDelivery*/ true);
    delivered = co_await std::move(send);
  }
  if (files.empty()) {
    // The chat shows a message still on its way as pending; the toast waits for the server.
    if (!trimmed.empty() && delivered) sharedToast(name);
    co_return;
  }
  auto api = container.read(apiClientInputProvider);
  for (const auto& attachment : files) {
    const std::string fileName = attachment.fileName.empty() ? "attachment" : attachment.fileName;
    const std::string mime = attachment.mimeType;
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    // video/mp4 gives video, application/pdf gives document, and whatever is left gives image.
    const bool video = mime.rfind("video/", 0) == 0;
    const std::string kind = video ? "video" : mime.find("pdf") != std::string::npos ? "document" : "image";
    // The file is sealed at rest: the upload reads a private plaintext copy, removed once it is done.
    auto opening = journalAttachmentPlainCopy(attachment);
    const std::optional<std::string> copy = co_await std::move(opening);
    if (!copy) {
      if (auto* at = toastContext())
        AppToast::error(at, tr("The attachment could not be opened", "A mellékletet nem sikerült megnyitni"));
      co_return;
    }
    MediaUploadItem item{conversationId, video ? MediaUploadKind::video : MediaUploadKind::image, fileName, *copy,
                         std::nullopt};
    const std::string path = *copy;
    // The job's outcome and the message's delivery are separate answers: enqueueAndWait() returns
    // the first, this flag carries what chat.send() said. It is shared because the job writes it
    // and this loop reads it.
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
    // Comes before the result is looked at, so the plaintext copy is also removed after a failed
    // or cancelled upload. The error_code form reports a failed removal without throwing, and the
    // share goes on.
    std::filesystem::remove(path, ec);
    // A failed or cancelled file ends the share: its toast (if any) came from the queue.
    if (result != MediaUploadWaitResult::success) co_return;
    delivered = delivered && *sentToo;
  }
  if (delivered) sharedToast(name);
}

}  // namespace vantrel
