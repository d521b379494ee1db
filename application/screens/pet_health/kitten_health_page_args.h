#pragma once
// What a cat's page hands its data pages: copies of the records they show (a page's argument is
// this as JSON), so nothing is handed back and a reload of the cat does not change an open page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {

struct KittenDailyActivityInputs {
  std::vector<VetraneDailyActivity> activities;
  std::uint32_t accent = 0xFF6FB1F0;
  int initialPage = 0;
  std::optional<double> todayKm;
  std::string toArg() const;
  static KittenDailyActivityInputs fromArg(const std::string& arg);
};

struct KittenWeightDataInputs {
  std::vector<VetraneWeightRecord> weights;
  std::uint32_t accent = 0xFF6FB1F0;
  std::string toArg() const;
  static KittenWeightDataInputs fromArg(const std::string& arg);
};

struct KittenWeightActivityDataInputs {
  std::vector<VetraneWeightRecord> weights;
  std::vector<VetraneDailyActivity> activities;
  std::optional<std::string> birthDate;  // a readable ISO date, else none
  int initialPage = 0;
  std::string toArg() const;
  static KittenWeightActivityDataInputs fromArg(const std::string& arg);
};

}  // namespace vantrel
