#pragma once
// The brand loading indicator: a bird of three picture layers (left wing, body, right wing) that
// bobs and beats its wings. size wide, 1.28 x size high.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/guarded.h"

namespace brennic_ui {

class BirdLoader : public Gtk::DrawingArea {
 public:
  // layersAfter: its pictures are decoded once it has been on screen that long (a bird shown only
  // for a moment, the splash before a restored home, never decodes them); zero: at once.
  explicit BirdLoader(double size, std::string semanticLabel = {},
                      std::chrono::milliseconds layersAfter = std::chrono::milliseconds::zero());
  ~BirdLoader() override;
  double size() const { return size_; }
  // The wing angle (radians) and vertical offset (px) for clock values in 0..1 (already eased).
  static double wingAngle(double flap) { return (flap * 2 - 1) * 0.20943951; }
  // The turn of each wing layer about its pivot: the same angle for both, so they beat together.
  struct WingTurns {
    double left;
    double right;
  };
  static WingTurns wingTurns(double flap) { return {wingAngle(flap), wingAngle(flap)}; }
  static double bobOffset(double bob, double size);
  bool animating() const { return tick_ != 0; }
  bool layersRequested() const { return layersRequested_; }
  // Draws the bird scaled about its centre (the pull-to-refresh grows it in).
  void setDrawScale(double scale) {
    scale_ = scale;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void loadLayers();
  void updateClock();
  // The layer as a surface of the window's kind, made once: painting a pixbuf would upload its
  // pixels again on every frame of the animation.
  const Cairo::RefPtr<Cairo::Surface>& layerSurface(const Glib::RefPtr<Gdk::Pixbuf>& pb);
  std::vector<std::pair<Glib::RefPtr<Gdk::Pixbuf>, Cairo::RefPtr<Cairo::Surface>>> layerSurfaces_;
  double size_;
  Glib::RefPtr<Gdk::Pixbuf> left_, body_, right_;
  guint tick_ = 0;
  gint64 start_ = 0;
  double bob_ = 0, flap_ = 0, scale_ = 1.0;
  std::chrono::milliseconds layersAfter_;
  bool layersRequested_ = false;
  sigc::connection layersTimer_;
  platform::Lifetime life_;
};

}  // namespace brennic_ui
