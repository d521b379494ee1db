/*
 * Asks the GeoClue service on the system D-Bus for one position and turns it into a PositionFix.
 * GLib's callback calls are wrapped as awaitable tasks through completers, so currentFix runs as a
 * sequence: get a client, set its properties, subscribe, start, wait for an update, read the
 * location and stop. A failed call surfaces as an exception, except for the final stop. Replies
 * arrive through the GLib main context, which must keep running while the coroutine waits.
 */
#include "application/core/chat/composer/geoclue_location.h"

#include <gio/gio.h>

#include <cmath>
#include <memory>
#include <string>

#include "application/models/common/json_time.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kDesktopId = "one.brennic.vantrel";

// Move-only owner of one GVariant reference. It takes no reference itself, so it must be given a
// full one, as a finished D-Bus call returns.
struct VariantRef {
  GVariant* v = nullptr;
  explicit VariantRef(GVariant* x = nullptr) : v(x) {}
  VariantRef(VariantRef&& o) noexcept : v(o.v) { o.v = nullptr; }
  VariantRef& operator=(VariantRef&& o) noexcept {
    // The swap hands the old value to the source, whose destructor releases it.
    std::swap(v, o.v);
    return *this;
  }
  ~VariantRef() {
    if (v) g_variant_unref(v);
  }
};

// Takes ownership of a non-null error. The code is tested and the message copied before the error
// is freed, as both live inside it.
[[noreturn]] void throwError(GError* error) {
  const bool denied = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED);
  const std::string what = error->message ? error->message : "D-Bus call failed";
  g_error_free(error);
  if (denied) throw GeoClueDenied();
  throw std::runtime_error(what);
}

// The C callback receives a single pointer, so the completer travels as a heap-allocated
// shared_ptr that the callback takes back and deletes on success and failure alike. The connection
// comes with a reference the caller must release.
platform::Task<GDBusConnection*> systemBus() {
  auto done = std::make_shared<platform::Completer<GDBusConnection*>>();
  auto task = done->task();
  g_bus_get(
      G_BUS_TYPE_SYSTEM, nullptr,
      [](GObject*, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<platform::Completer<GDBusConnection*>>> d(
            static_cast<std::shared_ptr<platform::Completer<GDBusConnection*>>*>(data));
        GError* error = nullptr;
        GDBusConnection* c = g_bus_get_finish(res, &error);
        if (!c) {
          (*d)->fail(std::make_exception_ptr(std::runtime_error(error ? error->message : "no system bus")));
          if (error) g_error_free(error);
          return;
        }
        (*d)->complete(c);
      },
      new std::shared_ptr<platform::Completer<GDBusConnection*>>(done));
  co_return co_await std::move(task);
}

// Carries raw pointers from the callback to the waiting coroutine, which takes over whichever one
// is set: a value on success, an error on failure.
struct CallResult {
  GVariant* value = nullptr;
  GError* error = nullptr;
};

// Strings are taken by value so the coroutine's frame owns them. A floating `params` is consumed
// by the D-Bus call and must not be released here. A reply that takes longer than 10000 ms becomes
// an error.
platform::Task<VariantRef> call(GDBusConnection* bus, std::string path, std::string iface, std::string method,
                                GVariant* params) {
  auto done = std::make_shared<platform::Completer<CallResult>>();
  auto task = done->task();
  g_dbus_connection_call(
      bus, kService, path.c_str(), iface.c_str(), method.c_str(), params, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
      nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<platform::Completer<CallResult>>> d(
            static_cast<std::shared_ptr<platform::Completer<CallResult>>*>(data));
        CallResult r;
        r.value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, &r.error);
        (*d)->complete(r);
      },
      new std::shared_ptr<platform::Completer<CallResult>>(done));
  CallResult r = co_await std::move(task);
  if (!r.value) throwError(r.error);
  co_return VariantRef(r.value);
}

platform::Task<void> setProperty(GDBusConnection* bus, std::string path, const char* name, GVariant* value) {
  // The "v" in the format wraps the value in the variant that Set expects and takes over its
  // floating reference.
  auto t = call(bus, path, "org.freedesktop.DBus.Properties", "Set",
                g_variant_new("(ssv)", "org.freedesktop.GeoClue2.Client", name, value));
  co_await std::move(t);
}

double doubleProp(GVariant* dict, const char* key, double fallback) {
  double v = fallback;
  // A key that is missing or holds another type than a double gives the fallback.
  if (!g_variant_lookup(dict, key, "d", &v)) return fallback;
  return v;
}

}  // namespace

platform::Task<PositionFix> GeoClueLocation::currentFix() {
  auto busTask = systemBus();
  GDBusConnection* bus = co_await std::move(busTask);
  // Declared before the unsubscriber, so it is destroyed after it and the connection is still
  // valid when the subscription is removed.
  std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> keep(bus, g_object_unref);
  auto clientTask = call(bus, "/org/freedesktop/GeoClue2/Manager", "org.freedesktop.GeoClue2.Manager", "GetClient", nullptr);
  VariantRef client = co_await std::move(clientTask);
  const gchar* clientPathRaw = nullptr;
  g_variant_get(client.v, "(&o)", &clientPathRaw);
  // "&o" only borrows the path from the reply, so it is copied.
  const std::string clientPath = clientPathRaw ? clientPathRaw : "";
  // GeoClue expects the desktop id before Start, so the properties are set first, one call at a
  // time.
  auto s1 = setProperty(bus, clientPath, "DesktopId", g_variant_new_string(kDesktopId));
  co_await std::move(s1);
  auto s2 = setProperty(bus, clientPath, "RequestedAccuracyLevel", g_variant_new_uint32(8));
  co_await std::move(s2);
  auto s3 = setProperty(bus, clientPath, "DistanceThreshold", g_variant_new_uint32(0));
  co_await std::move(s3);

  auto updated = std::make_shared<platform::Completer<std::string>>();
  auto updatedTask = updated->task();
  // The signal handler only borrows this pointer; the subscription's destroy function deletes it.
  auto* holder = new std::shared_ptr<platform::Completer<std::string>>(updated);
  // Subscribed before Start, so an update sent right after starting is not missed.
  const guint sub = g_dbus_connection_signal_subscribe(
      bus, kService, "org.freedesktop.GeoClue2.Client", "LocationUpdated", clientPath.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
        const gchar* oldPath = nullptr;
        const gchar* newPath = nullptr;
        g_variant_get(params, "(&o&o)", &oldPath, &newPath);
        (*static_cast<std::shared_ptr<platform::Completer<std::string>>*>(data))->complete(newPath ? newPath : "");
      },
      holder, [](gpointer data) { delete static_cast<std::shared_ptr<platform::Completer<std::string>>*>(data); });
  // Drops the subscription on every way out, including an exception from a later call.
  struct Unsubscribe {
    GDBusConnection* bus;
    guint id;
    ~Unsubscribe() { g_dbus_connection_signal_unsubscribe(bus, id); }
  } unsubscribe{bus, sub};
  auto start = call(bus, clientPath, "org.freedesktop.GeoClue2.Client", "Start", nullptr);
  co_await std::move(start);
  const std::string locationPath = co_await std::move(updatedTask);
  auto propsTask = call(bus, locationPath, "org.freedesktop.DBus.Properties", "GetAll",
                        g_variant_new("(s)", "org.freedesktop.GeoClue2.Location"));
  VariantRef props = co_await std::move(propsTask);
  auto stop = call(bus, clientPath, "org.freedesktop.GeoClue2.Client", "Stop", nullptr);
  try {
    co_await std::move(stop);
  } catch (const std::exception&) {
    // The fix is in; a failed stop only leaves the service to time the client out.
  }
  // GetAll replies with a one-element tuple holding the property dictionary. The child is a new
  // reference, released after the last lookup.
  GVariant* dict = g_variant_get_child_value(props.v, 0);
  PositionFix fix;
  fix.lat = doubleProp(dict, "Latitude", 0);
  fix.lng = doubleProp(dict, "Longitude", 0);
  fix.accuracy = doubleProp(dict, "Accuracy", 0);
  // GeoClue reports an unknown altitude as -DBL_MAX.
  const double alt = doubleProp(dict, "Altitude", NAN);
  // A missing altitude is already NaN and stays so, because comparing NaN with the limit is false.
  fix.altitude = alt < -1e300 ? NAN : alt;
  fix.speed = doubleProp(dict, "Speed", 0);
  fix.heading = doubleProp(dict, "Heading", 0);
  guint64 secs = 0, micros = 0;
  // The current time stands in when the service gives no timestamp. Otherwise the pair is seconds
  // and microseconds since the epoch: 100 and 250000 mean 100.25 s.
  std::chrono::system_clock::time_point at = std::chrono::system_clock::now();
  if (g_variant_lookup(dict, "Timestamp", "(tt)", &secs, &micros))
    at = std::chrono::system_clock::time_point(std::chrono::seconds(secs) + std::chrono::microseconds(micros));
  g_variant_unref(dict);
  fix.capturedAtIso = formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(at));
  co_return fix;
}

}  // namespace vantrel
