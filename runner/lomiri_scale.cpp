/*
 * Recognises a Lomiri phone or tablet from the environment and adapts GTK to it: an integer GDK
 * scale, the bundled Maliit input module, and a window fitted to the monitor's work area. The
 * functions in the runner namespace mostly decide from the values handed to them, while the extern
 * "C" ones below feed them the real environment and monitor and carry out the result. The two that
 * set variables must run before GTK opens its display and loads input modules, as it reads them
 * then. Afterwards on_lomiri_configure watches the window and, through one shared timer, has
 * ensure_lomiri_mobile_surface put it back in place.
 */
#include "runner/lomiri_scale.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "runner/window_geometry.h"

namespace runner {
namespace {

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool setAndNotEmpty(const std::optional<std::string>& v) { return v && !v->empty(); }

// The pending repair timer's source id, 0 when there is none. It is shared by all windows, so one
// repair at most is waiting at a time.
guint g_repair_source = 0;

Rect toRect(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

// Uses a short X connection of its own, so it works before GDK has a display. Without an X display
// it gives 0, which scaleFromScreenWidth turns into scale 2.
int defaultScreenWidth() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  int width = DisplayWidth(display, DefaultScreen(display));
  XCloseDisplay(display);
  return width;
}

// Passing null for %s is undefined, so an unset variable is logged as "?".
const char* orQuestion(const char* v) { return v ? v : "?"; }

// A window that isn't realized has no GdkWindow yet; the default placement's monitor stands in for
// it.
GdkMonitor* monitorForWindow(GtkWindow* window, GdkDisplay* display) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
  if (!monitor) monitor = monitor_for_default_placement(display);
  return monitor;
}

}  // namespace

// Reads the environment at each look-up, so values set later by g_setenv are seen. A variable set
// to nothing gives an empty string, not nullopt, and callers tell the two apart.
EnvLookup processEnv() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

bool envContainsCi(const std::optional<std::string>& value, const std::string& needle) {
  // An empty needle has to be refused here, since find would report it at position 0 of any text.
  if (!value || value->empty() || needle.empty()) return false;
  return lower(*value).find(lower(needle)) != std::string::npos;
}

// A known FORM_FACTOR settles the matter, whatever the shell; any other value falls through to the
// desktop names. A shell name alone is not enough: "Unity" without GRID_UNIT_PX gives false unless
// the session is ubuntu-touch.
bool isLomiriMobile(const EnvLookup& env) {
  auto formFactor = env("FORM_FACTOR");
  if (formFactor) {
    std::string ff = lower(*formFactor);
    if (ff == "laptop" || ff == "desktop") return false;
    if (ff == "handset" || ff == "tablet") return true;
  }
  auto current = env("XDG_CURRENT_DESKTOP");
  auto session = env("XDG_SESSION_DESKTOP");
  bool lomiriShell = envContainsCi(current, "lomiri") || envContainsCi(current, "unity") ||
                     envContainsCi(session, "lomiri") || envContainsCi(session, "ubuntu-touch");
  if (!lomiriShell) return false;
  if (setAndNotEmpty(env("GRID_UNIT_PX"))) return true;
  return envContainsCi(session, "ubuntu-touch");
}

std::optional<int> scaleFromGridUnit(const std::optional<std::string>& gridUnitPx) {
  if (!setAndNotEmpty(gridUnitPx)) return std::nullopt;
  const char* begin = gridUnitPx->c_str();
  char* end = nullptr;
  long n = std::strtol(begin, &end, 10);
  if (end == begin || n <= 0) return std::nullopt;
  // Rounds to the nearest multiple of 8 pixels per grid unit: 18 gives 22 / 8 = 2, and 21 gives 25
  // / 8 = 3. A result below 2, as for 11, counts as no answer, so the caller goes on to the screen
  // width.
  long s = (n + 4) / 8;
  if (s < 2) return std::nullopt;
  return static_cast<int>(std::min(s, 4L));
}

// Divides by a nominal width of 390 for handsets or 720 for tablets, rounding to nearest, and
// keeps the result within 2 to 4. A handset 1080 wide gives (1080 + 195) / 390 = 3; a tablet 1200
// wide gives (1200 + 360) / 720 = 2.
int scaleFromScreenWidth(int widthPx, bool tablet) {
  if (widthPx <= 0) return 2;
  int divisor = tablet ? 720 : 390;
  int q = (widthPx + divisor / 2) / divisor;
  return q <= 1 ? 2 : std::min(q, 4);
}

// Fields left unset mean that the variable stays as it is.
ScaleDecision decideLomiriScale(const EnvLookup& env, const std::function<int()>& screenWidth) {
  ScaleDecision d;
  if (!isLomiriMobile(env)) return d;
  auto formFactor = env("FORM_FACTOR");
  // Comes before the GDK_SCALE test, so a missing form factor is filled in even when the scale was
  // already chosen. The local copy then has a value for the tablet test below.
  if (!setAndNotEmpty(formFactor)) {
    d.formFactor = "handset";
    formFactor = "handset";
  }
  if (setAndNotEmpty(env("GDK_SCALE"))) return d;
  std::optional<int> scale = scaleFromGridUnit(env("GRID_UNIT_PX"));
  // The screen is asked for its width only when the grid unit gave no scale.
  if (!scale) scale = scaleFromScreenWidth(screenWidth(), lower(*formFactor) == "tablet");
  d.gdkScale = std::to_string(*scale);
  // A GDK_DPI_SCALE that is set but empty counts as set, whereas an empty GDK_SCALE above counts
  // as missing.
  if (!env("GDK_DPI_SCALE")) d.gdkDpiScale = "1";
  return d;
}

// GTK's immodules.cache format: the module's path, then a line with its id, name, translation
// domain, domain directory and locales, then a blank line. The id must match the GTK_IM_MODULE
// value set below.
std::string immodulesCacheText(const std::string& modulePath) {
  return "\"" + modulePath + "\"\n" + "\"Maliit\" \"Maliit Input Method\" \"maliit\" \"\" \"en:ja:ko:zh:*\"\n" + "\n";
}

// Gives the rectangle the window should fill, within monitor g. A work area under 80 in either
// direction is taken as unusable and replaced by the whole monitor.
Rect lomiriTargetRect(const Rect& g, const Rect& workArea) {
  Rect t = workArea;
  if (t.width < 80 || t.height < 80) t = g;
  // A work area that is shorter than the monitor yet starts at its top is moved down to the bottom
  // edge: 2260 high at y 0 on a monitor 2340 high goes to y 80.
  if (t.height < g.height && t.y <= g.y) t.y = g.y + g.height - t.height;
  // The size is cut before the position is corrected, so that pulling in the right and bottom
  // edges cannot push the left and top ones outside.
  t.width = std::min(t.width, g.width);
  t.height = std::min(t.height, g.height);
  t.x = std::max(t.x, g.x);
  t.y = std::max(t.y, g.y);
  if (t.x + t.width > g.x + g.width) t.x = g.x + g.width - t.width;
  if (t.y + t.height > g.y + g.height) t.y = g.y + g.height - t.height;
  if (t.x < g.x) {
    t.x = g.x;
    t.width = g.width;
  }
  if (t.y < g.y) {
    t.y = g.y;
    t.height = g.height;
  }
  return t;
}

// Tells whether window e is out of place, letting differences of up to 2 pass. On a monitor 2340
// high at y 0, a window 2260 high at y 0 is shortAtTop (2244 to 2339) and needs repair, while the
// same height at y 80 passes the first three tests and is then compared with the target.
bool lomiriNeedsRepair(const Rect& e, const Rect& g, const Rect& workArea) {
  if (g.width < 80 || g.height < 80) return false;
  bool pastBottom = e.y + e.height > g.y + g.height + 2;
  bool fullButLow = e.height >= g.height - 2 && e.y > g.y + 2;
  bool shortAtTop = e.height >= g.height - 96 && e.height <= g.height - 1 && e.y <= g.y + 2;
  if (pastBottom || fullButLow || shortAtTop) return true;
  Rect t = lomiriTargetRect(g, workArea);
  auto off = [](int a, int b) { return std::abs(a - b) > 2; };
  return off(e.x, t.x) || off(e.y, t.y) || off(e.width, t.width) || off(e.height, t.height);
}

}  // namespace runner

using runner::Rect;

extern "C" {

gboolean env_contains_ci(const char* value, const char* needle) {
  std::optional<std::string> v;
  if (value) v = value;
  return runner::envContainsCi(v, needle ? needle : "");
}

gboolean vantrel_is_lomiri_mobile(void) { return runner::isLomiriMobile(runner::processEnv()); }

// A second call changes nothing, because GDK_SCALE is set by then. Once FORM_FACTOR is filled in
// as "handset", later isLomiriMobile calls are settled by it alone.
void vantrel_apply_lomiri_gdk_scale(void) {
  auto d = runner::decideLomiriScale(runner::processEnv(), runner::defaultScreenWidth);
  if (d.formFactor) g_setenv("FORM_FACTOR", d.formFactor->c_str(), TRUE);
  if (!d.gdkScale) return;
  g_setenv("GDK_SCALE", d.gdkScale->c_str(), TRUE);
  if (d.gdkDpiScale) g_setenv("GDK_DPI_SCALE", d.gdkDpiScale->c_str(), TRUE);
  g_log(nullptr, G_LOG_LEVEL_MESSAGE,
        "Vantrel: Lomiri mobile UI \u2014 GDK_SCALE=%s (FORM_FACTOR=%s GRID_UNIT_PX=%s)",
        runner::orQuestion(g_getenv("GDK_SCALE")), runner::orQuestion(g_getenv("FORM_FACTOR")),
        runner::orQuestion(g_getenv("GRID_UNIT_PX")));
}

// The GTK variables are set last, so a missing module or an unwritable cache leaves GTK's own
// choice of input method alone. The Qt variable is set before any of these steps can fail.
void vantrel_apply_lomiri_maliit_im(void) {
  if (!vantrel_is_lomiri_mobile()) return;
  g_setenv("QT_IM_MODULE", "maliitphablet", TRUE);

  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 cannot resolve install dir");
    return;
  }
  std::filesystem::path maliitDir = exe.parent_path() / "lib" / "maliit";
  std::string module = (maliitDir / "im-maliit.so").string();
  if (!g_file_test(module.c_str(), G_FILE_TEST_EXISTS)) {
    g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 no bundled immodule at %s",
          module.c_str());
    return;
  }
  std::string cacheDir = std::string(g_get_user_cache_dir()) + "/vantrel";
  if (g_mkdir_with_parents(cacheDir.c_str(), 0700) != 0) {
    g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 cannot create %s", cacheDir.c_str());
    return;
  }
  std::string cachePath = cacheDir + "/immodules.cache";
  std::string text = runner::immodulesCacheText(module);
  GError* error = nullptr;
  // Written anew on each call, so the cache names the module beside the running executable. GLib
  // replaces the file by a rename, so a reader doesn't meet a half-written one.
  if (!g_file_set_contents(cachePath.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
    g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 cannot write %s (%s)",
          cachePath.c_str(), error && error->message ? error->message : "unknown");
    g_clear_error(&error);
    return;
  }
  // Loaded ahead, with the handle kept open, so that a module needing this soname later finds it
  // in the process even if the bundled directory is not on the loader's search path. The system's
  // copy is preferred to the bundled one.
  if (!dlopen("libmaliit-glib.so.0", RTLD_NOW | RTLD_GLOBAL)) {
    std::string bundled = (maliitDir / "libmaliit-glib.so.0").string();
    if (!g_file_test(bundled.c_str(), G_FILE_TEST_EXISTS)) {
      const char* err = dlerror();
      g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 libmaliit-glib.so.0 missing (%s)",
            err ? err : "unknown");
    } else if (!dlopen(bundled.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      const char* err = dlerror();
      g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 bundled libmaliit-glib failed (%s)",
            err ? err : "unknown");
    }
  }
  g_setenv("GTK_IM_MODULE_FILE", cachePath.c_str(), TRUE);
  g_setenv("GTK_IM_MODULE", "Maliit", TRUE);
  g_setenv("VANTREL_UT_MALIIT", "1", TRUE);
  g_log(nullptr, G_LOG_LEVEL_MESSAGE, "Vantrel: Lomiri OSK \u2014 GTK_IM_MODULE=Maliit via %s",
        cachePath.c_str());
}

// Either output may be null. Without a monitor it returns FALSE and writes neither.
gboolean lomiri_mobile_target_rect(GdkMonitor* monitor, GdkRectangle* geometry, GdkRectangle* target) {
  if (!monitor) return FALSE;
  GdkRectangle g, w;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  Rect t = runner::lomiriTargetRect(runner::toRect(g), runner::toRect(w));
  if (geometry) *geometry = g;
  if (target) *target = {t.x, t.y, t.width, t.height};
  return TRUE;
}

void ensure_lomiri_mobile_surface(GtkWindow* window) {
  if (!window || !vantrel_is_lomiri_mobile()) return;
  gtk_window_set_decorated(window, FALSE);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!display) {
    gtk_window_fullscreen(window);
    return;
  }
  GdkMonitor* monitor = runner::monitorForWindow(window, display);
  if (!monitor) {
    gtk_window_fullscreen(window);
    return;
  }
  GdkRectangle target;
  lomiri_mobile_target_rect(monitor, nullptr, &target);
  // A fullscreen window doesn't take a new size or position, so that state is left first. The
  // second resize makes the target size the last request after the move.
  gtk_window_unfullscreen(window);
  if (target.width >= 80 && target.height >= 80) {
    gtk_window_resize(window, target.width, target.height);
    gtk_window_move(window, target.x, target.y);
    gtk_window_resize(window, target.width, target.height);
  }
}

// Returns FALSE on every path, so GTK goes on handling the event.
gboolean on_lomiri_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
  if (!event || !vantrel_is_lomiri_mobile()) return FALSE;
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!display) return FALSE;
  GdkMonitor* monitor = runner::monitorForWindow(GTK_WINDOW(widget), display);
  if (!monitor) return FALSE;
  GdkRectangle g, w;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  Rect e{event->x, event->y, event->width, event->height};
  if (!runner::lomiriNeedsRepair(e, runner::toRect(g), runner::toRect(w))) return FALSE;
  // A burst of configure events shares the repair already waiting, which works out the target
  // afresh when it runs.
  if (runner::g_repair_source != 0) return FALSE;
  // Keeps the widget alive until the timer has run; g_object_unref, passed as the destroy notify,
  // gives the reference back when the source is removed.
  g_object_ref(widget);
  runner::g_repair_source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        // Cleared before the repair, so that configure events it causes can schedule another.
        runner::g_repair_source = 0;
        ensure_lomiri_mobile_surface(GTK_WINDOW(data));
        return G_SOURCE_REMOVE;
      },
      widget, g_object_unref);
  return FALSE;
}

}  // extern "C"
