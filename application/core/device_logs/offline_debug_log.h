#pragma once
// The offline debug log: a short stored timeline of this device's connectivity, newest first:
// the signed-in session going offline and back, what the socket reported, the session's own
// connectivity notes and slow or odd message sends. At most kMaxEntries are kept in the
// preference "offline_debug_log_v1". Events offered before the stored entries are read are
// dropped. The hooks that feed it exist while offlineDebugLogBootstrapProvider lives.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kOfflineDebugLogKey = "offline_debug_log_v1";

struct OfflineDebugLogEntry {
  Timestamp at;
  bool wentOffline = true;  // a loss or a failure; false: a recovery or a neutral event
  std::optional<std::string> detail;

  nlohmann::ordered_json toJson() const;
  // None for a text that is no object or lacks a readable `at`; `wentOffline` defaults to true.
  static std::optional<OfflineDebugLogEntry> fromJson(const nlohmann::json& j);
  bool operator==(const OfflineDebugLogEntry&) const = default;
};

class OfflineDebugLogNotifier : public platform::state::Notifier<std::vector<OfflineDebugLogEntry>> {
 public:
  static constexpr std::size_t kMaxEntries = 120;
  std::vector<OfflineDebugLogEntry> build() override;

  // Each does nothing until the stored entries are loaded.
  void recordSessionEvent(const std::string& text);
  void recordComposerSendEvent(const std::string& text, bool isError = false);
  void recordSocketEvent(const std::string& text);
  void clear();
  bool active() const { return active_; }

 private:
  void load();
  void recordSessionOffline(bool offline);
  void append(OfflineDebugLogEntry entry);
  void persist();

  std::optional<bool> lastOffline_;
  bool active_ = false;
};

extern const platform::state::NotifierProvider<OfflineDebugLogNotifier> offlineDebugLogProvider;

// No value; watched for the root view's life: builds the log and installs the session,
// composer-send and socket hooks (the first two go again at its disposal).
struct OfflineDebugLogBootstrap {
  bool operator==(const OfflineDebugLogBootstrap&) const = default;
};
extern const platform::state::Provider<OfflineDebugLogBootstrap> offlineDebugLogBootstrapProvider;

}  // namespace vantrel
