// The screen holds reach the desktop through GTK's application inhibit: a session manager on the
// session bus (in a thread of its own, as GTK asks it synchronously) sees one idle inhibit while
// the gallery's and the floating video's holds overlap, and its release only when the last goes.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "application/core/shell/keep_screen_on.h"
#include "application/features.h"
#include "support/gui_helpers.h"

namespace {

// GDBus checks calls and replies against these signatures, so they must agree with the format
// strings in method(): Inhibit takes (susu) and answers (u), and Uninhibit answers with nothing.
constexpr const char* kSessionManagerXml = R"(<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>)";

// org.gnome.SessionManager on its own connection and main loop.
class FakeSessionManager {
 public:
  // Waits until run() has stored loop_ and tried to claim the name, so the destructor has a loop
  // to quit. It does not wait for the name itself: owned() turns true later, from a callback that
  // needs the loop running.
  FakeSessionManager() {
    thread_ = std::thread([this] { run(); });
    while (!ready_) std::this_thread::yield();
  }
  // Quitting the loop lets run() clean up on its own thread. The join must come before the members
  // go, as run() and method() use them through this.
  ~FakeSessionManager() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    // Must precede the object registration and the name request: GDBus delivers their callbacks to
    // the context that is the thread's default at the time of the call. Otherwise they would land
    // on the main context, which is blocked while GTK waits for an answer.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A connection of its own rather than the process's shared one, so closing it at the end
    // leaves GTK's untouched. Without a bus it is null, object and owner stay 0, and owned_ never
    // turns true.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kSessionManagerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeSessionManager::method, nullptr, nullptr, {}};
    const guint object = bus ? g_dbus_connection_register_object(bus, "/org/gnome/SessionManager", info->interfaces[0],
                                                                 &vtable, this, nullptr, nullptr)
                             : 0;
    const guint owner = bus ? g_bus_own_name_on_connection(
                                  bus, "org.gnome.SessionManager", G_BUS_NAME_OWNER_FLAGS_NONE,
                                  [](GDBusConnection*, const gchar*, gpointer self) {
                                    static_cast<FakeSessionManager*>(self)->owned_ = true;
                                  },
                                  nullptr, this, nullptr)
                            : 0;
    ready_ = true;
    g_main_loop_run(loop_);
    // Undone in reverse: the name and the object go while the connection is still open, and the
    // context last.
    if (owner) g_bus_unown_name(owner);
    if (object) g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(info);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* params,
                     GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeSessionManager*>(data);
    // Runs on the manager's thread while the test reads calls_ from its own, hence the lock here
    // and in calls().
    std::lock_guard lock(self->mutex_);
    if (g_str_equal(name, "Inhibit")) {
      const gchar *app = nullptr, *reason = nullptr;
      guint32 xid = 0, flags = 0;
      // The & in the format borrows the strings from params, so they are not freed and are copied
      // into the log entry.
      g_variant_get(params, "(&su&su)", &app, &xid, &reason, &flags);
      // Incremented before use: from 70 the first cookie is 71, the number the test expects in
      // both the Inhibit and the Uninhibit entry.
      const guint32 cookie = ++self->nextCookie_;
      self->calls_.push_back("Inhibit " + std::string(reason) + " flags " + std::to_string(flags) + " -> " +
                             std::to_string(cookie));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    } else if (g_str_equal(name, "Uninhibit")) {
      guint32 cookie = 0;
      g_variant_get(params, "(u)", &cookie);
      self->calls_.push_back("Uninhibit " + std::to_string(cookie));
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (g_str_equal(name, "RegisterClient")) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", "/org/gnome/SessionManager/Client1"));
    } else {
      // IsInhibited is the one declared method left, and its answer is a constant no. Neither it
      // nor RegisterClient is logged, so calls() holds inhibits and releases alone.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    }
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> ready_{false}, owned_{false};
  std::mutex mutex_;
  std::vector<std::string> calls_;
  guint32 nextCookie_ = 70;
};

TEST(KeepScreenOnInhibitGuiTest, OverlappingHoldsMakeOneIdleInhibitThatTheLastReleaseLifts) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  FakeSessionManager manager;
  // The name must be owned before the application registers below, because GTK looks for a session
  // manager when the application starts up.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return manager.owned(); })) << "the session manager's name";
  vantrel::ensureFeaturesRegistered();  // the media viewers install GTK's inhibit as the port
  GtkApplication* app = gtk_application_new("one.brennic.vantrel.inhibittest", G_APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(g_application_register(G_APPLICATION(app), nullptr, nullptr));
  g_application_set_default(G_APPLICATION(app));
  {
    vantrel::KeepScreenOnHold gallery("Playing a video"), pip("Playing a video");
    gallery.set(true);
    pip.set(true);
    gallery.set(false);  // the hand-off: still inhibited
    EXPECT_TRUE(vantrel::keepScreenOnInhibited());
    // Read without pumping, as the Inhibit call has been answered by the time set(true) returns.
    // Flag 8 is GTK's idle inhibit. A single entry shows that the second hold asked for nothing
    // new and the first one's release sent nothing.
    EXPECT_EQ(manager.calls(), (std::vector<std::string>{"Inhibit Playing a video flags 8 -> 71"}));
    pip.set(false);
  }
  // GTK sends the release without waiting for its answer.
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return manager.calls().size() >= 2; }));
  // Compares the whole list, so an extra inhibit, a second release or a wrong cookie fails here.
  EXPECT_EQ(manager.calls(), (std::vector<std::string>{"Inhibit Playing a video flags 8 -> 71", "Uninhibit 71"}));
  g_application_set_default(nullptr);
  g_object_unref(app);
}

}  // namespace
