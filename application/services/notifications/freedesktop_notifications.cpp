#include "application/services/notifications/freedesktop_notifications.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kServerDefaultExpiry = -1;
constexpr guchar kUrgencyNormal = 1;

// The bus has no server for the name and none it could start.
struct NoServer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::exception_ptr dbusError(GError* error) {
  std::string message = error ? error->message : "unknown D-Bus failure";
  const bool noServer = error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                                  g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
  if (error) g_error_free(error);
  if (noServer) return std::make_exception_ptr(NoServer(message));
  return std::make_exception_ptr(std::runtime_error(message));
}

// Runs a proxy call to its end on the main context; fails with the D-Bus error.
platform::Task<GVariant*> call(GDBusProxy* proxy, const char* method, GVariant* params) {
  auto completer = std::make_unique<platform::Completer<GVariant*>>();
  auto task = completer->task();
  g_dbus_proxy_call(
      proxy, method, params, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<platform::Completer<GVariant*>> c(static_cast<platform::Completer<GVariant*>*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), res, &error);
        if (!reply) c->fail(dbusError(error));
        else c->complete(reply);
      },
      completer.release());
  co_return co_await std::move(task);
}

// What a Notify call carries, as plain values a worker can own.
struct NotifyParams {
  std::string appName, icon, summary, body, actionLabel, category, sound;
  guint32 replaces = 0;
  bool suppressSound = false;
};

// A worker waits this long for the server's answer; it stands for the whole call.
constexpr int kNotifyTimeoutMs = 5000;

// Notify, built, sent and answered on a worker: the variant and its wire form cost the main thread
// some 0.1 ms a message. It goes where the proxy's calls go: the name's owner when there is one,
// else the name.
platform::Task<guint32> notifyOnWorker(GDBusProxy* proxy, NotifyParams n) {
  std::shared_ptr<GDBusConnection> bus(G_DBUS_CONNECTION(g_object_ref(g_dbus_proxy_get_connection(proxy))),
                                       [](GDBusConnection* c) { g_object_unref(c); });
  gchar* owner = g_dbus_proxy_get_name_owner(proxy);
  std::string destination = owner ? owner : g_dbus_proxy_get_name(proxy);
  g_free(owner);
  auto notify = [bus, destination = std::move(destination), n = std::move(n)]() -> guint32 {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", n.actionLabel.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string(n.category.c_str()));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(kUrgencyNormal));
    if (!n.sound.empty()) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(n.sound.c_str()));
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(n.suppressSound));
    GVariant* params = g_variant_new("(susssasa{sv}i)", n.appName.c_str(), n.replaces, n.icon.c_str(),
                                     n.summary.c_str(), n.body.c_str(), &actions, &hints, kServerDefaultExpiry);
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), destination.c_str(), FreedesktopNotifications::kObjectPath, kInterface,
                                    "Notify", params, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs,
                                    nullptr, &error);
    if (!reply) std::rethrow_exception(dbusError(error));
    guint32 serverId = 0;
    g_variant_get(reply, "(u)", &serverId);
    g_variant_unref(reply);
    return serverId;
  };
  // The server's id is only filed away for a later replace, close or tap, each of which comes in a
  // turn of the main loop of its own: the answer waits for the next turn instead of waking one.
  co_return co_await platform::runInWorkerUnhurried(std::move(notify));
}

std::string markupEscaped(const std::string& text) {
  gchar* e = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = e ? e : "";
  g_free(e);
  return out;
}

}  // namespace

FreedesktopNotifications::~FreedesktopNotifications() {
  if (proxy_) {
    if (signalHandler_) g_signal_handler_disconnect(proxy_, signalHandler_);
    if (ownerHandler_) g_signal_handler_disconnect(proxy_, ownerHandler_);
    g_object_unref(proxy_);
  }
}

platform::Task<void> FreedesktopNotifications::initialize(DesktopNotificationDefaults defaults,
                                                          DesktopActivationHandler onActivated) {
  defaults_ = std::move(defaults);
  onActivated_ = std::move(onActivated);
  auto completer = std::make_unique<platform::Completer<GDBusProxy*>>();
  auto task = completer->task();
  // The daemon may start later or be replaced: the proxy follows the name, so only a missing
  // session bus fails here.
  g_dbus_proxy_new_for_bus(
      G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr, kBusName, kObjectPath, kInterface,
      nullptr,
      [](GObject*, GAsyncResult* res, gpointer data) {
        std::unique_ptr<platform::Completer<GDBusProxy*>> c(static_cast<platform::Completer<GDBusProxy*>*>(data));
        GError* error = nullptr;
        GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(res, &error);
        if (!proxy) c->fail(dbusError(error));
        else c->complete(proxy);
      },
      completer.release());
  GDBusProxy* proxy = co_await std::move(task);
  if (proxy_) {
    g_object_unref(proxy);
    co_return;
  }
  proxy_ = proxy;
  signalHandler_ = g_signal_connect(proxy_, "g-signal", G_CALLBACK(&FreedesktopNotifications::onSignal), this);
  // Another server may read bodies otherwise; and a missing one has come.
  ownerHandler_ = g_signal_connect(proxy_, "notify::g-name-owner", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                     auto* me = static_cast<FreedesktopNotifications*>(self);
                                     me->readsMarkup_.reset();
                                     me->serverMissing_ = false;
                                   }),
                                   this);
}

void FreedesktopNotifications::onSignal(GDBusProxy*, const char*, const char* signal, GVariant* params,
                                        gpointer self) {
  static_cast<FreedesktopNotifications*>(self)->handleSignal(signal, params);
}

void FreedesktopNotifications::handleSignal(const char* signal, GVariant* params) {
  const std::string name = signal ? signal : "";
  if (name == "ActivationToken" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    // Sent just before the action it belongs to: the proof of the user's tap that lets the window
    // come up in front.
    guint32 serverId = 0;
    const char* token = nullptr;
    g_variant_get(params, "(u&s)", &serverId, &token);
    if (payloads_.count(serverId) && token && *token) activationTokens_[serverId] = token;
    return;
  }
  if (name == "ActionInvoked" && g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) {
    guint32 serverId = 0;
    const char* action = nullptr;
    g_variant_get(params, "(u&s)", &serverId, &action);
    auto it = payloads_.find(serverId);
    // Only our notifications, and only their one action (the default).
    if (it == payloads_.end() || std::string(action ? action : "") != "default") return;
    const std::string payload = it->second;
    std::string token;
    if (auto t = activationTokens_.find(serverId); t != activationTokens_.end()) {
      token = std::move(t->second);
      activationTokens_.erase(t);
    }
    if (onActivated_) onActivated_(payload, token);
    return;
  }
  if (name == "NotificationClosed" && g_variant_is_of_type(params, G_VARIANT_TYPE("(uu)"))) {
    guint32 serverId = 0, reason = 0;
    g_variant_get(params, "(uu)", &serverId, &reason);
    // Gone from the screen: the next one of that conversation is a new notification.
    forgetServerId(serverId);
  }
}

void FreedesktopNotifications::forgetServerId(std::uint32_t serverId) {
  payloads_.erase(serverId);
  activationTokens_.erase(serverId);
  if (auto it = ownIds_.find(serverId); it != ownIds_.end()) {
    if (auto s = serverIds_.find(it->second); s != serverIds_.end() && s->second == serverId) serverIds_.erase(s);
    ownIds_.erase(it);
  }
}

platform::Task<void> FreedesktopNotifications::show(DesktopNotification n) {
  const std::int32_t id = n.id;
  if (auto w = waiting_.find(id); w != waiting_.end()) {
    // It sounds when any of those it stands for would have.
    n.suppressSound = n.suppressSound && w->second.notification.suppressSound;
    w->second.notification = std::move(n);
    co_return;
  }
  const auto now = platform::clock().steadyNow();
  if (const auto last = sentAt_.find(id); last != sentAt_.end() && now - last->second < kMinReplaceInterval) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(last->second + kMinReplaceInterval - now);
    auto& w = waiting_[id];
    w.notification = std::move(n);
    w.timer = platform::Timer::once(wait, [this, id] { sendWaiting(id); });
    co_return;
  }
  sentAt_[id] = now;
  auto sent = send(std::move(n));
  co_await std::move(sent);
}

void FreedesktopNotifications::sendWaiting(std::int32_t id) {
  const auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  DesktopNotification n = std::move(it->second.notification);
  waiting_.erase(it);
  sentAt_[id] = platform::clock().steadyNow();
  sends_.spawn([this, n = std::move(n)]() mutable -> platform::Task<void> {
    try {
      auto sent = send(std::move(n));
      co_await std::move(sent);
    } catch (const std::exception& e) {
      g_message("notification failed: %s", e.what());
    }
  });
}

platform::Task<void> FreedesktopNotifications::send(DesktopNotification n) {
  return calls_.run([this, n = std::move(n)]() mutable { return showNow(std::move(n)); });
}

platform::Task<void> FreedesktopNotifications::cancel(std::int32_t id) {
  // Withdrawn: what waited goes too, and the next one is a new notification, shown at once.
  waiting_.erase(id);
  sentAt_.erase(id);
  return calls_.run([this, id] { return cancelNow(id); });
}

platform::Task<bool> FreedesktopNotifications::readsMarkup() {
  if (readsMarkup_) co_return *readsMarkup_;
  bool markup = false;
  try {
    GVariant* reply = co_await call(proxy_, "GetCapabilities", nullptr);
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
      GVariantIter* caps = nullptr;
      g_variant_get(reply, "(as)", &caps);
      const char* cap = nullptr;
      while (g_variant_iter_next(caps, "&s", &cap)) markup = markup || std::strcmp(cap, "body-markup") == 0;
      g_variant_iter_free(caps);
    }
    g_variant_unref(reply);
  } catch (const NoServer&) {
    serverMissing_ = true;
    throw;
  } catch (const std::exception&) {
    // Not known: escaped, so no server reads a peer's text as markup.
    co_return true;
  }
  readsMarkup_ = markup;
  co_return markup;
}

platform::Task<void> FreedesktopNotifications::showNow(DesktopNotification n) {
  if (!proxy_) throw std::runtime_error("not initialised");
  // Without a server each message would cost two failing round trips through the bus (and a
  // line in the log); the first failure was reported, the later ones go unshown quietly. The
  // proxy follows the name, so a server that comes later resets this.
  if (serverMissing_) {
    gchar* owner = g_dbus_proxy_get_name_owner(proxy_);
    const bool stillMissing = owner == nullptr;
    g_free(owner);
    if (stillMissing) co_return;
    serverMissing_ = false;
  }
  // The summary is plain text to every server; the body only to those that do not read markup.
  const bool markup = co_await readsMarkup();
  const auto known = serverIds_.find(n.id);
  NotifyParams params;
  params.appName = kAppName;
  params.replaces = known == serverIds_.end() ? 0 : known->second;
  params.icon = n.iconPath.empty() ? defaults_.iconPath : n.iconPath;
  // Only the id and the payload are read after the call: the texts move to the worker.
  params.summary = std::move(n.summary);
  params.body = markup ? markupEscaped(n.body) : std::move(n.body);
  params.actionLabel = defaults_.actionLabel;
  params.category = std::move(n.category);
  params.sound = n.soundName.empty() ? defaults_.soundName : n.soundName;
  params.suppressSound = n.suppressSound;
  const guint32 replaces = params.replaces;
  guint32 serverId = 0;
  try {
    auto sent = notifyOnWorker(proxy_, std::move(params));
    serverId = co_await std::move(sent);
  } catch (const NoServer&) {
    serverMissing_ = true;
    throw;
  }
  if (replaces != 0 && replaces != serverId) forgetServerId(replaces);
  serverIds_[n.id] = serverId;
  ownIds_[serverId] = n.id;
  payloads_[serverId] = std::move(n.payload);
}

platform::Task<void> FreedesktopNotifications::cancelNow(std::int32_t id) {
  if (!proxy_) throw std::runtime_error("not initialised");
  const auto it = serverIds_.find(id);
  if (it == serverIds_.end()) co_return;
  const guint32 serverId = it->second;
  forgetServerId(serverId);
  GVariant* reply = co_await call(proxy_, "CloseNotification", g_variant_new("(u)", serverId));
  g_variant_unref(reply);
}

}  // namespace vantrel
