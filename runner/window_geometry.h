#pragma once
// Desktop window placement and the geometry file linux_window.ini.

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "runner/lomiri_scale.h"

namespace runner {

inline constexpr int kMinWidth = 420;
inline constexpr int kMinHeight = 640;
inline constexpr int kMaxSide = 4096;
inline constexpr int kVisibleSide = 80;
inline constexpr unsigned kSaveDelayMs = 500;

// The saved rectangle when the key file text holds all four integers; nullopt otherwise.
std::optional<Rect> parseGeometryFile(const std::string& text);
std::string geometryFileText(const Rect& r);
std::string geometryFilePath();

Rect clampRestored(const Rect& saved);
// Index of the first monitor showing at least 80x80 of `r`, if any.
std::optional<size_t> monitorShowing(const std::vector<Rect>& monitors, const Rect& r);
// Default placement inside a work area.
Rect defaultPlacement(const Rect& workArea);
// Whether a window at `r` is saved at all.
bool shouldSave(const Rect& r, const std::vector<Rect>& monitors);

// Set at the engine's first frame; while set, placement does nothing.
extern bool g_placement_locked;

}  // namespace runner

extern "C" {
void place_window(GtkWindow* window);
gboolean on_window_focus_out(GtkWidget* widget, GdkEvent* event, gpointer user_data);
gboolean on_window_delete(GtkWidget* widget, GdkEvent* event, gpointer user_data);
gboolean save_geometry_timeout_cb(gpointer window);
void save_geometry_now(GtkWindow* window);
GdkMonitor* monitor_for_default_placement(GdkDisplay* display);
}
