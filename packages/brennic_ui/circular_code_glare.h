#pragma once
// A soft white band that sweeps across a circular code every 4.8 s (1.4 s pass, then a pause).
// Stack it over the code image at the image's size; it never takes pointer events.
#include <gtkmm/drawingarea.h>
#include <optional>

namespace brennic_ui {

class CircularCodeGlare : public Gtk::DrawingArea {
 public:
  CircularCodeGlare();
  ~CircularCodeGlare() override;
  static constexpr double kPeriodMs = 4800, kPassShare = 0.29;
  // The band's left edge for clock value v and width w, or none during the pause.
  static std::optional<double> bandLeft(double v, double w);
  // Tests: freeze the clock at v.
  void setClockValue(double v) { fixed_ = v; queue_draw(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  guint tick_ = 0;
  gint64 start_ = 0;
  double value_ = 0;
  std::optional<double> fixed_;
};

}  // namespace brennic_ui
