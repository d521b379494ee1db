#pragma once
// What the pet-health data pages share: the page frame (app bar with back and home, the period
// selector, the two period pages), the list card with its header, and a day row with its fill bar.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/gesture.h>
#include <gtkmm/stack.h>

#include "application/core/pet_health/vetrane_trend_rules.h"

namespace vantrel {

class VetranePeriodSelector;

// The page's app bar: back and home ("Home" / "Kezdőlap"), then the title.
Gtk::Box* kittenDataPageAppBar(const std::string& title);

// The two period pages under the selector; a tap on a segment slides to its page (240 ms).
class KittenPeriodPages : public Gtk::Box {
 public:
  KittenPeriodPages(std::vector<std::string> labels, std::uint32_t accent, int initialPage, bool swipeable);
  // Page i, built once when the pages are made.
  void addPage(Gtk::Widget& page);
  int page() const { return page_; }
  void selectPage(int i);
  VetranePeriodSelector& selector() { return *selector_; }
  Gtk::Widget& pagesArea() { return *area_; }
  // The page shown, and whether a slide between pages is still running.
  Gtk::Widget* currentPage() { return stack_->get_visible_child(); }
  bool sliding() const { return stack_->get_transition_running(); }

 private:
  int page_;
  VetranePeriodSelector* selector_ = nullptr;
  Gtk::Stack* stack_ = nullptr;
  Gtk::Widget* area_ = nullptr;
  Glib::RefPtr<Gtk::Gesture> drag_;
};

// A white rounded card: a header (icon in the accent, the label in bold, the count at the right),
// a divider, then the rows.
Gtk::Box* kittenDataListCard(Gtk::Widget* icon, const std::string& label, const std::string& count,
                             const std::vector<Gtk::Widget*>& rows);
// One day: the icon on an accent tile, the value in bold with the weekday at the far end, the
// caption in grey, and a bar filled to `fraction` (held within 0.08 … 1).
Gtk::Widget* kittenDataDayRow(Gtk::Widget* icon, std::uint32_t accent, const VetraneChartPoint& p, double fraction,
                              bool divider);
// The fill of a value against the page's largest: 0.08 when the largest is not above 0.
double kittenDataFillFraction(double value, double largest);

}  // namespace vantrel
