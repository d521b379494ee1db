// The preview's video half: the player, the poster, the strip's frames and the range's
// callbacks, and the play button's show and hide.
#include "application/screens/capture/preview/media_capture_preview_screen.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "application/widgets/capture_preview/capture_preview_rules.h"
#include "application/widgets/media/media_trim_strip.h"
#include "platform/async/delay.h"
#include "platform/async/with_timeout.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

constexpr int kStripFrameWidth = 72, kStripFrameQuality = 50;
constexpr int kPosterWidth = 720, kPosterQuality = 75;
// Positions closer than this count as the same: the opening seek has arrived once it is this near,
// and playback moves the strip only in steps at least this long.
constexpr long long kPositionStepMs = 48;
constexpr unsigned kControlsHideMs = 2500;
constexpr unsigned kVideoTickMs = 30;
constexpr int kSeekSettleChecks = 20;  // at most about 320 ms per seek
constexpr std::chrono::milliseconds kPosterWait{3000};
constexpr double kControlsFadeMs = 180, kControlsSlideMs = 220, kPlayButtonSize = 56;

}  // namespace

// The order here matters: the range comes first, since the poster and the opening seek aim at its
// start. Then the player loads its file, and the strip's frames come last. The waits go through
// `life_`, and `closed_` is looked at again after them before the widgets are touched.
platform::Task<void> MediaCapturePreviewScreen::initVideo() {
  long long duration = request_.durationMs.value_or(0);
  if (duration <= 0) {
    try {
      auto probe = probeVideoFileDimensions(request_.path);
      const VideoFileDimensions dims = co_await platform::guarded(life_, std::move(probe));
      duration = dims.durationMs.value_or(0);
    } catch (const platform::OwnerGone&) {
      // Passed on, so that the handler below does not take a vanished owner for a file without a
      // duration and carry on with this object.
      throw;
    } catch (const std::exception& e) {
      g_message("Capture preview: no duration for the video: %s", e.what());
    }
  }
  // Sets the whole range from one duration: 10000 ms puts the end at 10000, anything below 1 puts
  // it at 0. The position always starts where the range opens.
  auto setRange = [this](long long d) {
    duration_ = d;
    trimEnd_ = d < 1 ? 0 : d;
    trimStart_ = position_ = defaultTrimStartMs(d, request_.cameraRecording);
  };
  setRange(duration);
  std::optional<platform::Task<std::optional<std::string>>> posterAsk;
  // A start frame is asked for only when the range opens past 0. The request is made before the
  // player is set up and its answer is collected further down.
  if (trimStart_ >= 1) posterAsk = grabVideoFrameJpeg(request_.path, static_cast<int>(trimStart_), kPosterWidth, kPosterQuality);
  player_ = Gtk::make_managed<VideoPlayerView>();
  player_->setSource(request_.path, false);
  // The preview's own play button and strip stand for the player's controls (hidden below).
  player_->set_hexpand(true);
  player_->set_vexpand(true);
  // An overlay has a single main child, so the old one has to leave before the player can be
  // added; the widgets laid over it stay.
  media_.remove();
  media_.add(*player_);
  player_->show_all();
  // Has to follow `show_all()`, which would bring the player's controls back.
  player_->playButton().get_parent()->hide();
  // A tap on the picture shows or hides the play button.
  player_->picture().add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::TOUCH_MASK);
  // Kept in a member because the gesture works only as long as a reference to it is held.
  videoTap_ = Gtk::GestureMultiPress::create(player_->picture());
  videoTap_->signal_released().connect([this](int, double, double) { tapVideo(); });
  // Wait until the player knows its file.
  for (int i = 0; i < 200 && !player_->failed() && !player_->durationMs(); ++i) {
    co_await platform::guarded(life_, platform::delay(std::chrono::milliseconds(16)));
    if (closed_) co_return;
  }
  if (player_->failed()) {
    g_warning("Capture preview: the video cannot be opened");
    co_return;  // the loader stays; back leaves
  }
  // The player's duration is used only when neither the request nor the probe gave one; a range
  // that is already set stays as it is.
  if (duration_ < 1 && player_->durationMs() && *player_->durationMs() > 0) setRange(*player_->durationMs());
  if (trimStart_ > 0) {
    player_->seek(trimStart_);
    // Waits at most 24 rounds of 16 ms, about 384 ms, for the player to reach the start, then goes
    // on wherever it stands.
    for (int i = 0; i < 24; ++i) {
      const auto p = player_->positionMs();
      if (p && std::llabs(*p - trimStart_) <= kPositionStepMs) break;
      co_await platform::guarded(life_, platform::delay(std::chrono::milliseconds(16)));
    }
  }
  // A slow frame grabber (a loaded device) does not hold the video back: a poster that takes
  // longer counts as none, as a failed one does.
  std::optional<std::string> poster;
  bool posterLate = false;
  try {
    if (posterAsk)
      poster = co_await platform::guarded(life_, platform::withTimeout(std::move(*posterAsk), kPosterWait, "poster"));
    // A second try, for a first grab that gave nothing or was never asked for because the range
    // start became known only from the player. A first grab that times out skips this, so a slow
    // grabber is not waited for twice.
    if (!poster && trimStart_ > 0) {
      auto again = grabVideoFrameJpeg(request_.path, static_cast<int>(trimStart_), kPosterWidth, kPosterQuality);
      poster = co_await platform::guarded(life_, platform::withTimeout(std::move(again), kPosterWait, "poster"));
    }
  } catch (const platform::TimeoutError&) {
    posterLate = true;
  }
  if (posterLate) g_message("Capture preview: the start frame came too late; the video shows without it");
  if (closed_) co_return;
  // From here on the play button, taps on the video and throttled seeks have an effect; until now
  // they return at once.
  videoReady_ = true;
  videoLoader_.stop();
  videoLoader_.hide();
  if (poster && trimStart_ > 0) {
    try {
      auto pb = platform::image::pictureFromBytes(poster->data(), poster->size());
      // An area without an allocation yet counts as 1 px, which keeps the sizes positive. The
      // smaller ratio fits the whole frame: 720x1280 in an area of 360x480 gives min(0.5, 0.375),
      // so 270x480.
      const int mw = std::max(1, media_.get_allocated_width()), mh = std::max(1, media_.get_allocated_height());
      const double s = std::min(static_cast<double>(mw) / pb->get_width(), static_cast<double>(mh) / pb->get_height());
      poster_.set(pb->scale_simple(std::max(1, int(pb->get_width() * s)), std::max(1, int(pb->get_height() * s)),
                                   Gdk::INTERP_BILINEAR));
      poster_.show();
      posterShown_ = true;
    } catch (const Glib::Error&) {
      posterShown_ = false;
    }
  }
  play_.show();
  thumbsLoading_ = true;
  refreshStrip();
  // Started before the frames are grabbed, so the position is followed while the strip is still
  // filling.
  tick_ = Glib::signal_timeout().connect([this] { return onVideoTick(); }, kVideoTickMs);
  auto thumbs = loadThumbnails();
  co_await std::move(thumbs);
  // Has an effect only if the user began playback while the frames were loading; otherwise the
  // play button stays.
  if (!closed_) scheduleControlsHide();
}

platform::Task<void> MediaCapturePreviewScreen::loadThumbnails() {
  if (duration_ <= 0) {
    thumbsLoading_ = false;
    refreshStrip();
    co_return;
  }
  thumbnails_.assign(kTrimStripFrames, std::nullopt);
  // Taken once from the range as it is now; moving the handles later does not grab new frames.
  const auto times = trimStripFrameTimesMs(trimStart_, trimEnd_, duration_);
  for (int i = 0; i < kTrimStripFrames; ++i) {
    auto frame = grabVideoFrameJpeg(request_.path, static_cast<int>(times[i]), kStripFrameWidth, kStripFrameQuality);
    // Frames are grabbed one after another and the strip gets the whole list after each, so it
    // fills step by step. A grab without a result leaves its slot empty and the loop goes on.
    thumbnails_[i] = co_await platform::guarded(life_, std::move(frame));
    if (closed_) co_return;
    if (strip_) strip_->setThumbnails(thumbnails_);
    co_await platform::guarded(life_, platform::yieldToMain());
  }
  thumbsLoading_ = false;
  refreshStrip();
}

void MediaCapturePreviewScreen::refreshStrip() {
  if (!strip_) return;
  // The list gets its empty slots as soon as loading begins, so the loading state ends with the
  // next refresh and not with the last frame.
  strip_->setLoading(thumbsLoading_ && thumbnails_.empty());
  strip_->setValues(duration_, trimStart_, trimEnd_, position_, kPreviewMinTrimSpanMs);
}

bool MediaCapturePreviewScreen::onVideoTick() {
  if (closed_ || !player_) return false;
  // With no position from the player the last one stands, so nothing appears to have moved.
  const long long p = player_->positionMs().value_or(position_);
  if (posterShown_ && std::llabs(p - trimStart_) <= kPositionStepMs && !player_->playing()) {
    // The player stands at the range's start: its own picture takes over.
  }
  // The poster covers the player until playback has really begun, then gives way to the moving
  // picture.
  if (posterShown_ && player_->playing()) {
    posterShown_ = false;
    poster_.hide();
  }
  if (std::llabs(p - position_) >= kPositionStepMs) {
    position_ = p;
    refreshStrip();
  }
  // Reaching the range's end counts like the end of the file: the player is paused and put back at
  // the range's start, ready for another play, and the button returns without a hide timer.
  if (playing_ && (playbackReachedRangeEnd(p, trimEnd_) || player_->ended())) {
    player_->pause();
    player_->seek(trimStart_);
    playing_ = false;
    position_ = trimStart_;
    refreshStrip();
    showControls(false);
  }
  return true;
}

void MediaCapturePreviewScreen::togglePlayback() {
  if (!player_ || !videoReady_ || busy_) return;
  if (playing_) {
    player_->pause();
    playing_ = false;
  } else {
    posterShown_ = false;
    poster_.hide();
    const long long p = playStartPositionMs(position_, trimStart_, trimEnd_);
    player_->seek(p);
    player_->play();
    playing_ = true;
    // Set at once, so the strip shows the starting point without waiting for the next tick.
    position_ = p;
    refreshStrip();
  }
  refreshPlayIcon();
  // Only playback lets the button hide by itself; after a pause it stays.
  showControls(playing_);
}

void MediaCapturePreviewScreen::refreshPlayIcon() {
  playIcon_.set_from_icon_name(playing_ ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
                               Gtk::ICON_SIZE_LARGE_TOOLBAR);
  playIcon_.set_pixel_size(playing_ ? 30 : 32);
}

// The play button fades (180 ms, ease-out) and slides down by 8 % of its height (220 ms, ease-out
// cubic) as it hides, and back as it shows; from the moment it starts hiding it takes no touch.
void MediaCapturePreviewScreen::setControlsShown(bool shown) {
  controlsVisible_ = shown;
  // While hidden or hiding, the button lets taps through to the video, where `tapVideo()` brings
  // it back.
  media_.set_overlay_pass_through(play_, !shown);
  if (shown) play_.show();
  // A change of direction in mid-fade starts from the values reached so far, so the button does
  // not jump. A running tick callback is kept and just gets the new start time.
  fadeFrom_ = fade_;
  slideFrom_ = slide_;
  fadeStart_ = g_get_monotonic_time();
  if (!fadeTick_) fadeTick_ = play_.add_tick_callback(sigc::mem_fun(*this, &MediaCapturePreviewScreen::onControlsTick));
}

bool MediaCapturePreviewScreen::onControlsTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const double ms = static_cast<double>(clock->get_frame_time() - fadeStart_) / 1000.0;
  const double target = controlsVisible_ ? 1 : 0;
  // The frame time can lie slightly before the start time, hence the lower clamp. Hiding from 1,
  // after 90 ms f is 0.5 and the opacity 1 - 0.75 = 0.25; g is about 0.41, which leaves `slide_`
  // near 0.21 and the top margin at 7 px.
  const double f = std::clamp(ms / kControlsFadeMs, 0.0, 1.0), g = std::clamp(ms / kControlsSlideMs, 0.0, 1.0);
  fade_ = fadeFrom_ + (target - fadeFrom_) * (1 - (1 - f) * (1 - f));
  slide_ = slideFrom_ + (target - slideFrom_) * (1 - std::pow(1 - g, 3));
  play_.set_opacity(fade_);
  // The button is centred: twice the offset above it moves its centre by the offset.
  play_.set_margin_top(static_cast<int>(std::lround(2 * (1 - slide_) * 0.08 * kPlayButtonSize)));
  if (f < 1 || g < 1) return true;
  // Hidden only after both runs are over, or the slide would be cut short. Clearing the id lets
  // the next change add a new callback, since returning false removes this one.
  if (!controlsVisible_) play_.hide();
  fadeTick_ = 0;
  return false;
}

void MediaCapturePreviewScreen::tapVideo() {
  if (!videoReady_ || closed_) return;
  if (controlsVisible_) {
    hideTimer_.disconnect();
    setControlsShown(false);
  } else {
    showControls(playing_);
  }
}

void MediaCapturePreviewScreen::showControls(bool autoHide) {
  hideTimer_.disconnect();
  setControlsShown(true);
  refreshPlayIcon();
  if (autoHide) scheduleControlsHide();
}

void MediaCapturePreviewScreen::scheduleControlsHide() {
  // At most one hide timer is pending; each call starts the wait anew.
  hideTimer_.disconnect();
  if (!controlsVisible_ || !playing_) return;
  hideTimer_ = Glib::signal_timeout().connect(
      [this] {
        // Checked again because playback may have stopped or the button gone during the wait.
        if (closed_ || !controlsVisible_ || !playing_) return false;
        setControlsShown(false);
        return false;
      },
      kControlsHideMs);
}

void MediaCapturePreviewScreen::onRangeChanged(long long startMs, long long endMs) {
  trimStart_ = startMs;
  trimEnd_ = endMs;
  // The position is pulled into the new range, but the player is not moved from here. Playback
  // stops, as it was running against the old end.
  position_ = clampIntoTrimRange(position_, trimStart_, trimEnd_);
  if (playing_ && player_) {
    player_->pause();
    playing_ = false;
    showControls(false);
  }
  refreshStrip();
}

void MediaCapturePreviewScreen::onStripSeek(long long ms) {
  position_ = clampIntoTrimRange(ms, trimStart_, trimEnd_);
  // A single jump, sent to the player directly and not through the throttle.
  if (player_) player_->seek(position_);
  if (playing_ && player_) {
    player_->pause();
    playing_ = false;
    showControls(false);
  }
  refreshStrip();
}

void MediaCapturePreviewScreen::onHandleMoved(long long ms) {
  position_ = clampIntoTrimRange(ms, trimStart_, trimEnd_);
  refreshStrip();
  // A drag brings a stream of positions; the strip follows each one, the player only as fast as
  // its seeks settle.
  seekThrottled(position_);
}

void MediaCapturePreviewScreen::seekThrottled(long long ms) {
  if (!player_ || !videoReady_) return;
  // If 1100, 1200 and 1300 arrive while the seek to 1000 runs, only 1300 is kept and sought next.
  if (seekInFlight_) {
    pendingSeek_ = ms;  // the latest wins
    return;
  }
  seekInFlight_ = true;
  tasks_.spawn([this, ms] { return seekAndSettle(ms); });
}

platform::Task<void> MediaCapturePreviewScreen::seekAndSettle(long long ms) {
  // A seek is done once the player shows its frame: a paused player's next seek before that
  // would flush the frame away, and the picture would not follow the handle.
  const int shown = player_->framesShown();
  player_->seek(ms);
  // The limit matters when no new frame comes, as otherwise the flag would stay set and later
  // seeks would only queue.
  for (int i = 0; i < kSeekSettleChecks && !closed_ && player_->framesShown() == shown; ++i)
    co_await platform::guarded(life_, platform::delay(std::chrono::milliseconds(16)));
  // Cleared before the waiting seek is taken up, or `seekThrottled()` would merely queue it again.
  // The slot is emptied first, so the new seek can collect its own successor.
  seekInFlight_ = false;
  if (auto next = std::exchange(pendingSeek_, std::nullopt); next && !closed_) seekThrottled(*next);
}

}  // namespace vantrel
