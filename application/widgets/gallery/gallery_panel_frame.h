#pragma once
// What the two gallery picker panels (the phone's gallery and the device gallery) share around
// their grid: a height that follows a share of the window as it resizes, their background and
// their selection bar's state.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/widget.h>
#include <cairomm/context.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <string>

namespace vantrel {

// Sizes `panel` to `share` of its window's height now and after every resize of that window;
// `resized` keeps the window's connection (the panel disconnects it when it goes). Nothing
// while the panel has no window.
void followWindowShare(Gtk::Widget& panel, double share, sigc::connection& resized);

// The panel's own area: the theme's surface when it fills the screen, else the panel grey, clear
// over a chat's photo wallpaper so the picture shows through.
void paintGalleryPanelBackground(Gtk::Widget& panel, const Cairo::RefPtr<Cairo::Context>& cr, bool fillsScreen);

// The selection bar's controls: the count ("N selected (max M)"), cancel unless sending, send
// with a pick and not sending, and on send a spinner while sending, else `sendLabel`.
struct GallerySelectionBar {
  Gtk::Label& count;
  Gtk::Button& cancel;
  Gtk::Button& send;
  Gtk::Spinner& sendSpinner;
};
void showGallerySelection(const GallerySelectionBar& bar, std::size_t selected, std::size_t max, bool sending,
                          const std::string& sendLabel);

}  // namespace vantrel
