/*
 * Turns timestamps into the short texts of lists, date chips and presence lines. Date texts pass
 * through toLocal, which splits an instant into local parts, and then through format, which holds
 * the English and Hungarian spellings. The formatters choose a wording by elapsed age, by calendar
 * day or by both, and the order of those tests decides the result near midnight. The zone comes
 * from a cache kept per thread, while the zone override is one global for the process.
 */
#include "application/core/shell/time_format.h"

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "application/l10n/app_localizations.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::string gZoneId;

struct Local {
  int year, month, day, hour, minute, weekday;  // weekday 1 = Monday .. 7 = Sunday
  int julian;                                   // days since an epoch, for date-part arithmetic
  int second = 0;
};

// Returns a new reference that the caller must unref. It can be null for an identifier GLib
// doesn't know, so both callers fall back to UTC.
GTimeZone* zone() {
  return gZoneId.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(gZoneId.c_str());
}

// The zone looked up at most once a second (borrowed, never null): a list binds rows with times
// by the dozen, and GLib reads the local zone's file again on every lookup while TZ is unset.
GTimeZone* cachedZone() {
  // The cached zone stays valid until this thread's next refresh, so callers must neither unref it
  // nor keep it across another call.
  thread_local GTimeZone* cached = nullptr;
  thread_local std::string cachedId, cachedTz;
  thread_local gint64 cachedAt = 0;
  const gint64 nowUs = g_get_monotonic_time();
  const char* tzEnv = g_getenv("TZ");
  const std::string tz = tzEnv ? tzEnv : "";
  // A changed identifier or TZ refreshes at once. Otherwise an entry serves for a second, and a
  // changed system zone is picked up by the first call after that.
  if (!cached || cachedId != gZoneId || cachedTz != tz || nowUs - cachedAt > G_USEC_PER_SEC) {
    if (cached) g_time_zone_unref(cached);
    cached = zone();
    if (!cached) cached = g_time_zone_new_utc();
    cachedId = gZoneId;
    cachedTz = tz;
    cachedAt = nowUs;
  }
  return cached;
}

Local toLocal(std::chrono::system_clock::time_point tp) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(tp.time_since_epoch()).count();
  GDateTime* utc = g_date_time_new_from_unix_utc(us / 1000000);
  GTimeZone* tz = cachedZone();
  GDateTime* dt = g_date_time_to_timezone(utc, tz);
  Local l{g_date_time_get_year(dt), g_date_time_get_month(dt), g_date_time_get_day_of_month(dt),
          g_date_time_get_hour(dt), g_date_time_get_minute(dt), g_date_time_get_day_of_week(dt), 0};
  // The Julian day is a running count, so subtracting two of them gives calendar days across month
  // and year ends: 1 March 2025 minus 28 February 2025 is 1.
  GDate* d = g_date_new_dmy(static_cast<GDateDay>(l.day), static_cast<GDateMonth>(l.month),
                            static_cast<GDateYear>(l.year));
  l.julian = static_cast<int>(g_date_get_julian(d));
  l.second = g_date_time_get_second(dt);
  g_date_free(d);
  g_date_time_unref(dt);
  g_date_time_unref(utc);
  return l;
}

std::chrono::system_clock::time_point now() { return platform::clock().wallNow(); }
std::chrono::system_clock::time_point sys(Timestamp t) {
  return toSystemTime(t);
}

// Tests the start of the string alone, so "hu" and "hu_HU" both count as Hungarian.
bool hu(const std::string& locale) { return locale.rfind("hu", 0) == 0; }

// Months and weekdays count from 1, so lookups in these tables subtract 1: month 3 reads index 2,
// "Mar", and weekday 7 reads index 6, "Sun".
const char* const kEnMonthsShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kHuMonthsShort[] = {"jan.", "febr.", "márc.", "ápr.", "máj.", "jún.",
                                      "júl.", "aug.", "szept.", "okt.", "nov.", "dec."};
const char* const kEnDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kEnDaysShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kHuDays[] = {"hétfő", "kedd", "szerda", "csütörtök", "péntek", "szombat", "vasárnap"};
const char* const kHuDaysShort[] = {"H", "K", "Sze", "Cs", "P", "Szo", "V"};

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Some longer patterns call format again for their parts, so a change to "MMM d" also alters the
// "EEEE, MMM d" forms and the English "yMMMd". A pattern with no branch here comes back unchanged
// as the text.
std::string format(const Local& l, const std::string& pattern, bool h) {
  // Skeletons expanded as the locale's standard data does; explicit patterns as written.
  if (pattern == "Hm") return (h ? std::to_string(l.hour) : two(l.hour)) + ":" + two(l.minute);
  if (pattern == "Hms") return (h ? std::to_string(l.hour) : two(l.hour)) + ":" + two(l.minute) + ":" + two(l.second);
  // The two patterns differ only in Hungarian, by the closing period: 5 March is "márc. 5." for
  // "MMMd" and "márc. 5" for "MMM d". English gives "Mar 5" for both.
  if (pattern == "MMMd" || pattern == "MMM d")
    return h ? std::string(kHuMonthsShort[l.month - 1]) + " " + std::to_string(l.day) + (pattern == "MMMd" ? "." : "")
             : std::string(kEnMonthsShort[l.month - 1]) + " " + std::to_string(l.day);
  if (pattern == "E") return h ? kHuDaysShort[l.weekday - 1] : kEnDaysShort[l.weekday - 1];
  if (pattern == "EEEE") return h ? kHuDays[l.weekday - 1] : kEnDays[l.weekday - 1];
  if (pattern == "yMd")
    return h ? std::to_string(l.year) + ". " + two(l.month) + ". " + two(l.day) + "."
             : std::to_string(l.month) + "/" + std::to_string(l.day) + "/" + std::to_string(l.year);
  if (pattern == "jm") {
    if (h) return std::to_string(l.hour) + ":" + two(l.minute);
    // Hours 0 and 12 both read as 12: 00:05 is "12:05 AM", 12:05 is "12:05 PM" and 13:05 is "1:05
    // PM".
    int h12 = l.hour % 12 == 0 ? 12 : l.hour % 12;
    return std::to_string(h12) + ":" + two(l.minute) + (l.hour < 12 ? " AM" : " PM");
  }
  if (pattern == "yMMMd")
    return h ? std::to_string(l.year) + ". " + kHuMonthsShort[l.month - 1] + " " + std::to_string(l.day) + "."
             : format(l, "MMM d", h) + ", " + std::to_string(l.year);
  if (pattern == "EEEE, MMM d") return format(l, "EEEE", h) + ", " + format(l, "MMM d", h);
  if (pattern == "EEEE, MMM d, y") return format(l, "EEEE, MMM d", h) + ", " + std::to_string(l.year);
  if (pattern == "MMM d, y") return format(l, "MMM d", h) + ", " + std::to_string(l.year);
  return pattern;
}

using std::chrono::duration_cast;
using Secs = std::chrono::seconds;

// Each unit is the whole age cut down to that unit, not a remainder: 90,000 s is 1500 minutes, 25
// hours and 1 day.
struct Diff {
  std::int64_t seconds;
  std::int64_t minutes() const { return seconds / 60; }
  std::int64_t hours() const { return seconds / 3600; }
  std::int64_t days() const { return seconds / 86400; }
};

Diff diffFromNow(std::chrono::system_clock::time_point t) {
  return {duration_cast<Secs>(now() - t).count()};
}

// The local calendar day of `t` as a day count, from the zone's offset at that instant. A list
// compares the days of thousands of neighbours at once, so the zone is looked up once a second,
// not once a call.
std::int64_t localDayNumber(Timestamp t) {
  GTimeZone* cached = cachedZone();
  const auto secs = std::chrono::floor<std::chrono::seconds>(sys(t).time_since_epoch()).count();
  // The lookup takes a UTC second, so the offset is the one in force at that instant, daylight
  // saving included. With no matching interval the offset counts as 0.
  const int interval = g_time_zone_find_interval(cached, G_TIME_TYPE_UNIVERSAL, secs);
  const std::int64_t local = secs + (interval >= 0 ? g_time_zone_get_offset(cached, interval) : 0);
  // Integer division cuts towards zero, so negative seconds are shifted first to round down: -1
  // gives (-1 - 86399) / 86400 = -1, the day before day 0.
  return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

int yesterdayJulian() { return toLocal(now() - std::chrono::hours(24)).julian; }

}  // namespace

void setLocalTimeZoneForTesting(const std::string& identifier) { gZoneId = identifier; }

std::string formatDatePattern(Timestamp t, const std::string& pattern, const std::string& locale) {
  return format(toLocal(sys(t)), pattern, hu(locale));
}

// Days are full 24-hour spans of age, not calendar days, so 47 hours counts as 1 day.
std::string formatRelativeAge(Timestamp now, Timestamp t, const std::string& locale, const std::string& justNow,
                              const std::string& minuteSuffix, const std::string& daySuffix) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - t).count();
  if (minutes < 2) return justNow;
  if (minutes < 60) return std::to_string(minutes) + minuteSuffix;
  const auto hours = minutes / 60;
  if (hours < 24) return formatDatePattern(t, "Hm", locale);
  const auto days = hours / 24;
  if (days < 7) return std::to_string(days) + daySuffix;
  return formatDatePattern(t, "MMMd", locale);
}

// Age is tested before the calendar, so a message from 23:40 read at 00:10 shows "30m". After an
// hour, one from the same local day shows its time, an older one the short weekday up to 6 whole
// days, then the date. A time ahead of now fails both range checks and goes on to the calendar
// tests.
std::string formatMessageTime(Timestamp t) {
  auto tp = sys(t);
  auto d = now() - tp;
  if (d >= Secs(0) && d < Secs(60)) return "Now";
  if (d >= Secs(0) && d < std::chrono::minutes(60))
    return std::to_string(duration_cast<std::chrono::minutes>(d).count()) + "m";
  Local l = toLocal(tp), n = toLocal(now());
  if (l.julian == n.julian) return format(l, "Hm", false);
  if (duration_cast<Secs>(d).count() / 86400 > 6) return format(l, "MMMd", false);
  return format(l, "E", false);
}

// In English this reads like "Mar 5 2:07 PM", in Hungarian like "márc. 5. 14:07".
std::string formatMenuTimestamp(Timestamp t, const std::string& locale) {
  Local l = toLocal(sys(t));
  return format(l, "MMMd", hu(locale)) + " " + format(l, "jm", hu(locale));
}

// Compares clock fields, not distance: 10:00:59 and 10:01:00 differ although they are a second
// apart.
bool isSameLocalMinute(Timestamp a, Timestamp b) {
  Local x = toLocal(sys(a)), y = toLocal(sys(b));
  return x.julian == y.julian && x.hour == y.hour && x.minute == y.minute;
}

bool isSameChatDay(Timestamp a, Timestamp b) { return localDayNumber(a) == localDayNumber(b); }

// Takes its own zone reference and releases it, unlike the borrowed one in toLocal. If GLib can't
// build the midnight, the result is the epoch.
Timestamp localMidnightOf(Timestamp t) {
  const Local l = toLocal(sys(t));
  GTimeZone* tz = zone();
  if (!tz) tz = g_time_zone_new_utc();
  GDateTime* dt = g_date_time_new(tz, l.year, l.month, l.day, 0, 0, 0);
  const gint64 secs = dt ? g_date_time_to_unix(dt) : 0;
  if (dt) g_date_time_unref(dt);
  g_time_zone_unref(tz);
  return Timestamp(std::chrono::seconds(secs));
}

Timestamp localTodayMidnight() {
  return localMidnightOf(std::chrono::time_point_cast<std::chrono::microseconds>(now()));
}

Timestamp localYesterdayMidnight() { return localMidnightOf(localTodayMidnight() - std::chrono::hours(24)); }

std::string formatChatDateChip(Timestamp t, const std::string& locale, const std::string& todayLabel,
                               const std::string& yesterdayLabel) {
  Local l = toLocal(sys(t));
  int today = toLocal(now()).julian;
  if (l.julian == today) return todayLabel;
  if (l.julian == yesterdayJulian()) return yesterdayLabel;
  int e = today - l.julian;
  // A weekday name is used for 2 to 6 days back, where it can't be confused with today's. At 7
  // days the name would repeat, so the numeric date takes over, as it does for days ahead.
  return (e < 2 || e > 6) ? format(l, "yMd", hu(locale)) : format(l, "EEEE", hu(locale));
}

std::string formatDaySectionLabel(Timestamp t, const std::string& locale, const std::string& todayLabel,
                                  const std::string& yesterdayLabel) {
  Local l = toLocal(sys(t)), n = toLocal(now());
  if (l.julian == n.julian) return todayLabel;
  if (l.julian == yesterdayJulian()) return yesterdayLabel;
  // The year is added only when it differs from the current one: "Wednesday, Mar 5" becomes
  // "Wednesday, Mar 5, 2025" once 2026 begins.
  return format(l, l.year == n.year ? "EEEE, MMM d" : "EEEE, MMM d, y", hu(locale));
}

std::string formatSeenStatus(bool driving, const AppLocalizations& l10n, std::optional<Timestamp> lastSeen,
                             const std::string& locale, bool online) {
  if (online) return driving ? l10n.presenceDriving() : l10n.presenceOnlineNow();
  // A last-seen time ahead of the clock is treated like a missing one, so no negative age is
  // worded below.
  if (!lastSeen || sys(*lastSeen) > now()) return "";
  auto tp = sys(*lastSeen);
  Diff d = diffFromNow(tp);
  Local l = toLocal(tp), n = toLocal(now());
  std::string time = format(l, "Hm", hu(locale));
  if (d.seconds < 60) return l10n.presenceSeenJustNow();
  if (d.minutes() < 60) return l10n.presenceSeenMinutesAgo(static_cast<int>(d.minutes()));
  if (d.hours() < 24) return l10n.presenceSeenHoursAgoAt(static_cast<int>(d.hours()), time);
  // Reached only from 24 hours of age: seen at 09:00 yesterday and read at 15:00 is 30 hours and
  // lands here, while 22:00 read at 08:00 is 10 hours and was answered above.
  if (l.julian == yesterdayJulian()) return l10n.presenceSeenYesterdayAt(time);
  std::string date = d.days() > 6 ? format(l, l.year == n.year ? "MMM d" : "MMM d, y", hu(locale))
                                  : format(l, "EEEE", hu(locale));
  return l10n.presenceSeenOnDateAt(date, time);
}

std::string formatPeoplePresenceLabel(bool driving, const AppLocalizations& l10n,
                                      std::optional<Timestamp> lastSeen, const std::string& locale, bool online) {
  if (online) return driving ? l10n.presenceDriving() : "Online";
  if (!lastSeen || sys(*lastSeen) > now()) return "";
  auto tp = sys(*lastSeen);
  Diff d = diffFromNow(tp);
  Local l = toLocal(tp), n = toLocal(now());
  // The lower bound makes an age under a minute read as 1 minute, not 0.
  if (d.minutes() < 60) return l10n.presenceMinutesShort(static_cast<int>(std::max<std::int64_t>(1, d.minutes())));
  // Hours are shown only within the same local day: seen at 23:30 and read at 01:00 is 90 minutes
  // old, yet gives the yesterday text.
  if (l.julian == n.julian)
    return l10n.presenceHoursShort(static_cast<int>(std::clamp<std::int64_t>(d.hours(), 1, 23)));
  if (l.julian == yesterdayJulian()) return l10n.commonYesterday();
  return format(l, d.days() > 6 ? "MMM d" : "EEEE", hu(locale));
}

}  // namespace vantrel
