#pragma once
// The strip under a video or a voice recording on which the user chooses the part to send: frames
// side by side or a waveform, a start and an end handle around the range, the rest dimmed, and a
// playhead. It owns no time: the owner passes duration, range and playhead and gets every change
// back through callbacks, then sets the new values.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Fractions of the strip's width; a duration of 0 or less gives 0, 1 and 0.
double trimStartFraction(long long startMs, long long durationMs);
double trimEndFraction(long long endMs, long long durationMs);
double trimPlayheadFraction(long long positionMs, long long durationMs);
// A handle dragged to fraction `f`: the new start (end unchanged) or end (start unchanged); the
// range never becomes shorter than `minSpanMs` unless the media is.
long long trimStartAfterDrag(double f, long long startMs, long long endMs, long long durationMs, long long minSpanMs);
long long trimEndAfterDrag(double f, long long startMs, long long endMs, long long durationMs, long long minSpanMs);
// A tap or drag on the range or playhead at fraction `f`: the time, kept inside the range.
long long trimSeekAfterTap(double f, long long startMs, long long endMs, long long durationMs);

// What a press at `x` on a strip `width` wide takes hold of.
enum class TrimStripHit { none, startHandle, endHandle, playhead, range };
TrimStripHit trimStripHitAt(double x, double width, long long startMs, long long endMs, long long positionMs,
                            long long durationMs);

struct MediaTrimTheme {
  std::uint32_t handleColor = 0xFFFFD60A;
  std::uint32_t handleIconColor = 0xFF000000;
  double handleRadius = 3;
  std::uint32_t playheadColor = 0xFFFFFFFF;
  std::uint32_t dimColor = 0x8C000000;
  // The waveform's bars: a top-to-bottom gradient of these colours when there are two or more,
  // else the solid bar colour; capsules instead of slightly rounded bars.
  std::vector<std::uint32_t> barGradient;
  bool pillBars = false;
};

// One bar of the waveform in a strip `width` x `height` holding `count` bars.
struct TrimWaveformBar {
  double x, y, width, height, radius;
};
inline constexpr std::uint32_t kTrimWaveformBarColor = 0xFF5A5D66;
std::vector<TrimWaveformBar> trimWaveformBars(const std::vector<double>& levels, double width, double height,
                                              bool pillBars);

class MediaTrimStrip : public Gtk::DrawingArea {
 public:
  static constexpr int kHeight = 56;
  static constexpr int kHandleTouchWidth = 44;
  static constexpr int kPlayheadTouchWidth = 28;

  struct Callbacks {
    std::function<void(long long startMs, long long endMs)> onChanged;
    std::function<void(long long ms)> onSeek;
    std::function<void(long long ms)> onHandleMoved;
  };
  explicit MediaTrimStrip(Callbacks callbacks, MediaTrimTheme theme = {});

  void setValues(long long durationMs, long long startMs, long long endMs, long long positionMs, long long minSpanMs);
  // Encoded frames (none for an empty cell); decoded here once.
  void setThumbnails(const std::vector<std::optional<std::string>>& frames);
  // Levels 0..1, one per bar; when not empty they are the background instead of the frames.
  void setWaveformBars(std::vector<double> bars);
  const std::vector<double>& waveformBars() const { return bars_; }
  // Off: the strip takes no pointer input (the owner is busy sending).
  void setInputEnabled(bool on) { inputEnabled_ = on; }
  void setLoading(bool loading);
  bool loading() const { return loading_; }
  std::size_t thumbnailCount() const { return frames_.size(); }
  std::size_t decodedThumbnails() const;

  // Pointer input in the strip's own coordinates (the gestures call these; tests too).
  void pressAt(double x);
  void dragTo(double x);
  void release();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double fractionAt(double x) const;
  void paintWaveform(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;

  Callbacks callbacks_;
  MediaTrimTheme theme_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames_;
  std::vector<double> bars_;
  bool inputEnabled_ = true;
  bool loading_ = false;
  long long duration_ = 0, start_ = 0, end_ = 0, position_ = 0, minSpan_ = 1000;
  TrimStripHit held_ = TrimStripHit::none;
  double pressX_ = 0;
};

}  // namespace vantrel
