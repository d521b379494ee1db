#pragma once
// The frame of a chat's wallpaper. Panels drawn over it ask it how solid they may be: over a photo
// they let the picture show through.
#include <gdkmm/rgba.h>
#include <gtkmm/box.h>

namespace vantrel {

class ChatWallpaperChrome : public Gtk::Box {
 public:
  ChatWallpaperChrome();
  bool photoShowing() const { return photoShowing_; }
  void setPhotoShowing(bool showing);
  // Emitted when the photo appears or goes.
  sigc::signal<void>& signalChanged() { return changed_; }

  // The nearest enclosing frame of `context`, or none.
  static ChatWallpaperChrome* nearest(Gtk::Widget& context);
  // `base` at 60 % opacity while a photo shows behind `context`, otherwise unchanged.
  static Gdk::RGBA panelFill(Gtk::Widget& context, Gdk::RGBA base);

 private:
  bool photoShowing_ = false;
  sigc::signal<void> changed_;
};

}  // namespace vantrel
