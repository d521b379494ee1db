/*
 * Draws recording levels as a strip of bars and dots. setLevels() stores the levels and asks for a
 * redraw; on_draw() then has layoutVoiceWave() turn them into rectangles for the current
 * allocation and paints dots, halos and bars in that order, so no halo lies over a neighbouring
 * bar.
 */
#include "application/widgets/voice/voice_wave_view.h"

#include <algorithm>
#include <cmath>

#include "application/core/chat/voice/voice_rules.h"

namespace vantrel {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // Arcs wider than half a side would cross, so r is cut down: a bar 3 wide and 20 high gets at
  // most 1.5.
  r = std::min({r, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// The gradient spans the strip's height, not the bar's, so a short bar shows just the colours at
// its own place.
Cairo::RefPtr<Cairo::LinearGradient> waveGradient(double height, double alpha = 1) {
  auto g = Cairo::LinearGradient::create(0, 0, 0, height);
  g->add_color_stop_rgba(0, 0x9B / 255.0, 0x7B / 255.0, 1, alpha);
  g->add_color_stop_rgba(0.5, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, alpha);
  g->add_color_stop_rgba(1, 0xF3 / 255.0, 0x8F / 255.0, 0xB6 / 255.0, alpha);
  return g;
}

}  // namespace

VoiceWaveView::VoiceWaveView() { set_size_request(-1, 48); }

void VoiceWaveView::setLevels(const std::vector<double>& levels, std::size_t sampleCount) {
  // count_ starts at the largest size_t, so a first call with 0 samples still passes.
  if (sampleCount == count_) return;
  count_ = sampleCount;
  levels_ = levels;
  queue_draw();
}

bool VoiceWaveView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const auto layout = layoutVoiceWave(levels_, w, h);
  for (const auto& d : layout.dots) {
    roundedRect(cr, d.x, d.y, d.width, d.height, 2);
    cr->set_source_rgba(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.22);
    cr->fill();
  }
  // The glow: a soft halo (a few widening, fainter passes stand in for the blur of sigma 4).
  for (const auto& b : layout.bars) {
    if (!b.glow) continue;
    for (int k = 3; k >= 1; --k) {
      // The passes reach 7.5, 5 and 2.5 out; where the three overlap, the opacity builds up to 1 -
      // 0.9^3, about 0.27.
      const double grow = 2.5 * k;
      roundedRect(cr, b.x - grow, b.y - grow, b.width + 2 * grow, b.height + 2 * grow, kVoiceWaveCornerRadius + grow);
      cr->set_source(waveGradient(h, 0.10));
      cr->fill();
    }
  }
  for (const auto& b : layout.bars) {
    roundedRect(cr, b.x, b.y, b.width, b.height, kVoiceWaveCornerRadius);
    cr->set_source(waveGradient(h));
    cr->fill();
  }
  return true;
}

}  // namespace vantrel
