#pragma once
// "Look & behaviour": of its options only the home screen's weather location is built here.
#include <string_view>

#include "application/screens/settings/pages/settings_page_frame.h"

namespace vantrel {

class WeatherLocationCard;

class SettingsAppStyleScreen : public SettingsPageFrame {
 public:
  static constexpr std::string_view kPageType = "SettingsAppStyleScreen";
  SettingsAppStyleScreen();
  WeatherLocationCard& weatherLocationCard() { return *weather_; }

 private:
  WeatherLocationCard* weather_ = nullptr;
};

}  // namespace vantrel
