// MediaGalleryScreen's loads of the shown item and its video's start: the source, the 45 s for
// the player to start before a signed stream, the 900 s for the whole load, the error view.
#include <glib.h>

#include <filesystem>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/errors/app_errors.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/media_urls.h"
#include "application/screens/media_viewer/gallery_sources.h"
#include "application/screens/media_viewer/gallery_video_poster.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "platform/async/completer.h"
#include "platform/async/delay.h"
#include "platform/async/errors.h"
#include "platform/async/with_timeout.h"

namespace vantrel {

namespace {

constexpr auto kVideoStartLimit = std::chrono::seconds(45);
// A video's whole load (download, decryption, start) that runs longer has failed.
constexpr auto kVideoLoadLimit = std::chrono::seconds(900);

// The player opened the file and it plays (it starts on its own).
void reportVideoPlaying(const MediaInfo& media) {
  reportGalleryVideo("initialize_ok", media);
  reportGalleryVideo("playing", media);
}

}  // namespace

platform::Task<void> MediaGalleryScreen::load(std::size_t index, std::uint64_t generation) {
  const GalleryMediaItem item = options_.items[index];
  try {
    if (item.isVideo()) {
      auto body = platform::withTimeout(loadVideo(item, generation), kVideoLoadLimit, "Video load");
      co_await platform::guarded(life_, std::move(body));
    } else {
      co_await loadPicture(item, generation);
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    const std::string why = redactAccessTokens(e.what());
    // Why the video's error view shows (the player logs GStreamer's own text).
    if (item.isVideo() && generation == generation_) g_message("MediaGalleryScreen: the video failed: %s", why.c_str());
    else g_debug("MediaGalleryScreen: %s", why.c_str());
    if (generation != generation_) co_return;
    failed_ = true;
    if (item.isVideo()) {
      const bool timedOut = dynamic_cast<const platform::TimeoutError*>(&e) != nullptr;
      // The overrun load runs on: whatever it brings later is dropped.
      if (timedOut) ++generation_;
      reportGalleryVideo(std::string(timedOut ? "timeout" : "error") + "_attempt_1", item.media, e.what());
      showVideoError();
      // The phone's own player gets the video at once.
      if (isUbuntuTouchSession()) openMediaFile(this, item.media, item.id, item.localPath).detach();
    } else {
      showPlaceholder(false);
    }
  }
}

platform::Task<void> MediaGalleryScreen::loadVideo(GalleryMediaItem item, std::uint64_t generation) {
  loadPoster(item, generation).detach();
  // The download's share under the loader while it is known (this page, this gallery only).
  auto progress = [this, alive = life_.token(), generation](std::int64_t received, std::int64_t total) {
    if (alive.expired() || generation != generation_) return;
    videoLoading_.setFraction(galleryDownloadFraction(received, total));
  };
  auto source = galleryVideoSource(item, progress);
  GalleryVideoSource video = co_await platform::guarded(life_, std::move(source));
  shown_.push_back(video.location);
  if (generation != generation_) co_return;
  hidePlaceholder();
  video_.show();
  // Silent at the start when the preference says so; the mute button never changes it.
  video_.setMuted(appProviderContainer().read(videoStartMutedProvider));
  const bool localFile = video.headers.empty() && !g_str_has_prefix(video.location.c_str(), "http");
  reportGalleryVideo("initialize", item.media, {}, true);
  video_.setSource(video.location, true, std::move(video.headers));
  video_.setPipHandoff(VideoPipHandoff{galleryPipClips(options_.items), galleryPipClipIndex(options_.items, index_),
                                       [this] { close(); }});
  auto starts = videoStarts(generation);
  if (co_await std::move(starts) == VideoStart::started) {
    reportVideoPlaying(item.media);
    co_return;
  }
  if (generation != generation_) co_return;
  // A local file that does not start within the limit: a plain server video streams from a
  // signed URL instead (never an end-to-end one, never a URL with the token).
  if (localFile) {
    auto sign = signedVideoStream(item.media);
    const std::optional<std::string> stream = co_await platform::guarded(life_, std::move(sign));
    if (generation != generation_) co_return;
    for (int attempt = 1; stream && attempt <= kVideoStreamOpenAttempts; ++attempt) {
      video_.setSource(*stream, true);
      auto again = videoStarts(generation);
      const VideoStart start = co_await std::move(again);
      if (start == VideoStart::started) {
        reportVideoPlaying(item.media);
        co_return;
      }
      if (generation != generation_ || start != VideoStart::failedOnItsData || attempt == kVideoStreamOpenAttempts)
        break;
      g_message("MediaGalleryScreen: the stream failed before its first frame; opening it again");
      co_await platform::guarded(life_, platform::delay(kVideoStreamReopenDelay * attempt));
      if (generation != generation_) co_return;
    }
  }
  if (generation != generation_) co_return;
  throw StateError("The video did not start");
}

// Resolves on the player's first frame or duration, its failure or the 45 s limit.
platform::Task<MediaGalleryScreen::VideoStart> MediaGalleryScreen::videoStarts(std::uint64_t generation) {
  auto started = [this] { return video_.durationMs().has_value() || video_.framesShown() > 0; };
  auto failure = [this] { return video_.failedOnItsData() ? VideoStart::failedOnItsData : VideoStart::notStarted; };
  if (video_.failed()) co_return failure();
  if (started()) co_return VideoStart::started;
  auto done = std::make_shared<platform::Completer<bool>>();
  videoWait_ = done;
  video_.setOnStateChanged([this, done, started] {
    if (video_.failed()) done->complete(false);
    else if (started()) done->complete(true);
  });
  platform::Timer limit = platform::Timer::once(kVideoStartLimit, [done] { done->complete(false); });
  const bool ok = co_await platform::guarded(life_, done->task());
  if (generation != generation_) co_return VideoStart::notStarted;
  video_.setOnStateChanged(nullptr);
  videoWait_.reset();
  if (ok) co_return VideoStart::started;
  const VideoStart result = failure();  // before the stop drops the player
  video_.stop();
  co_return result;
}

void MediaGalleryScreen::showVideoError() {
  video_.stop();
  video_.hide();
  hidePlaceholder();
  videoError_.show();
}

}  // namespace vantrel
