/*
 * Reduces a vaccination list to at most two status dots: the newest booster, or the newest core
 * vaccination when there is no booster, and the newest rabies one. Each is classified by its
 * validity date against the given day, then the dots are ordered by that date and the summary
 * flags are gathered from them. The overload without a date takes today from the clock.
 */
#include "application/core/pet_health/vetrane_vaccination_summary.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::string lowerTrimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  std::string out = s.substr(a, b - a + 1);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ofKind(const VetraneVaccination& v, const char* word) {
  // The text is lowercased but the word is not, so callers must pass it in lower case. Matching is
  // by substring, so "Rabies booster" is of both kinds.
  return lowerTrimmed(v.vaccinationType.value_or("")).find(word) != std::string::npos ||
         lowerTrimmed(v.vaccineName).find(word) != std::string::npos;
}

// The newest of a kind by vaccination date; of equal dates the earlier in the list.
const VetraneVaccination* newestOf(const std::vector<VetraneVaccination>& list, const char* word) {
  // Points into the caller's list, so the result is valid only while that list is unchanged.
  const VetraneVaccination* best = nullptr;
  std::optional<VetraneDate> bestDate;
  for (const auto& v : list) {
    if (!ofKind(v, word)) continue;
    const auto d = vetraneParseDate(v.vaccinationDate);
    // An entry without a readable vaccination date can never be the newest.
    if (!d) continue;
    if (!bestDate || *d > *bestDate) {
      best = &v;
      bestDate = d;
    }
  }
  return best;
}

}  // namespace

VetraneVaccinationStatus classifyVetraneValidity(VetraneDate validUntil, VetraneDate today) {
  // With today 10 June, 9 June is expired, 10 June to 10 July (30 days) is due soon, and 11 July
  // is valid.
  const int days = vetraneCalendarDaysBetween(today, validUntil);
  if (days < 0) return VetraneVaccinationStatus::expired;
  if (days > 30) return VetraneVaccinationStatus::valid;
  return VetraneVaccinationStatus::dueSoon;
}

VetraneVaccinationSummary summarizeVaccinations(const std::vector<VetraneVaccination>& list, VetraneDate today) {
  if (list.empty()) return {};
  std::vector<const VetraneVaccination*> timeline;
  // A booster found here hides the core vaccination even when that one is newer.
  if (const auto* booster = newestOf(list, "booster"))
    timeline.push_back(booster);
  else if (const auto* core = newestOf(list, "core"))
    timeline.push_back(core);
  if (const auto* rabies = newestOf(list, "rabies")) timeline.push_back(rabies);
  if (timeline.empty()) return {};

  struct Entry {
    VetraneVaccinationDot dot;
    VetraneDate sortKey;
  };
  std::vector<Entry> entries;
  for (const auto* v : timeline) {
    const auto until = v->validUntil ? vetraneParseDate(*v->validUntil) : std::nullopt;
    // A missing or unreadable validity date counts as expired.
    const auto status = until ? classifyVetraneValidity(*until, today) : VetraneVaccinationStatus::expired;
    // The first timeline vaccination with the dot's id gives the sort date.
    const VetraneVaccination* first = *std::find_if(timeline.begin(), timeline.end(),
                                                    [&](const auto* t) { return t->id == v->id; });
    const auto firstUntil = first->validUntil ? vetraneParseDate(*first->validUntil) : std::nullopt;
    using namespace std::chrono;
    // Without a date the dot sorts as 1 January 1970, ahead of later dates.
    entries.push_back({{v->id, status}, firstUntil.value_or(year{1970} / January / 1)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.sortKey < b.sortKey; });
  VetraneVaccinationSummary s;
  // Starts true for the and-chain below; the early returns keep an empty timeline from reading as
  // all expired.
  s.allExpired = true;
  for (auto& e : entries) {
    s.hasDueSoon = s.hasDueSoon || e.dot.status == VetraneVaccinationStatus::dueSoon;
    s.allExpired = s.allExpired && e.dot.status == VetraneVaccinationStatus::expired;
    s.dots.push_back(std::move(e.dot));
  }
  return s;
}

VetraneVaccinationSummary summarizeVaccinations(const std::vector<VetraneVaccination>& list) {
  return summarizeVaccinations(list, vetraneLocalDate(platform::clock().wallNow()));
}

}  // namespace vantrel
