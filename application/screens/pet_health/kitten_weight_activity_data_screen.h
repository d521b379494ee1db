#pragma once
// The days behind the weight-versus-activity comparison as a table, for the past 2 or 5 months:
// one row per day with a weigh-in or an activity, newest first, under month headings and (when
// the birth date is known) age headings. The pages change only through the selector.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>

#include "application/core/pet_health/vetrane_comparison_rules.h"
#include "application/screens/pet_health/kitten_health_page_args.h"

namespace vantrel {

struct AppPage;
class KittenPeriodPages;

// "70/56" from high and low (each to the nearest whole number), one of them alone, or "—".
std::string kittenComparisonPairCell(std::optional<double> first, std::optional<double> second);

class KittenWeightActivityDataScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenWeightActivityDataScreen";
  explicit KittenWeightActivityDataScreen(const AppPage& page);

  // What a page lists, top to bottom: "month: March", "age: Age 2y", "row: Today | 4210 g | 1.2 km | 63/48 | 8/14",
  // or only "empty" for the empty state.
  const std::vector<std::string>& pageLines(int i) const { return lines_[i]; }
  KittenPeriodPages& periods() { return *periods_; }

 private:
  Gtk::Widget* buildPage(int index, const std::string& label);
  KittenWeightActivityDataInputs in_;
  std::optional<VetraneDate> birth_;
  KittenPeriodPages* periods_ = nullptr;
  std::vector<std::string> lines_[2];
};

}  // namespace vantrel
