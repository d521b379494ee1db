#pragma once
// The drawn cat: a filled silhouette of fixed proportions (71.5 x 58.1), the pet symbol where a
// cat has no picture (activity rows, charts, empty pages).
#include <cstdint>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

namespace vantrel {

inline constexpr double kCatIconDesignWidth = 71.5, kCatIconDesignHeight = 58.1;

// The box width of a cat `size` high.
inline double catIconWidthFor(double size) { return size * kCatIconDesignWidth / kCatIconDesignHeight; }
// Fills the silhouette into a box of `width` x `height` at the context's origin.
void paintCatIconPath(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, std::uint32_t argb);

// `size` high and size x 71.5 / 58.1 wide; it redraws only when its colour changes.
class CatIcon : public Gtk::DrawingArea {
 public:
  CatIcon(std::uint32_t argb, double size);
  void setColour(std::uint32_t argb);
  std::uint32_t colour() const { return argb_; }
  double iconWidth() const { return catIconWidthFor(size_); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::uint32_t argb_;
  double size_;
};

}  // namespace vantrel
