/*
 * Places the desktop window at start-up and keeps its rectangle in a key file for the next start.
 * place_window restores the saved rectangle if enough of it shows on a current monitor, and
 * otherwise computes a default from a work area. Losing focus schedules a delayed save and closing
 * the window saves at once; both end in save_geometry_now, which rejects rectangles that could not
 * be restored usefully. The one pending timer is shared state, so its id must be cleared whenever
 * the timer fires or is cancelled.
 */
#include "runner/window_geometry.h"

#include <glib/gstdio.h>

#include <algorithm>

namespace runner {

// Only place_window checks this flag; saving carries on while it is set.
bool g_placement_locked = false;

namespace {

// Source id of the pending delayed save, 0 when there is none.
guint g_save_source = 0;

std::vector<Rect> monitorRects(GdkDisplay* display) {
  std::vector<Rect> out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    out.push_back({g.x, g.y, g.width, g.height});
  }
  return out;
}

// Removing the source also runs its destroy notify, which drops the window reference taken in
// on_window_focus_out.
void cancelPendingSave() {
  if (g_save_source != 0) {
    g_source_remove(g_save_source);
    g_save_source = 0;
  }
}

}  // namespace

std::optional<Rect> parseGeometryFile(const std::string& text) {
  GKeyFile* kf = g_key_file_new();
  std::optional<Rect> out;
  if (g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    int values[4];
    const char* keys[4] = {"x", "y", "width", "height"};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      GError* error = nullptr;
      // A missing or malformed key also returns 0, a valid coordinate, so only the error tells the
      // two apart.
      values[i] = g_key_file_get_integer(kf, "window", keys[i], &error);
      if (error) {
        ok = false;
        g_error_free(error);
      }
    }
    if (ok) out = Rect{values[0], values[1], values[2], values[3]};
  }
  g_key_file_free(kf);
  return out;
}

// Group and key names must match those read by parseGeometryFile, or a saved window would never be
// restored.
std::string geometryFileText(const Rect& r) {
  GKeyFile* kf = g_key_file_new();
  g_key_file_set_integer(kf, "window", "x", r.x);
  g_key_file_set_integer(kf, "window", "y", r.y);
  g_key_file_set_integer(kf, "window", "width", r.width);
  g_key_file_set_integer(kf, "window", "height", r.height);
  gsize len = 0;
  gchar* data = g_key_file_to_data(kf, &len, nullptr);
  std::string text(data, len);
  g_free(data);
  g_key_file_free(kf);
  return text;
}

std::string geometryFilePath() {
  return std::string(g_get_user_config_dir()) + "/vantrel/linux_window.ini";
}

// Limits the size only: 300x5000 becomes 420x4096. The position stays, and place_window then
// checks whether it is visible.
Rect clampRestored(const Rect& saved) {
  return {saved.x, saved.y, std::clamp(saved.width, kMinWidth, kMaxSide),
          std::clamp(saved.height, kMinHeight, kMaxSide)};
}

std::optional<size_t> monitorShowing(const std::vector<Rect>& monitors, const Rect& r) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    // Overlap of the two spans, negative when they are apart. On a monitor 1920 wide at x 0, a
    // window at x 1840 overlaps by 80 and counts; at x 1850 it overlaps by 70 and does not.
    int w = std::min(m.x + m.width, r.x + r.width) - std::max(m.x, r.x);
    int h = std::min(m.y + m.height, r.y + r.height) - std::max(m.y, r.y);
    if (w >= kVisibleSide && h >= kVisibleSide) return i;
  }
  return std::nullopt;
}

Rect defaultPlacement(const Rect& wa) {
  // A 1366x768 work area gives 1206x648, which leaves 80 on the left and right and 60 above and
  // below. The steps meet without a jump: width 1440 gives 1280, as does 1441.
  int w = wa.width >= 1441 ? 1280 : wa.width >= 581 ? wa.width - 160 : 420;
  int h = wa.height >= 841 ? 720 : wa.height >= 761 ? wa.height - 120 : 640;
  return {wa.x + 80, wa.y + 60, w, h};
}

bool shouldSave(const Rect& r, const std::vector<Rect>& monitors) {
  if (r.width < kMinWidth || r.height < kMinHeight) return false;
  return monitorShowing(monitors, r).has_value();
}

}  // namespace runner

using runner::Rect;

extern "C" {

// Tries the monitor under the pointer, then the primary one, then the one at the origin. The
// result can still be null, which place_window checks.
GdkMonitor* monitor_for_default_placement(GdkDisplay* display) {
  if (!display) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y)) return m;
  }
  if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
  return gdk_display_get_monitor_at_point(display, 0, 0);
}

void place_window(GtkWindow* window) {
  if (runner::g_placement_locked || !window) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!display) return;

  gchar* text = nullptr;
  gsize len = 0;
  std::optional<Rect> saved;
  if (g_file_get_contents(runner::geometryFilePath().c_str(), &text, &len, nullptr)) {
    saved = runner::parseGeometryFile(std::string(text, len));
    g_free(text);
  }
  if (saved) {
    Rect r = runner::clampRestored(*saved);
    if (runner::monitorShowing(runner::monitorRects(display), r)) {
      gtk_window_resize(window, r.width, r.height);
      gtk_window_move(window, r.x, r.y);
      return;
    }
  }
  GdkMonitor* monitor = monitor_for_default_placement(display);
  if (!monitor) return;
  GdkRectangle wa;
  gdk_monitor_get_workarea(monitor, &wa);
  Rect d = runner::defaultPlacement({wa.x, wa.y, wa.width, wa.height});
  gtk_window_resize(window, d.width, d.height);
  gtk_window_move(window, d.x, d.y);
}

gboolean save_geometry_timeout_cb(gpointer window) {
  // Returning G_SOURCE_REMOVE destroys this source, so the id is cleared first; a later cancel
  // would otherwise use a stale id.
  runner::g_save_source = 0;
  save_geometry_now(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

gboolean on_window_focus_out(GtkWidget* widget, GdkEvent*, gpointer) {
  if (vantrel_is_lomiri_mobile()) return FALSE;
  runner::cancelPendingSave();
  // The timer owns this reference, so the window outlives the delay even if it is destroyed
  // meanwhile. Each further focus loss restarts the delay.
  g_object_ref(widget);
  runner::g_save_source = g_timeout_add_full(G_PRIORITY_DEFAULT, runner::kSaveDelayMs,
                                             save_geometry_timeout_cb, widget, g_object_unref);
  return FALSE;
}

gboolean on_window_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  // Cancelled first so that no delayed save follows the one made here while the window is still
  // visible.
  runner::cancelPendingSave();
  if (!vantrel_is_lomiri_mobile()) save_geometry_now(GTK_WINDOW(widget));
  return FALSE;
}

void save_geometry_now(GtkWindow* window) {
  if (!window || !gtk_widget_get_visible(GTK_WIDGET(window))) return;
  Rect r;
  gtk_window_get_position(window, &r.x, &r.y);
  gtk_window_get_size(window, &r.width, &r.height);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!display) return;
  if (!runner::shouldSave(r, runner::monitorRects(display))) return;
  std::string path = runner::geometryFilePath();
  std::string dir = std::string(g_get_user_config_dir()) + "/vantrel";
  // g_file_set_contents does not create missing directories, so a first save needs this.
  g_mkdir_with_parents(dir.c_str(), 0700);
  std::string text = runner::geometryFileText(r);
  // g_file_set_contents writes a temporary file and renames it over the old one.
  g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // extern "C"
