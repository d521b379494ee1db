#pragma once
// The live banner's red dot: a solid 6 px core in a 9 px halo whose opacity breathes between
// 0.28 and nothing, 1200 ms each way, for as long as the dot is on screen. It redraws alone.
#include <gtkmm/drawingarea.h>

namespace vantrel {

class PulsingLiveDot : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 9;
  static constexpr double kHalfPeriodUs = 1200000;
  PulsingLiveDot();
  ~PulsingLiveDot() override;
  // The halo's opacity at `t` microseconds into the pulse: (1 - phase) x 0.28.
  static double haloOpacityAt(double us);
  bool pulsing() const { return tick_ != 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  guint tick_ = 0;
  gint64 start_ = 0, now_ = 0;
};

}  // namespace vantrel
