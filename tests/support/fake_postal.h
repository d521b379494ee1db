/*
 * Construction starts a thread that connects to the session bus, requests the name and then runs a
 * main loop until the destructor quits it and joins. Incoming calls reach filter() on GDBus's own
 * worker thread, which stores a Received under mu_ and sends an empty reply; received() copies the
 * list under the same lock. The constructor returns even when the connection or the name failed,
 * so a test checks owned() first.
 */
#pragma once
// A Postal service for tests: owns one bus name on its own connection and thread (so synchronous
// callers on the test thread are answered), answers every Post and records it.
#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct Received {
  std::string objectPath, interfaceName, appId, card;
};

class FakePostal {
 public:
  explicit FakePostal(std::string busName, std::string iface) : busName_(std::move(busName)), iface_(std::move(iface)) {
    // Started in the body, not the initializer list: thread_ is declared before loop_, mu_ and
    // cv_, which run() uses.
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return ready_; });
  }
  ~FakePostal() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  std::vector<Received> received() {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  void run() {
    GMainContext* ctx = g_main_context_new();
    g_main_context_push_thread_default(ctx);
    loop_ = g_main_loop_new(ctx, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* conn = address ? g_dbus_connection_new_for_address_sync(
                                          address,
                                          static_cast<GDBusConnectionFlags>(
                                              G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                          nullptr, nullptr, nullptr)
                                    : nullptr;
    g_free(address);
    if (conn) {
      // Hooked up before the name is requested, so a Post that arrives as soon as the name is
      // granted is seen.
      g_dbus_connection_add_filter(conn, &FakePostal::filter, this, nullptr);
      // Flag 4 asks the bus not to queue us: for a name already taken the reply is 3, not 1, and
      // owned_ stays false, as it does when the call fails.
      GVariant* r = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", busName_.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (r) {
        guint code = 0;
        g_variant_get(r, "(u)", &code);
        owned_ = code == 1;
        g_variant_unref(r);
      }
    }
    {
      // Reached on failure too, or the constructor would wait forever.
      std::lock_guard lock(mu_);
      ready_ = true;
    }
    cv_.notify_all();
    g_main_loop_run(loop_);
    if (conn) {
      g_dbus_connection_close_sync(conn, nullptr, nullptr);
      g_object_unref(conn);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
  }

  // Answers every method call addressed to us; records Post.
  static GDBusMessage* filter(GDBusConnection* conn, GDBusMessage* msg, gboolean incoming, gpointer data) {
    auto* self = static_cast<FakePostal*>(data);
    if (!incoming || g_dbus_message_get_message_type(msg) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return msg;
    const char* member = g_dbus_message_get_member(msg);
    // Returning msg passes it on to GDBus's normal handling. The interface is not compared, so a
    // Post on any interface is recorded.
    if (!member || std::string(member) != "Post") return msg;
    Received rec;
    rec.objectPath = g_dbus_message_get_path(msg);
    rec.interfaceName = g_dbus_message_get_interface(msg) ? g_dbus_message_get_interface(msg) : "";
    GVariant* body = g_dbus_message_get_body(msg);
    // A body of another type, say (s), is still recorded and answered, with appId and card empty.
    if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)"))) {
      const char *app = nullptr, *card = nullptr;
      g_variant_get(body, "(&s&s)", &app, &card);
      rec.appId = app;
      rec.card = card;
    }
    {
      // Recorded before the reply goes out, so a synchronous caller finds its Post in received()
      // once the call returns.
      std::lock_guard lock(self->mu_);
      self->received_.push_back(rec);
    }
    GDBusMessage* reply = g_dbus_message_new_method_reply(msg);
    g_dbus_connection_send_message(conn, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
    // The filter owns msg, and returning null consumes it, so its reference is dropped here.
    g_object_unref(msg);
    return nullptr;
  }

  std::string busName_, iface_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  std::atomic<bool> owned_{false};
  std::vector<Received> received_;
};

}  // namespace testsupport
