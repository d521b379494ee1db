#pragma once
// What the field telemetry uploaded, as an admin reads it back through the signed-in REST client:
// the server's sessions with their ingest switch, one session's events and snapshot, and
// deleting a session. The state loads on first read and stays until a refresh or a delete.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/common/record_vector.h"
#include "application/models/common/json_time.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

struct UtRemoteDebugSessionSummary {
  std::string sessionId;
  std::optional<std::string> deviceLabel, appVersion, platform, clientLabel;
  std::optional<Timestamp> firstAt, lastAt;
  std::int64_t eventCount = 0;
  nlohmann::json snapshot = nlohmann::json::object();

  // std::invalid_argument when `eventCount` is present but no number.
  static UtRemoteDebugSessionSummary fromJson(const nlohmann::json& j);
  // "v2.8.2 · Handset · gu 18 · hu · size 360×640 · dpr 3 · FORM=handset · 12 events · 2026-01-31 08:15:30".
  std::string subtitle() const;
};

struct UtRemoteDebugSessionDetail {
  UtRemoteDebugSessionSummary session;
  std::vector<nlohmann::json> events;
  // {"session": {...in a fixed order, absent values null}, "events": [...]}, indented by two.
  std::string prettyJson() const;
};

struct UtRemoteDebugAdminState {
  bool enabled = false;
  std::vector<UtRemoteDebugSessionSummary> sessions;
};

class UtRemoteDebugAdminNotifier : public platform::state::AsyncNotifier<RecordVector<UtRemoteDebugAdminState>> {
 public:
  platform::Task<RecordVector<UtRemoteDebugAdminState>> build() override;
  // Loading, then the new state or the failure; never fails.
  platform::Task<void> refresh();
  // Fails with "Session missing" when the answer holds no session object.
  platform::Task<UtRemoteDebugSessionDetail> fetchDetail(std::string sessionId);
  platform::Task<void> deleteSession(std::string sessionId);

 private:
  platform::Task<RecordVector<UtRemoteDebugAdminState>> load();
};

extern const platform::state::AsyncNotifierProvider<UtRemoteDebugAdminNotifier> utRemoteDebugAdminProvider;

}  // namespace vantrel
