#pragma once
// "Live performance": the monitor's figures in detail, a sparkline of the last minute's frame
// rate, the newest samples as lines, and a copy of the last minute as JSON. It only reads the
// monitor, which samples while the HUD shows; with the HUD hidden it shows the idle figures.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/diagnostics/live_perf_monitor.h"

namespace vantrel {

class DesktopBack;

class FpsSparkline : public Gtk::DrawingArea {
 public:
  FpsSparkline();
  void setValues(std::vector<std::int64_t> values);
  const std::vector<std::int64_t>& values() const { return values_; }
  // Point i of n in a w x h area: x = i*w/(n-1), y = h - (clamp(v, 0, 90)/60)*h.
  static std::pair<double, double> pointAt(std::size_t i, std::size_t n, std::int64_t v, double w, double h);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<std::int64_t> values_;
};

// The last minute as one JSON object: {"version", "now", "history"}.
std::string livePerfCopyText(const LivePerfSnapshot& now, const std::deque<LivePerfSnapshot>& history);

class SettingsPerformanceLiveScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "SettingsPerformanceLiveScreen";
  SettingsPerformanceLiveScreen();
  ~SettingsPerformanceLiveScreen() override;

  Gtk::Button& copyButton() { return copy_; }
  const Gtk::Label& fpsLabel() const { return fps_; }
  // The metric rows' values in order.
  std::vector<std::string> metricValues() const;
  std::size_t sampleLineCount() const;

 private:
  void show(const LivePerfSnapshot& s);

  bool hu_ = false;
  Gtk::Label fps_, memory_;
  FpsSparkline sparkline_;
  std::vector<Gtk::Label*> values_;
  Gtk::Box samples_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Button copy_;
  int listener_ = 0;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
