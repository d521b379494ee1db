#pragma once
// The drawn cat glyph of the pet pages (activity rows, charts, empty states): a cat's head with
// its ears, 1.2306 times as wide as it is high, in one colour.
#include <cstdint>

#include <gtkmm/drawingarea.h>

namespace vantrel {

constexpr double kCatIconAspect = 1.2306368330464716;

// The glyph with its box's top-left corner at (x, y).
void paintCatIcon(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double height, std::uint32_t argb);

class CatIcon : public Gtk::DrawingArea {
 public:
  CatIcon(std::uint32_t argb, double height);
  std::uint32_t colour() const { return argb_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::uint32_t argb_;
  double height_;
};

}  // namespace vantrel
