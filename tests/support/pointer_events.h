#pragma once
// Pointer input as the toolkit gets it from the display: the window that takes a widget's input,
// and button, motion and scroll events sent to it.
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

// A press or release of `button` (the first unless told) at (x, y) of `window`, from the seat's
// pointer.
inline void sendButton(GdkWindow* window, GdkEventType type, double x, double y, guint button = 1) {
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkEvent* e = gdk_event_new(type);
  e->button.window = GDK_WINDOW(g_object_ref(window));
  e->button.button = button;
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

// The window the toolkit delivers `widget`'s input through (its own or its input-only window,
// else the window it draws on) and the middle of the widget in that window's coordinates.
struct WidgetMiddle {
  GdkWindow* window;
  double x, y;
};
inline WidgetMiddle middleOf(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  GdkWindow* window = inputWindowOf(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), widget);
  if (window) return {window, a.width / 2.0, a.height / 2.0};
  return {gtk_widget_get_window(widget), a.x + a.width / 2.0, a.y + a.height / 2.0};
}

// Whether a press at `widget` reaches it: mapped, laid out, and its input window viewable. The
// toolkit drops presses to a window that is not viewable, and a popover shown again keeps its
// last allocation while its host window waits for the next layout pass to be shown.
inline bool takesPointer(GtkWidget* widget) {
  if (!gtk_widget_get_mapped(widget) || gtk_widget_get_allocated_width(widget) <= 1) return false;
  GdkWindow* window = middleOf(widget).window;
  return window && gdk_window_is_viewable(window);
}

// A press and release of `button` at the middle of `widget`, on the window the toolkit delivers
// its input through: its own or its input-only window, else the window it draws on.
inline void clickWidget(GtkWidget* widget, guint button = 1) {
  auto [window, x, y] = middleOf(widget);
  g_object_ref(window);
  sendButton(window, GDK_BUTTON_PRESS, x, y, button);
  sendButton(window, GDK_BUTTON_RELEASE, x, y, button);
  g_object_unref(window);
}

// A pointer motion to (x, y) of `window` with the first button held, from the seat's pointer.
inline void sendButtonMotion(GdkWindow* window, double x, double y) {
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  e->motion.window = GDK_WINDOW(g_object_ref(window));
  e->motion.x = x;
  e->motion.y = y;
  e->motion.state = GDK_BUTTON1_MASK;
  e->motion.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// One scroll event to `widget`, as a touchpad (smooth: its deltas, or its end) or a wheel sends it.
inline void sendScroll(GtkWidget* widget, GdkScrollDirection direction, double dx = 0, double dy = 0,
                       bool stop = false) {
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  e->scroll.direction = direction;
  e->scroll.delta_x = dx;
  e->scroll.delta_y = dy;
  e->scroll.is_stop = stop;
  e->scroll.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(widget, e);
  gdk_event_free(e);
}

// A wheel turn (or, for GDK_SCROLL_SMOOTH, a touchpad's deltas) over the middle of `widget`, sent
// to the window the toolkit delivers its input through, so it travels on up the widget tree as
// one from the display does.
inline void wheelOver(GtkWidget* widget, GdkScrollDirection direction, double dx = 0, double dy = 0) {
  auto [window, x, y] = middleOf(widget);
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(window));
  e->scroll.direction = direction;
  e->scroll.delta_x = dx;
  e->scroll.delta_y = dy;
  e->scroll.x = x;
  e->scroll.y = y;
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  e->scroll.x_root = ox + x;
  e->scroll.y_root = oy + y;
  e->scroll.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// A first-button drag on `window` from (x, y) straight down by `dy`, in 10 px steps.
inline void dragDown(GdkWindow* window, double x, double y, double dy) {
  sendButton(window, GDK_BUTTON_PRESS, x, y);
  for (double step = 10; step <= dy; step += 10) sendButtonMotion(window, x, y + step);
  sendButton(window, GDK_BUTTON_RELEASE, x, y + dy);
}

}  // namespace testsupport
