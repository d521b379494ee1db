#pragma once
// A conversation's photo behind its messages: the tint's colour first, the photo over it filling
// the area (cut to fit), and a veil of the tint at 1 - opacity on top. Decoded once at the
// screen's larger side in device pixels, not at the file's size. A photo under a new key
// cross-fades in over 600 ms (in ease-out, the previous one out ease-in); the previous photo
// stays until the new one is decoded. The frame that holds the messages paints it before its
// children and is redrawn through the fade.
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include "application/core/appearance/chat_wallpaper.h"

namespace vantrel {

class ChatWallpaperBackground {
 public:
  static constexpr double kFadeMs = 600;
  ~ChatWallpaperBackground();
  // The widget that paints the background (redrawn while a fade runs).
  void attach(Gtk::Widget& host) { host_ = &host; }
  // None clears the photo. A file that cannot be decoded draws no photo (tint and veil stay).
  void setPhoto(const std::optional<std::string>& path, int decodeSize, const std::string& key = {});
  void setLook(double opacity, WallpaperDimTint tint, int topOffset);
  bool hasPhoto() const { return bool(pixbuf_); }
  const std::string& photoPath() const { return path_; }
  const std::string& photoKey() const { return key_; }
  bool fading() const { return tick_ != 0; }
  int crossFades() const { return crossFades_; }  // started so far

  // Paints into a w x h area; nothing without a photo.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;

 private:
  void stopFade();

  Gtk::Widget* host_ = nullptr;
  std::string path_, key_;
  bool drawing_ = false;  // a photo is to be drawn (it may not decode)
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_, previous_;
  double fade_ = 1;  // 0..1 of the running cross-fade
  gint64 fadeStart_ = 0;
  guint tick_ = 0;
  int crossFades_ = 0;
  double opacity_ = 0.3;
  WallpaperDimTint tint_ = WallpaperDimTint::white;
  int top_ = 0;
};

}  // namespace vantrel
