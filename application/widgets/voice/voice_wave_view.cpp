#include "application/widgets/voice/voice_wave_view.h"

#include <algorithm>
#include <cmath>

#include "application/core/chat/voice/voice_rules.h"

namespace vantrel {

namespace {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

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

VoiceTrimStrip::VoiceTrimStrip() {
  set_size_request(-1, 56);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

void VoiceTrimStrip::setModel(std::vector<double> bars, std::int64_t durationMs, std::int64_t startMs,
                              std::int64_t endMs, std::int64_t positionMs, std::int64_t minimumMs) {
  bars_ = std::move(bars);
  duration_ = durationMs;
  start_ = startMs;
  end_ = endMs;
  position_ = positionMs;
  minimum_ = minimumMs;
  queue_draw();
}

double VoiceTrimStrip::xOf(std::int64_t ms) const {
  const double w = std::max(1, get_allocated_width());
  return duration_ > 0 ? w * static_cast<double>(ms) / static_cast<double>(duration_) : 0;
}

std::int64_t VoiceTrimStrip::msAt(double x) const {
  const double w = std::max(1, get_allocated_width());
  return std::llround(std::clamp(x / w, 0.0, 1.0) * static_cast<double>(duration_));
}

void VoiceTrimStrip::dragStartHandleTo(double x) {
  const std::int64_t s = std::clamp<std::int64_t>(msAt(x), 0, std::max<std::int64_t>(0, end_ - minimum_));
  if (onTrimChanged) onTrimChanged(s, end_);
}

void VoiceTrimStrip::dragEndHandleTo(double x) {
  const std::int64_t e = std::clamp<std::int64_t>(msAt(x), std::min(duration_, start_ + minimum_), duration_);
  if (onTrimChanged) onTrimChanged(start_, e);
}

bool VoiceTrimStrip::on_button_press_event(GdkEventButton* e) {
  if (!inputEnabled_ || e->button != 1) return false;
  if (std::abs(e->x - xOf(start_)) <= 14)
    drag_ = Drag::start;
  else if (std::abs(e->x - xOf(end_)) <= 14)
    drag_ = Drag::end;
  else
    drag_ = Drag::seek;
  dragTo(e->x);
  return true;
}

bool VoiceTrimStrip::on_motion_notify_event(GdkEventMotion* e) { return inputEnabled_ && dragTo(e->x); }

bool VoiceTrimStrip::dragTo(double x) {
  switch (drag_) {
    case Drag::start: dragStartHandleTo(x); break;
    case Drag::end: dragEndHandleTo(x); break;
    case Drag::seek:
      if (onSeek) onSeek(std::clamp(msAt(x), start_, end_));
      break;
    case Drag::none: return false;
  }
  return true;
}

bool VoiceTrimStrip::on_button_release_event(GdkEventButton*) {
  drag_ = Drag::none;
  return true;
}

bool VoiceTrimStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  roundedRect(cr, 0, 0, w, h, 12);
  cr->set_source_rgba(0.49, 0.44, 0.94, 0.10);
  cr->fill();
  const double sx = xOf(start_), ex = xOf(end_);
  roundedRect(cr, sx, 0, std::max(0.0, ex - sx), h, 10);
  cr->set_source_rgba(0.49, 0.44, 0.94, 0.22);
  cr->fill();
  if (!bars_.empty()) {
    const double pitch = w / static_cast<double>(bars_.size());
    for (std::size_t i = 0; i < bars_.size(); ++i) {
      const double bh = std::max(3.0, bars_[i] * (h - 12));
      const double x = pitch * static_cast<double>(i) + pitch * 0.25;
      const bool inside = x >= sx && x <= ex;
      roundedRect(cr, x, (h - bh) / 2, std::max(1.5, pitch * 0.5), bh, 2);
      if (inside)
        cr->set_source(waveGradient(h));
      else
        cr->set_source_rgba(0.5, 0.5, 0.55, 0.45);
      cr->fill();
    }
  }
  for (double x : {sx, ex}) {
    roundedRect(cr, std::clamp(x - 3, 0.0, w - 6), 2, 6, h - 4, 3);
    cr->set_source_rgb(0.49, 0.44, 0.94);
    cr->fill();
  }
  if (duration_ >= 1) {
    cr->set_source_rgb(1, 1, 1);
    cr->rectangle(xOf(position_) - 1, 4, 2, h - 8);
    cr->fill();
  }
  return true;
}

}  // namespace vantrel
