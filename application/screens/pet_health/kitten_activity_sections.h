#pragma once
// Two sections of a cat's page that page between two periods with chevrons and dots: the daily
// activity (this month, this year; the distance chart, swipeable) and the weight-versus-activity
// comparison (past 2 and 5 months; moved only by its controls). Each opens its data page. The
// page index lives with the cat's page, so a reload of the record keeps the page shown.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/gesture.h>
#include <gtkmm/stack.h>

#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/state/providers.h"

namespace vantrel {

struct VetraneTrendChartConfig;

// Today's walk of the tracked pet that matches the name, in km; none without a match or a walk
// above 0 m. Reads the tracked pets and the daily walks once.
std::optional<double> kittenTodayWalkKm(platform::state::ProviderContainer& c, const std::string& name);
// The distance chart of the days, or none when there are none.
std::optional<VetraneTrendChartConfig> buildActivityTrendChart(const std::vector<VetraneDailyActivity>& days,
                                                               std::uint32_t accent, std::function<void()> onOpenData);

// A two-page pager with its controls: a left chevron, a dot per page, a right chevron.
class KittenTwoPagePager : public Gtk::Box {
 public:
  KittenTwoPagePager(std::vector<std::string> tooltips, std::uint32_t colour, int page, int height, bool swipeable,
                     std::function<void(int)> onPage);
  void addPage(Gtk::Widget& page);
  int page() const { return page_; }
  // Moves to page i (0 or 1); any other index does nothing.
  void goToPage(int i);
  Gtk::Button& previousButton() { return *previous_; }
  Gtk::Button& nextButton() { return *next_; }
  const std::vector<Gtk::Button*>& dots() const { return dots_; }
  Gtk::Widget& pagesArea() { return *area_; }
  // The page shown, and whether a slide between pages is still running.
  Gtk::Widget* currentPage() { return stack_->get_visible_child(); }
  bool sliding() const { return stack_->get_transition_running(); }

 private:
  void restyle();
  std::uint32_t colour_;
  int page_;
  std::function<void(int)> onPage_;
  Gtk::Stack* stack_ = nullptr;
  Gtk::Widget* area_ = nullptr;
  Gtk::Button *previous_ = nullptr, *next_ = nullptr;
  std::vector<Gtk::Button*> dots_;
  Glib::RefPtr<Gtk::Gesture> drag_;
  double scrollDx_ = 0;
};

class KittenDailyActivitySummary : public Gtk::Box {
 public:
  KittenDailyActivitySummary(std::vector<VetraneDailyActivity> activities, std::uint32_t accent,
                             std::optional<double> todayKm, int page, std::function<void(int)> onPage);
  KittenTwoPagePager& pager() { return *pager_; }
  std::string subtitle() const { return subtitle_->get_text(); }
  // The page's empty text, or empty when it shows its chart.
  std::string emptyText(int page) const { return empty_[page]; }
  Gtk::Button* dataButton(int page) { return dataButtons_[page]; }

 private:
  void openData(int page);
  std::vector<VetraneDailyActivity> activities_;
  std::uint32_t accent_;
  std::optional<double> todayKm_;
  KittenTwoPagePager* pager_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  std::string empty_[2];
  Gtk::Button* dataButtons_[2] = {nullptr, nullptr};
};

class KittenWeightActivityComparisonSection : public Gtk::Box {
 public:
  KittenWeightActivityComparisonSection(const VetraneKitten& k, std::optional<double> todayKm, int page,
                                        std::function<void(int)> onPage);
  KittenTwoPagePager& pager() { return *pager_; }
  std::string subtitle() const { return subtitle_->get_text(); }
  std::string emptyText(int page) const { return empty_[page]; }
  Gtk::Button& showDataButton() { return *showData_; }

 private:
  VetraneKitten kitten_;
  KittenTwoPagePager* pager_ = nullptr;
  Gtk::Label* subtitle_ = nullptr;
  Gtk::Button* showData_ = nullptr;
  std::string empty_[2];
};

}  // namespace vantrel
