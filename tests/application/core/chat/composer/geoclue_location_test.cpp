// One position fix over the system bus. No GeoClue daemon can run here, so the bus is a private
// dbus-daemon: first without the service (and without any bus at all), then with a small fake of
// GeoClue's manager, client and location objects.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "application/core/chat/composer/geoclue_location.h"
#include "platform/async/async.h"
#include "support/private_bus.h"
#include "tests/platform/socketio/pump.h"

namespace vantrel {
namespace {

// GDBus parses this description and uses it to route calls to the fake's objects. The constructor
// picks the interfaces by position (0 manager, 1 client, 2 location), so their order here must
// stay the same.
constexpr const char* kXml = R"xml(<node>
  <interface name="org.freedesktop.GeoClue2.Manager">
    <method name="GetClient"><arg name="client" type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Client">
    <method name="Start"/><method name="Stop"/>
    <property name="DesktopId" type="s" access="readwrite"/>
    <property name="RequestedAccuracyLevel" type="u" access="readwrite"/>
    <property name="DistanceThreshold" type="u" access="readwrite"/>
    <signal name="LocationUpdated"><arg name="old" type="o"/><arg name="new" type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.GeoClue2.Location">
    <property name="Latitude" type="d" access="read"/>
    <property name="Longitude" type="d" access="read"/>
    <property name="Accuracy" type="d" access="read"/>
    <property name="Altitude" type="d" access="read"/>
    <property name="Speed" type="d" access="read"/>
    <property name="Heading" type="d" access="read"/>
    <property name="Timestamp" type="(tt)" access="read"/>
  </interface>
</node>)xml";

// The parts of GeoClue that one fix uses, on its own connection to the bus.
struct FakeGeoClue {
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* info = nullptr;
  // When set, GetClient answers with an access error, which imitates a user or system that refuses
  // location.
  bool deny = false;
  // This and the accuracy level record what the code under test writes to the client object, so
  // the test can check it afterwards.
  std::string desktopId;
  guint accuracyLevel = 0;
  // Set by the callback that reports the bus name as acquired. Until then callers can't reach the
  // fake by its name.
  bool owned = false;
  guint ownerId = 0;
  // Registration ids, kept so that the destructor can take the objects off the connection.
  std::vector<guint> objects;

  // The message bus flag makes GIO introduce the connection to the daemon, which gives it a unique
  // name. Without that it could not own the service name.
  explicit FakeGeoClue(const std::string& address) {
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // One set of handlers serves the three objects, so they tell requests apart by member name.
    static const GDBusInterfaceVTable vtable = {&FakeGeoClue::method, &FakeGeoClue::getProperty, &FakeGeoClue::setProperty, {}};
    objects.push_back(g_dbus_connection_register_object(bus, "/org/freedesktop/GeoClue2/Manager", info->interfaces[0],
                                                        &vtable, this, nullptr, nullptr));
    objects.push_back(g_dbus_connection_register_object(bus, "/org/freedesktop/GeoClue2/Client/1", info->interfaces[1],
                                                        &vtable, this, nullptr, nullptr));
    objects.push_back(g_dbus_connection_register_object(bus, "/org/freedesktop/GeoClue2/Location/1", info->interfaces[2],
                                                        &vtable, this, nullptr, nullptr));
    // The name is requested after the objects are registered, so a caller that finds the service
    // also finds its objects.
    ownerId = g_bus_own_name_on_connection(bus, "org.freedesktop.GeoClue2", G_BUS_NAME_OWNER_FLAGS_NONE,
                                           [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeGeoClue*>(self)->owned = true; },
                                           nullptr, this, nullptr);
  }
  // Undoes the constructor in reverse: the name and the objects go while the connection is still
  // open, then it is closed and released.
  ~FakeGeoClue() {
    g_bus_unown_name(ownerId);
    for (guint id : objects) g_dbus_connection_unregister_object(bus, id);
    g_dbus_node_info_unref(info);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }

  static void method(GDBusConnection* c, const gchar*, const gchar* path, const gchar*, const gchar* name, GVariant*,
                     GDBusMethodInvocation* call, gpointer data) {
    auto* self = static_cast<FakeGeoClue*>(data);
    if (std::string(name) == "GetClient") {
      if (self->deny) {
        // The reply uses up the invocation, and a call may be answered just once, hence the return
        // straight after it.
        g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.AccessDenied", "Geolocation disabled");
        return;
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(o)", "/org/freedesktop/GeoClue2/Client/1"));
      return;
    }
    // Start and Stop both get an empty reply. Start then also emits LocationUpdated, whose second
    // argument is the path of the new location object, so a fix has to come through the signal and
    // not through the reply.
    g_dbus_method_invocation_return_value(call, nullptr);
    if (std::string(name) == "Start")
      g_dbus_connection_emit_signal(c, nullptr, path, "org.freedesktop.GeoClue2.Client", "LocationUpdated",
                                    g_variant_new("(oo)", "/", "/org/freedesktop/GeoClue2/Location/1"), nullptr);
  }
  static GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                               gpointer data) {
    auto* self = static_cast<FakeGeoClue*>(data);
    const std::string n = name;
    if (n == "Latitude") return g_variant_new_double(47.4979);
    if (n == "Longitude") return g_variant_new_double(19.0402);
    if (n == "Accuracy") return g_variant_new_double(25);
    if (n == "Altitude") return g_variant_new_double(-1.7976931348623157e308);  // unknown
    if (n == "Speed") return g_variant_new_double(-1);
    if (n == "Heading") return g_variant_new_double(-1);
    // Seconds and microseconds: 1767225600 is midnight UTC on 1 January 2026, and 250000
    // microseconds add the .250 expected in capturedAtIso. The casts are needed because "t" reads
    // 64-bit values from variable arguments.
    if (n == "Timestamp") return g_variant_new("(tt)", guint64(1767225600), guint64(250000));
    if (n == "DesktopId") return g_variant_new_string(self->desktopId.c_str());
    return g_variant_new_uint32(self->accuracyLevel);
  }
  // Other writable properties, such as DistanceThreshold, are accepted without being stored; TRUE
  // reports the write as done.
  static gboolean setProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GVariant* value, GError**, gpointer data) {
    auto* self = static_cast<FakeGeoClue*>(data);
    const std::string n = name;
    // The returned pointer belongs to the variant, so the characters are copied into the string.
    if (n == "DesktopId") self->desktopId = g_variant_get_string(value, nullptr);
    if (n == "RequestedAccuracyLevel") self->accuracyLevel = g_variant_get_uint32(value);
    return TRUE;
  }
};

// Points the system bus address at a chosen bus for the lifetime of the object, then restores the
// environment so that later tests in the process see the former value.
struct ScopedSystemBus {
  std::string old;
  // Tells a variable that was unset from one that was set to an empty string, since the two are
  // restored differently.
  bool had = false;
  explicit ScopedSystemBus(const std::string& address) {
    if (const char* o = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
      old = o;
      had = true;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  ~ScopedSystemBus() {
    if (had)
      setenv("DBUS_SYSTEM_BUS_ADDRESS", old.c_str(), 1);
    else
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
};

// What the composer reports for a failed fix: refused, or any other failure.
std::string outcome(platform::Task<PositionFix> t) {
  // Handlers are tried from top to bottom, so the refusal is listed before the general failure.
  try {
    platform::blockOn(std::move(t), std::chrono::seconds(20));
    return "fix";
  } catch (const GeoClueDenied&) {
    return "denied";
  } catch (const std::exception&) {
    return "failed";
  }
}

TEST(GeoClueLocation, AbsentServiceFailsAndTheServiceGivesOneExactFix) {
  {
    // No system bus at all (nothing listens there).
    ScopedSystemBus none("unix:path=/nonexistent/vantrel-test-bus");
    EXPECT_EQ(outcome(GeoClueLocation::currentFix()), "failed");
  }
  // Declared first so that it is destroyed last: the fake closes its connection while the daemon
  // still runs.
  testsupport::PrivateSessionBus daemon;
  ASSERT_TRUE(daemon.ok()) << "dbus-daemon did not start";
  ScopedSystemBus system(daemon.address());
  // A bus without GeoClue on it.
  EXPECT_EQ(outcome(GeoClueLocation::currentFix()), "failed");

  FakeGeoClue geoclue(daemon.address());
  // The name is granted asynchronously, and its callback needs the main loop to run. Asking for a
  // fix earlier could still find the bus without the service.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return geoclue.owned; }));
  const PositionFix fix = platform::blockOn(GeoClueLocation::currentFix(), std::chrono::seconds(20));
  EXPECT_DOUBLE_EQ(fix.lat, 47.4979);
  EXPECT_DOUBLE_EQ(fix.lng, 19.0402);
  EXPECT_DOUBLE_EQ(fix.accuracy, 25);
  // The fake sends the lowest double for the altitude, and it has to arrive as NaN, not as a huge
  // negative height.
  EXPECT_TRUE(std::isnan(fix.altitude));
  EXPECT_EQ(fix.capturedAtIso, "2026-01-01T00:00:00.250Z");
  EXPECT_EQ(geoclue.desktopId, "one.brennic.vantrel");
  EXPECT_EQ(geoclue.accuracyLevel, 8u);  // exact
  // The same fake now refuses, so the outcome must change from a fix to "denied", distinct from
  // the "failed" of a missing service.
  geoclue.deny = true;
  EXPECT_EQ(outcome(GeoClueLocation::currentFix()), "denied");
}

}  // namespace
}  // namespace vantrel
