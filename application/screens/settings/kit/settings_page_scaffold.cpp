#include "application/screens/settings/kit/settings_page_scaffold.h"

#include <cairomm/pattern.h>
#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/widgets/kit/settings_style.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

SettingsAmbientBackground::SettingsAmbientBackground() {
  set_can_focus(false);
  set_events(Gdk::EXPOSURE_MASK);
}

void SettingsAmbientBackground::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_draw();
}

bool SettingsAmbientBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const auto& theme = AppTheme::applied().colours();
  if (theme.dark) {
    // The dark table: its page colour, with the glow of the accent kept faint.
    const Gdk::RGBA page(theme.page);
    cr->set_source_rgb(page.get_red(), page.get_green(), page.get_blue());
    cr->paint();
    const double cx = w / 2 * (1 - 0.82), cy = h / 2 * (1 - 0.94), r = 1.18 * std::min(w, h);
    auto glow = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
    glow->add_color_stop_rgba(0, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0.16);
    glow->add_color_stop_rgba(1, 0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0, 0);
    cr->set_source(glow);
    cr->paint();
    return true;
  }
  setSource(cr, rgba(kSettingsPageBackground));
  cr->paint();
  // Centre (-0.82, -0.94) in the -1..1 alignment space, radius 1.18 of the shorter side.
  const double cx = w / 2 * (1 - 0.82), cy = h / 2 * (1 - 0.94), r = 1.18 * std::min(w, h);
  auto glow = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
  glow->add_color_stop_rgba(0, 0xED / 255.0, 0xE9 / 255.0, 1.0, 0.92);
  glow->add_color_stop_rgba(0.48, 0xE8 / 255.0, 0xF2 / 255.0, 0xFE / 255.0, 0.38);
  glow->add_color_stop_rgba(1, 0xE8 / 255.0, 0xF2 / 255.0, 0xFE / 255.0, 0);
  cr->set_source(glow);
  cr->paint();
  return true;
}

SettingsPageScaffold::SettingsPageScaffold(const std::string& title, Gtk::Widget& body, Gtk::Widget* leading)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), title_(title) {
  installSettingsStyles();
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("settings-page");
  bar_.get_style_context()->add_class("settings-page-bar");
  bar_.pack_start(leading ? *leading : *appBarBackButton(), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("settings-page-title");
  title_.set_xalign(0);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(bar_, Gtk::PACK_SHRINK);
  area_.add(background_);
  area_.add_overlay(body);
  // The background only paints; input goes to the body.
  area_.set_overlay_pass_through(body, false);
  pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace vantrel
