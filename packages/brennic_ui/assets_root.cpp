#include "packages/brennic_ui/assets_root.h"

#include <gtk/gtk.h>

namespace brennic_ui {

namespace {
std::string& root() {
  static std::string r;
  return r;
}
}  // namespace

void setAssetsRoot(std::string r) { root() = std::move(r); }
const std::string& assetsRoot() { return root(); }
std::string packageAssetPath(const std::string& asset) { return root() + "/packages/brennic_ui/" + asset; }

bool reduceMotion() {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return false;
  gboolean enabled = TRUE;
  g_object_get(s, "gtk-enable-animations", &enabled, nullptr);
  return !enabled;
}

}  // namespace brennic_ui
