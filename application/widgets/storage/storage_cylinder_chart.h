#pragma once
// A glass cylinder filled with coloured bands, one per segment, each as tall as its share of the
// total, with a legend beside it. It knows nothing of storage: it draws labelled byte counts.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

struct StorageCylinderSegment {
  std::uint32_t color = 0xFF000000;  // ARGB
  std::int64_t bytes = 0;
  std::string label;
  std::string sizeLabel;
  bool operator==(const StorageCylinderSegment&) const = default;
};

class StorageCylinderChart : public Gtk::Box {
 public:
  explicit StorageCylinderChart(double screenHeightFraction = 1.0 / 3.0);
  void setSegments(std::vector<StorageCylinderSegment> segments);
  const std::vector<StorageCylinderSegment>& segments() const { return segments_; }

  // The chart's height for a screen height: the fraction of it, within 168..260.
  static int chartHeight(double screenHeight, double fraction);
  // The legend's row height for the available height and row count, within 22..34.
  static double legendRowHeight(double available, std::size_t rows);
  // Whether the cylinder must be drawn again: a size text alone does not change it.
  static bool needsRepaint(const std::vector<StorageCylinderSegment>& before,
                           const std::vector<StorageCylinderSegment>& after);
  // Each band's [top, bottom] on a canvas of that height, first segment on top (tests).
  static std::vector<std::pair<double, double>> bandLines(const std::vector<StorageCylinderSegment>& segments,
                                                          double width, double height);

 private:
  bool drawCylinder(const Cairo::RefPtr<Cairo::Context>& cr);
  void relayout();
  void rebuildLegend();

  double fraction_;
  std::vector<StorageCylinderSegment> segments_;
  Gtk::DrawingArea cylinder_;
  Gtk::ScrolledWindow legendScroll_;
  Gtk::Box legend_{Gtk::ORIENTATION_VERTICAL, 0};
};

}  // namespace vantrel
