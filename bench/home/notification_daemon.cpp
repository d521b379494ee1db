// A desktop's notification server for the message bench: owns org.freedesktop.Notifications on
// the session bus and answers Notify as a server does, so the program pays the round trip it pays
// on a desktop. Prints "ready" once the name is owned; runs until SIGTERM or SIGINT.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "tests/support/fake_notification_daemon.h"

int main() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!address) {
    std::fprintf(stderr, "no session bus\n");
    return 1;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  {
    testsupport::FakeNotificationDaemon daemon(address);
    while (!daemon.owned) g_main_context_iteration(nullptr, TRUE);
    std::printf("ready\n");
    std::fflush(stdout);
    const auto quit = [](gpointer l) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(l));
      return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  g_free(address);
  return 0;
}
