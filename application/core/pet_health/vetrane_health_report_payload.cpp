/*
 * Reads one pet's cached record, picture, blood tests and vitals into a single payload, and
 * computes the report's figures from that payload without further cache reads. The builder sets
 * the creation time and language once; the chart functions take their cut-off and labels from
 * those two fields, so the same payload gives the same series however late it is drawn. Dates stay
 * text in the payload and are parsed by each function that needs a calendar day.
 */
#include "application/core/pet_health/vetrane_health_report_payload.h"

#include <algorithm>
#include <cmath>

#include "application/core/pet_health/vetrane_comparison_rules.h"
#include "application/core/pet_health/vetrane_image.h"
#include "application/core/pets/kitten_vitals.h"
#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using std::chrono::system_clock;

namespace {

// Works byte by byte, which is enough for finding ASCII words such as FEMALE. The unsigned char
// parameter matters: a negative char passed to toupper is undefined behaviour.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Today's date text 150 days back, as the series compare it.
std::string cutoffText(system_clock::time_point now) {
  const auto d = vetraneAddDays(vetraneLocalDate(now), -150);
  char buf[16];
  // Zero padding makes text order equal date order. For 30 June 2024 the result is "2024-02-01".
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

platform::Task<std::optional<VetraneHealthReportPayload>> buildVetraneHealthReportPayloadFromCache(
    VetraneHealthCache cache, std::string kittenId, std::string languageCode, std::vector<TractivePet> trackedPets) {
  auto readKitten = cache.readKitten(kittenId);
  auto kitten = co_await std::move(readKitten);
  // Only a missing record ends the build; a missing picture, blood test or vitals entry just
  // leaves its field empty or shorter.
  if (!kitten) co_return std::nullopt;
  VetraneHealthReportPayload p;
  auto readAvatar = cache.readAvatarBytes(kittenId);
  p.avatarBytes = co_await std::move(readAvatar);
  // Tests without cached detail are left out, so positions here need not match those in the
  // record's own list.
  for (const auto& t : kitten->bloodTests) {
    auto readTest = cache.readBloodTest(kittenId, t.id);
    if (auto detail = co_await std::move(readTest)) p.bloodTests.push_back(std::move(*detail));
  }
  // Vitals are cached under the tracked cat's id, not the record's, and the name is the link
  // between the two. The pointer stays valid across the await because trackedPets is this
  // coroutine's own copy.
  if (const auto* pet = kittenPetForName(trackedPets, kitten->name)) {
    auto readVitals = readKittenVitalsCache(cache.database(), pet->id);
    if (auto days = co_await std::move(readVitals)) p.vitals = std::move(*days);
  }
  p.generatedAt = platform::clock().wallNow();
  p.languageCode = languageCode;
  p.accentArgb = vetraneKittenAccentArgb(kitten->sex);
  p.weightRecords = vetraneWeightsByDate(kitten->weightRecords);
  p.vaccinations = kitten->vaccinations;
  p.dailyActivities = kitten->dailyActivities;
  p.events = kitten->events;
  p.noteItems = kitten->noteItems;
  p.timeZone = platform::prefs::Preferences::instance().getString("vetrane_report_time_zone").value_or("");
  // Must stay after the lines above, which still read from the record.
  p.kitten = std::move(*kitten);
  co_return p;
}

std::uint32_t vetraneKittenAccentArgb(const std::optional<std::string>& sex) {
  return sex && upper(*sex).find("FEMALE") != std::string::npos ? 0xFFF38FB6u : 0xFF6FB1F0u;
}

std::optional<ReportWeightInsight> computeReportWeightInsight(const VetraneHealthReportPayload& p) {
  // The pointers refer into `sorted`, so that list has to outlive the rows.
  struct Dated {
    VetraneDate date;
    const VetraneWeightRecord* record;
  };
  const auto sorted = vetraneWeightsByDate(p.weightRecords);
  std::vector<Dated> rows;
  for (const auto& r : sorted)
    if (const auto d = vetraneParseIsoDate(r.date)) rows.push_back({*d, &r});
  if (rows.empty()) return std::nullopt;
  ReportWeightInsight in;
  const auto& last = *rows.back().record;
  in.lastGrams = last.weightGrams;
  // Average slope between two weighings, ignoring those in between: 3000 g on 1 May and 3300 g on
  // 31 May give 300 / 30 = 10 g per day. Less than one day apart gives no rate, which also avoids
  // dividing by zero.
  const auto rate = [](const Dated& a, const Dated& b) -> std::optional<double> {
    const int days = vetraneCalendarDaysBetween(a.date, b.date);
    if (days < 1) return std::nullopt;
    return static_cast<double>(b.record->weightGrams - a.record->weightGrams) / days;
  };
  if (rows.size() >= 2) {
    const auto& prev = *rows[rows.size() - 2].record;
    in.previousDate = prev.date;
    in.changeGrams = last.weightGrams - prev.weightGrams;
    // From 4000 g to 4100 g is 100 * 100.0 / 4000 = 2.5 percent. A previous weight of zero keeps
    // the change in grams but has no percentage.
    if (prev.weightGrams > 0) in.changePercent = *in.changeGrams * 100.0 / prev.weightGrams;
    in.growthGramsPerDay = rate(rows.front(), rows.back());
  }
  // The thirty days count back from the last weighing, not from today: with a last weighing on 31
  // March the window opens on 1 March, that day included. The last row is itself in the window, so
  // a rate needs a second one there; otherwise the rate over the whole history stands in.
  const auto from = vetraneAddDays(rows.back().date, -30);
  const auto first = std::find_if(rows.begin(), rows.end(), [&](const Dated& d) { return d.date >= from; });
  if (rows.end() - first >= 2)
    in.last30GramsPerDay = rate(*first, rows.back());
  else
    in.last30GramsPerDay = in.growthGramsPerDay;
  return in;
}

bool reportWithinFiveMonths(const std::string& dateText, system_clock::time_point now) {
  // Cutting to ten characters drops a time of day, so "2024-02-01T08:30" still passes a cut-off of
  // "2024-02-01". Shorter texts are compared whole, an empty one fails, and later dates have no
  // upper limit.
  return dateText.substr(0, std::min<std::size_t>(10, dateText.size())) >= cutoffText(now);
}

std::vector<ReportChartPoint> weightChartPoints(const VetraneHealthReportPayload& p) {
  std::vector<ReportChartPoint> out;
  for (const auto& r : vetraneWeightsByDate(p.weightRecords))
    // A weighing whose date does not read is left out, never drawn at "now".
    if (vetraneParseIsoDate(r.date) && reportWithinFiveMonths(r.date, p.generatedAt))
      out.push_back({shortReportDate(r.date, p.languageCode), r.weightGrams / 1000.0});
  return out;
}

// Days with a distance of zero stay in; only a missing distance drops the day. The payload keeps
// activities in the record's order, hence the sort, which leaves entries with equal date texts in
// that order.
std::vector<ReportChartPoint> activityChartPoints(const VetraneHealthReportPayload& p) {
  std::vector<const VetraneDailyActivity*> kept;
  for (const auto& a : p.dailyActivities)
    if (a.distanceMeters && vetraneParseIsoDate(a.activityDate) && reportWithinFiveMonths(a.activityDate, p.generatedAt))
      kept.push_back(&a);
  std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->activityDate < b->activityDate; });
  std::vector<ReportChartPoint> out;
  for (const auto* a : kept) out.push_back({shortReportDate(a->activityDate, p.languageCode), *a->distanceMeters / 1000.0});
  return out;
}

VetraneDate reportSubtractMonths(VetraneDate d) { return vetraneSubtractMonths(d, 5); }

// The window ends at the latest weighing rather than at the report's date, and both series count
// days from its start, so they share one axis. With an end of 31 July 2024 the start is 29
// February, and a walk on 10 March lands on day 10.
std::optional<ReportWeightActivityComparison> buildReportWeightActivityComparison(const VetraneHealthReportPayload& p) {
  const auto weights = vetraneWeightsByDate(p.weightRecords);
  std::vector<const VetraneDailyActivity*> walks;
  for (const auto& a : p.dailyActivities)
    if (a.distanceMeters && *a.distanceMeters > 0) walks.push_back(&a);
  if (weights.empty() || walks.empty()) return std::nullopt;
  const auto end = vetraneParseIsoDate(weights.back().date);
  if (!end) return std::nullopt;
  ReportWeightActivityComparison c;
  c.end = *end;
  c.start = reportSubtractMonths(*end);
  const auto inWindow = [&](VetraneDate d) { return d >= c.start && d <= c.end; };
  for (const auto& w : weights)
    if (const auto d = vetraneParseIsoDate(w.date); d && inWindow(*d))
      c.weights.push_back({vetraneCalendarDaysBetween(c.start, *d), w.weightGrams, std::nullopt});
  for (const auto* a : walks)
    if (const auto d = vetraneParseIsoDate(a->activityDate); d && inWindow(*d))
      c.activities.push_back({vetraneCalendarDaysBetween(c.start, *d), std::nullopt, *a->distanceMeters / 1000.0});
  // The last weighing always lies in the window, so it is walks falling wholly outside that lead
  // to no result here.
  if (c.weights.empty() || c.activities.empty()) return std::nullopt;
  return c;
}

std::vector<KittenVitalsDay> reportUsableVitals(const std::vector<KittenVitalsDay>& days) {
  std::vector<KittenVitalsDay> out;
  for (const auto& d : days) {
    // A missing status does not count as lacking. One lacking status drops the whole day, even
    // when the other measure has a reading.
    const auto lacking = [](const std::optional<std::string>& s) {
      return s && s->find("NOT_ENOUGH_DATA") != std::string::npos;
    };
    if (lacking(d.heartRateStatus) || lacking(d.respiratoryRateStatus)) continue;
    if (!d.heartRateBpm && !d.respiratoryRateRpm) continue;
    out.push_back(d);
  }
  return out;
}

std::string shortReportDate(const std::string& text, const std::string& languageCode) {
  const auto d = vetraneParseIsoDate(text);
  if (!d) return text.substr(0, std::min<std::size_t>(10, text.size()));
  // Noon leaves hours to spare on either side, so a daylight-saving shift cannot move the label to
  // a neighbouring day.
  const auto shown = vetraneFormatSkeleton(vetraneLocalMidnight(*d) + std::chrono::hours(12), "yMMMd",
                                           languageCode == "hu" ? "hu" : "en_US");
  return shown.empty() ? text.substr(0, std::min<std::size_t>(10, text.size())) : shown;
}

std::string formatReportDateTime(system_clock::time_point t, const std::string& languageCode,
                                 const std::string& timeZone) {
  const auto shown = vetraneFormatSkeleton(t, "yMMMdjm", languageCode == "hu" ? "hu" : "en_US", timeZone.c_str());
  if (!shown.empty()) return shown;
  // The fallback text is in UTC, whatever zone was asked for.
  const auto secs = system_clock::to_time_t(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", std::gmtime(&secs));
  return buf;
}

std::string formatReportSex(const std::optional<std::string>& sex) {
  if (!sex || sex->empty()) return {};
  const auto u = upper(*sex);
  // "FEMALE" contains "MALE", so `male` is also true for females; the female cases below must be
  // tested first.
  const bool female = u.find("FEMALE") != std::string::npos, male = u.find("MALE") != std::string::npos,
             neutered = u.find("NEUTER") != std::string::npos;
  if (female && neutered) return "Female · neutered";
  if (male && neutered) return "Male · neutered";
  if (female) return "Female";
  if (male) return "Male";
  // An unrecognised value is shown in its own letter case, with underscores as spaces: "NOT_KNOWN"
  // becomes "NOT KNOWN".
  std::string out = *sex;
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::string formatReportBloodParam(const std::string& name) {
  VetraneTestResult r;
  r.paramName = name;
  const auto shown = r.displayParamName();
  // Only marks: the display rule keeps the name, the report a dash.
  std::string_view rest = shown;
  static constexpr std::string_view kMarks[] = {"•", "→", "↳", "·", "–", "—", "-", " ", "\t", "\n", "\r"};
  bool stripped = true;
  // Repeats until a pass removes nothing, since marks can follow each other in any order: "– ·" is
  // used up and gives "-". The stripping only decides that question; a name with other text is
  // returned with its marks. `rest` views into `shown`, which must stay unchanged meanwhile.
  while (stripped && !rest.empty()) {
    stripped = false;
    for (const auto m : kMarks)
      if (rest.starts_with(m)) {
        rest.remove_prefix(m.size());
        stripped = true;
      }
  }
  return rest.empty() ? "-" : shown;
}

}  // namespace vantrel
