/*
 * Shows one video at a time in a drawn picture under overlaid controls, and keeps both in step
 * with a controller that may be absent. setSource drops the old controller and hooks a new one up
 * twice: a listener reports its changes, and a frame-clock tick pulls frames while it plays. Both
 * end in refreshControls, which rewrites the buttons, seek bar, time text and screen hold from the
 * controller's state. Showing and hiding the controls runs apart from that, on one timer and one
 * fade tick. stop() clears the hand-off, so setPipHandoff has to follow setSource.
 */
#include "application/screens/media_viewer/video_player_view.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/media_viewer/video_surface.h"

namespace vantrel {

namespace {

constexpr auto kControlsHideAfter = std::chrono::milliseconds(2500);
// The time of a full fade; one that turns around halfway needs only the share that is left.
constexpr double kControlsFadeMs = 200;
// A playing video this close to its end has ended.
constexpr std::int64_t kEndSlackMs = 250;

}  // namespace

VideoPlayerView::VideoPlayerView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("video-player-view");
  picture_.set_hexpand(true);
  picture_.set_vexpand(true);
  picture_.set_size_request(160, 90);
  picture_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawPicture(cr); });
  picture_.add_events(Gdk::BUTTON_RELEASE_MASK);
  picture_.signal_button_release_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    tapPicture();
    return true;
  });
  stack_.add(picture_);
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  // The offer depends on the picture's size, so it is checked again after each layout.
  picture_.signal_size_allocate().connect([this](Gtk::Allocation&) { pipButton_.set_visible(pipOffered()); });
  playButton_.set_relief(Gtk::RELIEF_NONE);
  playButton_.set_name("video-play-pause");
  playButton_.signal_clicked().connect([this] { toggle(); });
  muteButton_.set_relief(Gtk::RELIEF_NONE);
  muteButton_.set_name("video-mute");
  muteButton_.signal_clicked().connect([this] { setMuted(!muted_); });
  const bool hu = AppLocalizations::of().isHungarian();
  pipButton_.set_name("video-picture-in-picture");
  pipButton_.set_image_from_icon_name("view-restore-symbolic", Gtk::ICON_SIZE_BUTTON);
  pipButton_.set_relief(Gtk::RELIEF_NONE);
  pipButton_.set_focus_on_click(false);
  pipButton_.set_tooltip_text(hu ? "Kép a képben" : "Picture in picture");
  // Keeps a show_all() on a parent from revealing the button; only pipOffered() decides that.
  pipButton_.set_no_show_all(true);
  pipButton_.hide();
  pipButton_.signal_clicked().connect([this] { enterPip(); });
  seekBar_.set_draw_value(false);
  seekBar_.set_range(0, 1);
  seekBar_.set_hexpand(true);
  // The value is in milliseconds, as the range is. Returning false lets the scale move its slider
  // as well.
  seekBar_.signal_change_value().connect(
      [this](Gtk::ScrollType, double value) {
        if (!settingBar_) seek(static_cast<std::int64_t>(value));
        return false;
      },
      false);
  // Before the bar's own handler: the press starts the scrub, whose release (or a broken grab)
  // ends it.
  seekBar_.signal_button_press_event().connect(
      [this](GdkEventButton* e) {
        // A double click also sends GDK_2BUTTON_PRESS, which must not count as another press.
        if (e->button == 1 && e->type == GDK_BUTTON_PRESS) beginScrub();
        return false;
      },
      false);
  seekBar_.signal_button_release_event().connect(
      [this](GdkEventButton* e) {
        if (e->button == 1) endScrub();
        return false;
      },
      false);
  seekBar_.signal_grab_broken_event().connect(
      [this](GdkEventGrabBroken*) {
        endScrub();
        return false;
      },
      false);
  position_.set_width_chars(11);
  controls_.set_margin_start(12);
  controls_.set_margin_end(12);
  controls_.set_margin_top(6);
  controls_.set_margin_bottom(10);
  controls_.get_style_context()->add_class("media-viewer-controls");
  controls_.set_valign(Gtk::ALIGN_END);
  controls_.pack_start(playButton_, Gtk::PACK_SHRINK);
  controls_.pack_start(muteButton_, Gtk::PACK_SHRINK);
  controls_.pack_start(seekBar_, Gtk::PACK_EXPAND_WIDGET);
  controls_.pack_start(position_, Gtk::PACK_SHRINK);
  stack_.add_overlay(controls_);
  refreshControls();
}

// The tick callbacks and the listener capture this view, so they are removed before the controller
// and the widgets go.
VideoPlayerView::~VideoPlayerView() {
  stopTicks();
  removeTickCallback(*this, fadeTick_);
  changes_.cancel();
  controller_.reset();
}

void VideoPlayerView::setSource(const std::string& source, bool autoplay, std::map<std::string, std::string> headers) {
  // Also forgets the hand-off and a scrub of the former source; the mute setting stays and is
  // applied to the new controller below.
  stop();
  controller_ = std::make_unique<GstVideoController>(source, autoplay, std::move(headers));
  controller_->setVolume(muted_ ? 0.0 : 1.0);
  changes_ = controller_->addListener([this] { onControllerChanged(); });
  // Ticks run without autoplay too: onTick idles until the controller plays, so play() has nothing
  // to start.
  startTicks();
  setControlsVisible(true, true);
  refreshControls();
}

// Covers changes that arrive while the video is not playing, which onTick passes over.
void VideoPlayerView::onControllerChanged() {
  picture_.queue_draw();
  rewindAtEnd();
  refreshControls();
}

// At its end a video pauses on its first frame with the controls up; it never loops.
void VideoPlayerView::rewindAtEnd() {
  // With a duration of 10000 ms the rewind comes at 9750 and not at 9749. A paused video is left
  // alone, so a scrub can rest on the last frames without jumping back.
  if (!controller_ || !controller_->playing() || !controller_->hasDuration() || controller_->durationMs() <= 0 ||
      controller_->positionMs() < controller_->durationMs() - kEndSlackMs)
    return;
  controller_->pause();
  controller_->seek(0);
  setControlsVisible(true, false);
}

void VideoPlayerView::tapPicture() {
  if (controlsVisible_) setControlsVisible(false, false);
  else setControlsVisible(true, true);
}

// Shown controls hide 2.5 s later while the video plays; the timer restarts on every show.
void VideoPlayerView::setControlsVisible(bool visible, bool scheduleHide) {
  // Cancelled even when no new hide is scheduled; that is how a pause keeps the controls up.
  hideTimer_.cancel();
  if (visible != controlsVisible_) {
    controlsVisible_ = visible;
    // Insensitive as soon as the fade-out starts, so a vanishing button can't be pressed.
    controls_.set_sensitive(visible);
    // A fade already under way is kept and simply turns towards the new target, which onFadeTick
    // reads on each frame.
    if (!fadeTick_) {
      fadeAt_ = 0;
      fadeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onFadeTick(clock); });
    }
    if (onControlsVisibility_) onControlsVisibility_(visible);
  }
  if (visible && scheduleHide) scheduleControlsHide();
}

void VideoPlayerView::scheduleControlsHide() {
  hideTimer_.cancel();
  // A video that is still about to play arms the timer too.
  if (!controlsVisible_ || !controller_ || !(controller_->playing() || controller_->wantsPlaying())) return;
  hideTimer_ = platform::Timer::once(kControlsHideAfter, [this] {
    // Things may have changed in 2.5 s: a video that is paused or still waiting keeps its
    // controls, and no new timer is set here.
    if (controlsVisible_ && controller_ && controller_->playing()) setControlsVisible(false, false);
  });
}

bool VideoPlayerView::onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // Frame times are in microseconds: 16000 between two frames gives 16000 / 200000 = 0.08, so a
  // full fade takes 13 such steps. The first frame only records its time and moves nothing.
  const double step = fadeAt_ == 0 ? 0 : static_cast<double>(now - fadeAt_) / (kControlsFadeMs * 1000.0);
  fadeAt_ = now;
  const double target = controlsVisible_ ? 1 : 0, o = controls_.get_opacity();
  const double next = o < target ? std::min(target, o + step) : std::max(target, o - step);
  controls_.set_opacity(next);
  // min and max land exactly on the target, so this comparison does end the fade.
  if (next != target) return true;
  // Returning false removes the callback; the id must be 0 for the next change to start a new
  // fade.
  fadeTick_ = 0;
  return false;
}

void VideoPlayerView::play() {
  if (!controller_) return;
  controller_->play();
  setControlsVisible(true, true);
}

// Paused, the controls stay.
void VideoPlayerView::pause() {
  if (!controller_) return;
  controller_->pause();
  setControlsVisible(true, false);
}

void VideoPlayerView::toggle() {
  if (!controller_) return;
  // Wanting to play counts as playing, as for the button's icon, so a press before the start calls
  // it off.
  if (controller_->playing() || controller_->wantsPlaying()) pause();
  else play();
}

void VideoPlayerView::seek(std::int64_t ms) {
  if (!controller_) return;
  controller_->seek(ms);
  // No hide is scheduled in the middle of a drag, or the bar would fade under the pointer.
  setControlsVisible(true, !scrubbing_);
}

void VideoPlayerView::beginScrub() {
  // The bar is insensitive until the duration is known, and without one there is nothing to scrub.
  if (scrubbing_ || !controller_ || !seekBar_.is_sensitive()) return;
  scrubbing_ = true;
  // Has to be read before the pause below, which would change the answer.
  playingBeforeScrub_ = controller_->playing() || controller_->wantsPlaying();
  controller_->pause();
  setControlsVisible(true, false);
  refreshControls();
}

void VideoPlayerView::endScrub() {
  // A release and a broken grab can both arrive for one scrub; the second finds nothing to do.
  if (!scrubbing_) return;
  // Cleared before refreshControls, which moves the bar only outside a scrub.
  scrubbing_ = false;
  if (controller_ && playingBeforeScrub_) {
    controller_->play();
    setControlsVisible(true, true);
  } else {
    setControlsVisible(true, false);
  }
  playingBeforeScrub_ = false;
  refreshControls();
}

void VideoPlayerView::stop() {
  scrubbing_ = false;
  playingBeforeScrub_ = false;
  stopTicks();
  // The listener goes before its controller, so the teardown can't call back into this view.
  changes_.cancel();
  controller_.reset();
  handedOff_ = false;
  handoff_.reset();
  picture_.queue_draw();
  refreshControls();
}

void VideoPlayerView::setMuted(bool muted) {
  muted_ = muted;
  if (controller_) controller_->setVolume(muted ? 0.0 : 1.0);
  refreshControls();
}

void VideoPlayerView::setPipHandoff(std::optional<VideoPipHandoff> handoff) {
  handoff_ = std::move(handoff);
  refreshControls();
}

// Offered once the picture is laid out: the window flies in from where it stands.
bool VideoPlayerView::pipOffered() const {
  return handoff_ && !handedOff_ && controller_ && controller_->initialized() && get_mapped() &&
         std::min(picture_.get_allocated_width(), picture_.get_allocated_height()) >= 8;
}

// Each check that can refuse comes before the first change, so a false return leaves the video
// with this view as it was.
bool VideoPlayerView::enterPip() {
  if (!pipOffered()) return false;
  const int w = picture_.get_allocated_width(), h = picture_.get_allocated_height();
  auto* top = picture_.get_toplevel();
  int x = 0, y = 0;
  if (!top || std::min(w, h) < 8 || !picture_.translate_coordinates(*top, 0, 0, x, y)) return false;
  // Where the picture stands inside the view, fitted: the window flies in from there.
  const auto [fw, fh] = fitMediaContainSize(w, h, controller_->aspectRatio() > 0 ? controller_->aspectRatio() : 16.0 / 9.0);
  // A 16:9 video in an 800×600 picture is fitted to 800×450 and so starts 75 below the picture's
  // top. The rectangle is in the toplevel's coordinates.
  const PipRect source{x + (w - fw) / 2, y + (h - fh) / 2, fw, fh};
  const auto& clip = handoff_->clips.at(static_cast<std::size_t>(std::clamp<int>(handoff_->index, 0, static_cast<int>(handoff_->clips.size()) - 1)));
  auto& container = appProviderContainer();
  const double shortest = std::min(top->get_allocated_width(), top->get_allocated_height());
  const PipSize thumb = pipThumbSizeFor(clip.media, controller_->videoWidth(), controller_->videoHeight(),
                                        container.read(compactChatMediaThumbnailsProvider), shortest);
  if (std::min(thumb.width, thumb.height) < 8) return false;
  // Tick and listener both work on controller_, which is about to leave; a listener left behind
  // would report another owner's video here.
  stopTicks();
  changes_.cancel();
  handedOff_ = true;
  // Moved to a local, so that onEntered can still be called once the member is empty.
  VideoPipHandoff handoff = std::move(*handoff_);
  handoff_.reset();
  std::unique_ptr<VideoController> controller = std::move(controller_);
  platform::state::notifierOf(container, pipVideoProvider)
      .open(std::move(handoff.clips), std::move(controller), source, handoff.index, muted_, thumb);
  // The floating window holds the screen now; this page's hold goes after it took over.
  refreshControls();
  picture_.queue_draw();
  // Called last and from the local: should closing the gallery destroy this view, no member is
  // touched afterwards.
  if (handoff.onEntered) handoff.onEntered();
  return true;
}

// Without a controller, before a source, after stop() or after a hand-off, these queries answer
// false, an empty text or 0.
bool VideoPlayerView::hasSource() const { return controller_ != nullptr; }
bool VideoPlayerView::playing() const { return controller_ && controller_->playing(); }
bool VideoPlayerView::ended() const { return controller_ && controller_->ended(); }
bool VideoPlayerView::failed() const { return controller_ && controller_->failed(); }
bool VideoPlayerView::failedOnItsData() const { return controller_ && controller_->failedOnItsData(); }
std::string VideoPlayerView::pipelineUri() const { return controller_ ? controller_->uri() : std::string(); }
int VideoPlayerView::framesShown() const { return controller_ ? controller_->framesDecoded() : 0; }

std::optional<std::int64_t> VideoPlayerView::durationMs() const {
  if (!controller_ || !controller_->hasDuration()) return std::nullopt;
  return controller_->durationMs();
}

std::optional<std::int64_t> VideoPlayerView::positionMs() const {
  if (!controller_ || !controller_->initialized()) return std::nullopt;
  return controller_->positionMs();
}

void VideoPlayerView::on_map() {
  Gtk::Box::on_map();
  // Both the offer and the screen hold need a mapped view, so they are worked out again here.
  refreshControls();
}

void VideoPlayerView::on_unmap() {
  // The base class goes first, so get_mapped() is already false when the hold is checked. Playback
  // itself isn't paused.
  Gtk::Box::on_unmap();
  syncKeepScreenOn();
}

void VideoPlayerView::startTicks() {
  if (tick_) return;
  tick_ = picture_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

void VideoPlayerView::stopTicks() {
  removeTickCallback(picture_, tick_);
  tick_ = 0;
}

bool VideoPlayerView::onTick(const Glib::RefPtr<Gdk::FrameClock>&) {
  if (!controller_) {
    // Returning false removes the callback, so the id is cleared to keep stopTicks from removing
    // it again.
    tick_ = 0;
    return false;
  }
  if (controller_->playing()) {
    if (controller_->pullFrame()) picture_.queue_draw();
    rewindAtEnd();
    refreshControls();
  }
  return true;
}

// Awake while a video of this view plays on screen; a hidden or handed-off one lets go.
void VideoPlayerView::syncKeepScreenOn() { hold_.set(controller_ && controller_->playing() && get_mapped()); }

// Runs on each frame of a playing video as well as after user actions, so it has to stay cheap.
void VideoPlayerView::refreshControls() {
  const bool on = controller_ && (controller_->playing() || controller_->wantsPlaying());
  playButton_.set_image_from_icon_name(on ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
                                       Gtk::ICON_SIZE_LARGE_TOOLBAR);
  playButton_.set_tooltip_text(mediaViewerText(on ? MediaViewerText::pause : MediaViewerText::play,
                                               AppLocalizations::of().isHungarian()));
  playButton_.set_sensitive(hasSource() && !failed());
  muteButton_.set_image_from_icon_name(muted_ ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic",
                                       Gtk::ICON_SIZE_LARGE_TOOLBAR);
  muteButton_.set_sensitive(hasSource() && !failed());
  muteButton_.set_tooltip_text(mediaViewerText(muted_ ? MediaViewerText::unmute : MediaViewerText::mute,
                                               AppLocalizations::of().isHungarian()));
  const auto duration = durationMs();
  const auto position = positionMs().value_or(0);
  // While scrubbing the bar stays where the pointer put it; the pipeline catches up.
  if (!scrubbing_) {
    // Marks the bar's own update, which the change handler must not turn into a seek.
    settingBar_ = true;
    // An unknown or zero duration gets the range 0 to 1, so that it isn't empty.
    seekBar_.set_range(0, duration && *duration > 0 ? static_cast<double>(*duration) : 1.0);
    seekBar_.set_value(static_cast<double>(position));
    settingBar_ = false;
  }
  seekBar_.set_sensitive(duration.has_value());
  position_.set_text(formatPlaybackTime(position) + " / " + (duration ? formatPlaybackTime(*duration) : "--:--"));
  pipButton_.set_visible(pipOffered());
  syncKeepScreenOn();
  // Comes last, when the widgets are up to date. The callback must not call setMuted or another
  // method that ends here, or the two would call each other endlessly.
  if (onStateChanged_) onStateChanged_();
}

bool VideoPlayerView::drawPicture(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = picture_.get_allocated_width(), h = picture_.get_allocated_height();
  // Black fills the whole area first; it shows as bars beside a fitted frame, and alone without a
  // controller.
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (controller_) paintVideoFrame(cr, controller_->frame(), w, h, VideoFit::contain);
  return true;
}

}  // namespace vantrel
