#include "support/test_keyring.h"

#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";

bool nameHasOwner(GDBusConnection* bus, const char* name) {
  GError* error = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  if (!r) {
    g_clear_error(&error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(r, "(b)", &owned);
  g_variant_unref(r);
  return owned;
}

}  // namespace

std::string ensureKeyring(bool* skip) {
  *skip = false;
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    *skip = true;
    return "no D-Bus session (run the tests under dbus-run-session)";
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::string why = error ? error->message : "unknown";
    g_clear_error(&error);
    *skip = true;
    return "cannot reach the D-Bus session: " + why;
  }
  std::string result;
  if (!nameHasOwner(bus, kSecretsName)) {
    // One keyring home per bus, shared by the test processes of this session; it is not removed
    // because the daemon outlives each test process.
    const auto tmp = std::filesystem::path(g_get_tmp_dir());
    const auto home = tmp / ("vantrel-test-keyring-" + std::to_string(std::hash<std::string>{}(address)));
    // Homes of earlier sessions (their daemons ended with their bus).
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(tmp, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      std::error_code tec;
      if (it->path().filename().string().rfind("vantrel-test-keyring-", 0) == 0 && it->path() != home &&
          std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(it->path(), tec) >
              std::chrono::hours(6)) {
        std::filesystem::remove_all(it->path(), tec);
      }
    }
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", (home / "data").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", (home / "runtime").c_str(), TRUE);
    const gchar* argv[] = {"gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets", nullptr};
    gint in = -1;
    GPid pid = 0;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), env,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                           G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, &in, nullptr, nullptr, &error)) {
      result = std::string("cannot start gnome-keyring-daemon: ") + (error ? error->message : "unknown");
      g_clear_error(&error);
    } else {
      const char password[] = "vantrel-test-keyring";
      (void)!write(in, password, sizeof password - 1);
      close(in);
      g_spawn_close_pid(pid);
    }
    g_strfreev(env);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (result.empty() && !nameHasOwner(bus, kSecretsName)) {
      if (std::chrono::steady_clock::now() > until) result = "gnome-keyring-daemon did not take the Secret Service name";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  g_object_unref(bus);
  return result;
}


}  // namespace testsupport
