#pragma once
// One pet's health record as the server relays it from the pet-health service: profile and
// identification, weights, vaccinations, blood tests, daily activity, events, notes and the
// weekly summary. The cache keeps the server's object as received, so the pet record has no
// writer; the weekly summary has one.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

struct VetraneWeightRecord {
  std::string id;
  std::string date;  // ISO-8601 text as sent
  int weightGrams = 0;
  bool operator==(const VetraneWeightRecord&) const = default;
  static VetraneWeightRecord fromJson(const nlohmann::json& j);
};

// Every key takes any JSON value in its text form (a number 7 becomes "7").
struct VetraneVaccination {
  std::string id;
  std::string vaccineName;
  std::string vaccinationDate;
  std::optional<std::string> vaccinationType;
  std::optional<std::string> validUntil;
  bool operator==(const VetraneVaccination&) const = default;
  static VetraneVaccination fromJson(const nlohmann::json& j);
};

struct VetraneBloodTest {
  std::string id;
  std::string testDate;
  std::optional<std::string> labName;
  int resultCount = 0;
  bool operator==(const VetraneBloodTest&) const = default;
  static VetraneBloodTest fromJson(const nlohmann::json& j);
};

struct VetraneDailyActivity {
  std::string id;
  std::string activityDate;
  std::optional<double> distanceMeters, tempHighF, tempLowF, windMaxMph, windGustMph, rainMm;
  bool operator==(const VetraneDailyActivity&) const = default;
  static VetraneDailyActivity fromJson(const nlohmann::json& j);
};

struct VetraneEvent {
  std::string id;
  std::string title;
  std::string eventAt;
  std::optional<std::string> description;
  bool operator==(const VetraneEvent&) const = default;
  static VetraneEvent fromJson(const nlohmann::json& j);
};

struct VetraneNote {
  std::string id;
  std::string title;
  std::optional<std::string> content;
  bool operator==(const VetraneNote&) const = default;
  static VetraneNote fromJson(const nlohmann::json& j);
};

struct VetraneHealthSummary {
  std::string weekKey;
  std::string reportPeriodStart;
  std::string reportPeriodEnd;
  std::optional<std::string> generatedAt;
  std::string generatedBy = "orlaine";
  std::optional<std::string> en;
  std::optional<std::string> hu;
  bool operator==(const VetraneHealthSummary&) const = default;
  static VetraneHealthSummary fromJson(const nlohmann::json& j);
  nlohmann::json toJson() const;
  // "hu": the Hungarian text unless missing or empty, then the English; otherwise the reverse.
  std::optional<std::string> textForLocale(const std::string& languageCode) const;
};

struct VetraneKitten {
  std::string id;
  std::string name;
  std::optional<std::string> species, breed, sex, birthDate, adoptionDate, origin, notes;
  std::optional<std::string> profileImageUrl;  // absolute
  std::optional<std::string> microchipLocation, microchipImplantDate, microchipNumber, passportNumber;
  int bloodTestCount = 0;
  std::optional<VetraneHealthSummary> healthSummary;
  std::vector<VetraneWeightRecord> weightRecords;
  std::vector<VetraneVaccination> vaccinations;
  std::vector<VetraneBloodTest> bloodTests;
  std::vector<VetraneDailyActivity> dailyActivities;
  std::vector<VetraneEvent> events;
  std::vector<VetraneNote> noteItems;
  bool operator==(const VetraneKitten&) const = default;

  // `origin`: the pet-health server's origin, for a relative picture path.
  static VetraneKitten fromJson(const nlohmann::json& j, const std::string& origin);
  VetraneKitten withVaccinations(std::vector<VetraneVaccination> list) const;
};

// The lenient list reader: not a list gives an empty list; elements that are not objects or do
// not parse are skipped.
std::vector<VetraneVaccination> parseVaccinationList(const nlohmann::json& value);

// The text of a weight change: "+120 g", "0 g", "-35 g".
std::string formatVetraneWeightDiffGrams(int grams);
// The newest minus the second-newest weighing by date text order; none with fewer than two.
std::optional<int> vetraneWeightDiffSincePrevious(const std::vector<VetraneWeightRecord>& records);
// A copy sorted by date text, ascending (stable).
std::vector<VetraneWeightRecord> vetraneWeightsByDate(const std::vector<VetraneWeightRecord>& records);

}  // namespace vantrel
