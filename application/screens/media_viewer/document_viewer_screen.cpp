#include "application/screens/media_viewer/document_viewer_screen.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/media_cache_api.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

// The session's REST client in the app's container (the media cache's own when none).
std::shared_ptr<ApiClient> sessionApi() {
  auto api = appProviderContainer().read(apiClientInputProvider);
  return api ? api : mediaCacheApiClient();
}

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

using PixbufPtr = std::shared_ptr<GdkPixbuf>;

PixbufPtr decodePng(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return {};
  PixbufPtr out;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) out = PixbufPtr(GDK_PIXBUF(g_object_ref(p)), g_object_unref);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return out;
}

}  // namespace

platform::Task<std::string> mediaAttachmentFile(MediaInfo media, std::optional<std::string> localPath,
                                                std::string messageId) {
  if (localPath && isRegularFile(*localPath)) co_return *localPath;
  if (!media.url.empty()) {
    if (auto sent = SentMediaLocalRegistry::instance().lookup(media.url, messageId); sent && isRegularFile(*sent))
      co_return *sent;
  }
  auto fetch = MediaCache::getForMedia(sessionApi(), media);
  const std::filesystem::path file = co_await std::move(fetch);
  co_return file.string();
}

std::string readTextFilePreview(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(maxBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  const bool cut = bytes.size() > maxBytes;
  if (cut) bytes.resize(maxBytes);
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string text = valid;
  g_free(valid);
  if (cut) {
    // A character cut at the end became a replacement mark; the ellipsis says so.
    text += "…";
  }
  return text;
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
  close_.signal_clicked().connect([this] {
    if (auto done = onClose_) done();
  });
  title_.set_text(media_.name.value_or(""));
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  title_.get_style_context()->add_class("app-bar-title");
  bar_.pack_start(close_, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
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
  errorLabel_.hide();
  errorLabel_.set_no_show_all(true);
}

DocumentViewerScreen::~DocumentViewerScreen() = default;

// Called by the concrete viewer once it is built (`display` is theirs).
void DocumentViewerScreen::start() { run().detach(); }

platform::Task<void> DocumentViewerScreen::run() {
  try {
    auto file = mediaAttachmentFile(media_, localPath_, messageId_);
    std::string path = co_await platform::guarded(life_, std::move(file));
    auto shown = display(std::move(path));
    co_await platform::guarded(life_, std::move(shown));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("DocumentViewerScreen: %s", e.what());
    fail(mediaViewerText(MediaViewerText::couldNotOpen, AppLocalizations::of().isHungarian()));
  }
}

void DocumentViewerScreen::showContent(Gtk::Widget& content) {
  loading_ = false;
  spinner_.stop();
  spinner_.hide();
  if (!content.get_parent()) body_.pack_start(content, Gtk::PACK_EXPAND_WIDGET);
  content.show_all();
}

void DocumentViewerScreen::fail(const std::string& text) {
  loading_ = false;
  error_ = text;
  spinner_.stop();
  spinner_.hide();
  errorLabel_.set_text(text);
  errorLabel_.show();
}

// ---- PDF --------------------------------------------------------------------------------------

PdfViewerScreen::PdfViewerScreen(MediaInfo media, std::optional<std::string> localPath, std::string messageId,
                                 std::function<void()> onClose)
    : DocumentViewerScreen(std::move(media), std::move(localPath), std::move(messageId), std::move(onClose)) {
  set_name("pdf-viewer-screen");
  pages_.set_margin_top(12);
  pages_.set_margin_bottom(24);
  pages_.set_halign(Gtk::ALIGN_CENTER);
  scroll_.add(pages_);
  scroll_.set_vexpand(true);
  scroll_.get_style_context()->add_class("pdf-viewer-pages");
  start();
}

platform::Task<void> PdfViewerScreen::display(std::string path) {
  auto count = platform::runInWorker([path] { return pdfPageCount(path); });
  pageCount_ = co_await platform::guarded(life_, std::move(count));
  if (pageCount_ <= 0) {
    fail(mediaViewerText(MediaViewerText::couldNotOpen, AppLocalizations::of().isHungarian()));
    co_return;
  }
  showContent(scroll_);
  // One page after another, each added as it arrives, so the first shows at once.
  const int n = std::min(pageCount_, kMaxPages);
  for (int i = 0; i < n; ++i) {
    auto render = [path, i] { return renderPdfPagePng(path, i, kPageWidth); };
    const std::optional<std::string> png = co_await platform::guarded(life_, platform::runInWorker(std::move(render)));
    if (!png) continue;
    auto decode = [bytes = *png] { return decodePng(bytes); };
    const PixbufPtr page = co_await platform::guarded(life_, platform::runInWorker(std::move(decode)));
    if (!page) continue;
    auto* image = Gtk::make_managed<Gtk::Image>(Glib::wrap(GDK_PIXBUF(g_object_ref(page.get()))));
    pages_.pack_start(*image, Gtk::PACK_SHRINK);
    image->show();
    ++pagesShown_;
  }
}

// ---- text -------------------------------------------------------------------------------------

TextFileViewerScreen::TextFileViewerScreen(MediaInfo media, std::optional<std::string> localPath,
                                           std::string messageId, std::function<void()> onClose)
    : DocumentViewerScreen(std::move(media), std::move(localPath), std::move(messageId), std::move(onClose)) {
  set_name("text-file-viewer-screen");
  view_.set_editable(false);
  view_.set_cursor_visible(false);
  view_.set_monospace(true);
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_left_margin(14);
  view_.set_right_margin(14);
  view_.set_top_margin(12);
  view_.set_bottom_margin(12);
  scroll_.add(view_);
  scroll_.set_vexpand(true);
  start();
}

platform::Task<void> TextFileViewerScreen::display(std::string path) {
  auto read = platform::runInWorker([path] { return readTextFilePreview(path, kMaxBytes); });
  const std::string text = co_await platform::guarded(life_, std::move(read));
  view_.get_buffer()->set_text(text);
  showContent(scroll_);
}

std::string TextFileViewerScreen::text() const {
  auto buffer = const_cast<Gtk::TextView&>(view_).get_buffer();
  return buffer->get_text();
}

}  // namespace vantrel
