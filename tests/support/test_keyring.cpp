/*
 * Starts gnome-keyring-daemon for tests and locks or unlocks its login collection over D-Bus.
 * PrivateKeyring runs a bus and a keyring daemon of its own: the bus comes first, its printed
 * address goes into the keyring's environment, and the constructor then waits until the Secret
 * Service name is taken. ensureKeyring() instead works on the session bus the tests already run
 * under and starts a daemon only if nobody owns that name. Errors travel as text, with an empty
 * string for success, and both ways feed the same password to the daemon, which
 * unlockLoginKeyring() later sends again.
 */
#include "support/test_keyring.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";

// Asks the bus itself and not the service, so the question does not activate a daemon. A failed
// call, or one without an answer in 2 seconds, counts as no owner, which lets the callers simply
// poll.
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

constexpr const char* kLoginPassword = "vantrel-test-keyring";
constexpr const char* kLoginCollection = "/org/freedesktop/secrets/collection/login";

// The environment of the private daemons: no display, so no unlock prompt can open and wait.
gchar** daemonEnvironment(const std::string& home, const std::string& busAddress) {
  // Each g_environ_ call takes over the array and returns the one to use next, hence the
  // reassignments. The caller frees the last one with g_strfreev.
  gchar** env = g_get_environ();
  env = g_environ_unsetenv(env, "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_RUNTIME_DIR", (home + "/runtime").c_str(), TRUE);
  // Empty while the bus itself is being started, as its address is not known yet.
  if (!busAddress.empty()) env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), TRUE);
  return env;
}

// Clearing the error also resets the caller's pointer to null, as GLib requires before the same
// variable is passed to another call.
std::string takeError(GError** error) {
  std::string text = *error && (*error)->message ? (*error)->message : "unknown";
  g_clear_error(error);
  return text;
}

}  // namespace

// A failing step stores its reason in problem_ and returns instead of throwing, so the destructor
// still runs and cleans up whatever had been started by then.
PrivateKeyring::PrivateKeyring() {
  gchar* dir = g_dir_make_tmp("vantrel-private-keyring-XXXXXX", nullptr);
  if (!dir) {
    problem_ = "cannot make the keyring's home";
    return;
  }
  home_ = dir;
  g_free(dir);
  std::filesystem::create_directories(home_ + "/data");
  std::filesystem::create_directories(home_ + "/runtime");
  std::filesystem::permissions(home_ + "/runtime", std::filesystem::perms::owner_all);

  GError* error = nullptr;
  gchar** env = daemonEnvironment(home_, "");
  // --nofork keeps the spawned pid that of the bus, which the destructor signals and waits for.
  // --print-address=1 writes the address to standard output, the pipe read below.
  const gchar* busArgv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  GPid bus = 0;
  gint out = -1;
  const bool spawned = g_spawn_async_with_pipes(
      nullptr, const_cast<gchar**>(busArgv), env,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, &bus, nullptr, &out, nullptr, &error);
  g_strfreev(env);
  if (!spawned) {
    problem_ = "cannot start dbus-daemon: " + takeError(&error);
    return;
  }
  busPid_ = bus;
  // Read byte by byte up to the newline: the daemon keeps running, so waiting for the end of the
  // stream could block. An end of stream before any byte leaves the line empty, which is reported
  // as a missing address.
  std::string line;
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') line += c;
  close(out);
  if (line.empty()) {
    problem_ = "dbus-daemon gave no address";
    return;
  }
  address_ = line;

  env = daemonEnvironment(home_, address_);
  const gchar* keyringArgv[] = {"gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets", nullptr};
  GPid keyring = 0;
  gint in = -1;
  const bool started = g_spawn_async_with_pipes(
      nullptr, const_cast<gchar**>(keyringArgv), env,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, &keyring, &in, nullptr, nullptr, &error);
  g_strfreev(env);
  if (!started) {
    problem_ = "cannot start gnome-keyring-daemon: " + takeError(&error);
    return;
  }
  (void)!write(in, kLoginPassword, std::strlen(kLoginPassword));
  // Closing the pipe ends the input, from which --unlock reads the password.
  close(in);
  g_spawn_close_pid(keyring);  // it forks into the background and ends with its bus

  // A connection of its own, apart from the shared one g_bus_get_sync gives for the session bus.
  // The message bus flag makes GDBus register with the bus daemon, without which calls to names on
  // it would not work.
  connection_ = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection_) {
    problem_ = "cannot reach the private bus: " + takeError(&error);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The spawn returns before the daemon is on the bus, so its name is polled every 50 ms for up to
  // about 15 seconds.
  while (!nameHasOwner(connection_, kSecretsName)) {
    if (std::chrono::steady_clock::now() > until) {
      problem_ = "gnome-keyring-daemon did not take the Secret Service name";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PrivateKeyring::~PrivateKeyring() {
  if (connection_) g_object_unref(connection_);
  if (busPid_ > 0) {
    kill(busPid_, SIGTERM);  // the keyring daemon ends with its bus
    // The bus was spawned with G_SPAWN_DO_NOT_REAP_CHILD, so it has to be reaped here. Waiting
    // also means the bus has ended before its home is removed.
    waitpid(busPid_, nullptr, 0);
  }
  std::error_code ec;
  if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

namespace {

// One call to the Secret Service on `connection`: the answer (unref it), or nullptr with *error set.
GVariant* callSecrets(GDBusConnection* connection, const char* interface, const char* method, GVariant* parameters,
                      std::string* error) {
  // A floating `parameters` is consumed by the call, so callers build it inline and never unref
  // it.
  GError* e = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(connection, kSecretsName, "/org/freedesktop/secrets", interface, method,
                                                 parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e);
  if (!answer) *error = std::string(interface) + "." + method + ": " + takeError(&e);
  return answer;
}

}  // namespace

// An empty result means that the service answered; the content of the answer is not looked at.
std::string lockLoginKeyring(GDBusConnection* connection) {
  std::string error;
  GVariant* paths[] = {g_variant_new_object_path(kLoginCollection)};
  // "@ao" takes the finished array as it is, and the floating references pass along into the call,
  // leaving only the answer to unref.
  GVariant* answer = callSecrets(connection, "org.freedesktop.Secret.Service", "Lock",
                                 g_variant_new("(@ao)", g_variant_new_array(G_VARIANT_TYPE_OBJECT_PATH, paths, 1)), &error);
  if (answer) g_variant_unref(answer);
  return error;
}

std::string unlockLoginKeyring(GDBusConnection* connection) {
  std::string error;
  // The master password travels in a "plain" session of this connection.
  GVariant* opened = callSecrets(connection, "org.freedesktop.Secret.Service", "OpenSession",
                                 g_variant_new("(sv)", "plain", g_variant_new_string("")), &error);
  if (!opened) return error;
  GVariant* output = nullptr;
  const gchar* session = nullptr;
  // "&o" borrows the session path from `opened`, which therefore must stay alive until the secret
  // has been built, while "v" gives a reference of its own in `output`.
  g_variant_get(opened, "(v&o)", &output, &session);
  // The secret is made of the session path, empty parameters, the password bytes without a
  // terminating zero, and the content type.
  GVariant* secret = g_variant_new(
      "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kLoginPassword, std::strlen(kLoginPassword), 1), "text/plain");
  GVariant* answer = callSecrets(connection, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                                 "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", kLoginCollection, secret), &error);
  if (answer) g_variant_unref(answer);
  if (output) g_variant_unref(output);
  g_variant_unref(opened);
  return error;
}

std::string PrivateKeyring::lock() {
  // Without a connection the reason recorded by the constructor is returned, if there is one.
  if (!connection_) return problem_.empty() ? "no keyring" : problem_;
  return lockLoginKeyring(connection_);
}

std::string PrivateKeyring::unlock() {
  if (!connection_) return problem_.empty() ? "no keyring" : problem_;
  return unlockLoginKeyring(connection_);
}

// Sets *skip when there is no session bus to work with, and the text then says why. With *skip
// false, a non-empty text is a real failure and an empty one means the name has an owner.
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
  // An owner that is already there is kept, whoever started it, so later test processes on the
  // same bus go straight to the end.
  if (!nameHasOwner(bus, kSecretsName)) {
    // One keyring home per bus, shared by the test processes of this session; it is not removed
    // because the daemon outlives each test process.
    const auto tmp = std::filesystem::path(g_get_tmp_dir());
    // Hashing the address gives processes on the same bus the same folder name, and the result is
    // plain digits where the address itself contains characters such as "/".
    const auto home = tmp / ("vantrel-test-keyring-" + std::to_string(std::hash<std::string>{}(address)));
    // Homes of earlier sessions (their daemons ended with their bus).
    std::error_code ec;
    // The error_code forms make an unreadable temp folder end the loop instead of throwing.
    for (auto it = std::filesystem::directory_iterator(tmp, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      std::error_code tec;
      // Only folders with this prefix that are not our own and were last modified over six hours
      // ago are removed. The age limit spares the homes of other sessions that started recently.
      if (it->path().filename().string().rfind("vantrel-test-keyring-", 0) == 0 && it->path() != home &&
          std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(it->path(), tec) >
              std::chrono::hours(6)) {
        std::filesystem::remove_all(it->path(), tec);
      }
    }
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    // Starts from the inherited environment, so the daemon keeps DBUS_SESSION_BUS_ADDRESS and
    // takes its name on the bus polled below.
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
      (void)!write(in, kLoginPassword, std::strlen(kLoginPassword));
      close(in);
      g_spawn_close_pid(pid);
    }
    g_strfreev(env);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A failed spawn has already filled `result`, so there is no wait for a daemon that never
    // started.
    while (result.empty() && !nameHasOwner(bus, kSecretsName)) {
      if (std::chrono::steady_clock::now() > until) result = "gnome-keyring-daemon did not take the Secret Service name";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Gives back only our reference: the session connection is shared within the process and may
  // have other holders.
  g_object_unref(bus);
  return result;
}


}  // namespace testsupport
