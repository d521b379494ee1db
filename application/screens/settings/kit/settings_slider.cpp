#include "application/screens/settings/kit/settings_slider.h"

#include <gtkmm/adjustment.h>

namespace vantrel {

SettingsSlider::SettingsSlider(double lower, double upper, double step)
    : Gtk::Scale(Gtk::Adjustment::create(lower, lower, upper, step, step, 0)) {
  set_draw_value(false);
  set_round_digits(0);
}

bool SettingsSlider::on_scroll_event(GdkEventScroll* event) {
  // Not handled here, the event goes on to the scrolled window around the page.
  if (!is_focus()) return false;
  return Gtk::Scale::on_scroll_event(event);
}

}  // namespace vantrel
