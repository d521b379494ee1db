#pragma once
// The fun facts page's figures: the live count of days since the product was born, then thirteen
// fixed figures (English in both languages).
#include <string>
#include <vector>

#include "application/core/appearance/seasonal_calendar.h"

namespace vantrel {

struct FunFact {
  std::string emoji;
  std::string title;
  std::string value;
  std::string caption;
  bool live = false;
};

// The live fact (its title and caption in the active language) first, then the fixed ones.
std::vector<FunFact> appFunFacts(const std::string& liveTitle, const std::string& liveCaption, const LocalDate& today);
// 3 columns from 900 px on, else 2.
int funFactColumns(double width);

}  // namespace vantrel
