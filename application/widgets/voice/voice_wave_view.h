#pragma once
// The live level strip of the voice sheet (`_VoiceWavePainter`) and the review trim strip.
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class VoiceWaveView : public Gtk::DrawingArea {
 public:
  VoiceWaveView();
  // Redraws only when the sample count changed (a timer rebuild keeps the drawn wave).
  void setLevels(const std::vector<double>& levels, std::size_t sampleCount);
  std::size_t sampleCount() const { return count_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<double> levels_;
  std::size_t count_ = static_cast<std::size_t>(-1);
};

// Bars with a selection between two handles and a playhead. Dragging a handle reports a new
// selection (kept at least `minimum` long), a tap or drag inside the selection a seek position.
class VoiceTrimStrip : public Gtk::DrawingArea {
 public:
  VoiceTrimStrip();
  void setModel(std::vector<double> bars, std::int64_t durationMs, std::int64_t startMs, std::int64_t endMs,
                std::int64_t positionMs, std::int64_t minimumMs);
  void setInputEnabled(bool on) { inputEnabled_ = on; }
  std::function<void(std::int64_t start, std::int64_t end)> onTrimChanged;
  std::function<void(std::int64_t position)> onSeek;
  // What a drag of a handle to x reports (for tests and the pointer handlers).
  void dragStartHandleTo(double x);
  void dragEndHandleTo(double x);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;

 private:
  bool dragTo(double x);
  double xOf(std::int64_t ms) const;
  std::int64_t msAt(double x) const;
  enum class Drag { none, start, end, seek };
  Drag drag_ = Drag::none;
  bool inputEnabled_ = true;
  std::vector<double> bars_;
  std::int64_t duration_ = 0, start_ = 0, end_ = 0, position_ = 0, minimum_ = 1000;
};

}  // namespace vantrel
