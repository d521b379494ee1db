#pragma once
// The one chart layer of the app, drawn with cairo: a left value axis with its title, bottom
// labels at point indices, horizontal grid lines, one series as a smoothed area or as bars,
// filled bands and labelled horizontal lines, a marked point and its tooltip bubble, and the
// hit test that finds the point or bar under the pointer. Charts describe what to draw in a
// ChartSpec; the canvas holds no rules of its own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

namespace vantrel {

struct ChartSpec {
  enum class Form { area, bars };
  struct Band {
    double from, to;
    std::uint32_t fill;  // 0xAARRGGBB
  };
  struct Line {
    double y;
    std::uint32_t colour;
    double width = 0.75;
    std::string label;  // drawn at the left end, above the line
    double labelPt = 10;
    bool labelBold = false;
  };
  Form form = Form::area;
  std::vector<double> values;  // one per x index
  double minY = 0, maxY = 1;
  std::vector<double> gridYs;                            // horizontal grid lines
  std::vector<std::pair<double, std::string>> yLabels;   // value, text
  std::vector<std::pair<int, std::string>> xLabels;      // index, text
  std::string axisTitle;
  std::uint32_t gridColour = 0xFFE5E7EB, labelColour = 0xFF6B7280;
  std::uint32_t colour = 0xFF6FB1F0;
  double lineWidth = 2.5;
  double smoothness = 0.22;
  double dotRadius = 0;
  double barWidth = 10;
  double barCorner = 3;
  // Bars as this share of their slot's width instead of barWidth (0: barWidth).
  double barSlotShare = 0;
  // Bars filled with a gradient from `colour` at the base to this at the top, fully opaque.
  std::optional<std::uint32_t> barTopColour;
  std::vector<Band> bands;  // behind the series
  std::vector<Line> lines;  // over the series, in order
  std::optional<int> touched;
  std::function<std::string(int)> tooltip;  // text of the touched item
  // The plot's distances from the canvas edges, for charts without the axis column and title
  // strip (a small curve in a panel); none: the axis layout below.
  struct PlotInsets {
    double left, right, top, bottom;
  };
  std::optional<PlotInsets> plot;

  // Geometry of the plot inside a canvas of w x h.
  static constexpr double kTitleStrip = 18, kLabelColumn = 42, kBottomRow = 28, kTopGap = 8, kRightGap = 8;
};

// Where things land, shared by drawing and hit testing.
struct ChartGeometry {
  double left, top, width, height;
  double xOf(const ChartSpec& s, int index) const;
  double yOf(const ChartSpec& s, double value) const;
  static ChartGeometry of(double w, double h);
  // The chart's own plot insets when it sets them, else the axis layout.
  static ChartGeometry of(const ChartSpec& s, double w, double h);
};
// The value range widened so no point touches the plot's edge: by 1 on each side, or by 2 when
// the values span less than 1. {0, 1} without values.
std::pair<double, double> chartPaddedRange(const std::vector<double>& values);
// The indices that get a bottom label: all of up to four points; else every ceil((n - 1) / 3)-th
// point and the last.
std::vector<int> chartLabelIndices(int n);
// The index under (x, y): for the area form the nearest point within 10 px horizontally, for bars
// the bar whose box grown by 4 px holds the point; none otherwise.
std::optional<int> chartHitTest(const ChartSpec& spec, double w, double h, double x, double y);
// The layer's pieces for charts that place their own points (two series on one plot): the
// smoothed path through points (cardinal control points scaled by the smoothness) and a text
// layout at a pixel size.
void chartSmoothPath(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<std::pair<double, double>>& pts,
                     double smoothness);
Glib::RefPtr<Pango::Layout> chartTextLayout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double px,
                                            bool bold);
void chartSetColour(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaScale = 1);
// Draws the whole chart (also used off screen, for pictures and the bench).
void paintChart(const Cairo::RefPtr<Cairo::Context>& cr, const ChartSpec& spec, double w, double h);

class ChartCanvas : public Gtk::DrawingArea {
 public:
  ChartCanvas();
  void setSpec(ChartSpec spec);
  const ChartSpec& spec() const { return spec_; }
  // Called with the new touched index (none when cleared) on pointer moves, presses and leaves.
  void onTouched(std::function<void(std::optional<int>)> fn) { onTouched_ = std::move(fn); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_leave_notify_event(GdkEventCrossing* e) override;

 private:
  void touch(std::optional<int> index);
  ChartSpec spec_;
  std::function<void(std::optional<int>)> onTouched_;
};

}  // namespace vantrel
