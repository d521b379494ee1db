/*
 * Builds the screens that show an attached PDF or text file inside the app: a shared frame with a
 * title bar, a spinner and an error label, plus one subclass for each format. A concrete viewer
 * sets up its widgets and calls start(), which runs a coroutine that finds the attachment's file
 * and hands its path to the subclass's display(). display() reads the file on a worker and
 * finishes on the main loop in showContent() or fail(), which both take the spinner away. Awaits
 * on the screen's behalf go through platform::guarded with life_, so closing the screen ends the
 * coroutine with OwnerGone before it touches dead widgets. The bar's buttons work apart from this
 * load, and the destructor removes the files the viewer left behind.
 */
#include "application/screens/media_viewer/document_viewer_screen.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <tuple>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/media_cache_api.h"
#include "application/l10n/app_localizations.h"
#include "application/core/transport/media_urls.h"
#include "application/screens/media_viewer/document_viewer_pdf_pages.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/screens/media_viewer/system_file_opener.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/saving/media_saver.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"
#include "platform/system/heap_release.h"

namespace vantrel {

namespace {

// The session's REST client in the app's container (the media cache's own when none).
std::shared_ptr<ApiClient> sessionApi() {
  auto api = appProviderContainer().read(apiClientInputProvider);
  return api ? api : mediaCacheApiClient();
}

// Both viewers call this, so the one sheet carries the rules for the PDF page strip as well as
// those for the text view and its refusal body.
void ensureTextViewerStyles() {
  installStyleSheetOnce(R"css(
    .text-file-viewer { background-color: #1C1C1E; }
    .text-file-viewer .app-bar { background-color: #1C1C1E; color: #FFFFFF; }
    .text-file-viewer .app-bar-title, .text-file-viewer .app-bar button { color: #FFFFFF; }
    .text-file-viewer-banner { background-color: #FF8F00; color: rgba(255,255,255,0.95); font-size: 13px;
                               font-weight: 600; padding: 10px 16px; }
    .text-file-viewer-text, .text-file-viewer-text text { background-color: #1C1C1E; color: rgba(255,255,255,0.92);
                                                         font-size: 14px; }
    .text-file-viewer scrolledwindow { background-color: #1C1C1E; }
    .text-file-viewer-warning { color: #FFB300; }
    .pdf-viewer, .pdf-viewer .app-bar, .pdf-viewer-pages, .pdf-viewer-pages viewport { background-color: #1C1C1E; }
    .pdf-viewer .app-bar-title, .pdf-viewer .app-bar button { color: #FFFFFF; }
    .pdf-viewer .app-bar-subtitle { color: rgba(255,255,255,0.70); font-size: 12px; }
    .text-file-viewer-refuse-title { color: #FFFFFF; font-size: 17px; font-weight: 700; }
    .text-file-viewer-refuse-body { color: rgba(255,255,255,0.70); font-size: 14px; }
  )css");
}

bool isRegularFile(const std::string& path) {
  // The error_code overload reports a missing or unreadable path as false, where the plain one
  // would throw and end the lookup before the next source is tried.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The parameters are taken by value because the coroutine can resume long after the caller's
// arguments are gone. A failed download is not caught here: run() turns it into the error label
// and openElsewhere() into a toast.
platform::Task<std::string> mediaAttachmentFile(MediaInfo media, std::optional<std::string> localPath,
                                                std::string messageId) {
  if (localPath && isRegularFile(*localPath)) co_return *localPath;
  if (!media.url.empty()) {
    // A remembered path is tested again, as the sender may have moved or deleted the file since;
    // it then falls through to the media cache.
    if (auto sent = SentMediaLocalRegistry::instance().lookup(media.url, messageId); sent && isRegularFile(*sent))
      co_return *sent;
  }
  auto fetch = MediaCache::getForMedia(sessionApi(), media);
  const std::filesystem::path file = co_await std::move(fetch);
  co_return file.string();
}

// ---- the frame --------------------------------------------------------------------------------

DocumentViewerScreen::DocumentViewerScreen(MediaInfo media, std::optional<std::string> localPath,
                                           std::string messageId, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      media_(std::move(media)),
      localPath_(std::move(localPath)),
      messageId_(std::move(messageId)),
      onClose_(std::move(onClose)) {
  get_style_context()->add_class("app-page");
  const bool hu = AppLocalizations::of().isHungarian();
  bar_.get_style_context()->add_class("app-bar");
  close_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_tooltip_text(mediaViewerText(MediaViewerText::close, hu));
  // The callback is copied before the call, since it may destroy this screen, and with it
  // onClose_, while it is still running.
  close_.signal_clicked().connect([this] {
    if (auto done = onClose_) done();
  });
  const bool named = media_.name && !media_.name->empty();
  title_.set_text(named ? *media_.name : std::string(hu ? "Fájl" : "File"));
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("app-bar-title");
  subtitle_.set_xalign(0);
  subtitle_.get_style_context()->add_class("app-bar-subtitle");
  // Keeps show_all() from revealing an empty second line; from here on setSubtitle() alone decides
  // whether it shows.
  subtitle_.set_no_show_all(true);
  titles_.set_valign(Gtk::ALIGN_CENTER);
  titles_.pack_start(title_, Gtk::PACK_SHRINK);
  titles_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  // Both work in every state: each fetches the file again through the media cache.
  for (auto [b, icon, text] : {std::tuple{&save_, "document-save-symbolic", MediaViewerText::save},
                               std::tuple{&openBar_, "window-new-symbolic", MediaViewerText::openWithAnotherApp}}) {
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_tooltip_text(mediaViewerText(text, hu));
  }
  // share_ is looked at on each click, not when the handler is connected, so
  // offerShareInsteadOfSave() can be called after construction and still take over the button.
  save_.signal_clicked().connect([this] {
    if (auto share = share_) {
      share(this);
      return;
    }
    auto api = sessionApi();
    saveMediaToDevice(mediaViewerSaveContext(this, life_.token(), api), api, media_, "file").detach();
  });
  openBar_.signal_clicked().connect([this] { openElsewhere().detach(); });
  bar_.pack_start(close_, Gtk::PACK_SHRINK);
  bar_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_start(save_, Gtk::PACK_SHRINK);
  bar_.pack_start(openBar_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);
  spinner_.set_size_request(36, 36);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.start();
  body_.pack_start(spinner_, Gtk::PACK_EXPAND_WIDGET);
  errorLabel_.set_line_wrap(true);
  body_.pack_start(errorLabel_, Gtk::PACK_EXPAND_WIDGET);
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The label has just been shown by show_all(). It is hidden here and then excluded from later
  // show_all() calls, so a parent showing its whole tree cannot bring up an empty error beside the
  // content.
  errorLabel_.hide();
  errorLabel_.set_no_show_all(true);
}

void DocumentViewerScreen::offerShareInsteadOfSave(const std::string& label, std::function<void(Gtk::Widget*)> share) {
  // The click handler tests share_ for a target, so `share` must not be empty: the button would
  // look like Share while a click went on saving.
  share_ = std::move(share);
  save_.set_image_from_icon_name("send-to-symbolic", Gtk::ICON_SIZE_BUTTON);
  save_.set_tooltip_text(label);
}

DocumentViewerScreen::~DocumentViewerScreen() {
  // shownFile_ is still empty when the viewer closes before its file was found, and handedCopy_
  // when nothing was handed out, so both calls can get an empty path.
  ViewerHandoffFiles::removeDecryptedViews({shownFile_});
  ViewerHandoffFiles::remove(handedCopy_);
  // The rendered pages and the document's fonts leave freed heap behind (see the chat page's).
  platform::releaseFreedHeapWhenQuiet();
}

void DocumentViewerScreen::setTitle(const std::string& text) { title_.set_text(text); }

void DocumentViewerScreen::setSubtitle(const std::string& text) {
  subtitle_.set_text(text);
  subtitle_.set_visible(!text.empty());
}

// The file is looked up anew rather than taken from shownFile_, so the button also works while the
// viewer is loading or after it has failed. Both awaits are guarded because the fetch and the
// system's opener can outlast the screen.
platform::Task<void> DocumentViewerScreen::openElsewhere() {
  AppToast::info(this, "Opening...");
  try {
    auto file = mediaAttachmentFile(media_, localPath_, messageId_);
    std::string path = co_await platform::guarded(life_, std::move(file));
    AppToast::hide();
    auto open = openFileWithSystem(this, path, media_);
    const SystemOpenOutcome outcome = co_await platform::guarded(life_, std::move(open));
    // A second open may hand out the same path again, and then the file must stay, as the other
    // application is about to read it. The earlier copy is removed only when a different one
    // replaces it: after a.pdf, a new a.pdf deletes nothing, while b.pdf deletes a.pdf.
    if (!outcome.copy.empty() && outcome.copy != handedCopy_) {
      ViewerHandoffFiles::remove(handedCopy_);
      handedCopy_ = outcome.copy;
    }
    // Declining is the user's own choice and gets no error; the message is for an open that was
    // wanted but started no application.
    if (!outcome.declined && !outcome.launched) AppToast::error(this, "No app can open this file - use Save instead");
  } catch (const platform::OwnerGone&) {
    // Caught ahead of the general handler, which uses `this` for its toast and must not run once
    // the screen is gone.
    throw;
  } catch (const std::exception& e) {
    g_debug("DocumentViewerScreen: %s", redactAccessTokens(e.what()).c_str());
    AppToast::hide();
    AppToast::error(this, "Could not open the file");
  }
}

// Called by the concrete viewer once it is built (`display` is theirs).
void DocumentViewerScreen::start() { run().detach(); }

platform::Task<void> DocumentViewerScreen::run() {
  try {
    auto file = mediaAttachmentFile(media_, localPath_, messageId_);
    std::string path = co_await platform::guarded(life_, std::move(file));
    // Recorded before display() runs, so the destructor can clean up a decrypted view even if
    // reading it fails or the viewer is closed halfway.
    shownFile_ = path;
    auto shown = display(std::move(path));
    co_await platform::guarded(life_, std::move(shown));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("DocumentViewerScreen: %s", e.what());
    fail(failureText());
  }
}

// The general wording; the PDF and text viewers override it, and run() picks the right one through
// the virtual call.
std::string DocumentViewerScreen::failureText() const {
  return mediaViewerText(MediaViewerText::couldNotOpen, AppLocalizations::of().isHungarian());
}

void DocumentViewerScreen::showContent(Gtk::Widget& content) {
  loading_ = false;
  spinner_.stop();
  spinner_.hide();
  // The content widgets are members of the concrete viewer and are packed on first use, so a body
  // that already has a parent is only shown again, not added twice.
  if (!content.get_parent()) body_.pack_start(content, Gtk::PACK_EXPAND_WIDGET);
  content.show_all();
}

void DocumentViewerScreen::fail(const std::string& text) {
  loading_ = false;
  error_ = text;
  spinner_.stop();
  spinner_.hide();
  errorLabel_.set_text(text);
  // An explicit show() works in spite of the no-show-all flag, which only makes show_all() pass
  // the label by.
  errorLabel_.show();
}

// ---- PDF --------------------------------------------------------------------------------------

PdfViewerScreen::PdfViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                                 std::function<void()> onClose)
    : DocumentViewerScreen(std::move(media), std::move(localPath), std::move(messageId), std::move(onClose)),
      pages_(std::make_unique<PdfPagesView>()) {
  set_name("pdf-viewer-screen");
  ensureTextViewerStyles();
  get_style_context()->add_class("pdf-viewer");
  // Replaces the general "File" title that the base constructor gives to an attachment with no
  // name or an empty one.
  if (!media_.name || media_.name->empty()) setTitle("PDF");
  pages_->get_style_context()->add_class("pdf-viewer-pages");
  pages_->setOnPageChanged([this](int page) {
    const int n = pages_->pageCount();
    // Page 3 of 12 gives "3 / 12". With no pages, or a current page of 0, the text is empty, which
    // hides the line.
    setSubtitle(n >= 1 && page >= 1 ? std::to_string(page) + " / " + std::to_string(n) : "");
  });
  // Must come last and in the concrete class: run() ends up in the virtual display(), which is
  // still pure while the base constructor runs, and display() uses the widgets set up above.
  start();
}

// Defined here because the header only declares PdfPagesView, and unique_ptr needs the complete
// type to delete it.
PdfViewerScreen::~PdfViewerScreen() = default;

int PdfViewerScreen::pageCount() const { return pages_->pageCount(); }

std::string PdfViewerScreen::failureText() const {
  return mediaViewerText(MediaViewerText::couldNotPrepare, AppLocalizations::of().isHungarian());
}

platform::Task<void> PdfViewerScreen::display(std::string path) {
  auto sizes = platform::runInWorker([path] { return pdfPageSizes(path); });
  const auto pages = co_await platform::guarded(life_, std::move(sizes));
  // No value means the file is not a PDF, an empty list means a PDF without pages; neither leaves
  // anything to show, so both end in the same message.
  if (!pages || pages->empty()) {
    fail(failureText());
    co_return;
  }
  pages_->setDocument(path, *pages);
  showContent(*pages_);
}

// ---- text -------------------------------------------------------------------------------------

bool textFileUsesMonospace(const std::optional<std::string>& name) {
  if (!name) return false;
  // The name is lowered first and only its end counts: "Report.JSON" matches ".json", while
  // "data.json.bak" and a bare "json" do not.
  const std::string lowered = asciiLowered(*name);
  for (const char* ext : {".json", ".xml", ".yaml", ".yml", ".csv", ".log", ".md"})
    if (lowered.ends_with(ext)) return true;
  return false;
}

TextFileViewerScreen::TextFileViewerScreen(MediaInfo media, std::optional<std::string> localPath,
                                           std::string messageId, std::function<void()> onClose)
    : DocumentViewerScreen(std::move(media), std::move(localPath), std::move(messageId), std::move(onClose)) {
  set_name("text-file-viewer-screen");
  ensureTextViewerStyles();
  get_style_context()->add_class("text-file-viewer");
  const bool hu = AppLocalizations::of().isHungarian();
  // The size is written into the text while the cut is made at kMaxBytes, so the two have to
  // change together.
  banner_.set_text("Showing the first 2 MB of this file.");
  banner_.set_xalign(0);
  banner_.get_style_context()->add_class("text-file-viewer-banner");
  // showContent() calls show_all() on the whole body, which would otherwise put the banner over
  // files that were read to their end.
  banner_.set_no_show_all(true);
  content_.pack_start(banner_, Gtk::PACK_SHRINK);
  view_.set_editable(false);
  view_.set_cursor_visible(false);
  view_.set_monospace(textFileUsesMonospace(media_.name));
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_left_margin(16);
  view_.set_right_margin(16);
  view_.set_top_margin(16);
  view_.set_bottom_margin(32);
  view_.set_pixels_inside_wrap(3);
  view_.get_style_context()->add_class("text-file-viewer-text");
  scroll_.add(view_);
  scroll_.set_vexpand(true);
  content_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);

  // Refused as binary: a warning, what it means, and the way out.
  refuseBody_.set_halign(Gtk::ALIGN_CENTER);
  refuseBody_.set_valign(Gtk::ALIGN_CENTER);
  refuseBody_.set_margin_start(28);
  refuseBody_.set_margin_end(28);
  // This and the two labels are managed, so refuseBody_ owns them once they are packed.
  // refuseBody_ itself stays without a parent unless display() finds binary content.
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(40);
  icon->get_style_context()->add_class("text-file-viewer-warning");
  auto* title = Gtk::make_managed<Gtk::Label>("This doesn\u2019t look like text");
  title->get_style_context()->add_class("text-file-viewer-refuse-title");
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_margin_top(16);
  auto* body = Gtk::make_managed<Gtk::Label>("The file may be binary. Open it externally if you trust the source.");
  body->get_style_context()->add_class("text-file-viewer-refuse-body");
  body->set_justify(Gtk::JUSTIFY_CENTER);
  body->set_line_wrap(true);
  body->set_max_width_chars(40);
  body->set_margin_top(8);
  openElsewhere_.set_label(mediaViewerText(MediaViewerText::openWithAnotherApp, hu));
  openElsewhere_.set_image_from_icon_name("window-new-symbolic", Gtk::ICON_SIZE_BUTTON);
  openElsewhere_.set_always_show_image(true);
  openElsewhere_.set_halign(Gtk::ALIGN_CENTER);
  openElsewhere_.set_margin_top(20);
  openElsewhere_.get_style_context()->add_class("suggested-action");
  openElsewhere_.signal_clicked().connect([this] { openElsewhere().detach(); });
  refuseBody_.pack_start(*icon, Gtk::PACK_SHRINK);
  refuseBody_.pack_start(*title, Gtk::PACK_SHRINK);
  refuseBody_.pack_start(*body, Gtk::PACK_SHRINK);
  refuseBody_.pack_start(openElsewhere_, Gtk::PACK_SHRINK);
  start();
}

std::string TextFileViewerScreen::failureText() const {
  return mediaViewerText(MediaViewerText::couldNotPrepare, AppLocalizations::of().isHungarian());
}

platform::Task<void> TextFileViewerScreen::display(std::string path) {
  auto read = platform::runInWorker([path] { return readSafeTextPreview(path, kMaxBytes); });
  // Kept in a member so that result() can still report how the read went after the text has been
  // shown or refused.
  result_ = co_await platform::guarded(life_, std::move(read));
  // The order matters: an error leaves nothing worth judging, and binary content must be turned
  // away before its bytes reach the text buffer.
  if (result_->error) {
    g_debug("TextFileViewerScreen: %s", result_->error->c_str());
    fail(failureText());
    co_return;
  }
  if (result_->binary) {
    refuse_ = true;
    showContent(refuseBody_);
    co_return;
  }
  view_.get_buffer()->set_text(result_->text.empty() ? "(empty file)" : result_->text);
  banner_.set_visible(result_->truncated);
  showContent(content_);
}

std::optional<std::string> TextFileViewerScreen::banner() const {
  if (!banner_.get_visible()) return std::nullopt;
  return std::string(banner_.get_text());
}

// Returns what the view shows, so an empty file gives the "(empty file)" placeholder; result()
// tells it apart from a file that holds those words.
std::string TextFileViewerScreen::text() const {
  auto buffer = const_cast<Gtk::TextView&>(view_).get_buffer();
  return buffer->get_text();
}

}  // namespace vantrel
