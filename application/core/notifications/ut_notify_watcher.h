#pragma once
// The windowless background process that raises message notifications through Lomiri's Postal
// while the interface is closed (`--notify-watcher`). It keeps its own realtime connection with
// its own access token, refreshed from the stored refresh token before each connection, and stays
// quiet while the interface of the same program runs for this user.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/session/notify_handoff.h"
#include "platform/async/task.h"

namespace vantrel {

// One notification per conversation per 45 s; a message left out does not move the time.
class WatcherThrottle {
 public:
  static constexpr std::chrono::seconds kPerConversation{45};
  bool shouldNotify(const std::string& conversationId, std::chrono::system_clock::time_point now);

 private:
  std::map<std::string, std::chrono::system_clock::time_point> last_;
};

class UtNotifyWatcher {
 public:
  static constexpr std::chrono::seconds kPause{5};
  static constexpr std::chrono::seconds kIdleWithoutRecord{20};
  static constexpr std::chrono::seconds kIdleAfterRefreshFailed{25};
  static constexpr std::chrono::seconds kRefreshLimit{20};
  static constexpr const char* kClientLabel = "ubuntouch-watcher";

  // Runs until SIGTERM or SIGINT (or requestStop); completes once stopped.
  static platform::Task<void> run();
  static void requestStop();

  // The refresh token goes only to the server the program itself is set up for, and only over
  // https; plain http only to a loopback host (the development server on this machine).
  static bool mayReceiveRefreshToken(const std::string& recordServer, const std::string& ownServer);
  static std::string titleOf(const nlohmann::json& message);
  static std::string previewOf(const nlohmann::json& message, UtNotifyContentMode mode);

  // A fresh access token for `serverUrl`: the stored refresh token, read now; a rotated one the
  // server answers is stored back at once, so the interface's next refresh finds it. A refused
  // token is tried once more when the store meanwhile holds another (the interface refreshed).
  static platform::Task<std::optional<std::string>> refreshAccessToken(std::string serverUrl);
};

// The notifications' icon (the installed launcher's), asked at each notification; set by the
// notifications feature.
void setWatcherIconPathSource(std::function<std::string()> source);

}  // namespace vantrel
