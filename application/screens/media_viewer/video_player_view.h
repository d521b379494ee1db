#pragma once
// A video with its controls: the picture (a GStreamer playbin decoding into an app sink, drawn
// fitted on black), play/pause, a seek bar and the position. Frames are taken on the main loop
// at the display's frame rate, so no GStreamer thread ever touches a widget.
#include <gtkmm/box.h>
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

namespace vantrel {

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
  // Silent or not; kept across sources. The mute button flips it (never the stored preference).
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  // Called after every change of the state above (a frame, the duration, the end, a failure).
  void setOnStateChanged(std::function<void()> fn) { onStateChanged_ = std::move(fn); }

  bool hasSource() const;
  bool playing() const;
  bool ended() const;
  bool failed() const;
  std::optional<std::int64_t> positionMs() const;
  std::optional<std::int64_t> durationMs() const;
  // The URI the pipeline was given (empty without one).
  std::string pipelineUri() const;
  // Frames drawn so far (tests).
  int framesShown() const;
  Gtk::Button& playButton() { return playButton_; }
  Gtk::Button& muteButton() { return muteButton_; }
  Gtk::Scale& seekBar() { return seekBar_; }
  Gtk::DrawingArea& picture() { return picture_; }

 private:
  struct Pipeline;
  bool drawPicture(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>&);
  void refreshControls();
  void startTicks();
  void stopTicks();

  Gtk::DrawingArea picture_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button playButton_;
  Gtk::Button muteButton_;
  bool muted_ = false;
  std::function<void()> onStateChanged_;
  Gtk::Scale seekBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label position_;
  std::unique_ptr<Pipeline> pipeline_;
  guint tick_ = 0;
  bool settingBar_ = false;
};

// "1:05" (and "1:02:03" past an hour).
std::string formatPlaybackTime(std::int64_t ms);

}  // namespace vantrel
