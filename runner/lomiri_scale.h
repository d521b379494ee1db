#pragma once
// Lomiri (Ubuntu Touch) session adaptation: the mobile test, the GDK scale, the Maliit input
// method and keeping the undecorated window fitted to the monitor's work area.

#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace runner {

// Reads one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup processEnv();

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Case-insensitive substring test; false for a missing or empty value or an empty needle.
bool envContainsCi(const std::optional<std::string>& value, const std::string& needle);
bool isLomiriMobile(const EnvLookup& env);

// The scale from GRID_UNIT_PX alone, when it gives one (2..4).
std::optional<int> scaleFromGridUnit(const std::optional<std::string>& gridUnitPx);
// The scale from the X screen width; width <= 0 means no display.
int scaleFromScreenWidth(int widthPx, bool tablet);

// What the GDK scale step sets; empty optionals mean "leave as is".
struct ScaleDecision {
  std::optional<std::string> formFactor;
  std::optional<std::string> gdkScale;
  std::optional<std::string> gdkDpiScale;
};
// `screenWidth` is asked only when the grid unit gives no scale.
ScaleDecision decideLomiriScale(const EnvLookup& env, const std::function<int()>& screenWidth);

std::string immodulesCacheText(const std::string& modulePath);

// Target rectangle for the mobile window from the monitor geometry and work area.
Rect lomiriTargetRect(const Rect& geometry, const Rect& workArea);
// Whether a configure event at `event` needs a repair, given the monitor geometry.
bool lomiriNeedsRepair(const Rect& event, const Rect& geometry, const Rect& workArea);

}  // namespace runner

extern "C" {
gboolean vantrel_is_lomiri_mobile(void);
void vantrel_apply_lomiri_gdk_scale(void);
void vantrel_apply_lomiri_maliit_im(void);
void ensure_lomiri_mobile_surface(GtkWindow* window);
gboolean on_lomiri_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer user_data);
// Fills both rectangles; false when the monitor is missing.
gboolean lomiri_mobile_target_rect(GdkMonitor* monitor, GdkRectangle* geometry, GdkRectangle* target);
gboolean env_contains_ci(const char* value, const char* needle);
}
