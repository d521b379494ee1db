/*
 * Gives the weather screen its wording, choosing between the Hungarian and English literal right
 * in each case; the call without a language takes the active one from AppLocalizations.
 */
#include "application/l10n/weather_texts.h"

#include "application/l10n/app_localizations.h"

namespace vantrel {

std::string weatherText(WeatherText key, bool hu) {
  switch (key) {
    case WeatherText::screenTitle: return hu ? "Időjárás" : "Weather";
    case WeatherText::locationMessage:
      return hu ? "Engedélyezd a helymeghatározást a rendszerbeállításokban a helyi időjáráshoz."
                : "Allow location access in system settings to see weather near you.";
    case WeatherText::retry: return hu ? "Újra" : "Retry";
    // The blank at the end separates the prefix from the value that follows, as in "Feels 12".
    case WeatherText::feelsPrefix: return hu ? "Érz. " : "Feels ";
    case WeatherText::nextHour: return hu ? "Következő óra" : "Next hour";
    case WeatherText::laterToday: return hu ? "Ma később" : "Later today";
    case WeatherText::forecast: return hu ? "Előrejelzés" : "Forecast";
    case WeatherText::today: return hu ? "Ma" : "Today";
  }
  // An unlisted value gives an empty string.
  return {};
}

std::string weatherText(WeatherText key) { return weatherText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
