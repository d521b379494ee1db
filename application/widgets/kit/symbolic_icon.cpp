#include "application/widgets/kit/symbolic_icon.h"

#include <giomm/icon.h>
#include <glib.h>
#include <gtkmm/image.h>
#include <gtkmm/settings.h>

#include <map>
#include <utility>

#include "packages/brennic_ui/assets_root.h"

namespace vantrel {

namespace {

// The copies are drawn from Adwaita's SVGs; another theme's icons look otherwise.
bool adwaitaIcons() {
  const auto settings = Gtk::Settings::get_default();
  return settings && settings->property_gtk_icon_theme_name().get_value() == "Adwaita";
}

}  // namespace

std::string drawnSymbolicIconPath(const std::string& name, int pixelSize) {
  // Main thread only; a few dozen entries at most. Keyed by the root too, which tests change.
  static auto& known = *new std::map<std::pair<std::string, int>, std::string>;
  const std::string& root = brennic_ui::assetsRoot();
  const auto key = std::pair{root + '\n' + name, pixelSize};
  if (const auto it = known.find(key); it != known.end()) return it->second;
  std::string path = root + "/symbolic_icons/" + std::to_string(pixelSize) + "/" + name + ".symbolic.png";
  if (root.empty() || name.find('/') != std::string::npos || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
    path.clear();
  return known.emplace(key, std::move(path)).first->second;
}

void setSymbolicIcon(Gtk::Image& image, const char* name, int pixelSize) {
  const std::string drawn =
      image.get_scale_factor() == 1 && adwaitaIcons() ? drawnSymbolicIconPath(name, pixelSize) : std::string();
  if (drawn.empty()) {
    image.set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
  } else {
    // A file icon (an absolute path is one) named *.symbolic.png is coloured from the style as
    // the theme's pictures are.
    gtk_image_set_from_gicon(image.gobj(), Gio::Icon::create(drawn)->gobj(), GTK_ICON_SIZE_BUTTON);
  }
  image.set_pixel_size(pixelSize);
}

}  // namespace vantrel
