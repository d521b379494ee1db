#pragma once
// The chart card of every per-day pet series: header lines, the series as an area or bar chart
// (two chips switch), the safe zone and reference lines, a tooltip on the touched point, and a
// data button that opens a data screen or unfolds the values under the chart.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/widgets/charts/chart_canvas.h"

namespace vantrel {

struct VetraneTrendChartConfig {
  VetraneTrendInputs inputs;
  std::string axisTitle;
  std::vector<std::string> headerMarkup;  // Pango markup, one line each
  std::string dataButtonLabel, areaLabel, barLabel;
  std::uint32_t accentColor = 0xFF6FB1F0;
  std::function<void()> onOpenData;  // none: the button unfolds the list
};

// The chart's drawing for a configuration in the given form (shared with the bench).
ChartSpec vetraneTrendChartSpec(const VetraneTrendChartConfig& config, bool areaMode, std::optional<int> touched);

class VetraneTrendChart : public Gtk::Box {
 public:
  explicit VetraneTrendChart(VetraneTrendChartConfig config);
  // New points keep the mode, the unfolding and the touched point.
  void setConfig(VetraneTrendChartConfig config);
  bool areaMode() const { return area_; }
  bool expanded() const { return expanded_; }
  void setAreaMode(bool area);
  ChartCanvas& canvas() { return *canvas_; }
  Gtk::Button& dataButton() { return *dataButton_; }
  Gtk::Button& areaChip() { return *areaChip_; }
  Gtk::Button& barChip() { return *barChip_; }

 private:
  void rebuild();
  VetraneTrendChartConfig config_;
  bool area_ = true;
  bool expanded_ = false;
  std::optional<int> touched_;
  Gtk::Box* header_ = nullptr;
  ChartCanvas* canvas_ = nullptr;
  Gtk::Button *areaChip_ = nullptr, *barChip_ = nullptr, *dataButton_ = nullptr;
  Gtk::Box* list_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> areaCss_, barCss_;
};

}  // namespace vantrel
