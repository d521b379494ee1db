#include "application/widgets/assistant/orlaine_location_peek_badge.h"

#include <cmath>

#include <gdkmm/frameclock.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include "application/core/assistant_location/orlaine_location_prefs.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

constexpr double kPadX = 6, kPadY = 2.5, kIcon = 9, kGap = 3;
constexpr double kMaxScale = 1.06;
constexpr double kHalfPeriodUs = 900e3;
// Room for the pulse, so the grown pill is never clipped.
constexpr int kPulseRoom = 2;

void argb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned c, double alpha = 1.0) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      ((c >> 24) & 0xFF) / 255.0 * alpha);
}

double easeInOut(double t) { return 0.5 - 0.5 * std::cos(M_PI * t); }

// A crosshair ring: the location-searching mark.
void locationSearchingMark(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size) {
  const double r = size * 0.3;
  cr->set_line_width(1.2);
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->stroke();
  cr->arc(cx, cy, size * 0.11, 0, 2 * M_PI);
  cr->fill();
  for (int i = 0; i < 4; ++i) {
    const double a = i * M_PI / 2;
    cr->move_to(cx + std::cos(a) * r, cy + std::sin(a) * r);
    cr->line_to(cx + std::cos(a) * size * 0.5, cy + std::sin(a) * size * 0.5);
  }
  cr->stroke();
}

}  // namespace

OrlaineLocationPeekBadge::OrlaineLocationPeekBadge(platform::state::ProviderContainer& container) : scope_(container) {
  set_name("OrlaineLocationPeekBadge");
  set_no_show_all(true);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_START);
  scope_.listen(orlaineLocationPeekProvider, [this](const auto*, const auto&) { sync(); });
  sync();
}

// A managed badge's destructor runs after GTK destroyed the widget (and its ticks): gobj() is
// null then and there is nothing to remove.
OrlaineLocationPeekBadge::~OrlaineLocationPeekBadge() {
  if (tick_ && gobj()) remove_tick_callback(tick_);
}

void OrlaineLocationPeekBadge::setAllowed(bool allowed) {
  if (allowed == allowed_) return;
  allowed_ = allowed;
  sync();
}

void OrlaineLocationPeekBadge::sync() {
  const auto& state = scope_.read(orlaineLocationPeekProvider);
  wanted_ = allowed_ && state.badgeVisible();
  const auto text = orlaineLocationPeekBadgeText(state, AppLocalizations::of().isHungarian());
  if (text != text_) {
    text_ = text;
    set_tooltip_text(text_);
    queue_resize();
  }
  set_visible(wanted_);
  syncPulse();
}

// Every change checks the pulse against visibility: it runs only while shown on screen.
void OrlaineLocationPeekBadge::syncPulse() {
  const bool run = wanted_ && get_mapped();
  if (run && !tick_) {
    pulseStart_ = 0;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      if (!pulseStart_) pulseStart_ = now;
      const double cycle = std::fmod(static_cast<double>(now - pulseStart_), 2 * kHalfPeriodUs) / kHalfPeriodUs;
      const double t = cycle <= 1 ? cycle : 2 - cycle;  // out and back
      scale_ = 1.0 + (kMaxScale - 1.0) * easeInOut(t);
      queue_draw();
      return true;
    });
  } else if (!run && tick_ && gobj()) {
    remove_tick_callback(tick_);
    tick_ = 0;
    scale_ = 1.0;
    queue_draw();
  }
}

void OrlaineLocationPeekBadge::on_map() {
  Gtk::DrawingArea::on_map();
  syncPulse();
}

void OrlaineLocationPeekBadge::on_unmap() {
  if (tick_ && gobj()) {
    remove_tick_callback(tick_);
    tick_ = 0;
    scale_ = 1.0;
  }
  Gtk::DrawingArea::on_unmap();
}

Glib::RefPtr<Pango::Layout> OrlaineLocationPeekBadge::layout() const {
  auto l = const_cast<OrlaineLocationPeekBadge*>(this)->create_pango_layout(text_);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_size(static_cast<int>(7.5 * PANGO_SCALE));
  l->set_font_description(font);
  return l;
}

void OrlaineLocationPeekBadge::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int w = 0, h = 0;
  layout()->get_pixel_size(w, h);
  const int chrome = static_cast<int>(std::ceil(2 * kPadX + kIcon + kGap)) + 2 * kPulseRoom;
  natural = chrome + w;
  minimum = std::min(natural, chrome + 40);  // squeezed, the text ends in an ellipsis
}

void OrlaineLocationPeekBadge::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int w = 0, h = 0;
  layout()->get_pixel_size(w, h);
  minimum = natural = static_cast<int>(std::ceil(std::max<double>(h, kIcon) + 2 * kPadY)) + 2 * kPulseRoom;
}

bool OrlaineLocationPeekBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width() - 2 * kPulseRoom, h = get_allocated_height() - 2 * kPulseRoom;
  if (w <= 0 || h <= 0) return true;
  cr->save();
  cr->translate(kPulseRoom + w / 2, kPulseRoom + h / 2);
  cr->scale(scale_, scale_);
  cr->translate(-w / 2, -h / 2);
  const double r = h / 2;
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r - 0.5, -M_PI / 2, M_PI / 2);
  cr->arc(r, r, r - 0.5, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
  argb(cr, 0xFFFFE8CC);
  cr->fill_preserve();
  argb(cr, 0xFFFFB86B, 0.85);
  cr->set_line_width(1);
  cr->stroke();
  argb(cr, 0xFFB45309);
  locationSearchingMark(cr, kPadX + kIcon / 2, h / 2, kIcon);
  auto l = layout();
  l->set_width(static_cast<int>(std::max(0.0, w - 2 * kPadX - kIcon - kGap) * PANGO_SCALE));
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  int tw = 0, th = 0;
  l->get_pixel_size(tw, th);
  cr->move_to(kPadX + kIcon + kGap, (h - th) / 2);
  l->show_in_cairo_context(cr);
  cr->restore();
  return true;
}

}  // namespace vantrel
