#pragma once
// The device-built health report's one input, read from the offline cache, and every figure the
// report derives from it: the accent, the weight insight, the five-month series, the
// weight-versus-activity window, the usable vitals days and the report's date and name texts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/models/pet_health/vetrane_blood_test.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pets/kitten_models.h"
#include "application/models/pets/kitten_vitals_day.h"
#include "platform/async/task.h"

namespace vantrel {

struct VetraneHealthReportPayload {
  std::chrono::system_clock::time_point generatedAt;
  std::string languageCode;  // "hu" or "en"
  std::uint32_t accentArgb = 0;
  VetraneKitten kitten;
  std::vector<VetraneWeightRecord> weightRecords;  // by date text, ascending
  std::vector<VetraneVaccination> vaccinations;
  std::vector<VetraneBloodTestDetail> bloodTests;  // the cached ones, in the record's order
  std::vector<VetraneDailyActivity> dailyActivities;
  std::vector<VetraneEvent> events;
  std::vector<VetraneNote> noteItems;
  std::vector<KittenVitalsDay> vitals;
  std::optional<std::string> avatarBytes;
  // The household's zone for the report's date-time (the setting "vetrane_report_time_zone";
  // empty: the device's).
  std::string timeZone;
};

// None without a cached record of the pet.
platform::Task<std::optional<VetraneHealthReportPayload>> buildVetraneHealthReportPayloadFromCache(
    VetraneHealthCache cache, std::string kittenId, std::string languageCode, std::vector<TractivePet> trackedPets);

// Pink for a sex text containing FEMALE (any case), else blue.
std::uint32_t vetraneKittenAccentArgb(const std::optional<std::string>& sex);

struct ReportWeightInsight {
  int lastGrams = 0;
  std::optional<int> changeGrams;
  std::optional<double> changePercent, growthGramsPerDay, last30GramsPerDay;
  std::optional<std::string> previousDate;
};
// None without weights. Records whose date does not parse are skipped, as the charts skip them
// (an unreadable date fails nothing).
std::optional<ReportWeightInsight> computeReportWeightInsight(const VetraneHealthReportPayload& p);

struct ReportChartPoint {
  std::string label;
  double value = 0;
};
std::vector<ReportChartPoint> weightChartPoints(const VetraneHealthReportPayload& p);
std::vector<ReportChartPoint> activityChartPoints(const VetraneHealthReportPayload& p);

struct ReportComparisonDayPoint {
  int day = 0;
  std::optional<int> weightGrams;
  std::optional<double> distanceKm;
};
struct ReportWeightActivityComparison {
  VetraneDate start, end;
  std::vector<ReportComparisonDayPoint> weights, activities;
};
std::optional<ReportWeightActivityComparison> buildReportWeightActivityComparison(const VetraneHealthReportPayload& p);
// Five months back, the day clamped to the month's length (31 July gives the end of February).
VetraneDate reportSubtractMonths(VetraneDate d);

std::vector<KittenVitalsDay> reportUsableVitals(const std::vector<KittenVitalsDay>& days);

// The first ten characters of the date texts are compared with the date 150 days before `now`.
bool reportWithinFiveMonths(const std::string& dateText, std::chrono::system_clock::time_point now);

std::string shortReportDate(const std::string& text, const std::string& languageCode);
std::string formatReportDateTime(std::chrono::system_clock::time_point t, const std::string& languageCode,
                                 const std::string& timeZone);
std::string formatReportSex(const std::optional<std::string>& sex);
std::string formatReportBloodParam(const std::string& name);

}  // namespace vantrel
