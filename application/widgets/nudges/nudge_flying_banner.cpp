/*
 * Flies one banner at a time over the root overlay host. Showing one removes its predecessor,
 * plays the sound, adds the new widget as a layer and starts a backstop timer. From then on a
 * frame tick turns elapsed time into progress from 0 to 1, and drawing derives position and
 * opacity from it. Both the end of the run and the timer finish in the same static hide, which
 * detaches and deletes the widget.
 */
#include "application/widgets/nudges/nudge_flying_banner.h"

#include <glibmm/main.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "application/core/nudges/nudge_wave_player.h"
#include "application/core/nudges/nudges_feature.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/shell/app_overlay_host.h"

namespace vantrel {

namespace {

NudgeFlyingBanner*& flying() {
  static NudgeFlyingBanner* b = nullptr;
  return b;
}

sigc::connection& backstop() {
  static sigc::connection c;
  return c;
}

// Cubic ease, slow at both ends: 0.25 gives 0.0625, 0.5 gives 0.5.
double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

}  // namespace

std::string nudgeBannerText(const std::string& name, bool hu) { return name + (hu ? " megbökött" : " nudged you"); }

void installNudgeFlyingBanner() { setNudgeBanner(&NudgeFlyingBanner::show); }

NudgeFlyingBanner::NudgeFlyingBanner(std::string text) : text_(std::move(text)) {
  set_can_focus(false);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);
  startUs_ = g_get_monotonic_time();
  tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
}

// The window's edges are at -0.5 and 0.5, so the centre starts and ends 5% of the width outside. A
// wide banner still overlaps the edge there, which the fade covers.
double NudgeFlyingBanner::centreOffset(double t) { return -0.55 + 1.1 * easeInOut(std::clamp(t, 0.0, 1.0)); }

// Each fade takes 8% of the run, about 608 ms; t = 0.96 gives 0.5.
double NudgeFlyingBanner::opacity(double t) {
  double o = 1;
  if (t < 0.08) o = t / 0.08;
  else if (t > 0.92) o = (1 - t) / 0.08;
  return std::clamp(o, 0.0, 1.0);
}

bool NudgeFlyingBanner::tick() {
  // Progress follows the monotonic clock, not a frame count, so slow frames don't lengthen the
  // flight.
  t_ = std::clamp(double(g_get_monotonic_time() - startUs_) / (kRunMs * 1000.0), 0.0, 1.0);
  queue_draw();
  if (t_ >= 1) {
    tickId_ = 0;
    // Hiding deletes this widget, so it waits for idle rather than running inside the widget's own
    // tick callback.
    Glib::signal_idle().connect_once([] { hide(); });
    return false;
  }
  return true;
}

void NudgeFlyingBanner::show(const std::string& senderName, bool hungarian) {
  hide();
  auto* host = AppOverlayHost::root();
  if (!host) return;  // no window to fly over: no sound either
  NudgeWavePlayer::instance().playSound();
  auto* banner = new NudgeFlyingBanner(nudgeBannerText(senderName, hungarian));
  flying() = banner;
  host->addLayer(*banner);
  host->set_overlay_pass_through(*banner, true);  // taps reach the screen below
  banner->Gtk::Widget::show();
  // Ends the banner 800 ms after its run should be over, even if frame ticks stop coming.
  backstop() = Glib::signal_timeout().connect(
      [] {
        hide();
        return false;
      },
      kBackstopMs);
}

void NudgeFlyingBanner::hide() {
  // A timer left running would take down the next banner early.
  backstop().disconnect();
  // The slot is emptied before the widget is removed, so current() can't return a banner being
  // deleted and a repeated call does nothing.
  NudgeFlyingBanner* b = std::exchange(flying(), nullptr);
  if (!b) return;
  if (auto* host = AppOverlayHost::root()) host->removeLayer(*b);
  delete b;
}

NudgeFlyingBanner* NudgeFlyingBanner::current() { return flying(); }

bool NudgeFlyingBanner::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double bw = 280, bh = 64;
  const double cx = w / 2 + centreOffset(t_) * w, top = 0.18 * h;
  // Drawing into a group lets the fade apply once to the finished banner; separate alphas would
  // let the shadow show through the fill.
  cr->push_group();
  cr->translate(cx, top + bh / 2);
  cr->rotate(-0.08);
  // Together with the first translate, this makes the tilt turn around the banner's centre.
  cr->translate(-bw / 2, -bh / 2);
  paintSoftShadow(cr, 0, 0, bw, bh, 22, withAlpha(rgba(0xFF7C6FF0), 0.35), 4, 12);
  auto gradient = Cairo::LinearGradient::create(0, 0, bw, 0);
  gradient->add_color_stop_rgba(0, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.92);
  gradient->add_color_stop_rgba(1, 0xF3 / 255.0, 0x8F / 255.0, 0xB6 / 255.0, 0.88);
  roundedRectPath(cr, 0, 0, bw, bh, 22);
  cr->set_source(gradient);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.55);
  cr->set_line_width(1.2);
  cr->stroke();
  auto layout = create_pango_layout("\U0001F44B  " + text_);
  Pango::FontDescription font;
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_size(15 * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_width(static_cast<int>((bw - 32) * PANGO_SCALE));
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  // A negative height is a line count to Pango: at most two lines before the ellipsis.
  layout->set_height(-2);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  cr->move_to(16, (bh - th) / 2);
  cr->set_source_rgb(1, 1, 1);
  layout->show_in_cairo_context(cr);
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity(t_));
  return true;
}

}  // namespace vantrel
