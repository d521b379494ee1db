#pragma once
// Pointer input as the toolkit gets it from the display: the window that takes a widget's input,
// and button events sent to it.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

namespace testsupport {

// The toolkit window that delivers a widget's input (its own, or an input-only child window).
inline GdkWindow* inputWindowOf(GdkWindow* root, GtkWidget* widget) {
  gpointer owner = nullptr;
  gdk_window_get_user_data(root, &owner);
  if (owner == widget) return root;
  GList* children = gdk_window_get_children(root);
  GdkWindow* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = inputWindowOf(GDK_WINDOW(l->data), widget);
  g_list_free(children);
  return found;
}

// A first-button press or release at (x, y) of `window`, from the seat's pointer.
inline void sendButton(GdkWindow* window, GdkEventType type, double x, double y) {
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkEvent* e = gdk_event_new(type);
  e->button.window = GDK_WINDOW(g_object_ref(window));
  e->button.button = 1;
  e->button.x = x;
  e->button.y = y;
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  e->button.x_root = ox + x;
  e->button.y_root = oy + y;
  e->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

}  // namespace testsupport
