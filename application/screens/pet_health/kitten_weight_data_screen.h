#pragma once
// A cat's weigh-ins of this month and of this year, each period a page with a summary (last
// weight, average, days tracked) and one row per weigh-in, newest first.
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>

#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/screens/pet_health/kitten_health_page_args.h"

namespace vantrel {

struct AppPage;
class KittenPeriodPages;

// The weigh-ins dated in `year` (and `month`), as points by date text order: grams, "3450 g",
// the day label.
std::vector<VetraneChartPoint> kittenWeightDataPoints(const std::vector<VetraneWeightRecord>& weights, int year,
                                                      std::optional<unsigned> month, bool hungarian);

class KittenWeightDataScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenWeightDataScreen";
  explicit KittenWeightDataScreen(const AppPage& page);

  struct PageView {
    bool empty = true;
    std::vector<std::string> stats;      // last weight, average, days
    std::vector<std::string> rowValues;  // newest first
  };
  const PageView& pageView(int i) const { return views_[i]; }
  // None when there are no weigh-ins at all (only the centred text).
  KittenPeriodPages* periods() { return periods_; }

 private:
  Gtk::Widget* buildPage(int index, const std::string& label);
  KittenWeightDataInputs in_;
  KittenPeriodPages* periods_ = nullptr;
  PageView views_[2];
};

}  // namespace vantrel
