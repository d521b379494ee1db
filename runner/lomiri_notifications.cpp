/*
 * Answers two channel calls: "isAvailable" says whether a Postal service can be reached, and
 * "show" turns the arguments into a JSON card and posts it over the session bus. The environment,
 * the bus and the os-release text come in as functions, so each is read only when an answer
 * depends on it. Two service names are tried in a fixed order, com.lomiri.Postal and then
 * com.ubuntu.Postal. The D-Bus calls are synchronous and hold up the calling thread until the
 * reply or a 1500 ms timeout.
 */
#include "runner/lomiri_notifications.h"

#include <cstdio>
#include <memory>

namespace runner {
namespace {

std::optional<std::string> readOsRelease() {
  gchar* text = nullptr;
  gsize len = 0;
  if (!g_file_get_contents("/etc/os-release", &text, &len, nullptr)) return std::nullopt;
  std::string s(text, len);
  g_free(text);
  return s;
}

// The shared session connection, kept for the process once it was found.
GDBusConnection* sessionBus() {
  static GDBusConnection* bus = nullptr;
  // A failed connection is not remembered: the next call tries again. The one reference taken here
  // is kept, so callers borrow the pointer and must not unref it.
  if (!bus) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus;
}

// A missing variable or an unreadable file counts as containing nothing.
bool contains(const std::optional<std::string>& v, const char* needle) {
  return v && v->find(needle) != std::string::npos;
}

// The fallback covers a missing key or a value that isn't a string; an empty string that was sent
// is kept as it is.
std::string stringEntry(const engine::Value& args, const char* key, const std::string& fallback) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

bool tryPost(GDBusConnection* bus, const std::string& name, const std::string& path,
             const std::string& iface, const std::string& card) {
  // Asking for the owner first keeps Post from being sent to an unowned name, which could make the
  // bus try to start a service for it.
  if (!bus || !BusNameHasOwner(bus, name.c_str())) return false;
  GError* error = nullptr;
  // The floating parameter tuple is consumed by the call, so it needs no unref. No reply type is
  // demanded: an answer without an error counts as success.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, name.c_str(), path.c_str(), iface.c_str(), "Post",
      g_variant_new("(ss)", kPostalAppId, card.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 1500,
      nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return true;
  }
  g_warning("Postal Post failed on %s: %s", name.c_str(),
            error && error->message ? error->message : "unknown");
  g_clear_error(&error);
  return false;
}

}  // namespace

// An object path element may hold only letters, digits and underscores, so each of these two
// characters becomes "_" and its hex code: "a.b-c" gives "a_2eb_2dc". Other characters pass
// unchanged.
std::string postalObjectPathSegment(const std::string& appId) {
  std::string out;
  for (char c : appId) {
    if (c == '.')
      out += "_2e";
    else if (c == '-')
      out += "_2d";
    else
      out += c;
  }
  return out;
}

// Gives the inside of a JSON string, without the quotes around it; null gives an empty text.
std::string jsonEscape(const char* text) {
  if (!text) return {};
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Unsigned, because bytes of UTF-8 text above 0x7f would be negative in a signed char and fall
    // under the 0x20 test below; this way they pass through unchanged.
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// The JSON is joined by hand, so any text that varies must go through jsonEscape or a quote in a
// title would break the card. The app id goes in as it is, being a constant with nothing to
// escape.
std::string buildPostalCard(const std::string& messageId, const std::string& title,
                            const std::string& body, const std::string& icon) {
  return "{\"message\":\"" + jsonEscape(messageId.c_str()) + "\",\"notification\":{\"card\":{\"summary\":\"" +
         jsonEscape(title.c_str()) + "\",\"body\":\"" + jsonEscape(body.c_str()) + "\",\"icon\":\"" +
         jsonEscape(icon.c_str()) + "\",\"persist\":true,\"popup\":true,\"actions\":[\"appid://" +
         kPostalAppId + "\"]},\"sound\":\"message-new-instant\",\"vibrate\":true}}";
}

// Wider than isLomiriMobile: any non-empty FORM_FACTOR is enough, "desktop" included. The
// os-release text is fetched last, when the environment has settled nothing.
bool isLomiriLikeSession(const EnvLookup& env, const std::function<std::optional<std::string>()>& osRelease) {
  auto ff = env("FORM_FACTOR");
  if (ff && !ff->empty()) return true;
  auto current = env("XDG_CURRENT_DESKTOP");
  if (contains(current, "Lomiri") || contains(current, "lomiri") || contains(current, "Unity")) return true;
  auto session = env("XDG_SESSION_DESKTOP");
  if (contains(session, "lomiri") || contains(session, "ubuntu-touch")) return true;
  auto os = osRelease();
  return contains(os, "Ubuntu Touch") || contains(os, "UBports");
}

// Each path answers the result exactly once before returning. "show" does not repeat the session
// test; it relies on the owner check in tryPost.
void handleLomiriNotificationCall(const engine::MethodCall& call, engine::MethodResult& result,
                                  const BusProvider& busProvider, const EnvLookup& env,
                                  const std::function<std::optional<std::string>()>& osRelease) {
  if (call.method == "isAvailable") {
    if (!isLomiriLikeSession(env, osRelease)) {
      result.success(false);
      return;
    }
    GDBusConnection* bus = busProvider();
    if (!bus) {
      result.success(false);
      return;
    }
    result.success(static_cast<bool>(BusNameHasOwner(bus, "com.lomiri.Postal") ||
                                      BusNameHasOwner(bus, "com.ubuntu.Postal")));
    return;
  }
  if (call.method == "show") {
    if (!call.arguments.is_object()) {
      result.error("bad_args", "Expected map arguments");
      return;
    }
    const auto& a = call.arguments;
    std::string card = buildPostalCard(stringEntry(a, "messageId", "vantrel"), stringEntry(a, "title", "Vantrel"),
                                       stringEntry(a, "body", ""), stringEntry(a, "iconPath", ""));
    std::string segment = postalObjectPathSegment(kPostalAppId);
    GDBusConnection* bus = busProvider();
    // The second service is tried when the first has no owner or its Post fails. With two bus
    // calls per name, the longest wait is 4 x 1500 ms, or 6 seconds.
    bool ok = tryPost(bus, "com.lomiri.Postal", "/com/lomiri/Postal/" + segment, "com.lomiri.Postal", card) ||
              tryPost(bus, "com.ubuntu.Postal", "/com/ubuntu/Postal/" + segment, "com.ubuntu.Postal", card);
    result.success(ok);
    return;
  }
  result.notImplemented();
}

}  // namespace runner

extern "C" {

// A failed or timed-out query gives FALSE, just like a name without an owner.
gboolean BusNameHasOwner(GDBusConnection* connection, const char* name) {
  if (!connection || !name) return FALSE;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      1500, nullptr, nullptr);
  if (!reply) return FALSE;
  // Must be a gboolean: g_variant_get writes an int-sized value for "b", which would overrun a C++
  // bool.
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Takes its own reference to the session bus and releases it, apart from the one sessionBus keeps.
// A null card is sent as an empty string; the other arguments become std::string and must not be
// null.
gboolean TryPostalPost(const char* busName, const char* objectPath, const char* interfaceName,
                       const char* card) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return FALSE;
  bool ok = runner::tryPost(bus, busName, objectPath, interfaceName, card ? card : "");
  g_object_unref(bus);
  return ok;
}

}  // extern "C"

void lomiri_notifications_register(engine::BinaryMessenger* messenger) {
  if (!messenger) return;
  // The channel lives as long as the process.
  static std::unique_ptr<engine::MethodChannel> channel;
  channel = std::make_unique<engine::MethodChannel>(*messenger, runner::kLomiriNotificationsChannel);
  // The result is freed when this lambda returns, so the handler has to answer before then and
  // cannot put the answer off.
  channel->setMethodCallHandler([](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
    runner::handleLomiriNotificationCall(call, *result, runner::sessionBus, runner::processEnv(),
                                         runner::readOsRelease);
  });
}
