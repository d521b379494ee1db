#include "application/widgets/kit/icon_prefetch.h"

#include <gtk/gtk.h>

#include <set>

namespace vantrel {

namespace {

int gPending = 0;

// The looked-up entries, held for the process: the theme's cache finds an entry only while
// something holds it, and these are a handful.
std::set<GtkIconInfo*>& held() {
  static auto* infos = new std::set<GtkIconInfo*>;
  return *infos;
}

// The lookup a GtkImage showing an icon name makes for itself (GtkIconHelper): the same names,
// size, scale and flags find the same entry of the theme's cache, which keeps the rendering.
GtkIconInfo* lookUpAsImage(GtkImage* image, const char* name, int size) {
  auto* widget = GTK_WIDGET(image);
  GtkIconTheme* theme = gtk_icon_theme_get_for_screen(gtk_widget_get_screen(widget));
  int flags = GTK_ICON_LOOKUP_USE_BUILTIN;
  if (gtk_image_get_pixel_size(image) != -1) flags |= GTK_ICON_LOOKUP_FORCE_SIZE;
  switch (gtk_widget_get_direction(widget)) {
    case GTK_TEXT_DIR_LTR: flags |= GTK_ICON_LOOKUP_DIR_LTR; break;
    case GTK_TEXT_DIR_RTL: flags |= GTK_ICON_LOOKUP_DIR_RTL; break;
    default: break;
  }
  GIcon* icon = g_themed_icon_new(name);
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon_for_scale(theme, icon, size, gtk_widget_get_scale_factor(widget),
                                                               static_cast<GtkIconLookupFlags>(flags));
  g_object_unref(icon);
  return info;
}

void prefetchImage(GtkImage* image) {
  if (gtk_image_get_storage_type(image) != GTK_IMAGE_ICON_NAME) return;
  const gchar* name = nullptr;
  gtk_image_get_icon_name(image, &name, nullptr);
  const int size = gtk_image_get_pixel_size(image);
  // Only a pixel size can fall between the theme's bitmap sizes; only symbolic icons are
  // coloured from the style.
  if (!name || size <= 0 || !g_str_has_suffix(name, "-symbolic")) return;
  GtkIconInfo* info = lookUpAsImage(image, name, size);
  if (!info) return;
  ++gPending;
  // The finish stores the rendering in `info`, where the image's own lookup finds it.
  gtk_icon_info_load_symbolic_for_context_async(
      info, gtk_widget_get_style_context(GTK_WIDGET(image)), nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        --gPending;
        auto* info = GTK_ICON_INFO(source);
        if (GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic_for_context_finish(info, result, nullptr, nullptr))
          g_object_unref(pixbuf);
        if (!held().insert(info).second) g_object_unref(info);
      },
      nullptr);
}

void walk(GtkWidget* widget) {
  if (GTK_IS_IMAGE(widget)) prefetchImage(GTK_IMAGE(widget));
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer) { walk(child); }, nullptr);
}

}  // namespace

void prefetchSymbolicIcons(Gtk::Widget& root) { walk(root.gobj()); }

int pendingSymbolicIconPrefetches() { return gPending; }

}  // namespace vantrel
