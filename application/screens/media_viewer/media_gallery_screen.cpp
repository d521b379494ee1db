#include "application/screens/media_viewer/media_gallery_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/transport/media_urls.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/services/audio/audio_source.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/services/upload/chat/chat_image_remix.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// The session's REST client in the app's container (the media cache's own when none).
std::shared_ptr<ApiClient> sessionApi() {
  auto api = appProviderContainer().read(apiClientInputProvider);
  return api ? api : mediaCacheApiClient();
}

constexpr int kMaxDecodeEdge = 2560;
constexpr double kMaxZoom = 4;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .media-gallery-stage { background-color: #000000; }
    .media-gallery-bar { background-color: rgba(0, 0, 0, 0.45); padding: 4px 8px; }
    .media-gallery-bar label, .media-viewer-controls label { color: #FFFFFF; font-weight: 600; }
    .media-gallery-bar button, .media-gallery-step, .media-viewer-controls button { color: #FFFFFF; background-image: none;
      background-color: rgba(0, 0, 0, 0.35); border: none; border-radius: 20px; min-width: 36px; min-height: 36px; }
    .media-viewer-controls { background-color: #000000; }
  )css");
}

using PixbufPtr = std::shared_ptr<GdkPixbuf>;

// Upright, at most kMaxDecodeEdge on its long edge; none when the file does not decode.
PixbufPtr decodePicture(const std::string& path) {
  int w = 0, h = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &w, &h)) return {};
  GdkPixbuf* raw = w > kMaxDecodeEdge || h > kMaxDecodeEdge
                       ? platform::image::decodeFile(path.c_str(), kMaxDecodeEdge, kMaxDecodeEdge, nullptr)
                       : platform::image::decodeFile(path.c_str(), -1, -1, nullptr);
  if (!raw) return {};
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(raw);
  g_object_unref(raw);
  if (!upright) return {};
  return PixbufPtr(upright, g_object_unref);
}

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

platform::Task<std::string> galleryItemSource(GalleryMediaItem item) {
  if (item.localPath && isRegularFile(*item.localPath)) co_return *item.localPath;
  if (item.resolveLocalPath) {
    auto resolve = item.resolveLocalPath();
    const std::optional<std::string> path = co_await std::move(resolve);
    if (path && isRegularFile(*path)) co_return *path;
  }
  if (item.isVideo()) {
    // The sent file or the cache's (decrypted for end-to-end media), else a signed stream that
    // carries no token; never the ciphertext.
    auto resolve = resolveAudioSource(defaultAudioSourceSteps(sessionApi(), item.id), item.media);
    const std::optional<std::string> source = co_await std::move(resolve);
    if (source) co_return *source;
    throw StateError("No playable source");
  }
  if (item.media.url.empty()) throw StateError("No picture");
  if (auto sent = SentMediaLocalRegistry::instance().lookup(item.media.url, item.id); sent && isRegularFile(*sent))
    co_return *sent;
  auto fetch = MediaCache::getForMedia(sessionApi(), item.media);
  const std::filesystem::path file = co_await std::move(fetch);
  co_return file.string();
}

platform::Task<GalleryVideoSource> galleryVideoSource(GalleryMediaItem item) {
  std::exception_ptr failure;
  try {
    auto source = galleryItemSource(item);
    std::string path = co_await std::move(source);
    co_return GalleryVideoSource{std::move(path), {}};
  } catch (...) {
    failure = std::current_exception();
  }
  // A plain video of the server's own origin streams with the bearer as a request header; the
  // header rule keeps it from any other host, and end-to-end media never stream.
  auto api = sessionApi();
  if (api && !item.media.url.empty() && !item.media.encryptedFile &&
      !E2eMediaCrypto::needsE2eMediaFileDecrypt(item.media)) {
    const std::string url = withoutAccessToken(api->mediaUrl(item.media.url));
    auto headers = api->authHeadersFor(url);
    if (!headers.empty()) co_return GalleryVideoSource{url, std::move(headers)};
  }
  std::rethrow_exception(failure);
}

// ---- the picture --------------------------------------------------------------------------

GalleryImageView::GalleryImageView() {
  set_hexpand(true);
  set_vexpand(true);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->signal_drag_begin().connect([this](double, double) {
    dragX_ = panX_;
    dragY_ = panY_;
  });
  drag_->signal_drag_update().connect([this](double dx, double dy) {
    if (zoom_ <= 1) return;
    panX_ = dragX_ + dx;
    panY_ = dragY_ + dy;
    queue_draw();
  });
  pinch_ = Gtk::GestureZoom::create(*this);
  pinch_->signal_begin().connect([this](GdkEventSequence*) { pinchBase_ = zoom_; });
  pinch_->signal_scale_changed().connect([this](double scale) { setZoom(pinchBase_ * scale); });
}

void GalleryImageView::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture) {
  picture_ = std::move(picture);
  resetZoom();
  queue_draw();
}

void GalleryImageView::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, 1.0, kMaxZoom);
  if (zoom_ == 1) panX_ = panY_ = 0;
  queue_draw();
}

bool GalleryImageView::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  if (dy == 0 || !picture_) return false;
  setZoom(dy < 0 ? zoom_ * 1.25 : zoom_ / 1.25);
  return true;
}

bool GalleryImageView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!picture_) return true;
  const double pw = picture_->get_width(), ph = picture_->get_height();
  if (pw <= 0 || ph <= 0) return true;
  auto [fw, fh] = fitMediaContainSize(w, h, pw / ph);
  fw *= zoom_;
  fh *= zoom_;
  cr->save();
  cr->translate((w - fw) / 2 + panX_, (h - fh) / 2 + panY_);
  cr->scale(fw / pw, fh / ph);
  Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
  cr->paint();
  cr->restore();
  return true;
}

// ---- the gallery --------------------------------------------------------------------------

MediaGalleryScreen::MediaGalleryScreen(Options options, Done onDone)
    : options_(std::move(options)), onDone_(std::move(onDone)) {
  ensureStyles();
  set_name("media-gallery-screen");
  set_can_focus(true);
  add_events(Gdk::KEY_PRESS_MASK);
  const bool hu = options_.hungarian;
  stage_.get_style_context()->add_class("media-gallery-stage");
  placeholder_ = chatMediaPlaceholder(OfflineMediaKind::image, {.loading = true});
  placeholder_->set_halign(Gtk::ALIGN_CENTER);
  placeholder_->set_valign(Gtk::ALIGN_CENTER);
  placeholder_->set_vexpand(true);
  stage_.pack_start(*placeholder_, Gtk::PACK_EXPAND_WIDGET);
  stage_.pack_start(image_, Gtk::PACK_EXPAND_WIDGET);
  stage_.pack_start(video_, Gtk::PACK_EXPAND_WIDGET);
  overlay_.add(stage_);

  bar_.get_style_context()->add_class("media-gallery-bar");
  bar_.set_valign(Gtk::ALIGN_START);
  auto button = [](Gtk::Button& b, const char* icon, const std::string& tip) {
    b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b.set_relief(Gtk::RELIEF_NONE);
    b.set_tooltip_text(tip);
    b.set_focus_on_click(false);
  };
  button(close_, "window-close-symbolic", mediaViewerText(MediaViewerText::close, hu));
  button(reply_, "mail-reply-sender-symbolic", mediaViewerText(MediaViewerText::reply, hu));
  button(forward_, "mail-forward-symbolic", mediaViewerText(MediaViewerText::forward, hu));
  button(edit_, "document-edit-symbolic", mediaViewerText(MediaViewerText::editImage, hu));
  button(prev_, "go-previous-symbolic", mediaViewerText(MediaViewerText::previous, hu));
  button(next_, "go-next-symbolic", mediaViewerText(MediaViewerText::next, hu));
  close_.signal_clicked().connect([this] { close(); });
  reply_.signal_clicked().connect([this] { pickReply(); });
  forward_.signal_clicked().connect([this] { pickForward(); });
  edit_.signal_clicked().connect([this] { editAndSendImage().detach(); });
  prev_.signal_clicked().connect([this] { previous(); });
  next_.signal_clicked().connect([this] { next(); });
  title_.set_hexpand(true);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  bar_.pack_start(close_, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_start(reply_, Gtk::PACK_SHRINK);
  bar_.pack_start(forward_, Gtk::PACK_SHRINK);
  bar_.pack_start(edit_, Gtk::PACK_SHRINK);
  overlay_.add_overlay(bar_);
  for (auto* step : {&prev_, &next_}) {
    step->get_style_context()->add_class("media-gallery-step");
    step->set_valign(Gtk::ALIGN_CENTER);
    step->set_margin_start(12);
    step->set_margin_end(12);
    overlay_.add_overlay(*step);
  }
  prev_.set_halign(Gtk::ALIGN_START);
  next_.set_halign(Gtk::ALIGN_END);
  add(overlay_);
  show_all();
  // Visibility follows the item; a parent's show_all must not undo it.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{placeholder_, &image_, &video_, &reply_, &forward_, &edit_, &prev_, &next_})
    w->set_no_show_all(true);

  swipe_ = Gtk::GestureSwipe::create(*this);
  swipe_->signal_swipe().connect([this](double vx, double vy) {
    if (image_.zoom() > 1 || std::abs(vx) < 300 || std::abs(vx) < std::abs(vy)) return;
    if (vx < 0) next();
    else previous();
  });
  if (options_.items.empty()) {
    showPlaceholder(false);
    refreshChrome();
  } else {
    showIndex(clampGalleryIndex(static_cast<std::int64_t>(options_.start), options_.items.size()));
  }
}

MediaGalleryScreen::~MediaGalleryScreen() {
  // The player lets go of its file first.
  video_.stop();
  ViewerHandoffFiles::removeDecryptedViews(shown_);
}

const GalleryMediaItem* MediaGalleryScreen::current() const {
  return index_ < options_.items.size() ? &options_.items[index_] : nullptr;
}

void MediaGalleryScreen::showIndex(std::size_t index) {
  if (options_.items.empty()) return;
  index_ = clampGalleryIndex(static_cast<std::int64_t>(index), options_.items.size());
  const std::uint64_t generation = ++generation_;
  failed_ = false;
  video_.stop();
  video_.hide();
  image_.setPicture({});
  image_.hide();
  showPlaceholder(true);
  refreshChrome();
  load(index_, generation).detach();
}

void MediaGalleryScreen::next() {
  if (index_ + 1 < options_.items.size()) showIndex(index_ + 1);
}

void MediaGalleryScreen::previous() {
  if (index_ > 0) showIndex(index_ - 1);
}

void MediaGalleryScreen::close() { finish(std::nullopt); }

void MediaGalleryScreen::pickReply() {
  if (!replyOffered()) return;
  finish(SharedMediaPopResult{.messageId = current()->id, .reply = true});
}

void MediaGalleryScreen::pickForward() {
  if (!replyOffered()) return;
  finish(SharedMediaPopResult{.messageId = current()->id, .reply = false});
}

void MediaGalleryScreen::finish(std::optional<SharedMediaPopResult> result) {
  if (finished_) return;
  finished_ = true;
  video_.stop();
  // The callback may close the page that owns this screen.
  if (auto done = onDone_) done(std::move(result));
}

bool MediaGalleryScreen::pictureShown() const { return image_.get_visible() && image_.hasPicture(); }

// Only items that are messages of the conversation can be answered or passed on.
bool MediaGalleryScreen::replyOffered() const {
  const auto* item = current();
  return item && options_.conversationId && !options_.conversationId->empty() && !item->id.empty() &&
         item->createdAt.has_value();
}

bool MediaGalleryScreen::editOffered() const {
  const auto* item = current();
  return item && item->type == "image" && options_.conversationId && !options_.conversationId->empty();
}

platform::Task<void> MediaGalleryScreen::editAndSendImage() {
  if (!editOffered()) co_return;
  const GalleryMediaItem item = *current();
  const std::string conversationId = *options_.conversationId;
  const bool hu = options_.hungarian;
  auto& container = appProviderContainer();
  AppDialogSpec spec;
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  spec.content = loader;
  showAppDialog(this, std::move(spec), false).detach();
  std::string copy;
  try {
    auto prepare = prepareGalleryImageForEdit(container, item);
    copy = co_await platform::guarded(life_, std::move(prepare));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    closeAppDialog();
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  closeAppDialog();
  // Until the capture preview takes this step, the crop editor is the one on this road.
  auto edit = ImageCropEditorScreen::open(copy);
  std::optional<std::string> edited = co_await platform::guarded(life_, std::move(edit));
  // The copy goes when the edit wrote a file of its own or none.
  if (!edited || *edited != copy) platform::runInWorker([copy] { UploadPrivateFiles::removeQuietly(copy); }).detach();
  if (!edited) co_return;
  const std::string name = galleryEditedFileName(item.media.name.value_or(""), *edited);
  // The queue answers later: none for sent, else its text for the user.
  auto outcome = std::make_shared<platform::Completer<std::optional<std::string>>>();
  auto answered = outcome->task();
  try {
    enqueueEditedChatImage(
        conversationId, [outcome] { outcome->complete(std::nullopt); },
        [outcome](std::exception_ptr, const std::string& text) { outcome->complete(text); }, container,
        {*edited, name, "", E2eMediaCrypto::mediaInfoNeedsFileDecrypt(item.media)});
  } catch (const std::exception& e) {
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  const std::optional<std::string> failure = co_await platform::guarded(life_, std::move(answered));
  if (failure) AppToast::error(this, *failure);
  else AppToast::success(this, mediaViewerText(MediaViewerText::editedImageSent, hu));
}

void MediaGalleryScreen::refreshChrome() {
  const std::size_t n = options_.items.size();
  title_.set_text(n > 1 ? galleryPositionLabel(index_, n) : std::string());
  if (const auto* item = current(); item && n <= 1 && item->media.name) title_.set_text(*item->media.name);
  prev_.set_visible(n > 1 && index_ > 0);
  next_.set_visible(index_ + 1 < n);
  const bool offered = replyOffered();
  reply_.set_visible(offered);
  forward_.set_visible(offered);
  edit_.set_visible(editOffered());
}

void MediaGalleryScreen::showPlaceholder(bool loading) {
  const auto* item = current();
  placeholder_->update(item && item->isVideo() ? OfflineMediaKind::video : OfflineMediaKind::image,
                       {.loading = loading});
  placeholder_->show();
}

// Hidden and still, so its spinner stops asking for frames.
void MediaGalleryScreen::hidePlaceholder() {
  placeholder_->update(placeholder_->kind(), {.loading = false});
  placeholder_->hide();
}

platform::Task<void> MediaGalleryScreen::load(std::size_t index, std::uint64_t generation) {
  const GalleryMediaItem item = options_.items[index];
  try {
    if (item.isVideo()) {
      auto source = galleryVideoSource(item);
      GalleryVideoSource video = co_await platform::guarded(life_, std::move(source));
      shown_.push_back(video.location);
      if (generation != generation_) co_return;
      hidePlaceholder();
      video_.show();
      video_.setSource(video.location, true, std::move(video.headers));
      co_return;
    }
    auto source = galleryItemSource(item);
    const std::string path = co_await platform::guarded(life_, std::move(source));
    shown_.push_back(path);
    if (generation != generation_) co_return;
    auto decode = [path] { return decodePicture(path); };
    const PixbufPtr raw = co_await platform::guarded(life_, platform::runInWorker(std::move(decode)));
    if (generation != generation_) co_return;
    if (!raw) throw StateError("The picture does not decode");
    image_.setPicture(Glib::wrap(GDK_PIXBUF(g_object_ref(raw.get()))));
    hidePlaceholder();
    image_.show();
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("MediaGalleryScreen: %s", redactAccessTokens(e.what()).c_str());
    if (generation != generation_) co_return;
    failed_ = true;
    showPlaceholder(false);
  }
}

void MediaGalleryScreen::on_map() {
  Gtk::EventBox::on_map();
  grab_focus();
  if (options_.fadeIn && fadeStart_ == 0) {
    set_opacity(0);
    add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onFadeTick(clock); });
  }
}

bool MediaGalleryScreen::onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (fadeStart_ == 0) fadeStart_ = now;
  const double t = static_cast<double>(now - fadeStart_) / (kFadeMs * 1000.0);
  set_opacity(std::min(1.0, t));
  return t < 1;
}

bool MediaGalleryScreen::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Left: previous(); return true;
    case GDK_KEY_Right: next(); return true;
    case GDK_KEY_Escape: close(); return true;
    default: return Gtk::EventBox::on_key_press_event(event);
  }
}

ImageViewerScreen::ImageViewerScreen(MediaInfo media, Done onDone)
    : MediaGalleryScreen(Options{.items = {singleImageItem(std::move(media))}, .hungarian = AppLocalizations::of().isHungarian()},
                         std::move(onDone)) {}

VideoPlayerScreen::VideoPlayerScreen(MediaInfo media, std::string messageId, Done onDone)
    : MediaGalleryScreen(Options{.items = {singleVideoItem(std::move(media), std::move(messageId))},
                                 .hungarian = AppLocalizations::of().isHungarian()},
                         std::move(onDone)) {}

}  // namespace vantrel
