#pragma once
// The home's no-internet mark: a muted wifi-off icon of 20 while the device has no internet
// (airplane mode, or the last link check found the link down), nothing otherwise.
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include "application/widgets/weather_ui/home_weather_chip.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class HomeNoInternetIcon : public Gtk::Box {
 public:
  explicit HomeNoInternetIcon(platform::state::ProviderContainer& container);
  bool showing() const { return icon_.get_visible(); }

 private:
  void update(bool noInternet);
  platform::state::WatchScope scope_;
  Gtk::Image icon_;
};

// The header's right end: the weather chip with the mark 26 to the left of the chip's left edge
// and 4 below its top.
class HomeNoInternetOverlay : public Gtk::Box {
 public:
  explicit HomeNoInternetOverlay(platform::state::ProviderContainer& container);
  HomeNoInternetIcon& icon() { return icon_; }
  HomeWeatherChip& chip() { return chip_; }

 private:
  HomeNoInternetIcon icon_;
  HomeWeatherChip chip_;
};

}  // namespace vantrel
