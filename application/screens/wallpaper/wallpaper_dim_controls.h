#pragma once
// The pieces that set how strongly a wallpaper shows and what it is washed toward, shared by the
// store's sheet and the panels above its rows: the dimmer slider (its middle is 30 %), the three
// dim colour chips, and a preview composed as the chat background is (tint, photo, veil).
#include <functional>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include "application/core/appearance/chat_wallpaper.h"

namespace vantrel {

inline constexpr unsigned kWallpaperPanelAccent = 0x7C6FF0;

class WallpaperDimmerSlider : public Gtk::DrawingArea {
 public:
  using Callback = std::function<void(double opacity)>;
  // Without an on-changed callback the slider is drawn disabled and takes no drag.
  WallpaperDimmerSlider(double opacity, Callback onChanged, Callback onChangeEnd);
  // A new input moves the thumb unless a drag runs or the value is the previous input.
  void setValue(double opacity);
  double position() const { return t_; }
  bool dragging() const { return dragging_; }

 private:
  bool paint(const Cairo::RefPtr<Cairo::Context>& cr);
  double trackPosition(double x) const;
  Callback onChanged_, onChangeEnd_;
  double input_;
  double t_;
  bool dragging_ = false;
};

class WallpaperDimTintControl : public Gtk::Box {
 public:
  WallpaperDimTintControl(WallpaperDimTint value, bool hungarian, std::function<void(WallpaperDimTint)> onChanged);
  void setValue(WallpaperDimTint value);
  WallpaperDimTint value() const { return value_; }
  Gtk::Button& chip(WallpaperDimTint tint) { return chips_[static_cast<int>(tint)]; }

 private:
  WallpaperDimTint value_;
  bool hungarian_;
  Gtk::Button chips_[3];
  std::function<void(WallpaperDimTint)> onChanged_;
};

// A chip of the panels: rounded, one line, a check before the label and the accent when selected.
void setWallpaperChipSelected(Gtk::Button& chip, const std::string& label, bool selected);

// The photo under its dim tint and veil, cropped to fill a rounded box; a lavender placeholder
// while there is no picture, an image-not-supported mark for a photo the catalog does not know.
class DimmedWallpaperPreview : public Gtk::DrawingArea {
 public:
  DimmedWallpaperPreview(int width, int height, double radius);
  // The local file, decoded at `decodeWidth` device pixels; a file that cannot be shown leaves the
  // placeholder. The same path is not decoded twice.
  void setPhoto(const std::optional<std::string>& path, int decodeWidth);
  void setUnknown(bool unknown);
  void setLook(WallpaperDimTint tint, double opacity);
  bool hasPicture() const { return bool(pixbuf_); }
  WallpaperDimTint tint() const { return tint_; }
  double opacity() const { return opacity_; }

 private:
  bool paint(const Cairo::RefPtr<Cairo::Context>& cr);
  double radius_;
  std::optional<std::string> path_;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
  bool unknown_ = false;
  WallpaperDimTint tint_ = WallpaperDimTint::white;
  double opacity_ = 0.3;
};

// "30%": the opacity × 100 to the nearest integer.
std::string wallpaperOpacityPercent(double opacity);

}  // namespace vantrel
