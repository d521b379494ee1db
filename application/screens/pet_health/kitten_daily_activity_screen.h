#pragma once
// A cat's activity days of this month and of this year, each period a page with a summary
// (today's distance, total, average, days tracked) and one row per day, newest first. Today's
// walk from the tracker counts on the month page.
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>

#include "application/screens/pet_health/kitten_health_page_args.h"

namespace vantrel {

struct AppPage;
class KittenPeriodPages;

class KittenDailyActivityScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenDailyActivityScreen";
  explicit KittenDailyActivityScreen(const AppPage& page);

  struct PageView {
    bool empty = true;
    std::string todayDistance;                   // empty without a figure for today
    std::vector<std::string> stats;              // total, average, days
    std::vector<std::string> rowValues;          // newest first
  };
  const PageView& pageView(int i) const { return views_[i]; }
  KittenPeriodPages& periods() { return *periods_; }

 private:
  Gtk::Widget* buildPage(int index, const std::string& label);
  KittenDailyActivityInputs in_;
  KittenPeriodPages* periods_ = nullptr;
  PageView views_[2];
};

}  // namespace vantrel
