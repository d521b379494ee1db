#pragma once
// A round floating action button for compact layouts, and the outlined icon it can carry.
#include <gdkmm/rgba.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// Eight white copies of the icon 0.6 px off in every direction, the coloured icon on top: legible
// on any background.
class StrokedMaterialIcon : public Gtk::DrawingArea {
 public:
  StrokedMaterialIcon(std::string iconName, int size, Gdk::RGBA colour);
  static constexpr double kOutlineOffset = 0.6;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string iconName_;
  int size_;
  Gdk::RGBA colour_;
};

struct MobileGlassFabOptions {
  std::string tooltip;  // empty: none
  std::function<void()> onPressed;
  std::string iconName;
  int size = 56;
  std::optional<Gdk::RGBA> iconColour;  // default the theme's on-surface colour
  std::optional<Gdk::RGBA> background;  // default the theme's surface colour
  std::optional<Gdk::RGBA> borderColour;
  double borderWidth = 1;
  double elevation = 6;
  bool stroked = false;
};

class MobileGlassFab : public Gtk::Button {
 public:
  explicit MobileGlassFab(MobileGlassFabOptions options);
  const MobileGlassFabOptions& options() const { return o_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  MobileGlassFabOptions o_;
  Gdk::RGBA iconColour_, background_;
};

}  // namespace vantrel
