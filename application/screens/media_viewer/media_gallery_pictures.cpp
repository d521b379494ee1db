// MediaGalleryScreen's pictures: the shown item's picture (decoded on a worker, its thumbnail
// when the full one fails), its neighbours' prefetch 350 ms later, the placeholder meanwhile and
// the video's poster.
#include "application/screens/media_viewer/media_gallery_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/image.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/media_viewer/paging_rules.h"
#include "application/core/shell/time_format.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/transport/media_urls.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/gallery_reaction_overlay.h"
#include "application/screens/media_viewer/gallery_video_poster.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/services/audio/audio_source.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/services/media/saving/media_saver.h"
#include "application/services/upload/chat/chat_image_remix.h"
#include "application/core/media/talvo_camera_result.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "platform/async/completer.h"
#include "platform/async/worker_pool.h"
#include "application/screens/media_viewer/gallery_picture_decode.h"

namespace vantrel {

namespace media_gallery_pictures {

// prefetchAround restarts this wait for each page, so quick paging fetches the pages passed but
// not their neighbours.
constexpr auto kNeighboursAfter = std::chrono::milliseconds(350);

// A server picture with its own, different thumbnail can fall back to it.
bool canFallbackToThumb(const GalleryMediaItem& item) {
  const auto& m = item.media;
  // loadPicture dereferences thumbUrl on the strength of this test. A thumbnail equal to the url
  // would only fetch the failed file again.
  return !item.localPath && !item.resolveLocalPath && !m.encryptedFile && !E2eMediaCrypto::needsE2eMediaFileDecrypt(m) &&
         m.thumbUrl && !m.thumbUrl->empty() && *m.thumbUrl != m.url;
}

// Width over height, given to image_ before any pixels exist: 1600 by 900 gives about 1.78. A
// missing or non-positive size gives 0.75, a 3:4 portrait.
double seedAspect(const MediaInfo& m) {
  if (m.width && m.height && *m.width > 0 && *m.height > 0) return static_cast<double>(*m.width) / *m.height;
  return 0.75;
}

}  // namespace media_gallery_pictures

using namespace media_gallery_pictures;

void MediaGalleryScreen::prefetchAround(std::size_t index) {
  prefetchTimer_.cancel();
  prefetch(index, true);
  prefetchTimer_ = platform::Timer::once(kNeighboursAfter, [this, index] {
    // index is unsigned, so 0 - 1 would wrap round; index + 1 past the last item is turned away by
    // prefetch itself.
    if (index > 0) prefetch(index - 1, false);
    prefetch(index + 1, false);
  });
}

// Starts a fetch through the media cache that nobody waits for. Items that are neither image nor
// video, or that have no URL, are skipped before anything is recorded in prefetches_.
void MediaGalleryScreen::prefetch(std::size_t index, bool priority) {
  if (index >= options_.items.size()) return;
  const GalleryMediaItem& item = options_.items[index];
  if ((item.type != "image" && item.type != "video") || item.media.url.empty()) return;
  prefetches_.emplace_back(index, priority);
  // The lambda captures nothing and gets everything as parameters, because parameters live in the
  // coroutine's frame while captures would die with the lambda when prefetch returns.
  auto warm = [](MediaGalleryScreen* self, MediaInfo media, bool priority) -> platform::Task<void> {
    try {
      auto fetch = MediaCache::getForMedia(sessionApi(), std::move(media), MediaFetchOptions{.priority = priority});
      const std::filesystem::path file = co_await platform::guarded(self->life_, std::move(fetch));
      // A decrypted view leaves with the gallery like the shown ones.
      self->shown_.push_back(file);
    } catch (const platform::OwnerGone&) {
      // Caught ahead of std::exception so that the end of the owner is not swallowed as a failed
      // warm-up.
      throw;
    } catch (const std::exception&) {
      // Only a warm-up: the page reports its own failure.
    }
  };
  warm(this, item.media, priority).detach();
}

// Leaves one of the two waiting views visible: the poster tile for a loading video, the
// placeholder in all other cases, including a video with loading false.
void MediaGalleryScreen::showPlaceholder(bool loading) {
  const auto* item = current();
  // A video waits under its poster.
  if (loading && item && item->isVideo()) {
    const auto& m = item->media;
    // The tile takes the video's own shape: 1080 by 1920 gives 0.5625. An unknown size, or a
    // height below 1 that could not be divided by, gives 16:9.
    videoLoading_.reset(m.width && m.height && *m.height >= 1 ? static_cast<double>(*m.width) / *m.height : 16.0 / 9.0);
    placeholder_->hide();
    videoLoading_.show();
    return;
  }
  videoLoading_.hide();
  placeholder_->update(item && item->isVideo() ? OfflineMediaKind::video : OfflineMediaKind::image,
                       {.loading = loading});
  placeholder_->show();
}

// Hidden and still, so its spinner stops asking for frames.
void MediaGalleryScreen::hidePlaceholder() {
  videoLoading_.hide();
  placeholder_->update(placeholder_->kind(), {.loading = false});
  placeholder_->hide();
}

// Works in up to three stages: the first look, the thumbnail if that failed, and the zoom picture
// if the first look asks for one. The user may page on during any wait, so generation is compared
// with generation_ before a result reaches the widgets. The item is taken by value because it must
// outlast those waits.
platform::Task<void> MediaGalleryScreen::loadPicture(GalleryMediaItem item, std::uint64_t generation) {
  image_.setSeedAspect(seedAspect(item.media));
  image_.setHqBadge(item.media.hasHqOriginal());
  // Sizes are read here on the main loop, as the decode runs on a worker and gets them by value in
  // page.
  const double pageWidth = get_allocated_width(), pageHeight = get_allocated_height();
  const int scale = get_scale_factor();
  bool full = true;
  std::string path, shownFile;
  // Decoded and made ready for the page on the worker, so showing it scales nothing here.
  GalleryFirstLook ready;
  GalleryPageFit page{pageWidth, pageHeight, scale, galleryDecodeWidth(scale, pageWidth, true)};
  try {
    auto source = galleryItemSource(item);
    path = co_await platform::guarded(life_, std::move(source));
    // Recorded before the generation check, so that a file fetched for a page already left is
    // still on the destructor's clean-up list.
    shown_.push_back(path);
    if (generation != generation_) co_return;
    auto decode = [path, page] { return galleryFirstLook(path, page); };
    ready = co_await platform::guarded(life_, platform::runInWorker(std::move(decode)));
    // Throwing sends a file that does not decode down the same road as a failed download:
    // eviction, then the thumbnail.
    if (!ready.decoded()) throw StateError("The picture does not decode");
    shownFile = path;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // A stale load rethrows too, so it neither evicts the entry nor fetches a thumbnail for a page
    // that was left.
    if (generation != generation_ || !canFallbackToThumb(item)) throw;
    // The full picture failed: its broken cache entry goes, and the thumbnail stands in.
    g_debug("MediaGalleryScreen: full picture failed (%s); its thumbnail instead", redactAccessTokens(e.what()).c_str());
    MediaCache::evictUrl(sessionApi(), item.media.url);
    // C++ allows no co_await inside a catch handler, so this flag carries the fallback out of it.
    full = false;
  }
  if (!full) {
    auto thumb = MediaCache::getFile(sessionApi(), *item.media.thumbUrl);
    const std::filesystem::path file = co_await platform::guarded(life_, std::move(thumb));
    if (generation != generation_) co_return;
    shownFile = file.string();
    // Replaces the full picture's decode width, which the zoom decode further down reads as well,
    // so a thumbnail is handled at its own width in both.
    page.decodeWidth = galleryDecodeWidth(1, 0, false);
    auto decode = [shownFile, page] { return galleryFirstLook(shownFile, page); };
    ready = co_await platform::guarded(life_, platform::runInWorker(std::move(decode)));
    // There is nothing further to fall back to, so this error leaves the coroutine.
    if (!ready.decoded()) throw StateError("The thumbnail does not decode");
  }
  if (generation != generation_) co_return;
  Glib::RefPtr<Gdk::Pixbuf> picture;
  // Glib::wrap takes over the reference it is given, so one is added for the wrapper and ready
  // keeps its own. Without a picture, the surfaces go to the view alone.
  if (ready.picture) picture = Glib::wrap(GDK_PIXBUF(g_object_ref(ready.picture.get())));
  image_.setPicture(std::move(picture), std::move(ready.surfaces));
  hidePlaceholder();
  image_.show();
  if (!ready.needsZoomPicture) co_return;
  // Shown at its drawn size; the picture zoom draws from follows.
  auto zoomDecode = [shownFile, width = page.decodeWidth] { return galleryZoomPicture(shownFile, width); };
  GalleryZoomPicture zoom = co_await platform::guarded(life_, platform::runInWorker(std::move(zoomDecode)));
  if (generation != generation_) co_return;
  if (!zoom.picture) {
    g_debug("MediaGalleryScreen: the zoom picture did not decode; the drawn size stays");
    co_return;
  }
  image_.setZoomPicture(Glib::wrap(GDK_PIXBUF(g_object_ref(zoom.picture.get()))), std::move(zoom.full));
}

// The poster: a frame of the local file, the thumbnail of end-to-end media, else the server's
// thumbnail of a plain video; none for a thumbnail that is the video itself.
platform::Task<void> MediaGalleryScreen::loadPoster(GalleryMediaItem item, std::uint64_t generation) {
  // m points into item, a by-value parameter in the coroutine's frame, so it stays valid across
  // the waits.
  const auto& m = item.media;
  try {
    auto own = galleryOwnVideoPoster(item, galleryDecodeWidth(1, 0, false));
    const std::optional<GalleryVideoPoster> poster = co_await platform::guarded(life_, std::move(own));
    // A returned poster ends the search even when it holds no picture; only an empty optional goes
    // on to the server's thumbnail.
    if (poster) {
      // The files are listed for removal even if the page has changed; the picture is used only if
      // it has not.
      shown_.insert(shown_.end(), poster->files.begin(), poster->files.end());
      if (generation == generation_ && poster->picture)
        videoLoading_.setPoster(Glib::wrap(GDK_PIXBUF(g_object_ref(poster->picture.get()))));
      co_return;
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("MediaGalleryScreen: no poster frame (%s)", redactAccessTokens(e.what()).c_str());
    // An error does not go on to the server's thumbnail either; the tile stays without a poster.
    co_return;
  }
  if (!m.thumbUrl || m.thumbUrl->empty() || *m.thumbUrl == m.url || m.encryptedFile ||
      E2eMediaCrypto::needsE2eMediaFileDecrypt(m))
    co_return;
  try {
    auto fetch = MediaCache::getFile(sessionApi(), *m.thumbUrl);
    const std::filesystem::path file = co_await platform::guarded(life_, std::move(fetch));
    if (generation != generation_) co_return;
    const int width = galleryDecodeWidth(1, 0, false);
    auto decode = [path = file.string(), width] { return decodeGalleryPicture(path, width); };
    GalleryPixbuf poster = co_await platform::guarded(life_, platform::runInWorker(std::move(decode)));
    if (generation != generation_ || !poster) co_return;
    videoLoading_.setPoster(Glib::wrap(GDK_PIXBUF(g_object_ref(poster.get()))));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // No poster: the dark tile stays.
  }
}

}  // namespace vantrel
