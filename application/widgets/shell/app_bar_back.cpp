/*
 * Builds app bar buttons that drive the app's navigator when clicked. Both go through iconButton,
 * which gives them the same style class and alignment, and the combined row reuses
 * appBarBackButton with no callback, so its arrow pops a route.
 */
#include "application/widgets/shell/app_bar_back.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "application/core/shell/app_navigation.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

Gtk::Button* iconButton(const char* iconName, int pixelSize) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  // An explicit pixel size takes precedence over ICON_SIZE_BUTTON, so the two icons can differ: 20
  // for back, 22 for home.
  image->set_pixel_size(pixelSize);
  b->set_image(*image);
  b->set_always_show_image(true);
  b->get_style_context()->add_class("app-bar-icon");
  b->set_valign(Gtk::ALIGN_CENTER);
  return b;
}

}  // namespace

Gtk::Button* appBarBackButton(std::function<void()> onPressed) {
  auto* b = iconButton("go-previous-symbolic", 20);
  b->set_name("appBarBackButton");
  b->set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  b->signal_clicked().connect([onPressed = std::move(onPressed)] {
    // A given callback replaces the pop, so it has to navigate itself if the page should close.
    if (onPressed)
      onPressed();
    else
      popAppRoute(appNavigator());
  });
  return b;
}

Gtk::Box* appBarBackAndHomeLeading(const std::string& homeTooltip) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_halign(Gtk::ALIGN_START);
  row->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  auto* home = iconButton("go-home-symbolic", 22);
  home->set_name("appBarHomeButton");
  home->set_tooltip_text(homeTooltip);
  home->signal_clicked().connect([] { popToHome(appNavigator()); });
  row->pack_start(*home, Gtk::PACK_SHRINK);
  return row;
}

}  // namespace vantrel
