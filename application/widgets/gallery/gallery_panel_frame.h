#pragma once
// What the two gallery picker panels (the phone's gallery and the device gallery) share around
// their grid: a height that follows a share of the window as it resizes, and their background.
#include <gtkmm/widget.h>
#include <cairomm/context.h>
#include <sigc++/connection.h>

namespace vantrel {

// Sizes `panel` to `share` of its window's height now and after every resize of that window;
// `resized` keeps the window's connection (the panel disconnects it when it goes). Nothing
// while the panel has no window.
void followWindowShare(Gtk::Widget& panel, double share, sigc::connection& resized);

// The panel's own area: the theme's surface when it fills the screen, else the panel grey, clear
// over a chat's photo wallpaper so the picture shows through.
void paintGalleryPanelBackground(Gtk::Widget& panel, const Cairo::RefPtr<Cairo::Context>& cr, bool fillsScreen);

}  // namespace vantrel
