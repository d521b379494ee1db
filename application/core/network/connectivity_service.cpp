/*
 * Asks NetworkManager over the system D-Bus which connections are active and reports their kinds.
 * A check reads the list of active connections, then the type of each one. Watching for changes
 * subscribes once to property signals, and each signal runs a full check whose report goes to the
 * stream. GLib's callbacks are turned into awaitable tasks by completers, and the bus connection
 * is opened on first use and shared afterwards.
 */
#include "application/core/network/connectivity_service.h"

#include <gio/gio.h>

#include <stdexcept>
#include <string>

#include "platform/async/completer.h"

namespace vantrel {
namespace {

constexpr const char* kNmName = "org.freedesktop.NetworkManager";
constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
constexpr const char* kNmIface = "org.freedesktop.NetworkManager";
constexpr const char* kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr int kCallTimeoutMs = 3000;

struct GErrorText {
  // Takes over the error and frees it, so the caller must not touch it again; null is allowed.
  static std::string take(GError* e) {
    std::string s = e && e->message ? e->message : "unknown error";
    if (e) g_error_free(e);
    return s;
  }
};

// One D-Bus Properties.Get as a task.
platform::Task<GVariant*> getProperty(GDBusConnection* bus, std::string path, std::string iface,
                                      std::string name) {
  auto completer = std::make_shared<platform::Completer<GVariant*>>();
  // A C callback carries only a plain pointer, so a heap copy of the shared pointer travels
  // through it and keeps the completer alive until the reply.
  auto* holder = new std::shared_ptr<platform::Completer<GVariant*>>(completer);
  g_dbus_connection_call(
      bus, kNmName, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", iface.c_str(), name.c_str()), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        // Takes the heap copy back, so it is deleted on the failure path as well as on success.
        std::unique_ptr<std::shared_ptr<platform::Completer<GVariant*>>> c(
            static_cast<std::shared_ptr<platform::Completer<GVariant*>>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
        if (!reply) {
          (*c)->fail(std::runtime_error(GErrorText::take(error)));
          return;
        }
        GVariant* value = nullptr;
        // Unpacking "v" gives a new reference to the inner value. It therefore outlives the reply
        // released next, and whoever awaits the task must unref it.
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        (*c)->complete(value);
      },
      holder);
  co_return co_await completer->task();
}

class NetworkManagerConnectivity : public ConnectivityService,
                                   public std::enable_shared_from_this<NetworkManagerConnectivity> {
 public:
  ~NetworkManagerConnectivity() override {
    // The signal callback holds a bare pointer to this object, so the subscription has to go
    // before the object does, and while the bus reference is still held.
    if (bus_ && signalId_) g_dbus_connection_signal_unsubscribe(bus_, signalId_);
    if (bus_) g_object_unref(bus_);
  }

  platform::Task<ConnectivityReport> checkConnectivity() override {
    GDBusConnection* bus = co_await connection();
    // A failure here reaches the caller, unlike one for a single connection further down.
    GVariant* active = co_await getProperty(bus, kNmPath, kNmIface, "ActiveConnections");
    // Copied into strings because "&o" only lends pointers into the variant, which is released
    // before the next queries.
    std::vector<std::string> paths;
    GVariantIter it;
    const char* path = nullptr;
    g_variant_iter_init(&it, active);
    while (g_variant_iter_next(&it, "&o", &path)) paths.emplace_back(path);
    g_variant_unref(active);
    ConnectivityReport report;
    for (const auto& p : paths) {
      try {
        GVariant* type = co_await getProperty(bus, p, kActiveIface, "Type");
        // The string belongs to the variant, so it is converted before the unref. Kinds may
        // repeat, one entry per connection that answered.
        report.push_back(connectivityKindFromNetworkManagerType(g_variant_get_string(type, nullptr)));
        g_variant_unref(type);
      } catch (const std::exception&) {
        // A connection that went away between the two calls is simply not there.
      }
    }
    // A report is never empty: no active connection, or none that answered, reads as a single
    // none.
    if (report.empty()) report.push_back(ConnectivityKind::none);
    co_return report;
  }

  platform::Stream<ConnectivityReport> changes() override {
    // Subscribing sends no report by itself; the current state comes from checkConnectivity.
    subscribe();
    return controller_.stream();
  }

 private:
  platform::Task<GDBusConnection*> connection() {
    if (bus_) co_return bus_;
    auto completer = std::make_shared<platform::Completer<GDBusConnection*>>();
    auto* holder = new std::shared_ptr<platform::Completer<GDBusConnection*>>(completer);
    g_bus_get(
        G_BUS_TYPE_SYSTEM, nullptr,
        [](GObject*, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<platform::Completer<GDBusConnection*>>> c(
              static_cast<std::shared_ptr<platform::Completer<GDBusConnection*>>*>(data));
          GError* error = nullptr;
          GDBusConnection* bus = g_bus_get_finish(res, &error);
          if (!bus)
            (*c)->fail(std::runtime_error(GErrorText::take(error)));
          else
            (*c)->complete(bus);
        },
        holder);
    GDBusConnection* bus = co_await completer->task();
    // Two callers can both find bus_ empty and wait at the same time. The later one drops its
    // extra reference and returns the stored connection.
    if (bus_)
      g_object_unref(bus);  // another caller got there first
    else
      bus_ = bus;
    co_return bus_;
  }

  // NetworkManager announces changes of its active connections as property changes; each one
  // leads to a fresh query, so a report always reflects the whole current set.
  void subscribe() {
    if (subscribing_) return;
    // Set before the asynchronous part starts, so a second call during the wait does not register
    // the signal twice.
    subscribing_ = true;
    std::weak_ptr<NetworkManagerConnectivity> weak = weak_from_this();
    // The weak pointer is a parameter, not a capture: the coroutine's frame keeps a copy of it,
    // while captures would vanish with the temporary lambda at the end of this statement.
    [](std::weak_ptr<NetworkManagerConnectivity> weak) -> platform::Task<void> {
      // From here the strong reference keeps the object alive across the wait for the bus.
      auto self = weak.lock();
      if (!self) co_return;
      GDBusConnection* bus = nullptr;
      try {
        bus = co_await self->connection();
      } catch (const std::exception& e) {
        g_message("NetworkManager connectivity: %s", e.what());
        co_return;
      }
      self->signalId_ = g_dbus_connection_signal_subscribe(
          bus, kNmName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kNmPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
            static_cast<NetworkManagerConnectivity*>(data)->requery();
          },
          self.get(), nullptr);
    }(weak).detach();
  }

  void requery() {
    std::weak_ptr<NetworkManagerConnectivity> weak = weak_from_this();
    [](std::weak_ptr<NetworkManagerConnectivity> weak) -> platform::Task<void> {
      auto self = weak.lock();
      if (!self) co_return;
      // A failed query is only logged: the stream gets no report for that signal and the next
      // signal tries again.
      try {
        ConnectivityReport report = co_await self->checkConnectivity();
        self->controller_.add(report);
      } catch (const std::exception& e) {
        g_message("NetworkManager connectivity: %s", e.what());
      }
    }(weak).detach();
  }

  // Holds one reference, released by the destructor; null until the first successful connection.
  GDBusConnection* bus_ = nullptr;
  // 0 means no subscription.
  guint signalId_ = 0;
  bool subscribing_ = false;
  platform::StreamController<ConnectivityReport> controller_;
};

ConnectivityServiceFactory& factory() {
  // Created on first use, so it is ready whenever the setter or the maker is first called.
  static ConnectivityServiceFactory f = makeNetworkManagerConnectivity;
  return f;
}

}  // namespace

bool reportHasLink(const ConnectivityReport& report) {
  // One real kind is enough: none with wifi is a link, while an empty report or only none is not.
  for (auto k : report)
    if (k != ConnectivityKind::none) return true;
  return false;
}

// Compares whole type strings exactly. An unknown type becomes other, which still counts as a link
// in reportHasLink.
ConnectivityKind connectivityKindFromNetworkManagerType(const std::string& type) {
  if (type == "802-11-wireless" || type == "wifi-p2p") return ConnectivityKind::wifi;
  if (type == "802-3-ethernet" || type == "bond" || type == "bridge" || type == "vlan" || type == "team")
    return ConnectivityKind::ethernet;
  if (type == "gsm" || type == "cdma") return ConnectivityKind::mobile;
  if (type == "vpn" || type == "wireguard" || type == "tun") return ConnectivityKind::vpn;
  if (type == "bluetooth") return ConnectivityKind::bluetooth;
  // The loopback connection NetworkManager shows on every machine reaches nothing.
  if (type == "loopback") return ConnectivityKind::none;
  return ConnectivityKind::other;
}

// Affects only services made afterwards; existing ones stay as they are.
void setConnectivityServiceFactory(ConnectivityServiceFactory f) { factory() = std::move(f); }

std::shared_ptr<ConnectivityService> makeConnectivityService() { return factory()(); }

std::shared_ptr<ConnectivityService> makeNetworkManagerConnectivity() {
  // It must live in a shared_ptr: otherwise weak_from_this would be empty, and subscribing and
  // querying again would end without doing anything.
  return std::make_shared<NetworkManagerConnectivity>();
}

}  // namespace vantrel
