#pragma once
// The mapped buttons of a widget tree that show no words (an icon or a drawing only) and have no
// tooltip either: a pointer user hovering them learns nothing of what they do.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace testsupport {

namespace icon_buttons_detail {

inline bool showsWords(GtkWidget* w) {
  if (!gtk_widget_get_mapped(w)) return false;
  if (GTK_IS_LABEL(w)) {
    const char* text = gtk_label_get_text(GTK_LABEL(w));
    return text && *text;
  }
  if (!GTK_IS_CONTAINER(w)) return false;
  bool found = false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c && !found; c = c->next) found = showsWords(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// The icon a button shows, for the message ("" when it draws something else).
inline std::string iconOf(GtkWidget* w) {
  if (GTK_IS_IMAGE(w)) {
    const gchar* name = nullptr;
    if (gtk_image_get_storage_type(GTK_IMAGE(w)) == GTK_IMAGE_ICON_NAME) gtk_image_get_icon_name(GTK_IMAGE(w), &name, nullptr);
    return name ? name : "";
  }
  if (!GTK_IS_CONTAINER(w)) return "";
  std::string found;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c && found.empty(); c = c->next) found = iconOf(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

inline void collect(GtkWidget* w, std::vector<std::string>& out) {
  if (!gtk_widget_get_mapped(w)) return;
  // A check box beside its row's words is the row's own toggle, not an icon button.
  if (GTK_IS_BUTTON(w) && !GTK_IS_SWITCH(w) && !GTK_IS_CHECK_BUTTON(w) && !showsWords(w)) {
    gchar* tip = gtk_widget_get_tooltip_text(w);
    const bool hasTip = tip && *tip;
    g_free(tip);
    if (!hasTip) {
      std::string name = gtk_widget_get_name(w);
      GtkWidget* parent = gtk_widget_get_parent(w);
      out.push_back(name + " [" + iconOf(w) + "] in " + (parent ? gtk_widget_get_name(parent) : "-"));
    }
  }
  if (!GTK_IS_CONTAINER(w)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* c = children; c; c = c->next) collect(GTK_WIDGET(c->data), out);
  g_list_free(children);
}

}  // namespace icon_buttons_detail

inline std::vector<std::string> iconButtonsWithoutTooltip(GtkWidget* root) {
  std::vector<std::string> out;
  icon_buttons_detail::collect(root, out);
  return out;
}

}  // namespace testsupport
