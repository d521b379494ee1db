/*
 * Lets a panel choose its fill by the photo flag of the nearest frame above it, found by walking
 * up the parents.
 */
#include "application/widgets/kit/chat_wallpaper_chrome.h"

namespace vantrel {

ChatWallpaperChrome::ChatWallpaperChrome() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

void ChatWallpaperChrome::setPhotoShowing(bool showing) {
  if (photoShowing_ == showing) return;
  photoShowing_ = showing;
  changed_.emit();
}

ChatWallpaperChrome* ChatWallpaperChrome::nearest(Gtk::Widget& context) {
  // Starts at the parent, so a frame passed as context finds an outer one, never itself.
  for (Gtk::Widget* w = context.get_parent(); w; w = w->get_parent())
    if (auto* chrome = dynamic_cast<ChatWallpaperChrome*>(w)) return chrome;
  return nullptr;
}

Gdk::RGBA ChatWallpaperChrome::panelFill(Gtk::Widget& context, Gdk::RGBA base) {
  const auto* chrome = nearest(context);
  if (chrome && chrome->photoShowing()) base.set_alpha(0.6);
  return base;
}

}  // namespace vantrel
