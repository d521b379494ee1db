#pragma once
// The rounded surfaces of the home (cards, banners, skeleton slots): a box that paints its own
// rounded fill, optional gradient and border under its children, in the applied theme's colours
// unless it is given its own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <cairomm/context.h>
#include <gtkmm/box.h>

namespace vantrel {

// Fills that follow the applied theme: the card surface, the skeleton's pale fill, and the
// slightly stronger fill of the new-group skeleton.
enum class HomeFill { surface, skeleton, skeletonStrong };

struct HomeCardLook {
  double radius = 20;
  HomeFill fillRole = HomeFill::surface;
  // 0xAARRGGBB, over the role's fill; none: the theme's divider colour for the border.
  std::optional<std::uint32_t> fill;
  std::optional<std::uint32_t> border;
  bool borderless = false;
  // A faint diagonal tint towards this colour (alpha included), over the fill.
  std::optional<std::uint32_t> gradientTo;
  bool circle = false;
  // Corners of their own (top-left, top-right, bottom-right, bottom-left) in place of `radius`.
  std::optional<std::array<double, 4>> corners;
};

class HomeCardFrame : public Gtk::Box {
 public:
  explicit HomeCardFrame(HomeCardLook look, Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL, int spacing = 0);
  const HomeCardLook& look() const { return look_; }
  void setLook(HomeCardLook look);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  HomeCardLook look_;
};

// Paints `look` over x, y, w, h (the shared step of frames and skeleton blocks).
void paintHomeCard(const Cairo::RefPtr<Cairo::Context>& cr, const HomeCardLook& look, double x, double y, double w,
                   double h);
// The outline of `look` over x, y, w, h, its corners reduced by `inset` (a new path).
void appendHomeCardPath(const Cairo::RefPtr<Cairo::Context>& cr, const HomeCardLook& look, double x, double y, double w,
                        double h, double inset = 0);
// 0xAARRGGBB from the theme colour text "#RRGGBB".
std::uint32_t themeColour(const std::string& hex);
void setSourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaScale = 1);

}  // namespace vantrel
