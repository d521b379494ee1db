#pragma once
// The coloured vaccination dots of a pet: the newest booster (else core) and the newest rabies
// vaccination, each expired, due soon (today up to the 30th calendar day) or valid.
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/models/pet_health/vetrane_kitten.h"

namespace vantrel {

enum class VetraneVaccinationStatus { expired, dueSoon, valid };

struct VetraneVaccinationDot {
  std::string vaccinationId;
  VetraneVaccinationStatus status;
  bool operator==(const VetraneVaccinationDot&) const = default;
};

struct VetraneVaccinationSummary {
  bool hasDueSoon = false;
  bool allExpired = false;
  std::vector<VetraneVaccinationDot> dots;
  bool operator==(const VetraneVaccinationSummary&) const = default;
};

// `today`: the local calendar date now.
VetraneVaccinationSummary summarizeVaccinations(const std::vector<VetraneVaccination>& list, VetraneDate today);
VetraneVaccinationSummary summarizeVaccinations(const std::vector<VetraneVaccination>& list);
VetraneVaccinationStatus classifyVetraneValidity(VetraneDate validUntil, VetraneDate today);

}  // namespace vantrel
