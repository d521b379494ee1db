#pragma once
// Pointer input through the X server itself (the XTEST extension): the server picks the window
// under the pointer, and the toolkit then routes the event among its own windows by their
// stacking, input shapes and pass-through layers, as it does for a user's mouse. Events sent to
// one widget's window directly (pointer_events.h) skip exactly that routing.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "support/main_loop_pumps.h"

namespace testsupport::xpointer {

inline Display* xDisplay() {
  GdkDisplay* d = gdk_display_get_default();
  return d && GDK_IS_X11_DISPLAY(d) ? gdk_x11_display_get_xdisplay(d) : nullptr;
}

// Whether the display can take such input (an X display with the extension).
inline bool available() {
  Display* x = xDisplay();
  int event = 0, error = 0, major = 0, minor = 0;
  return x && XTestQueryExtension(x, &event, &error, &major, &minor);
}

// The screen point of (x, y) in `widget`'s own coordinates.
inline bool screenPoint(GtkWidget* widget, double x, double y, int& rx, int& ry) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkWindow* surface = gtk_widget_get_window(top);
  if (!surface) return false;
  int wx = 0, wy = 0, ox = 0, oy = 0;
  if (!gtk_widget_translate_coordinates(widget, top, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                        &wx, &wy))
    return false;
  gdk_window_get_origin(surface, &ox, &oy);
  rx = ox + wx;
  ry = oy + wy;
  return true;
}

// Sends, then lets the toolkit read and handle what the server made of it.
// (Not an idle wait: a playing video keeps the main loop busy at every frame.)
inline void flush() {
  if (Display* x = xDisplay()) XSync(x, False);
  pumpUntilDone([] { return !gdk_events_pending(); });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

inline void moveTo(int rx, int ry) {
  XTestFakeMotionEvent(xDisplay(), -1, rx, ry, CurrentTime);
  flush();
}
inline void press(guint button = 1) {
  XTestFakeButtonEvent(xDisplay(), button, True, CurrentTime);
  flush();
}
inline void release(guint button = 1) {
  XTestFakeButtonEvent(xDisplay(), button, False, CurrentTime);
  flush();
}

// A click at (x, y) of `widget` (its middle when x and y are negative).
inline bool clickAt(GtkWidget* widget, double x = -1, double y = -1) {
  if (x < 0 || y < 0) {
    x = gtk_widget_get_allocated_width(widget) / 2.0;
    y = gtk_widget_get_allocated_height(widget) / 2.0;
  }
  int rx = 0, ry = 0;
  if (!screenPoint(widget, x, y, rx, ry)) return false;
  moveTo(rx, ry);
  press();
  release();
  return true;
}

// A first-button drag from (x, y) of `widget` by (dx, dy), in steps of about 10 px.
inline bool dragBy(GtkWidget* widget, double x, double y, double dx, double dy) {
  int rx = 0, ry = 0;
  if (!screenPoint(widget, x, y, rx, ry)) return false;
  moveTo(rx, ry);
  press();
  const int steps = std::max(1, static_cast<int>(std::max(std::abs(dx), std::abs(dy)) / 10));
  for (int i = 1; i <= steps; ++i)
    moveTo(rx + static_cast<int>(std::lround(dx * i / steps)), ry + static_cast<int>(std::lround(dy * i / steps)));
  release();
  return true;
}

}  // namespace testsupport::xpointer
