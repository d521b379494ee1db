#include "application/core/shell/window_focus.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "application/core/common/app_provider_container.h"

namespace vantrel {

const platform::state::NotifierProvider<WindowFocusNotifier> windowFocusedProvider({.name = "windowFocusedProvider"});

namespace {
// Cleared by GObject when the window goes.
GtkWindow* g_boundWindow = nullptr;
}  // namespace

void bindWindowFocus(GtkWindow* window) {
  if (!window) return;
  if (g_boundWindow) g_object_remove_weak_pointer(G_OBJECT(g_boundWindow), reinterpret_cast<gpointer*>(&g_boundWindow));
  g_boundWindow = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&g_boundWindow));
  auto sync = +[](GObject* obj, GParamSpec*, gpointer) {
    platform::state::notifierOf(appProviderContainer(), windowFocusedProvider)
        .setFocused(gtk_window_is_active(GTK_WINDOW(obj)));
  };
  g_signal_connect(window, "notify::is-active", G_CALLBACK(sync), nullptr);
  sync(G_OBJECT(window), nullptr, nullptr);
}

std::uint32_t startupIdTimestamp(const std::string& startupId) {
  const auto at = startupId.rfind("_TIME");
  if (at == std::string::npos) return 0;
  const char* digits = startupId.c_str() + at + 5;
  if (*digits < '0' || *digits > '9') return 0;
  errno = 0;
  char* end = nullptr;
  const unsigned long long t = std::strtoull(digits, &end, 10);
  if (errno != 0 || t > 0xFFFFFFFFull) return 0;
  return static_cast<std::uint32_t>(t);
}

void presentBoundWindow(const std::string& activationToken) {
  GtkWindow* window = g_boundWindow;
  if (!window) return;
  if (!activationToken.empty()) {
#ifdef GDK_WINDOWING_WAYLAND
    // The next focus request of the display goes out as an activation with this token.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, activationToken.c_str());
#endif
    gtk_window_set_startup_id(window, activationToken.c_str());
  }
  const std::uint32_t time = startupIdTimestamp(activationToken);
  const bool shown = gtk_widget_get_visible(GTK_WIDGET(window));
  gtk_window_deiconify(window);
  gtk_window_present_with_time(window, time);
  // GTK only maps a hidden window, its startup id and time on it, and leaves the focus to the
  // window manager's map. The focus is asked for as well (a second present would take the startup
  // id off the mapped window again); under Wayland this request is the token's activation.
  if (!shown)
    if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_focus(gdkWindow, time);
}

void deferAfterFrame(std::function<void()> callback, std::function<bool()> isValid) {
  platform::state::addPostFrameCallback(std::move(callback), std::move(isValid));
}

}  // namespace vantrel
