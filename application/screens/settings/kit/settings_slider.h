#pragma once
// The slider of a settings page. The pages scroll, and a wheel turned while the pointer passes
// over a slider is the user scrolling the page: it moves the value only while the slider has the
// keyboard focus (a press on it or Tab gives it), else it goes on to the page.
#include <gtkmm/scale.h>

namespace vantrel {

class SettingsSlider : public Gtk::Scale {
 public:
  // From `lower` to `upper` in steps of `step`, starting at `lower`; no drawn value.
  SettingsSlider(double lower, double upper, double step);

 protected:
  bool on_scroll_event(GdkEventScroll* event) override;
};

}  // namespace vantrel
