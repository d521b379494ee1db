/*
 * Turns encrypted chat media and local videos into pictures on screen. The load functions fetch
 * the file through MediaCache, give it a fitting extension, produce image data or a poster frame
 * and store the result in E2eMediaDisplayCache. The decrypted views look in that cache first and
 * load only on a miss; show() then decodes in a worker and hands the surface to the picture. Every
 * load() takes a new generation number, and results carrying an older one are dropped, so views
 * can change their item while work is running.
 */
#include "application/widgets/media/e2e_decrypted_media.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <vector>

#include "application/core/common/posix_file.h"
#include "application/core/common/text_trim.h"
#include "application/core/errors/app_errors.h"
#include "application/core/media/media_file_types.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/media/e2e_image_prepare.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/png_surface.h"
#include "platform/async/async.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;

namespace {

// Keeps a video's poster apart from an entry stored for the same media without a slot; storing and
// peeking must use the same name.
constexpr const char* kPosterSlot = "vthumb";

std::vector<uint8_t> toBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Only address, key and nonce count: a changed name or size is still the same item and causes no
// reload.
bool sameItem(const MediaInfo& a, const MediaInfo& b) {
  return a.url == b.url && a.fileKey == b.fileKey && a.fileNonce == b.fileNonce;
}

// The display cache's valid entry; one in a slot (a poster) counts only with its bytes.
std::optional<E2eMediaDisplayEntry> peekShown(const MediaInfo& media, const std::optional<std::string>& slot) {
  auto hit = E2eMediaDisplayCache::peek(media, slot);
  if (hit && slot && hit->bytes.empty()) return std::nullopt;
  return hit;
}

// Copies `from` to `to` unless `to` exists: under a private temporary name, linked into place.
void copyOnce(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // symlink_status looks at the name itself, so even a dangling link counts as existing.
  if (fs::exists(fs::symlink_status(to, ec))) return;
  // Lies in the target's own folder because link() cannot cross file systems; process id and
  // random number keep parallel copies apart.
  const fs::path partial = to.string() + ".part" + std::to_string(::getpid()) + "_" + std::to_string(g_random_int());
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::system_error(errno, std::generic_category(), "open");
  UniqueFd src(in);
  // O_EXCL refuses a name that already exists, and mode 0600 leaves the copy readable by its owner
  // only.
  const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) throw std::system_error(errno, std::generic_category(), "create");
  UniqueFd dst(out);
  try {
    std::vector<std::uint8_t> buf(std::size_t{1} << 20);
    for (;;) {
      const std::size_t n = readFully(src.get(), buf.data(), buf.size());
      if (n == 0) break;
      writeFully(dst.get(), buf.data(), n);
      // A short read is taken as the end: 2.5 MiB take three reads, the last one half full. A file
      // of exactly 2 MiB needs a third read that returns 0.
      if (n < buf.size()) break;
    }
    // Closed before the link, so the final name never refers to a file still being written.
    dst.closeChecked();
    // Another view may have made the same copy meanwhile: its content is the same.
    if (::link(partial.c_str(), to.c_str()) != 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "link");
    // Both names point to the same file after the link, so removing the temporary one leaves the
    // target intact.
    fs::remove(partial, ec);
  } catch (...) {
    // The error_code form does not throw, so the original failure is the one passed on.
    fs::remove(partial, ec);
    throw;
  }
}

// Owns the surface on its way out of the worker, so it is released even when nobody takes the
// result.
struct DecodedSurface {
  std::shared_ptr<cairo_surface_t> surface;
};

}  // namespace

// Any one sign is enough: the declared kind, the path in the address or the MIME type.
bool e2eMediaIsVideo(const MediaInfo& media, OfflineMediaKind kind) {
  return kind == OfflineMediaKind::video || isVideoPath(media.url) || media.mimeType.value_or("").rfind("video/", 0) == 0;
}

std::string e2eDecryptedFileExtension(const MediaInfo& media) {
  const std::string mime = asciiLowered(media.mimeType.value_or(""));
  if (mime == "video/mp4" || mime == "video/quicktime" || mime == "video/webm") return ".mp4";
  if (mime == "image/png") return ".png";
  if (mime == "image/webp") return ".webp";
  if (mime == "image/gif") return ".gif";
  if (mime == "image/heic" || mime == "image/heif") return ".heic";
  if (mime == "application/pdf") return ".pdf";
  if (mime.rfind("video/", 0) == 0) return ".mp4";
  if (mime.rfind("image/", 0) == 0) return ".jpg";
  const std::string name = media.name.value_or("");
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return ".bin";
  std::string ext = name.substr(dot);
  // The extension becomes part of a file name: nothing that could leave the folder.
  if (ext.find('/') != std::string::npos || ext.find('\0') != std::string::npos) return ".bin";
  return ext;
}

// With image/png, "ab12" is copied to "e2e_ab12.png" in the same folder, while "ab12.PNG" is
// returned as it is because the comparison ignores case. The parameters are values since a
// coroutine's references could dangle across its waits.
Task<fs::path> e2eDecryptedFileWithExtension(fs::path file, MediaInfo media) {
  const std::string ext = e2eDecryptedFileExtension(media);
  const std::string name = file.filename().string();
  const std::string lowerName = asciiLowered(name), lowerExt = asciiLowered(ext);
  if (lowerName.size() >= lowerExt.size() && lowerName.compare(lowerName.size() - lowerExt.size(), lowerExt.size(), lowerExt) == 0)
    co_return file;
  const fs::path copy = file.parent_path() / ("e2e_" + name + ext);
  std::error_code ec;
  // Later calls reuse the copy without starting a worker; copyOnce() checks again, as another call
  // may have created it in between.
  if (fs::exists(fs::symlink_status(copy, ec))) co_return copy;
  auto job = [file, copy] {
    copyOnce(file, copy);
    return true;
  };
  co_await platform::runInWorker(std::move(job));
  co_return copy;
}

// Width times scale, kept within 128 to 720: 126 at scale 2 gives 252, 500 at 2 gives 720, 40 at 1
// gives 128, and with neither known the result is 480.
int e2ePosterWidth(std::optional<double> width, std::optional<double> ratio) {
  const double px = width.value_or(240) * ratio.value_or(2);
  return std::clamp(static_cast<int>(std::lround(px)), 128, 720);
}

// A cleartext thumbnail comes first: a video that has one is shown as an ordinary image, with no
// frame extracted. Without one, a video gets a poster and everything else is loaded as an image,
// including an item of another kind that does have a thumbnail. The key prefixes keep the four
// cases distinct.
E2eMediaThumbChoice chooseE2eMediaThumb(const MediaInfo& media, OfflineMediaKind kind) {
  const bool video = e2eMediaIsVideo(media, kind);
  const bool thumb = E2eMediaCrypto::e2eHasCleartextThumbUrl(media);
  if (video && thumb)
    return {E2eMediaViewKind::chatImage, E2eMediaCrypto::e2eCleartextThumbMedia(media), "e2e-vt-" + *media.thumbUrl};
  if (kind == OfflineMediaKind::image && thumb)
    return {E2eMediaViewKind::chatImage, E2eMediaCrypto::e2eCleartextThumbMedia(media), "e2e-it-" + *media.thumbUrl};
  const std::string tail = media.url + "-" + media.fileKey.value_or("");
  if (video) return {E2eMediaViewKind::videoThumb, media, "e2e-v-" + tail};
  return {E2eMediaViewKind::chatImage, media, "e2e-i-" + tail};
}

Task<E2eMediaDisplayEntry> loadE2eDecryptedImage(std::shared_ptr<ApiClient> api, MediaInfo media) {
  auto fetch = MediaCache::getForMedia(api, media);
  const fs::path fetched = co_await std::move(fetch);
  auto named = e2eDecryptedFileWithExtension(fetched, media);
  const fs::path file = co_await std::move(named);
  E2eMediaDisplayEntry entry;
  // A conversion that yields nothing is no error: bytes stays empty and the entry falls back to
  // the file. The entry thus carries either bytes or a file, never both.
  if (e2eImageNeedsSoftwareDecode(media, file.string())) {
    auto convert = decodeE2eImageToJpegBytes(file.string());
    const auto jpeg = co_await std::move(convert);
    if (jpeg) entry.bytes = toBytes(*jpeg);
  }
  if (entry.bytes.empty()) entry.file = file;
  E2eMediaDisplayCache::put(media, entry.bytes, entry.file);
  co_return entry;
}

Task<E2eMediaDisplayEntry> loadE2eVideoPoster(std::shared_ptr<ApiClient> api, MediaInfo media, int posterWidth) {
  auto fetch = MediaCache::getForMedia(api, media);
  const fs::path fetched = co_await std::move(fetch);
  auto named = e2eDecryptedFileWithExtension(fetched, media);
  const fs::path file = co_await std::move(named);
  auto frame = extractVideoThumbJpegBytes(file.string(), posterWidth);
  const auto jpeg = co_await std::move(frame);
  // Thrown before the cache is written, so a failed extraction leaves no entry and a later load
  // tries again.
  if (!jpeg || jpeg->empty()) throw StateError("video thumb empty");
  E2eMediaDisplayEntry entry;
  entry.bytes = toBytes(*jpeg);
  // Stored with bytes and no file, which is what peekShown() demands of a slot entry. The width is
  // not passed on, so a later hit returns the poster at the size first extracted.
  E2eMediaDisplayCache::put(media, entry.bytes, std::nullopt, std::string(kPosterSlot));
  co_return entry;
}

Task<E2eMediaDisplayEntry> loadE2eMediaThumbEntry(std::shared_ptr<ApiClient> api, MediaInfo media, OfflineMediaKind kind,
                                                  int posterWidth) {
  const auto choice = chooseE2eMediaThumb(media, kind);
  if (choice.view == E2eMediaViewKind::videoThumb) {
    // The poster is looked up in its slot and the image below without one, matching how the two
    // loaders store them.
    if (auto hit = peekShown(choice.media, std::string(kPosterSlot))) co_return *hit;
    auto load = loadE2eVideoPoster(std::move(api), choice.media, posterWidth);
    co_return co_await std::move(load);
  }
  if (auto hit = peekShown(choice.media, std::nullopt)) co_return *hit;
  auto load = loadE2eDecryptedImage(std::move(api), choice.media);
  co_return co_await std::move(load);
}

// ---- picture ---------------------------------------------------------------------------

E2eMediaPicture::E2eMediaPicture() { set_name("E2eMediaPicture"); }

E2eMediaPicture::~E2eMediaPicture() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Takes over the caller's reference without adding one, and drops the one held before. Null clears
// the picture.
void E2eMediaPicture::setSurface(cairo_surface_t* surface) {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = surface;
  queue_draw();
}

void E2eMediaPicture::setLook(E2eMediaFit fit, double borderRadius) {
  fit_ = fit;
  radius_ = borderRadius;
  queue_draw();
}

bool E2eMediaPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!surface_) return true;
  const double w = get_allocated_width(), h = get_allocated_height();
  const double sw = cairo_image_surface_get_width(surface_), sh = cairo_image_surface_get_height(surface_);
  // The scale divides by the surface size, so empty sizes must leave first.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return true;
  roundedRectPath(cr, 0, 0, w, h, radius_);
  cr->clip();
  // A 200x100 surface in a 100x100 box: cover scales by 1 and shifts x by -50, cropping both
  // sides; otherwise the scale is 0.5 and y shifts by 25, leaving bands above and below.
  const double scale = fit_ == E2eMediaFit::cover ? std::max(w / sw, h / sh) : std::min(w / sw, h / sh);
  // Moved before scaling, so the offset counts in widget pixels.
  cr->translate((w - sw * scale) / 2, (h - sh * scale) / 2);
  cr->scale(scale, scale);
  // Cairo ties a source to the transformation in force when it is set, so this must follow
  // translate and scale. The filter belongs to that source and comes after it.
  cairo_set_source_surface(cr->cobj(), surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
  cr->paint();
  return true;
}

// ---- the views' common part ------------------------------------------------------------

E2eMediaViewBase::E2eMediaViewBase(OfflineMediaKind kind, const E2eMediaViewSettings& look)
    : kind_(kind), look_(look), placeholder_(kind, {}) {
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  add(placeholder_, "placeholder");
  add(picture_, "picture");
  applyLook(kind, look);
  refresh();
}

E2eMediaViewBase::~E2eMediaViewBase() = default;

// The fallback size of 126 by 98 also appears in refresh() and show(); the three must agree, or
// the picture is decoded for a different box than the one requested.
void E2eMediaViewBase::applyLook(OfflineMediaKind kind, const E2eMediaViewSettings& look) {
  kind_ = kind;
  look_ = look;
  const int w = static_cast<int>(std::lround(look.width.value_or(126)));
  const int h = static_cast<int>(std::lround(look.height.value_or(98)));
  set_size_request(w, h);
  picture_.setLook(look.fit, look.borderRadius);
}

void E2eMediaViewBase::refresh() {
  ChatMediaPlaceholderOptions o;
  o.borderRadius = look_.borderRadius;
  o.compact = look_.compact;
  o.width = look_.width.value_or(126);
  o.height = look_.height.value_or(98);
  o.loading = loading_;
  placeholder_.update(kind_, o);
  const bool picture = picture_.hasSurface() && !loading_ && !failed_;
  // A Gtk::Stack ignores a switch to a hidden child, so both are shown first.
  placeholder_.show();
  picture_.show();
  set_visible_child(picture ? static_cast<Gtk::Widget&>(picture_) : placeholder_);
}

void E2eMediaViewBase::setLoading() {
  // An earlier picture stays while a new one loads.
  if (picture_.hasSurface()) return;
  loading_ = true;
  failed_ = false;
  refresh();
}

// A surface from an earlier load is kept but hidden behind the placeholder until show() clears the
// flag.
void E2eMediaViewBase::setFailed() {
  failed_ = true;
  loading_ = false;
  refresh();
}

// The scale counts only when the view sits in a realized window; otherwise it stays empty and
// e2ePosterWidth() assumes 2.
int E2eMediaViewBase::posterWidth() const {
  std::optional<double> ratio;
  if (const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel()); window && window->get_realized())
    ratio = window->get_scale_factor();
  return e2ePosterWidth(look_.width, ratio);
}

Task<void> E2eMediaViewBase::show(E2eMediaDisplayEntry entry, int generation) {
  const int scale = std::max(1, get_scale_factor());
  const int w = static_cast<int>(std::lround(look_.width.value_or(126))) * scale;
  const int h = static_cast<int>(std::lround(look_.height.value_or(98))) * scale;
  // Decoded at the box's size for cover (the longer side fills), bounded either way.
  const int dw = look_.fit == E2eMediaFit::cover ? 0 : w;
  // A 126x98 box at scale 2 is 252x196 pixels: cover asks the decoder for 0 by 252, the other fit
  // for 252 by 196.
  const int dh = look_.fit == E2eMediaFit::cover ? std::max(w, h) : h;
  auto work = [bytes = std::string(entry.bytes.begin(), entry.bytes.end()),
               path = entry.bytes.empty() && entry.file ? entry.file->string() : std::string(), dw, dh] {
    cairo_surface_t* s = decodeImageSurface(bytes, path, dw, dh);
    return DecodedSurface{s ? std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy) : nullptr};
  };
  auto decode = platform::runInWorker(std::move(work));
  DecodedSurface decoded = co_await platform::guarded(life_, std::move(decode));
  // Another load may have started during the decoding; its picture must not be replaced by this
  // older one.
  if (generation != generation_) co_return;
  loading_ = false;
  failed_ = false;
  // setSurface() keeps the reference it is given while decoded drops its own on return, so an
  // extra one is taken. An undecodable image gives null, and refresh() then falls back to the
  // placeholder.
  picture_.setSurface(decoded.surface ? cairo_surface_reference(decoded.surface.get()) : nullptr);
  refresh();
}

// Idle callbacks run at a lower priority than GTK's redraws, so a pending frame with the
// placeholder is drawn first. Constructors can call this, as load() starts only after they have
// finished.
void E2eMediaViewBase::loadAfterFirstFrame() {
  Glib::signal_idle().connect_once([token = life_.token(), this] {
    if (token.expired()) return;
    tasks_.spawn(load());
  });
}

// ---- decrypted views -------------------------------------------------------------------

E2eDecryptedMediaView::E2eDecryptedMediaView(std::optional<OfflineMediaKind> fixedKind,
                                             const E2eMediaViewSettings& settings, std::optional<std::string> slot)
    : E2eMediaViewBase(fixedKind.value_or(settings.kind), settings), fixedKind_(fixedKind), slot_(std::move(slot)) {
  // A hit skips load() and its counter. It runs under the current generation, so any load()
  // started later outdates it.
  if (auto hit = cached()) {
    tasks_.spawn(show(*hit, generation_));
    return;
  }
  loadAfterFirstFrame();
}

std::optional<E2eMediaDisplayEntry> E2eDecryptedMediaView::cached() const { return peekShown(look_.media, slot_); }

void E2eDecryptedMediaView::setSettings(E2eMediaViewSettings settings) {
  // Compared before applyLook() overwrites look_. With the same item only the size and style
  // change, and the surface already decoded is scaled to the new box when drawn.
  const bool same = sameItem(settings.media, look_.media);
  applyLook(fixedKind_.value_or(settings.kind), settings);
  if (!same) tasks_.spawn(load());
}

Task<void> E2eDecryptedMediaView::load() {
  // If load 1 is still waiting when new settings start load 2, the counter reads 2, so load 1
  // returns without touching the view.
  const int generation = ++generation_;
  ++loads_;
  if (auto hit = cached()) {
    auto s = show(*hit, generation);
    co_await std::move(s);
    co_return;
  }
  setLoading();
  std::optional<E2eMediaDisplayEntry> entry;
  try {
    auto t = fetch(look_.media);
    entry = co_await platform::guarded(life_, std::move(t));
  } catch (const platform::OwnerGone&) {
    // Caught ahead of the general handler, which would swallow it; the code after the try block
    // uses members of a view that is gone.
    throw;
  } catch (const std::exception& e) {
    g_debug("%s: %s", get_name().c_str(), e.what());
  }
  // Tested before the failure branch too, so an outdated load that failed cannot mark the newer
  // one as failed.
  if (generation != generation_) co_return;
  if (!entry) {
    setFailed();
    co_return;
  }
  auto s = show(std::move(*entry), generation);
  co_await std::move(s);
}

E2eDecryptedChatImage::E2eDecryptedChatImage(E2eMediaViewSettings settings)
    : E2eDecryptedMediaView(std::nullopt, settings, std::nullopt) {
  set_name("E2eDecryptedChatImage");
}

Task<E2eMediaDisplayEntry> E2eDecryptedChatImage::fetch(MediaInfo media) { return loadE2eDecryptedImage(nullptr, std::move(media)); }

E2eDecryptedVideoThumb::E2eDecryptedVideoThumb(E2eMediaViewSettings settings)
    : E2eDecryptedMediaView(OfflineMediaKind::video, settings, std::string(kPosterSlot)) {
  set_name("E2eDecryptedVideoThumb");
}

// Not a coroutine itself, so posterWidth() is read during the call and the task receives a plain
// number instead of the view.
Task<E2eMediaDisplayEntry> E2eDecryptedVideoThumb::fetch(MediaInfo media) {
  return loadE2eVideoPoster(nullptr, std::move(media), posterWidth());
}

// ---- local video poster ----------------------------------------------------------------

LocalVideoThumb::LocalVideoThumb(fs::path path, double width, double height, E2eMediaFit fit)
    : E2eMediaViewBase(OfflineMediaKind::video,
                       E2eMediaViewSettings{.kind = OfflineMediaKind::video, .borderRadius = 0, .width = width,
                                            .height = height, .fit = fit, .compact = false}),
      path_(std::move(path)) {
  set_name("LocalVideoThumb");
  loadAfterFirstFrame();
}

// The same path does not reload, even if the file behind it has changed.
void LocalVideoThumb::setPath(fs::path path) {
  if (path == path_) return;
  path_ = std::move(path);
  tasks_.spawn(load());
}

Task<void> LocalVideoThumb::load() {
  const int generation = ++generation_;
  ++loads_;
  loading_ = true;
  failed_ = false;
  // Unlike setLoading(), this drops the old picture at once, so a frame of the previous file is
  // not shown for the new path.
  picture_.setSurface(nullptr);
  refresh();
  std::optional<std::string> jpeg;
  auto frame = extractVideoThumbJpegBytes(path_.string(), posterWidth());
  jpeg = co_await platform::guarded(life_, std::move(frame));
  if (generation != generation_) co_return;
  if (!jpeg || jpeg->empty()) {
    g_debug("LocalVideoThumb: local video thumb empty");
    setFailed();
    co_return;
  }
  // The frame goes to show() directly and is never put into the display cache, so each load
  // extracts it again.
  E2eMediaDisplayEntry entry;
  entry.bytes = toBytes(*jpeg);
  auto s = show(std::move(entry), generation);
  co_await std::move(s);
}

// The view gets the chosen media, perhaps the thumbnail, but keeps the caller's kind, so a video
// shown through its thumbnail still has a video placeholder. The widget is managed: the container
// it is added to owns it.
Gtk::Widget* makeE2eDecryptedMediaThumb(const E2eMediaViewSettings& settings) {
  const auto choice = chooseE2eMediaThumb(settings.media, settings.kind);
  E2eMediaViewSettings s = settings;
  s.media = choice.media;
  Gtk::Widget* view = nullptr;
  if (choice.view == E2eMediaViewKind::videoThumb)
    view = Gtk::make_managed<E2eDecryptedVideoThumb>(std::move(s));
  else
    view = Gtk::make_managed<E2eDecryptedChatImage>(std::move(s));
  view->set_name(choice.key);
  return view;
}

}  // namespace vantrel
