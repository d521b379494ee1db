/*
 * Turns the inputs of the cat's data pages into JSON strings and back. Each toArg() writes its
 * struct through the shared list and number helpers, and the matching fromArg() reads the same
 * keys. Reading is lenient: a missing or mistyped value leaves the default and an unreadable
 * record is dropped, so a damaged argument still yields a usable struct.
 */
#include "application/screens/pet_health/kitten_health_page_args.h"

#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

using nlohmann::json;

// An absent number is written as null, which keeps apart "not known" and 0.
json pageArgNumber(const std::optional<double>& v) { return v ? json(*v) : json(); }

json pageArgActivities(const std::vector<VetraneDailyActivity>& list) {
  // Starts as an array so that no records give [] and not null. The keys must stay those that the
  // record's fromJson reads, as pageArgList hands these objects back to it.
  json out = json::array();
  for (const auto& a : list)
    out.push_back({{"id", a.id},
                   {"activityDate", a.activityDate},
                   {"distanceMeters", pageArgNumber(a.distanceMeters)},
                   {"tempHighF", pageArgNumber(a.tempHighF)},
                   {"tempLowF", pageArgNumber(a.tempLowF)},
                   {"windMaxMph", pageArgNumber(a.windMaxMph)},
                   {"windGustMph", pageArgNumber(a.windGustMph)},
                   {"rainMm", pageArgNumber(a.rainMm)}});
  return out;
}

json pageArgWeights(const std::vector<VetraneWeightRecord>& list) {
  json out = json::array();
  for (const auto& w : list) out.push_back({{"id", w.id}, {"date", w.date}, {"weightGrams", w.weightGrams}});
  return out;
}

template <class T>
std::vector<T> pageArgList(const json& j, const char* key) {
  std::vector<T> out;
  const auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  for (const auto& e : *it) {
    // Bad entries are skipped one by one and the order is kept: of three records with a broken
    // second, the first and third arrive.
    if (!e.is_object()) continue;
    try {
      out.push_back(T::fromJson(e));
    } catch (const std::exception&) {
      // A record the page cannot read is left out, as the cat's page leaves it out.
    }
  }
  return out;
}

json pageArgParse(const std::string& arg) {
  // With exceptions switched off a parse failure yields a discarded value, which is no object. So
  // "" and "[1]" both become {}, and every reader falls back to its default.
  auto j = json::parse(arg, nullptr, false);
  return j.is_object() ? j : json::object();
}

std::uint32_t pageArgColour(const json& j) {
  const auto it = j.find("accent");
  // Parsed non-negative integers count as unsigned; a negative, fractional or quoted number gives
  // the default blue, the same as in the structs.
  return it != j.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : 0xFF6FB1F0;
}

int pageArgPage(const json& j) {
  const auto it = j.find("initialPage");
  return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

}  // namespace

std::string KittenDailyActivityInputs::toArg() const {
  return json{{"activities", pageArgActivities(activities)},
              {"accent", accent},
              {"initialPage", initialPage},
              {"todayKm", pageArgNumber(todayKm)}}
      .dump();
}

KittenDailyActivityInputs KittenDailyActivityInputs::fromArg(const std::string& arg) {
  const auto j = pageArgParse(arg);
  KittenDailyActivityInputs in;
  in.activities = pageArgList<VetraneDailyActivity>(j, "activities");
  in.accent = pageArgColour(j);
  in.initialPage = pageArgPage(j);
  // The null written for an absent value is no number, so todayKm stays empty after a round trip.
  if (const auto it = j.find("todayKm"); it != j.end() && it->is_number()) in.todayKm = it->get<double>();
  return in;
}

std::string KittenWeightDataInputs::toArg() const {
  return json{{"weights", pageArgWeights(weights)}, {"accent", accent}}.dump();
}

KittenWeightDataInputs KittenWeightDataInputs::fromArg(const std::string& arg) {
  const auto j = pageArgParse(arg);
  // Filled by position, so the order must follow the struct's members: weights, then accent.
  return {pageArgList<VetraneWeightRecord>(j, "weights"), pageArgColour(j)};
}

std::string KittenWeightActivityDataInputs::toArg() const {
  return json{{"weights", pageArgWeights(weights)},
              {"activities", pageArgActivities(activities)},
              {"birthDate", birthDate ? json(*birthDate) : json()},
              {"initialPage", initialPage}}
      .dump();
}

KittenWeightActivityDataInputs KittenWeightActivityDataInputs::fromArg(const std::string& arg) {
  const auto j = pageArgParse(arg);
  KittenWeightActivityDataInputs in;
  in.weights = pageArgList<VetraneWeightRecord>(j, "weights");
  in.activities = pageArgList<VetraneDailyActivity>(j, "activities");
  // Only a string is taken over; the null that toArg() writes for a missing birth date leaves it
  // empty.
  if (const auto it = j.find("birthDate"); it != j.end() && it->is_string()) in.birthDate = it->get<std::string>();
  in.initialPage = pageArgPage(j);
  return in;
}

}  // namespace vantrel
