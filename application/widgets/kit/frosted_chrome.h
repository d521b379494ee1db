#pragma once
// The frosted light chrome of bars and panels: a translucent tint with a white sheen (nothing
// is blurred), and the shells built on it.
#include <gdkmm/rgba.h>
#include <gtkmm/box.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/state/watch_scope.h"

namespace vantrel {

struct ChromeShadow {
  Gdk::RGBA colour;
  double dy = 0, blur = 0, spread = 0;
};

struct ChromeStyle {
  double radius = 0;
  std::optional<Gdk::RGBA> fill;
  std::vector<std::pair<double, Gdk::RGBA>> gradient;  // vertical, top to bottom
  std::optional<Gdk::RGBA> border;
  double borderWidth = 1;
  bool borderTopOnly = false;
  std::vector<ChromeShadow> shadows;
};

// A box that paints its style behind its children and clips them to its corners.
class ChromeBox : public Gtk::Box {
 public:
  explicit ChromeBox(ChromeStyle style = {}, Gtk::Orientation o = Gtk::ORIENTATION_VERTICAL);
  void setStyle(ChromeStyle style);
  const ChromeStyle& style() const { return style_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  ChromeStyle style_;
};

class FrostedChrome {
 public:
  static Gdk::RGBA navTint();     // white at 42 %
  static Gdk::RGBA headerTint();  // white at 78 %
  static Gdk::RGBA panelTint();   // white at 82 %
  static ChromeStyle surfaceStyle(double radius, const Gdk::RGBA& tint);
  static ChromeStyle solidNavSurfaceStyle(double radius);
  // Managed boxes holding the child.
  static ChromeBox* surface(double radius, Gtk::Widget& child, const Gdk::RGBA& tint);
  static ChromeBox* solidNavSurface(double radius, Gtk::Widget& child);
};

// The bottom navigation bar's card; solid in the expanded layout, frosted in the compact one.
class FrostedNavShell : public ChromeBox {
 public:
  explicit FrostedNavShell(Gtk::Widget& child);
  bool expanded() const { return expanded_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void restyle();
  platform::state::WatchScope scope_;
  bool expanded_ = false;
};

struct FrostedPanelOptions {
  double radius = 0;
  std::optional<Gdk::RGBA> border;
  std::optional<Gdk::RGBA> colour;  // default the panel tint
  std::vector<ChromeShadow> shadows;
  int padding = 0;
  bool solid = false;
};
class FrostedPanelShell : public ChromeBox {
 public:
  FrostedPanelShell(Gtk::Widget& child, FrostedPanelOptions options);
};

// An opaque white band hanging below a chat header.
class ChatHeaderExtensionPanel : public FrostedPanelShell {
 public:
  explicit ChatHeaderExtensionPanel(Gtk::Widget& child);
};

// What the chat wallpaper does to the composer's white: 60 % over a photo, else opaque.
double chatWallpaperPanelFillAlpha(bool photoWallpaper);

// Follows the enclosing ChatWallpaperChrome once shown; `photoWallpaper` forces the photo look.
class FrostedComposerShell : public ChromeBox {
 public:
  explicit FrostedComposerShell(Gtk::Widget& child, bool photoWallpaper = false);
  ~FrostedComposerShell() override;
  void setPhotoWallpaper(bool photo);
  double fillAlpha() const { return style().fill ? style().fill->get_alpha() : 0; }

 protected:
  void on_map() override;

 private:
  void restyle();
  bool photoWallpaper_ = false;
  sigc::connection wallpaperChanged_;
};

// A plain opaque white fill of all the space it gets.
class FrostedHeaderStrip : public ChromeBox {
 public:
  FrostedHeaderStrip();
};

}  // namespace vantrel
