#pragma once
// Which seasonal decoration is due: the calendar of holidays and birthdays (local calendar dates,
// each event on its day only; Christmas covers three days), the user's switch and snooze, and the
// administrators' preview. Pure rules; the providers that feed them live in seasonal_theme.h.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

enum class SeasonalThemeId {
  newYearsEve,
  newYear,
  memorialDay,
  independenceDay,
  halloween,
  thanksgiving,
  christmas,
  vantrelBorn,
  birthday,
  kittenTessu,
  kittenBorak,
};
const char* seasonalThemeName(SeasonalThemeId id);

// The calendar-day events; each turns into the theme of the same name.
enum class UsHoliday { newYearsEve, newYear, memorialDay, independenceDay, halloween, thanksgiving, christmas, vantrelBorn };
SeasonalThemeId themeOf(UsHoliday h);

struct SeasonalThemeSelection {
  SeasonalThemeId themeId = SeasonalThemeId::christmas;
  std::optional<std::string> label;  // who or what is celebrated; none for the holidays
  bool operator==(const SeasonalThemeSelection&) const = default;
};

// "<theme name>|<label trimmed, lower-cased>".
std::string seasonalEventKey(const SeasonalThemeSelection& s);

// A local calendar date.
struct LocalDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  bool operator==(const LocalDate&) const = default;
};
LocalDate localDateOf(std::chrono::system_clock::time_point t);

// "MM-DD".
std::string mmDdOf(const LocalDate& d);
// The month-day of a stored birth date ("2019-08-15", "2019-08-15T..." or another ISO form).
std::optional<std::string> mmDdFromBirthDate(const std::optional<std::string>& birthDate);
// Of the first pet so named (trimmed, any case); the fallback when none or no readable date.
std::string tessuBirthdayMmDdFromVetrane(const std::vector<std::pair<std::optional<std::string>, std::string>>& pets);
std::string borakBirthdayMmDdFromVetrane(const std::vector<std::pair<std::optional<std::string>, std::string>>& pets);

LocalDate memorialDay(int year);   // the last Monday of May
LocalDate thanksgiving(int year);  // the fourth Thursday of November
std::optional<UsHoliday> usHolidayOn(const LocalDate& d);

LocalDate vantrelBornDate();  // 18 June 2026
// Whole days from the birth date to `today`, never negative.
std::int64_t daysSinceVantrelBorn(const LocalDate& today);

// The administrators' 60-second look at one theme.
struct SeasonalPreviewOverride {
  SeasonalThemeId themeId = SeasonalThemeId::christmas;
  std::chrono::system_clock::time_point until;
  bool isActive(std::chrono::system_clock::time_point now) const { return until > now; }
  bool operator==(const SeasonalPreviewOverride&) const = default;
};

struct SeasonalInputs {
  bool petsActive = false;
  LocalDate today;
  std::chrono::system_clock::time_point now;  // judges the preview
  // The pet-health records as (birth date, name); none while not loaded.
  std::optional<std::vector<std::pair<std::optional<std::string>, std::string>>> pets;
  std::optional<SeasonalPreviewOverride> preview;
  bool enabled = true;  // "Seasonal touches"
  std::optional<std::string> ownBirthday;
  std::optional<std::string> ownName;
  std::optional<std::string> snoozeKey;
  std::optional<std::string> peerBirthdayMmDd;
  std::optional<std::string> peerDisplayName;
};
std::optional<SeasonalThemeSelection> resolveSeasonalTheme(const SeasonalInputs& in);

}  // namespace vantrel
