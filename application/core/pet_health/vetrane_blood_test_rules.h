#pragma once
// How a blood test reads on its page: results grouped by category (haematology, then chemistry,
// then the rest by first appearance), each group by the parameters' order; numbers, values and
// reference ranges as text; the cat's age at the test; which secondary names are printable.
#include <optional>
#include <string>
#include <vector>

#include "application/core/pet_health/vetrane_dates.h"
#include "application/models/pet_health/vetrane_blood_test.h"

namespace vantrel {

struct VetraneBloodTestSection {
  std::string category;  // as the server wrote it; "OTHER" for results without one
  std::vector<VetraneTestResult> results;
};
std::vector<VetraneBloodTestSection> vetraneBloodTestSections(const VetraneBloodTestDetail& detail);
// "Hematology" / "Hematológia", "Chemistry" / "Kémia"; any other group in title case.
std::string vetraneBloodCategoryTitle(const std::string& category, bool hungarian);
// Whole numbers without decimals; others to two decimals without trailing zeros (4.5, 3.14, 7).
std::string vetraneFormatBloodNumber(double v);
// The trimmed printed value, else the number, else "—".
std::string vetraneFormatBloodValue(const VetraneTestResult& r);
// "low - high" of the cat range (the second range when the species names CAT2), else "—".
std::string vetraneFormatBloodReference(const VetraneTestResult& r, const std::string& species);
// "1 year old" / "1 éves", "3 years old", "5m old" / "5 hó"; none without both dates.
std::optional<std::string> vetraneAgeAtBloodTest(const std::optional<std::string>& birthDate,
                                                 const std::string& testDate, bool hungarian);
// The secondary name is worth printing: not empty, no "I?", no C1 control characters.
bool vetraneLooksReadable(const std::optional<std::string>& name);

}  // namespace vantrel
