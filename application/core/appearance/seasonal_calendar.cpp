/*
 * Works out which seasonal theme, if any, applies on a given day. resolveSeasonalTheme() is the
 * entry point: an active preview wins, then birthdays, the two cats' days and the holidays are
 * tried in rank order, and a snooze can silence the result. Birthdays are compared as MM-DD text,
 * so the date helpers must all produce the same zero-padded form. Nothing here keeps state; the
 * day and the settings come in through the inputs.
 */
#include "application/core/appearance/seasonal_calendar.h"

#include <glib.h>

#include <cctype>
#include <ctime>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

namespace chr = std::chrono;


unsigned isoWeekday(int year, int month, int day) {
  const chr::year_month_day ymd{chr::year(year), chr::month(static_cast<unsigned>(month)),
                                chr::day(static_cast<unsigned>(day))};
  // Monday is 1 and Sunday is 7; the holiday arithmetic below relies on this numbering.
  return chr::weekday(chr::sys_days(ymd)).iso_encoding();
}

// The remainder of a negative number is negative in C++, so 7 is added before the second one: -3
// gives 4.
int mod7(int v) { return ((v % 7) + 7) % 7; }

std::string pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool digits(const std::string& s, std::size_t from, std::size_t n) {
  // Checked first so that the loop cannot read past the end of a short string.
  if (s.size() < from + n) return false;
  for (std::size_t i = from; i < from + n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

std::string catMmDd(const std::vector<std::pair<std::optional<std::string>, std::string>>& pets, const char* name,
                    const char* fallback) {
  // Only the pet's name is lowered, so the name passed in must be lower case. The first pet of
  // that name decides; without a readable birth date, or with no such pet, the fallback day is
  // used.
  for (const auto& [birth, petName] : pets)
    if (asciiLowered(trimmedText(petName)) == name) return mmDdFromBirthDate(birth).value_or(fallback);
  return fallback;
}

}  // namespace

// These names are part of the event key, so changing one stops snooze keys made earlier from
// matching.
const char* seasonalThemeName(SeasonalThemeId id) {
  switch (id) {
    case SeasonalThemeId::newYearsEve: return "newYearsEve";
    case SeasonalThemeId::newYear: return "newYear";
    case SeasonalThemeId::memorialDay: return "memorialDay";
    case SeasonalThemeId::independenceDay: return "independenceDay";
    case SeasonalThemeId::halloween: return "halloween";
    case SeasonalThemeId::thanksgiving: return "thanksgiving";
    case SeasonalThemeId::christmas: return "christmas";
    case SeasonalThemeId::vantrelBorn: return "vantrelBorn";
    case SeasonalThemeId::birthday: return "birthday";
    case SeasonalThemeId::kittenTessu: return "kittenTessu";
    case SeasonalThemeId::kittenBorak: return "kittenBorak";
  }
  return "";
}

SeasonalThemeId themeOf(UsHoliday h) {
  switch (h) {
    case UsHoliday::newYearsEve: return SeasonalThemeId::newYearsEve;
    case UsHoliday::newYear: return SeasonalThemeId::newYear;
    case UsHoliday::memorialDay: return SeasonalThemeId::memorialDay;
    case UsHoliday::independenceDay: return SeasonalThemeId::independenceDay;
    case UsHoliday::halloween: return SeasonalThemeId::halloween;
    case UsHoliday::thanksgiving: return SeasonalThemeId::thanksgiving;
    case UsHoliday::christmas: return SeasonalThemeId::christmas;
    case UsHoliday::vantrelBorn: return SeasonalThemeId::vantrelBorn;
  }
  // Reached only for a value outside the enum.
  return SeasonalThemeId::christmas;
}

std::string seasonalEventKey(const SeasonalThemeSelection& s) {
  // Gives for example "vantrelBorn|vantrel", or "halloween|" without a label. As the label is part
  // of it, snoozing one person's birthday leaves another name's birthday on the same day alone.
  return std::string(seasonalThemeName(s.themeId)) + "|" + (s.label ? asciiLowered(trimmedText(*s.label)) : std::string());
}

LocalDate localDateOf(chr::system_clock::time_point t) {
  const std::time_t tt = chr::system_clock::to_time_t(t);
  std::tm tm{};
  // The day is taken in the device's time zone. The struct counts years from 1900 and months from
  // 0, hence the offsets.
  localtime_r(&tt, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string mmDdOf(const LocalDate& d) { return pad2(d.month) + "-" + pad2(d.day); }

std::optional<std::string> mmDdFromBirthDate(const std::optional<std::string>& birthDate) {
  if (!birthDate || birthDate->empty()) return std::nullopt;
  // Everything from the T on is cut, so a time or offset cannot move the day:
  // "2019-08-05T23:30:00Z" gives 08-05. Without a T, find() returns npos and the whole text is
  // kept.
  const std::string head = trimmedText(birthDate->substr(0, birthDate->find('T')));
  if (digits(head, 0, 4) && head.size() >= 10 && head[4] == '-' && digits(head, 5, 2) && head[7] == '-' &&
      digits(head, 8, 2))
    return head.substr(5, 2) + "-" + head.substr(8, 2);
  // Other ISO-8601 forms, as written (no time-zone shift of the date).
  GTimeZone* utc = g_time_zone_new_utc();
  // Takes compact forms such as "20190805T101500Z", which fail the dash test above. The zone
  // serves only text that names none, and the result is null when the text cannot be parsed.
  GDateTime* dt = g_date_time_new_from_iso8601(birthDate->c_str(), utc);
  g_time_zone_unref(utc);
  if (!dt) return std::nullopt;
  const std::string out = pad2(g_date_time_get_month(dt)) + "-" + pad2(g_date_time_get_day_of_month(dt));
  g_date_time_unref(dt);
  return out;
}

std::string tessuBirthdayMmDdFromVetrane(const std::vector<std::pair<std::optional<std::string>, std::string>>& pets) {
  return catMmDd(pets, "tessu", "08-15");
}

std::string borakBirthdayMmDdFromVetrane(const std::vector<std::pair<std::optional<std::string>, std::string>>& pets) {
  return catMmDd(pets, "borak", "06-15");
}

LocalDate memorialDay(int year) {
  const int w = static_cast<int>(isoWeekday(year, 5, 31));
  // Steps back from 31 May to the last Monday. In 2026 the 31st is a Sunday, so w is 7, six days
  // come off and the result is the 25th.
  return {year, 5, 31 - mod7(w - 1)};
}

LocalDate thanksgiving(int year) {
  const int w = static_cast<int>(isoWeekday(year, 11, 1));
  // The fourth Thursday falls between the 22nd and the 28th. In 2026 the 1st is a Sunday, so w is
  // 7, mod7(-3) is 4 and the result is the 26th.
  return {year, 11, 22 + mod7(4 - w)};
}

std::optional<UsHoliday> usHolidayOn(const LocalDate& d) {
  // No two of these dates can coincide, so the order of the tests carries no meaning.
  const int m = d.month, day = d.day;
  if (m == 6 && day == 18) return UsHoliday::vantrelBorn;
  if (m == 12 && day == 31) return UsHoliday::newYearsEve;
  if (m == 1 && day == 1) return UsHoliday::newYear;
  if (m == 7 && day == 4) return UsHoliday::independenceDay;
  if (m == 10 && day == 31) return UsHoliday::halloween;
  // Christmas covers three days, the 24th to the 26th.
  if (m == 12 && day >= 24 && day <= 26) return UsHoliday::christmas;
  if (m == 5 && day == memorialDay(d.year).day) return UsHoliday::memorialDay;
  if (m == 11 && day == thanksgiving(d.year).day) return UsHoliday::thanksgiving;
  return std::nullopt;
}

// Month and day must agree with the test in usHolidayOn(), or the count of days and the theme
// would fall on different dates.
LocalDate vantrelBornDate() { return {2026, 6, 18}; }

std::int64_t daysSinceVantrelBorn(const LocalDate& today) {
  const auto days = [](const LocalDate& d) {
    return chr::sys_days(chr::year_month_day{chr::year(d.year), chr::month(static_cast<unsigned>(d.month)),
                                             chr::day(static_cast<unsigned>(d.day))});
  };
  // Whole calendar days: the date itself gives 0, two days later gives 2, and earlier days are
  // held at 0.
  const auto n = (days(today) - days(vantrelBornDate())).count();
  return n < 0 ? 0 : n;
}

std::optional<SeasonalThemeSelection> resolveSeasonalTheme(const SeasonalInputs& in) {
  // Checked before the enabled flag and the snooze, so a preview shows even when themes are off or
  // the event is snoozed.
  if (in.preview && in.preview->isActive(in.now)) {
    const auto id = in.preview->themeId;
    std::optional<std::string> label;
    switch (id) {
      // The peer's name comes first here, then the user's own, then a plain word, so a previewed
      // birthday has a label even when neither name is known.
      case SeasonalThemeId::birthday: label = in.peerDisplayName ? in.peerDisplayName : in.ownName ? in.ownName : "Birthday"; break;
      case SeasonalThemeId::kittenTessu: label = "Tessu"; break;
      case SeasonalThemeId::kittenBorak: label = "Borak"; break;
      case SeasonalThemeId::vantrelBorn: label = "Vantrel"; break;
      default: break;
    }
    return SeasonalThemeSelection{id, label};
  }
  if (!in.enabled) return std::nullopt;
  const std::string today = mmDdOf(in.today);
  // Static, so the reference below stays valid when no pet list is given. With pets active, an
  // empty list still matches the fallback days 08-15 and 06-15.
  static const std::vector<std::pair<std::optional<std::string>, std::string>> kNoPets;
  const auto& pets = in.pets ? *in.pets : kNoPets;
  // The first match wins: one's own birthday, the peer's, Tessu, Borak, then the holiday. A
  // birthday on 31 October therefore hides Halloween.
  std::optional<SeasonalThemeSelection> candidate;
  // A stored birthday matches only as written.
  if (in.ownBirthday == today) candidate = SeasonalThemeSelection{SeasonalThemeId::birthday, in.ownName};
  else if (in.peerBirthdayMmDd == today) candidate = SeasonalThemeSelection{SeasonalThemeId::birthday, in.peerDisplayName};
  else if (in.petsActive && tessuBirthdayMmDdFromVetrane(pets) == today)
    candidate = SeasonalThemeSelection{SeasonalThemeId::kittenTessu, "Tessu"};
  else if (in.petsActive && borakBirthdayMmDdFromVetrane(pets) == today)
    candidate = SeasonalThemeSelection{SeasonalThemeId::kittenBorak, "Borak"};
  else if (const auto h = usHolidayOn(in.today))
    candidate = SeasonalThemeSelection{themeOf(*h), *h == UsHoliday::vantrelBorn ? std::optional<std::string>("Vantrel")
                                                                                 : std::nullopt};
  // A snoozed event does not give way to a lower-ranked one of the same day.
  if (candidate && in.snoozeKey && !in.snoozeKey->empty() && *in.snoozeKey == seasonalEventKey(*candidate))
    return std::nullopt;
  return candidate;
}

}  // namespace vantrel
