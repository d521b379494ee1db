#pragma once
// The live level strip of the voice sheet (`_VoiceWavePainter`); the review trims on a
// `MediaTrimStrip` (widgets/media) in its waveform mode.
#include <gtkmm/drawingarea.h>

#include <cstddef>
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

}  // namespace vantrel
