#pragma once
// The channel through which the application library raises Lomiri Postal notifications.

#include <functional>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "engine/method_channel.h"
#include "runner/lomiri_scale.h"

namespace runner {

inline constexpr const char* kLomiriNotificationsChannel = "one.brennic.vantrel/lomiri_notifications";
inline constexpr const char* kPostalAppId = "one.brennic.vantrel";

// "." becomes "_2e" and "-" becomes "_2d".
std::string postalObjectPathSegment(const std::string& appId);
std::string jsonEscape(const char* text);
std::string buildPostalCard(const std::string& messageId, const std::string& title,
                            const std::string& body, const std::string& icon);
// The case-sensitive Lomiri-like session test; `osRelease` reads /etc/os-release (nullopt when unreadable).
bool isLomiriLikeSession(const EnvLookup& env, const std::function<std::optional<std::string>()>& osRelease);

// Gives the session bus (borrowed), or null when there is none; asked only when needed.
using BusProvider = std::function<GDBusConnection*()>;

// Handles one call of the channel.
void handleLomiriNotificationCall(const engine::MethodCall& call, engine::MethodResult& result,
                                  const BusProvider& bus, const EnvLookup& env,
                                  const std::function<std::optional<std::string>()>& osRelease);

}  // namespace runner

extern "C" {
gboolean BusNameHasOwner(GDBusConnection* connection, const char* name);
gboolean TryPostalPost(const char* busName, const char* objectPath, const char* interfaceName,
                       const char* card);
}

// Registers the channel on the view's messenger; a null messenger gets no channel.
void lomiri_notifications_register(engine::BinaryMessenger* messenger);
