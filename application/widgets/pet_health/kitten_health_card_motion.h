#pragma once
// The motion of the pet-health list: a card's entrance (after its index x 70 ms it fades in and
// rises from 8 % of its height below over 520 ms), its hover rise (4 px, 180 ms) and press
// (scale 0.98, 120 ms); the stats tiles' entrance (rising 6 px); the photo's glow breathing
// forth and back over 2400 ms. All are drawn as a transform and opacity of the widget's own
// drawing, so the layout never moves, and the frame clock ticks only while something moves
// (the glow only while its card is on screen).
#include <cstdint>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

namespace vantrel {

double petHealthEaseOutCubic(double t);
double petHealthEaseOut(double t);
// Overshoots and settles (the vaccination dots' growth).
double petHealthEaseOutElastic(double t);

class PetHealthMotion {
 public:
  struct Entrance {
    int delayMs = 0;
    int durationMs = 520;
    double riseFraction = 0;  // of the widget's height
    double risePx = 0;
  };
  // `hoverRise`: follows the pointer (a card); else only the entrance. Must not outlive the
  // widget.
  PetHealthMotion(Gtk::Widget& widget, Entrance entrance, bool hoverRise);
  ~PetHealthMotion();
  PetHealthMotion(const PetHealthMotion&) = delete;
  PetHealthMotion& operator=(const PetHealthMotion&) = delete;
  // The entrance has ended and no hover or press is under way.
  bool settled() const;
  double opacity() const { return opacity_; }
  double offsetY() const { return offsetY_; }

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  void ensureTicking();
  void release();
  static double approach(double now, double target, double step);

  Gtk::Widget& widget_;
  std::vector<sigc::connection> connections_;
  Entrance entrance_;
  bool hoverRise_;
  guint tick_ = 0;
  gulong destroyHandler_ = 0;
  bool gone_ = false;
  gint64 startUs_ = -1;
  gint64 lastUs_ = -1;
  bool entered_ = false;
  double hover_ = 0, hoverTarget_ = 0;
  double press_ = 0, pressTarget_ = 0;
  double opacity_ = 0, offsetY_ = 0;
};

// The 84 px circle behind a card's 72 px photo: the accent's glow at 0.18 x of full opacity,
// x = 0.85 + 0.15 g, with g running 0..1..0 over 2 x 2400 ms while mapped.
class PetHealthPhotoGlow : public Gtk::DrawingArea {
 public:
  explicit PetHealthPhotoGlow(std::uint32_t accent);
  ~PetHealthPhotoGlow() override;
  double glow() const { return glow_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  std::uint32_t accent_;
  guint tick_ = 0;
  double glow_ = 0;
};

}  // namespace vantrel
