/*
 * Scans the phone's picture folders, makes thumbnails and watches for changes. The scan and the
 * decode are plain functions that run on workers and use no shared state; the coroutines around
 * them record results in one main-loop state once the worker is done. Each load stores a
 * fingerprint of the newest items, and the poll compares the one before its scan with the one
 * after to decide whether to call the listeners. A generation number, noted before each wait and
 * compared after it, keeps results from before a reset out of the state.
 */
#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "application/core/upload/upload_image_prepare.h"
#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Main-loop state of the process's gallery. Never destroyed: workers' results may still arrive
// while the process ends.
struct GalleryState {
  // Holds the same paths as `thumbOrder`; change both together, or eviction will drop the wrong
  // entries.
  std::map<std::string, UtThumbnailBytes> thumbs;
  std::deque<std::string> thumbOrder;  // insertion order of `thumbs`
  // Pictures that gave no thumbnail, paired with `failedOrder` in the same way; a path listed here
  // is not decoded again until it is evicted or the state is reset.
  std::set<std::string> failed;
  std::deque<std::string> failedOrder;
  std::vector<std::pair<const void*, std::function<void()>>> listeners;
  platform::Timer poll;
  // Set by the timer tick and cleared by pollOnce, so it spans the whole scan and not just the
  // tick.
  bool pollRunning = false;
  std::optional<std::string> lastFingerprint;
  int generation = 0;  // raised by a reset: results of earlier runs are dropped
};

GalleryState& state() {
  static auto* s = new GalleryState;
  return *s;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that itself contains the
  // searched text cannot loop forever.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Normalises the text alone, without resolving links. lexically_normal keeps a trailing slash, so
// it is cut here: "/home/u/./Pictures/" becomes "/home/u/Pictures", while "/" stays.
std::string normalisedPath(const std::string& p) {
  std::string out = fs::path(p).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string envValue(const Environment& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// Milliseconds since the epoch, rounded towards minus infinity.
std::int64_t modifiedMsOf(const struct stat& st) {
  const std::int64_t micros = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
  // Integer division would round negative times towards zero, so they are rounded by hand: -1500
  // microseconds give -(2499 / 1000) = -2, not -1.
  return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// Adds the media files below `dir` to `out`, depth first and unsorted. `seen` is shared by all
// roots of a scan, so a root nested in another does not list its files twice.
void walk(const fs::path& dir, std::set<std::string>& seen, std::vector<UtGalleryItem>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) return;  // unreadable folders are skipped quietly
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // An error midway ends this folder alone; what was collected so far stays, and the parent
    // folder goes on.
    if (ec) return;
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code sec;
    // Asks about the entry itself and not a link's target, so a link back to a parent folder
    // cannot make the recursion endless.
    const fs::file_status st = it->symlink_status(sec);
    if (sec) continue;
    if (fs::is_directory(st)) {
      walk(p, seen, out);
      continue;
    }
    if (!fs::is_regular_file(st)) continue;  // links and the rest are neither followed nor listed
    const std::string path = p.string();
    const bool video = isVideoPath(path);
    if (!video && !isImagePath(path)) continue;
    if (!seen.insert(path).second) continue;
    struct stat info {};
    // A file that vanished since it was listed is left out.
    if (::stat(path.c_str(), &info) != 0) continue;
    out.push_back(UtGalleryItem{path, name, modifiedMsOf(info), video});
  }
}

// Appends a path to an insertion-order queue and evicts the oldest one when the queue is full. The
// caller must have checked that the path is not queued yet.
void remember(std::deque<std::string>& order, std::size_t limit, const std::string& path,
              const std::function<void(const std::string&)>& drop) {
  if (order.size() >= limit) {
    // Has to run before pop_front, because `drop` gets a reference to the front element.
    drop(order.front());
    order.pop_front();
  }
  order.push_back(path);
}

void cacheThumbnail(const std::string& path, UtThumbnailBytes bytes) {
  auto& s = state();
  // Two requests for one picture may both decode it; the second then replaces the bytes without
  // queueing the path again.
  if (!s.thumbs.count(path))
    remember(s.thumbOrder, UbuntuTouchPicturesGallery::kThumbCacheLimit, path,
             [&s](const std::string& old) { s.thumbs.erase(old); });
  s.thumbs[path] = std::move(bytes);
  // A success clears an earlier failure from the set and its queue, so the two stay in step.
  if (s.failed.erase(path)) std::erase(s.failedOrder, path);
}

void markFailed(const std::string& path) {
  auto& s = state();
  if (s.failed.count(path)) return;
  remember(s.failedOrder, UbuntuTouchPicturesGallery::kThumbFailedLimit, path,
           [&s](const std::string& old) { s.failed.erase(old); });
  s.failed.insert(path);
}

// Runs one scan for the poll and tells the listeners if the fingerprint moved. The scan's result
// is not used directly: loadFromRoots stores the new fingerprint as a side effect.
platform::Task<void> pollOnce() {
  auto& s = state();
  const int generation = s.generation;
  // Copied before the scan, since the load below overwrites the stored value.
  const auto noted = s.lastFingerprint;
  try {
    auto scan = UbuntuTouchPicturesGallery::loadRecent(UbuntuTouchPicturesGallery::kPollCount);
    co_await std::move(scan);
  } catch (const std::exception& e) {
    g_debug("Gallery poll: %s", e.what());  // the next tick tries again
  }
  // After a reset the running flag may already belong to a newer poll, so an outdated one leaves
  // without touching it.
  if (generation != s.generation) co_return;
  s.pollRunning = false;
  if (s.lastFingerprint != noted) UbuntuTouchPicturesGallery::notifyChanged();
}

}  // namespace

std::vector<std::string> UbuntuTouchPicturesGallery::galleryRoots(const Environment& env) {
  const std::string home = trimmedText(envValue(env, "HOME"));
  std::vector<std::string> candidates;
  if (!home.empty()) {
    candidates.push_back((fs::path(home) / "Pictures").string());
    candidates.push_back((fs::path(home) / "Videos").string());
  }
  candidates.push_back(envValue(env, "XDG_PICTURES_DIR"));
  candidates.push_back(envValue(env, "XDG_VIDEOS_DIR"));
  std::vector<std::string> roots;
  for (std::string c : candidates) {
    c = trimmedText(c);
    // Quotes go first, then the variable, then the path is normalised: with HOME=/home/u,
    // "$HOME/Pictures" in quotes ends as /home/u/Pictures, which equals the first candidate and is
    // dropped as a duplicate.
    if (c.size() > 1 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
    if (!home.empty()) {
      replaceAll(c, "${HOME}", home);
      replaceAll(c, "$HOME", home);
    }
    if (c.empty()) continue;
    c = normalisedPath(c);
    if (std::find(roots.begin(), roots.end(), c) == roots.end()) roots.push_back(std::move(c));
  }
  return roots;
}

std::vector<std::string> UbuntuTouchPicturesGallery::galleryRoots() {
  Environment env;
  for (const char* name : {"HOME", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"})
    if (const char* v = g_getenv(name)) env[name] = v;
  return galleryRoots(env);
}

// Missing roots are skipped. Every matching file is collected before the sort, so the limit
// shortens the result but not the walk.
std::vector<UtGalleryItem> UbuntuTouchPicturesGallery::scanRoots(const std::vector<std::string>& roots, int limit) {
  std::vector<UtGalleryItem> out;
  std::set<std::string> seen;
  for (const auto& root : roots) {
    std::error_code ec;
    const bool exists = fs::exists(root, ec);
    if (ec) throw std::runtime_error("Exists failed");
    if (exists) walk(root, seen, out);
  }
  // The sort is not stable, so files with equal times may come in any order.
  std::sort(out.begin(), out.end(),
            [](const UtGalleryItem& a, const UtGalleryItem& b) { return a.modifiedMs > b.modifiedMs; });
  // A negative limit means no limit.
  if (limit >= 0 && out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

platform::Task<std::vector<UtGalleryItem>> UbuntuTouchPicturesGallery::loadFromRoots(std::vector<std::string> roots,
                                                                                    int limit) {
  if (roots.empty()) co_return std::vector<UtGalleryItem>{};
  const int generation = state().generation;
  auto scan = [roots = std::move(roots), limit] { return scanRoots(roots, limit); };
  auto items = co_await platform::runInWorker(std::move(scan));
  // After a reset the caller still gets its items, but the fingerprint is left alone.
  if (generation == state().generation) {
    // Cutting to nine makes loads of different sizes comparable. The poll asks for 12 items and a
    // view for up to 2500; uncut, the leading count would differ between them and an unchanged
    // library would look changed.
    const std::vector<UtGalleryItem> newest(items.begin(),
                                            items.begin() + std::min<std::ptrdiff_t>(kFingerprintItems, items.size()));
    state().lastFingerprint = assetsFingerprint(newest);
  }
  co_return items;
}

platform::Task<std::vector<UtGalleryItem>> UbuntuTouchPicturesGallery::loadAll(int limit) {
  if (!isUbuntuTouchSession()) co_return std::vector<UtGalleryItem>{};
  auto roots = galleryRoots();
  if (roots.empty()) co_return std::vector<UtGalleryItem>{};
  auto scan = loadFromRoots(std::move(roots), limit);
  co_return co_await std::move(scan);
}

// For two items the text looks like "2:/p/b.jpg@900|/p/a.jpg@500|". The order matters, so pass the
// items newest first.
std::string UbuntuTouchPicturesGallery::assetsFingerprint(const std::vector<UtGalleryItem>& items) {
  std::string out = std::to_string(items.size()) + ":";
  for (std::size_t i = 0; i < items.size() && i < 4; ++i)
    out += items[i].path + "@" + std::to_string(items[i].modifiedMs) + "|";
  return out;
}

std::optional<std::string> UbuntuTouchPicturesGallery::lastFingerprint() { return state().lastFingerprint; }

std::optional<UtThumbnailBytes> UbuntuTouchPicturesGallery::makeThumbnailJpeg(const std::string& path,
                                                                            int longestSide) {
  std::error_code ec;
  // On failure file_size returns a huge value and not zero, so `ec` is checked as well.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec) return std::nullopt;
  GError* err = nullptr;
  GdkPixbuf* decoded = platform::image::decodeFile(path.c_str(), -1, -1, &err);
  if (!decoded) {
    if (err) g_error_free(err);
    return std::nullopt;
  }
  // Turns the picture as its orientation tag says before it is measured; otherwise a portrait
  // photo stored sideways would be scaled as landscape. The call returns a reference of its own,
  // so `decoded` is released right after.
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
  g_object_unref(decoded);
  if (!upright) return std::nullopt;
  const int w = gdk_pixbuf_get_width(upright), h = gdk_pixbuf_get_height(upright);
  // With a longest side of 200, 4000x3000 becomes 200x150, 1000x4000 becomes 50x200 and 50x40
  // grows to 200x160. The lower bound of 1 serves extreme shapes: 4000x5 would round to a height
  // of 0, which cannot be scaled to.
  int tw = longestSide, th = longestSide;
  // Landscape and square pictures get the width, portrait ones the height; small ones grow.
  if (w >= h) th = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * longestSide / w)));
  else tw = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * longestSide / h)));
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(upright, tw, th, GDK_INTERP_BILINEAR);
  g_object_unref(upright);
  if (!scaled) return std::nullopt;
  const std::string jpeg = encodeJpegBytes(scaled, kThumbJpegQuality);
  g_object_unref(scaled);
  if (jpeg.empty()) return std::nullopt;
  return UtThumbnailBytes(jpeg.begin(), jpeg.end());
}

// Answers from the cache or the failure list when it can, and otherwise decodes on a worker and
// records the outcome in one of the two.
platform::Task<std::optional<UtThumbnailBytes>> UbuntuTouchPicturesGallery::thumbnailBytes(const UtGalleryItem& item) {
  if (item.isVideo) co_return std::nullopt;
  auto& s = state();
  if (auto it = s.thumbs.find(item.path); it != s.thumbs.end()) co_return it->second;
  if (s.failed.count(item.path)) co_return std::nullopt;
  // Copied before the wait, because `item` is a reference that the caller may have let go by the
  // time the worker is done.
  const std::string path = item.path;
  const int generation = s.generation;
  std::optional<UtThumbnailBytes> bytes;
  try {
    auto decode = [path] { return makeThumbnailJpeg(path, kThumbLongestSide); };
    bytes = co_await platform::runInWorker(std::move(decode));
  } catch (const std::exception& e) {
    // A thrown error leaves `bytes` empty, so it is handled below like a picture that cannot be
    // decoded.
    g_debug("Gallery thumbnail: %s", e.what());
  }
  // After a reset the bytes still go to the caller, but neither the cache nor the failure list is
  // changed.
  if (generation != state().generation) co_return bytes && !bytes->empty() ? bytes : std::nullopt;
  if (!bytes || bytes->empty()) {
    markFailed(path);
    co_return std::nullopt;
  }
  cacheThumbnail(path, *bytes);
  co_return bytes;
}

bool UbuntuTouchPicturesGallery::hasCachedThumbnail(const std::string& path) { return state().thumbs.count(path) > 0; }

bool UbuntuTouchPicturesGallery::thumbnailFailed(const std::string& path) { return state().failed.count(path) > 0; }

void UbuntuTouchPicturesGallery::startWatching(const void* key, std::function<void()> listener) {
  if (!isUbuntuTouchSession()) return;
  auto& s = state();
  const bool present = std::any_of(s.listeners.begin(), s.listeners.end(), [key](const auto& l) { return l.first == key; });
  // A key that is already registered keeps its first listener; the new one is ignored.
  if (!present) s.listeners.emplace_back(key, std::move(listener));
  // One timer serves all listeners, so later registrations do not restart its interval.
  if (s.poll.isActive()) return;
  s.poll = platform::Timer::periodic(kPollInterval, [] {
    auto& st = state();
    // One scan at a time: a slow walk is not stacked up by the next ticks.
    if (st.pollRunning) return;
    st.pollRunning = true;
    // Nobody awaits the poll; it has to clear `pollRunning` itself, or later ticks would not scan
    // again.
    pollOnce().detach();
  });
}

void UbuntuTouchPicturesGallery::stopWatching(const void* key) {
  auto& s = state();
  std::erase_if(s.listeners, [key](const auto& l) { return l.first == key; });
  // Stops further ticks, but a scan already under way finishes and still updates the fingerprint.
  if (s.listeners.empty()) s.poll.cancel();
}

void UbuntuTouchPicturesGallery::notifyChanged() {
  // Over a copy: a listener may unregister while it is called.
  const auto listeners = state().listeners;
  for (const auto& l : listeners)
    if (l.second) l.second();
}

bool UbuntuTouchPicturesGallery::polling() { return state().poll.isActive(); }

bool UbuntuTouchPicturesGallery::pollScanRunning() { return state().pollRunning; }

std::size_t UbuntuTouchPicturesGallery::listenerCount() { return state().listeners.size(); }

void UbuntuTouchPicturesGallery::resetForTesting() {
  auto& s = state();
  s.poll.cancel();
  s.listeners.clear();
  s.thumbs.clear();
  s.thumbOrder.clear();
  s.failed.clear();
  s.failedOrder.clear();
  s.lastFingerprint.reset();
  s.pollRunning = false;
  // Makes coroutines that are still waiting on a worker see an older number, so they cannot refill
  // the state just cleared.
  ++s.generation;
}

}  // namespace vantrel
