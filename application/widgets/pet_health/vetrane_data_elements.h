#pragma once
// The small pieces the pet-health data pages share: the segmented period selector (the owner
// holds the selection) and the summary card with its stats.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace vantrel {

class VetranePeriodSelector : public Gtk::Box {
 public:
  VetranePeriodSelector(std::vector<std::string> labels, int selectedIndex, std::uint32_t accent,
                        std::function<void(int)> onSelected);
  void setSelectedIndex(int index);
  int selectedIndex() const { return selected_; }
  const std::vector<Gtk::Button*>& segments() const { return segments_; }

 private:
  void restyle();
  std::vector<std::string> labels_;
  int selected_;
  std::uint32_t accent_;
  std::vector<Gtk::Button*> segments_;
};

struct VetraneDataSummaryStat {
  std::string icon;  // a glyph
  std::string label, value;
  std::uint32_t colour;
};

// A column of the optional header and a row of stats sharing the width, 1 x 40 dividers between,
// in a rounded card tinted with the accent.
Gtk::Box* vetraneDataSummaryCard(std::uint32_t accent, Gtk::Widget* header, const std::vector<VetraneDataSummaryStat>& stats);

}  // namespace vantrel
