/*
 * Plays the server end of the desktop notification protocol inside the test process. GDBus passes
 * each incoming call to the static handler, which unpacks it, records it in notifies or closed,
 * and replies. Calls and the name-acquired callback arrive through the main context that was the
 * thread's default at construction, so a test has to keep that loop running and see owned turn
 * true before it counts on the name.
 */
#pragma once
// A notification daemon for tests: owns org.freedesktop.Notifications on its own connection to a
// bus, records every Notify and CloseNotification, and emits the daemon's signals on demand.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "application/services/notifications/freedesktop_notifications.h"

namespace testsupport {

using vantrel::FreedesktopNotifications;

// GDBus checks incoming calls against this description and rejects unknown methods or wrong
// argument types itself, so the handler can unpack without checking. The argument types here and
// the format strings in the handler have to change together.
inline constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

struct Notify {
  std::string appName;
  guint32 replacesId = 0;
  std::string icon, summary, body;
  std::vector<std::string> actions;
  std::string category, soundName;
  // Stays -1 when the call carried no urgency hint, which keeps that apart from a sent 0.
  int urgency = -1;
  bool suppressSound = false;
  gint32 expiry = 0;
  guint32 id = 0;  // what the daemon answered
};

// The daemon's side of the protocol, on its own connection to the bus.
struct FakeNotificationDaemon {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* info = nullptr;
  guint object = 0, ownerId = 0;
  bool owned = false;
  // New notifications get 100, 101 and so on, clear of the id 1 that filtered-out callers receive.
  guint32 nextId = 100;
  std::vector<Notify> notifies;
  std::vector<guint32> closed;
  // When set, only this process's calls count: other test processes on a shared bus notify too.
  guint32 onlyPid = 0;
  // What GetCapabilities answers ("body-markup": bodies are read as markup).
  std::vector<std::string> capabilities = {"actions", "body", "sound"};

  // Hands its own address to GDBus as user data for both callbacks, so the object has to stay
  // where it is until its destructor runs.
  explicit FakeNotificationDaemon(const std::string& address) {
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    info = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeNotificationDaemon::method, nullptr, nullptr, {}};
    object = g_dbus_connection_register_object(bus, FreedesktopNotifications::kObjectPath, info->interfaces[0], &vtable,
                                               this, nullptr, nullptr);
    // Returns before the name is held; owned is set later, from the main loop.
    ownerId = g_bus_own_name_on_connection(
        bus, FreedesktopNotifications::kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNotificationDaemon*>(self)->owned = true; },
        nullptr, this, nullptr);
  }
  ~FakeNotificationDaemon() {
    // The name and the object registration belong to the connection, so they are given back before
    // it is closed.
    g_bus_unown_name(ownerId);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(info);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }

  // Asks the bus itself and blocks for up to 2000 ms. A failed lookup gives 0, which never equals
  // a set onlyPid, so such a caller is treated as foreign.
  guint32 pidOf(const char* sender) {
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetConnectionUnixProcessID", g_variant_new("(s)", sender),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    guint32 pid = 0;
    if (r) {
      g_variant_get(r, "(u)", &pid);
      g_variant_unref(r);
    }
    return pid;
  }

  // The null destination broadcasts the signal to whoever subscribed. A fresh g_variant_new result
  // can be passed directly, as its floating reference is taken over.
  void emit(const char* signal, GVariant* params) {
    g_dbus_connection_emit_signal(bus, nullptr, FreedesktopNotifications::kObjectPath, "org.freedesktop.Notifications",
                                  signal, params, nullptr);
  }

  static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* params,
                     GDBusMethodInvocation* call, gpointer data) {
    auto* self = static_cast<FakeNotificationDaemon*>(data);
    const std::string m = name;
    // A foreign call still gets a reply, so its sender is not left waiting, but nothing is
    // recorded and no signal follows. With onlyPid at 0 the bus is not asked at all.
    if ((m == "Notify" || m == "CloseNotification") && self->onlyPid != 0 &&
        self->onlyPid != self->pidOf(g_dbus_method_invocation_get_sender(call))) {
      g_dbus_method_invocation_return_value(call, m == "Notify" ? g_variant_new("(u)", 1u) : nullptr);
      return;
    }
    if (m == "Notify") {
      Notify n;
      const char *app, *icon, *summary, *body;
      GVariantIter* actions;
      GVariant* hints;
      // The "&s" strings are borrowed from params and are copied into the record below; the
      // actions iterator and the hints are owned here and have to be freed.
      g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &n.replacesId, &icon, &summary, &body, &actions, &hints,
                    &n.expiry);
      n.appName = app;
      n.icon = icon;
      n.summary = summary;
      n.body = body;
      const char* a;
      while (g_variant_iter_next(actions, "&s", &a)) n.actions.push_back(a);
      g_variant_iter_free(actions);
      const char* s = nullptr;
      // A lookup fails on a missing key and on a wrong type alike, leaving the default: an urgency
      // sent as an int32 would be recorded as -1.
      if (g_variant_lookup(hints, "category", "&s", &s)) n.category = s;
      if (g_variant_lookup(hints, "sound-name", "&s", &s)) n.soundName = s;
      guchar urgency = 0;
      if (g_variant_lookup(hints, "urgency", "y", &urgency)) n.urgency = urgency;
      // GLib writes a gboolean, which is as wide as an int, so it cannot go straight into the bool
      // field.
      gboolean suppress = FALSE;
      if (g_variant_lookup(hints, "suppress-sound", "b", &suppress)) n.suppressSound = suppress;
      g_variant_unref(hints);
      // Replacing 100 answers 100 again and uses up no new id, yet adds a second entry to
      // notifies.
      n.id = n.replacesId != 0 ? n.replacesId : self->nextId++;
      self->notifies.push_back(n);
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", n.id));
    } else if (m == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(params, "(u)", &id);
      self->closed.push_back(id);
      g_dbus_method_invocation_return_value(call, nullptr);
      // Sent after the reply, also for an id that was never handed out. Reason 3 is the protocol's
      // value for closed by a CloseNotification call.
      self->emit("NotificationClosed", g_variant_new("(uu)", id, 3u));
    } else if (m == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      for (const auto& c : self->capabilities) g_variant_builder_add(&caps, "s", c.c_str());
      // Building the "as" value ends the builder and frees its contents, so no clear is needed.
      g_dbus_method_invocation_return_value(call, g_variant_new("(as)", &caps));
    } else {
      // GetServerInformation is the one declared method left for this branch.
      g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
    }
  }
};

}  // namespace testsupport
