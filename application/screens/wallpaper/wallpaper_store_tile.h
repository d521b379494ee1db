#pragma once
// One catalog image in the store: a 96 × 160 picture with rounded corners (the local file once
// downloaded, a lavender placeholder before), its marks (downloading veil and spinner, current
// wallpaper, in the rotation, downloaded badge) and the "Download" / "Downloaded" label.
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include "application/core/appearance/wallpaper_catalog.h"

namespace vantrel {

class WallpaperStoreTile : public Gtk::Button {
 public:
  WallpaperStoreTile(ChatBackgroundImage image, bool hungarian);
  void setMarks(bool downloaded, bool downloading, bool current, bool inRotation);
  // A picture file (the thumbnail before a download), decoded at the tile's width.
  void setPicture(const std::string& path);
  bool hasPicture() const { return bool(pixbuf_); }
  // Select mode shows a check box in the corner; a selected tile also gets the accent frame.
  void setSelection(bool selectMode, bool selected);
  bool selectMode() const { return selectMode_; }
  bool selected() const { return selected_; }
  // A press held on the tile (not while it downloads); the tap that ends it is swallowed.
  sigc::signal<void>& signalLongPress() { return longPress_; }
  sigc::signal<void>& signalTap() { return tap_; }
  const ChatBackgroundImage& image() const { return image_; }
  bool downloaded() const { return downloaded_; }
  bool downloading() const { return downloading_; }
  bool current() const { return current_; }
  bool inRotation() const { return inRotation_; }
  std::string labelText() const { return label_.get_text(); }
  // The administrators' grid shows the picture alone: no download label or badge.
  void setPlain(bool plain) {
    plain_ = plain;
    label_.set_visible(!plain);
    label_.set_no_show_all(plain);
  }

 private:
  bool paint(const Cairo::RefPtr<Cairo::Context>& cr);
  ChatBackgroundImage image_;
  bool hungarian_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Overlay pictureBox_;
  Gtk::DrawingArea picture_;
  Gtk::Spinner spinner_;
  Gtk::Label label_;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
  bool downloaded_ = false, downloading_ = false, current_ = false, inRotation_ = false;
  bool selectMode_ = false, selected_ = false, plain_ = false;
  Glib::RefPtr<Gtk::GestureLongPress> longPressGesture_;
  bool longPressed_ = false;
  sigc::signal<void> longPress_, tap_;
};

}  // namespace vantrel
