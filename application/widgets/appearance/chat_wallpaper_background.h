#pragma once
// A conversation's photo behind its messages: the tint's colour first, the photo over it filling
// the area (cut to fit), and a veil of the tint at 1 - opacity on top. Decoded once at the
// screen's larger side in device pixels, not at the file's size. The frame that holds the
// messages paints it before its children.
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <cairomm/context.h>

#include "application/core/appearance/chat_wallpaper.h"

namespace vantrel {

class ChatWallpaperBackground {
 public:
  // None clears the photo.
  void setPhoto(const std::optional<std::string>& path, int decodeSize);
  void setLook(double opacity, WallpaperDimTint tint, int topOffset);
  bool hasPhoto() const { return bool(pixbuf_); }
  const std::string& photoPath() const { return path_; }

  // Paints into a w x h area; nothing without a photo.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;

 private:
  std::string path_;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
  double opacity_ = 0.3;
  WallpaperDimTint tint_ = WallpaperDimTint::white;
  int top_ = 0;
};

}  // namespace vantrel
