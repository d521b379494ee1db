/*
 * Shows a clip as a strip of frames or waveform bars and lets the user drag the trimmed start, the
 * end and the playhead. The free functions do the arithmetic in fractions of the duration; the
 * widget adds drawing and input. A press goes through pressAt, which picks the held part with
 * trimStripHitAt, and each drag step through dragTo, which hands the new time to a callback. The
 * widget doesn't change its own times while dragging: the owner has to pass them back through
 * setValues before the strip shows a move.
 */
#include "application/widgets/media/media_trim_strip.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "platform/image/picture_decode.h"

namespace vantrel {

namespace media_trim_strip_paint {

void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // The radius is held to half the shorter side, so a 20 px wide handle asked for 30 gets 10 and
  // the arcs don't cross.
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path each rectangle would be joined by a line to the one before, and
  // paintWaveform puts many into one path.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace media_trim_strip_paint

using media_trim_strip_paint::roundedRect;
using media_trim_strip_paint::setArgb;

std::vector<TrimWaveformBar> trimWaveformBars(const std::vector<double>& levels, double width, double height,
                                              bool pillBars) {
  std::vector<TrimWaveformBar> out;
  if (levels.empty() || width <= 0) return out;
  const double slot = width / static_cast<double>(levels.size());
  // A 100 px strip with 20 levels has 5 px slots and bars 3.1 px wide, the first at x = 0.95.
  // Below about 3.2 px a slot gets the 2 px minimum, and below 2 px neighbouring bars overlap.
  const double bw = std::max(2.0, slot * 0.62);
  out.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double level = std::clamp(levels[i], 0.06, 1.0);
    double bh = std::max(3.0, level * height);
    if (pillBars) bh = std::max(4.0, bh);
    const double x = slot * static_cast<double>(i) + (slot - bw) / 2;
    out.push_back({x, (height - bh) / 2, bw, bh, pillBars ? bw / 2 : 2.0});
  }
  return out;
}

// With no duration, a start of 0 and an end of 1 select the whole strip and no division by zero
// takes place. Other results are not clamped.
double trimStartFraction(long long startMs, long long durationMs) {
  return durationMs <= 0 ? 0.0 : static_cast<double>(startMs) / static_cast<double>(durationMs);
}
double trimEndFraction(long long endMs, long long durationMs) {
  return durationMs <= 0 ? 1.0 : static_cast<double>(endMs) / static_cast<double>(durationMs);
}
double trimPlayheadFraction(long long positionMs, long long durationMs) {
  return durationMs <= 0 ? 0.0 : static_cast<double>(positionMs) / static_cast<double>(durationMs);
}

long long trimStartAfterDrag(double f, long long, long long endMs, long long durationMs, long long minSpanMs) {
  const double d = static_cast<double>(durationMs);
  if (d <= 0) return 0;
  // With 10000 ms, an end at 8000 and a span of 1000 the limit is 0.7, so dragging to 0.9 gives
  // 7000. If the end is closer to zero than the span, the limit is 0 and so is the start.
  const double upper = std::clamp((trimEndFraction(endMs, durationMs) * d - static_cast<double>(minSpanMs)) / d, 0.0, 1.0);
  return std::llround(std::clamp(f, 0.0, upper) * d);
}

long long trimEndAfterDrag(double f, long long startMs, long long, long long durationMs, long long minSpanMs) {
  const double d = static_cast<double>(durationMs);
  if (d <= 0) return 0;
  // The mirror case: a start at 2000 gives a lower limit of 0.3, so dragging to 0.1 yields 3000.
  const double lower =
      std::clamp((trimStartFraction(startMs, durationMs) * d + static_cast<double>(minSpanMs)) / d, 0.0, 1.0);
  return std::llround(std::clamp(f, lower, 1.0) * d);
}

long long trimSeekAfterTap(double f, long long startMs, long long endMs, long long durationMs) {
  const double a = trimStartFraction(startMs, durationMs);
  const double b = trimEndFraction(endMs, durationMs);
  // std::clamp needs its limits in order, so the upper one is raised to a when the end lies before
  // the start.
  return std::llround(std::clamp(f, a, std::max(a, b)) * static_cast<double>(std::max<long long>(durationMs, 0)));
}

TrimStripHit trimStripHitAt(double x, double width, long long startMs, long long endMs, long long positionMs,
                            long long durationMs) {
  if (width <= 0) return TrimStripHit::none;
  const double sx = trimStartFraction(startMs, durationMs) * width;
  const double ex = trimEndFraction(endMs, durationMs) * width;
  const double half = MediaTrimStrip::kHandleTouchWidth / 2.0;
  // The nearer handle wins where the two touch areas overlap.
  const bool onStart = std::abs(x - sx) <= half, onEnd = std::abs(x - ex) <= half;
  if (onStart && onEnd) return std::abs(x - sx) <= std::abs(x - ex) ? TrimStripHit::startHandle : TrimStripHit::endHandle;
  if (onStart) return TrimStripHit::startHandle;
  if (onEnd) return TrimStripHit::endHandle;
  if (durationMs >= 1) {
    const double px = std::clamp(trimPlayheadFraction(positionMs, durationMs) * width, 0.0, width);
    if (std::abs(x - px) <= MediaTrimStrip::kPlayheadTouchWidth / 2.0) return TrimStripHit::playhead;
  }
  if (x >= sx && x <= ex) return TrimStripHit::range;
  return TrimStripHit::none;
}

MediaTrimStrip::MediaTrimStrip(Callbacks callbacks, MediaTrimTheme theme)
    : callbacks_(std::move(callbacks)), theme_(theme) {
  set_size_request(-1, kHeight);
  set_margin_start(kHandleTouchWidth / 2);
  set_margin_end(kHandleTouchWidth / 2);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  drag_->signal_drag_begin().connect([this](double x, double) { pressAt(x); });
  drag_->signal_drag_update().connect([this](double dx, double) { dragTo(pressX_ + dx); });
  drag_->signal_drag_end().connect([this](double, double) { release(); });
}

void MediaTrimStrip::setValues(long long durationMs, long long startMs, long long endMs, long long positionMs,
                               long long minSpanMs) {
  duration_ = durationMs;
  start_ = startMs;
  end_ = endMs;
  position_ = positionMs;
  minSpan_ = minSpanMs;
  queue_draw();
}

void MediaTrimStrip::setThumbnails(const std::vector<std::optional<std::string>>& frames) {
  // Each frame keeps its cell, even one that is missing or can't be decoded, so the others don't
  // shift along the strip.
  frames_.assign(frames.size(), {});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i] || frames[i]->empty()) continue;
    try {
      frames_[i] = platform::image::pictureFromBytes(frames[i]->data(), frames[i]->size());
    } catch (const Glib::Error&) {
      frames_[i].reset();  // shown as an empty cell
    }
  }
  queue_draw();
}

std::size_t MediaTrimStrip::decodedThumbnails() const {
  return static_cast<std::size_t>(std::count_if(frames_.begin(), frames_.end(), [](const auto& p) { return bool(p); }));
}

void MediaTrimStrip::setWaveformBars(std::vector<double> bars) {
  bars_ = std::move(bars);
  queue_draw();
}

void MediaTrimStrip::paintWaveform(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
  const auto bars = trimWaveformBars(bars_, w, h, theme_.pillBars);
  if (bars.empty()) return;
  // All bars form one path filled once, so a gradient runs over the strip's height and not over
  // each bar by itself.
  for (const auto& b : bars) roundedRect(cr, b.x, b.y, b.width, b.height, b.radius);
  if (theme_.barGradient.size() >= 2) {
    auto g = Cairo::LinearGradient::create(0, 0, 0, h);
    const double last = static_cast<double>(theme_.barGradient.size() - 1);
    for (std::size_t i = 0; i < theme_.barGradient.size(); ++i) {
      const std::uint32_t c = theme_.barGradient[i];
      g->add_color_stop_rgba(static_cast<double>(i) / last, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                             (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    }
    cr->set_source(g);
  } else {
    setArgb(cr, kTrimWaveformBarColor);
  }
  cr->fill();
}

void MediaTrimStrip::setLoading(bool loading) {
  loading_ = loading;
  queue_draw();
}

double MediaTrimStrip::fractionAt(double x) const {
  const int w = get_allocated_width();
  if (w <= 0) return 0;
  return std::clamp(x / w, 0.0, 1.0);
}

void MediaTrimStrip::pressAt(double x) {
  if (!inputEnabled_) return;
  pressX_ = x;
  // The part under the press stays held until release, so a handle dragged across the playhead or
  // the other handle isn't swapped for it.
  held_ = trimStripHitAt(x, get_allocated_width(), start_, end_, position_, duration_);
  // A plain press already acts: it seeks, or brings the grabbed handle to the pointer.
  dragTo(x);
}

void MediaTrimStrip::dragTo(double x) {
  if (!inputEnabled_) return;
  const double f = fractionAt(x);
  switch (held_) {
    case TrimStripHit::startHandle: {
      const long long s = trimStartAfterDrag(f, start_, end_, duration_, minSpan_);
      if (callbacks_.onChanged) callbacks_.onChanged(s, end_);
      if (callbacks_.onHandleMoved) callbacks_.onHandleMoved(s);
      break;
    }
    case TrimStripHit::endHandle: {
      const long long e = trimEndAfterDrag(f, start_, end_, duration_, minSpan_);
      if (callbacks_.onChanged) callbacks_.onChanged(start_, e);
      if (callbacks_.onHandleMoved) callbacks_.onHandleMoved(e);
      break;
    }
    case TrimStripHit::playhead:
    case TrimStripHit::range:
      if (callbacks_.onSeek) callbacks_.onSeek(trimSeekAfterTap(f, start_, end_, duration_));
      break;
    case TrimStripHit::none:
      break;
  }
}

void MediaTrimStrip::release() { held_ = TrimStripHit::none; }

bool MediaTrimStrip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  cr->save();
  roundedRect(cr, 0, 0, w, h, 4);
  cr->clip();
  // Loading comes before bars, and bars before thumbnails; setting an empty bar list brings the
  // thumbnails back.
  if (loading_) {
    setArgb(cr, 0xFF1A1A1A);
    cr->paint();
  } else if (!bars_.empty()) {
    paintWaveform(cr, w, h);
  } else {
    const std::size_t n = frames_.size();
    for (std::size_t i = 0; i < n; ++i) {
      const double cx = i * w / n, cw = w / n;
      cr->save();
      cr->rectangle(cx, 0, cw + 0.5, h);
      cr->clip();
      if (const auto& p = frames_[i]) {
        // Cover the cell.
        const double scale = std::max(cw / p->get_width(), h / p->get_height());
        // A 160 by 90 frame in a 50 by 50 cell is scaled by 0.556 to 88.9 by 50, and the clip cuts
        // about 19.4 px off each side.
        cr->translate(cx + (cw - p->get_width() * scale) / 2, (h - p->get_height() * scale) / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, p, 0, 0);
        cr->paint();
      } else {
        setArgb(cr, 0xFF222222);
        cr->paint();
      }
      cr->restore();
    }
  }
  cr->restore();
  const double sx = trimStartFraction(start_, duration_) * w;
  const double ex = trimEndFraction(end_, duration_) * w;
  // In a 300 px strip with 2000 to 8000 of 10000 ms selected, 0 to 60 and 240 to 300 are dimmed.
  // The clamps keep both rectangles from getting a negative width.
  setArgb(cr, theme_.dimColor);
  cr->rectangle(0, 0, std::clamp(sx, 0.0, w), h);
  cr->fill();
  const double from = std::clamp(ex, 0.0, w);
  cr->rectangle(from, 0, w - from, h);
  cr->fill();
  if (duration_ >= 1) {
    const double px = std::clamp(trimPlayheadFraction(position_, duration_) * w, 0.0, w);
    setArgb(cr, theme_.playheadColor);
    cr->rectangle(px - 1, 2, 2, h - 4);
    cr->fill();
  }
  // The handles reach half their width beyond the strip at its ends (the margins hold them).
  for (const bool start : {true, false}) {
    // The 20 px handle is centred at least 10 px from either end: in a 300 px strip a start at 0
    // is drawn around 10, while trimStripHitAt still tests around 0. The inner max keeps the
    // limits in order when the strip is under 20 px wide.
    const double cx = std::clamp(start ? sx : ex, 10.0, std::max(10.0, w - 10.0));
    const double hw = 20, hh = std::min(52.0, h);
    setArgb(cr, theme_.handleColor);
    roundedRect(cr, cx - hw / 2, (h - hh) / 2, hw, hh, theme_.handleRadius);
    cr->fill();
    setArgb(cr, theme_.handleIconColor);
    cr->set_line_width(2.5);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    // The sign turns the arrow: the start handle points left, the end handle right.
    const double d = start ? 1 : -1;
    cr->move_to(cx + 3 * d, h / 2 - 6);
    cr->line_to(cx - 3 * d, h / 2);
    cr->line_to(cx + 3 * d, h / 2 + 6);
    cr->stroke();
  }
  return true;
}

}  // namespace vantrel
