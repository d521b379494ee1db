#pragma once
// A video with its controls: the picture of a `GstVideoController` drawn fitted on black, and
// over its foot play/pause, mute, a seek bar and the position, which hide 2.5 s after they show
// while it plays (a tap on the picture shows or hides them; a pause or the end keeps them). 250 ms
// before its end a video pauses, rewound to its start. Frames are taken on the main loop at the
// display's frame rate. While it plays on screen it keeps the screen awake with a hold of its
// own. With a hand-off set it offers picture in picture: the playing controller goes to the
// floating window, which owns it from then on.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media_viewer/pip_video.h"
#include "application/core/shell/keep_screen_on.h"
#include "application/screens/media_viewer/gst_video_controller.h"

#include "platform/async/timer.h"

namespace vantrel {

// What the player needs to send its video to picture in picture.
struct VideoPipHandoff {
  std::vector<PipVideoClip> clips;  // the gallery's videos
  int index = 0;                    // this video among them
  std::function<void()> onEntered;  // the gallery closes
};

class VideoPlayerView : public Gtk::Box {
 public:
  VideoPlayerView();
  ~VideoPlayerView() override;

  // A local path or an http(s) URL; shows the first frame and, with `autoplay`, plays. A token in
  // the URL's query is dropped: credentials go only as `headers` of the HTTP request.
  void setSource(const std::string& source, bool autoplay = true,
                 std::map<std::string, std::string> headers = {});
  void play();
  void pause();
  void toggle();
  void seek(std::int64_t ms);
  void stop();
  // Sound off or on (the volume 0 or 1); kept for the next source.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  // Called after every change of the state (a frame, the duration, the end, a failure).
  void setOnStateChanged(std::function<void()> fn) { onStateChanged_ = std::move(fn); }
  // The controls were shown or hidden (the gallery's chrome follows them).
  void setOnControlsVisibilityChanged(std::function<void(bool)> fn) { onControlsVisibility_ = std::move(fn); }
  bool controlsVisible() const { return controlsVisible_; }
  // What a tap on the picture does: hidden controls show, shown ones hide.
  void tapPicture();
  // Scrubbing: a press on the seek bar pauses the video (the controls stay) and every move of
  // the drag seeks; the release plays on if it was playing before. The gallery holds its pages
  // still meanwhile.
  bool scrubbing() const { return scrubbing_; }
  Gtk::Scale& seekBar() { return seekBar_; }

  // Offers picture in picture for the current source (none: not offered).
  void setPipHandoff(std::optional<VideoPipHandoff> handoff);
  // The offer's button, for the page's top bar; shown while the offer stands.
  Gtk::Button& pipButton() { return pipButton_; }
  bool pipOffered() const;
  // Hands the playing video to the floating window and ends the page (the offered action).
  bool enterPip();

  bool hasSource() const;
  bool playing() const;
  bool ended() const;
  bool failed() const;
  bool failedOnItsData() const;  // see GstVideoController
  std::optional<std::int64_t> positionMs() const;
  std::optional<std::int64_t> durationMs() const;
  // The URI the pipeline was given (empty without one).
  std::string pipelineUri() const;
  // Frames drawn so far (tests).
  int framesShown() const;
  GstVideoController* controller() { return controller_.get(); }
  Gtk::Button& playButton() { return playButton_; }
  Gtk::Button& muteButton() { return muteButton_; }
  Gtk::DrawingArea& picture() { return picture_; }
  Gtk::Widget& controls() { return controls_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  bool drawPicture(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>&);
  void refreshControls();
  void syncKeepScreenOn();
  void startTicks();
  void stopTicks();
  void setControlsVisible(bool visible, bool scheduleHide);
  void scheduleControlsHide();
  bool onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void onControllerChanged();
  void rewindAtEnd();
  void beginScrub();
  void endScrub();

  Gtk::Overlay stack_;
  Gtk::DrawingArea picture_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button playButton_, muteButton_, pipButton_;
  Gtk::Scale seekBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label position_;
  std::unique_ptr<GstVideoController> controller_;
  platform::Subscription changes_;
  std::optional<VideoPipHandoff> handoff_;
  KeepScreenOnHold hold_{"Playing a video"};
  guint tick_ = 0;
  bool settingBar_ = false;
  bool muted_ = false;
  bool handedOff_ = false;
  bool scrubbing_ = false;
  bool playingBeforeScrub_ = false;
  std::function<void()> onStateChanged_;
  std::function<void(bool)> onControlsVisibility_;
  bool controlsVisible_ = true;
  platform::Timer hideTimer_;
  guint fadeTick_ = 0;
  gint64 fadeAt_ = 0;
};

}  // namespace vantrel
