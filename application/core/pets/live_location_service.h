#pragma once
// Sharing the user's own position live into a conversation: the start, the updates and the stop
// go over the realtime connection with acknowledgements; every copy of the chat message the
// server returns goes into the conversation's ChatController. At most one share per
// conversation; a share ends at its expiry, on a stop, when the application is paused, or when
// the account's scope ends.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/chat/composer/composer_payloads.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace vantrel {

struct LiveLocationDuration {
  const char* id;
  std::chrono::seconds duration;
  const char* labelEn;
  const char* labelHu;
};
// The composer's choices, in this order.
extern const std::vector<LiveLocationDuration> kLiveLocationDurations;

inline constexpr const char* kLiveLocationLabel = "Live location";

// The plain event payloads (the conversation is not end-to-end encrypted).
nlohmann::ordered_json liveLocationStartPayload(const std::string& conversationId, std::chrono::seconds duration,
                                                const PositionFix& fix);
nlohmann::ordered_json liveLocationUpdatePayload(const std::string& sessionId, const PositionFix& fix);
// The inner payloads that an encrypted conversation wraps; times are local, without a zone.
nlohmann::ordered_json liveLocationStartInner(const PositionFix& fix, const std::string& nowLocal,
                                              const std::string& expiresLocal);
nlohmann::ordered_json liveLocationUpdateInner(const std::string& sessionId, const PositionFix& fix,
                                               const std::string& nowLocal);
// The device's local time as ISO-8601 with fractional seconds and no zone designator.
std::string localIsoTimeNoZone(std::chrono::system_clock::time_point at);

class LiveLocationService {
 public:
  static constexpr std::chrono::milliseconds kMinUpdateGap{3000};
  static constexpr std::chrono::milliseconds kResendInterval{5000};

  explicit LiveLocationService(platform::state::ProviderContainer& container);
  ~LiveLocationService();
  LiveLocationService(const LiveLocationService&) = delete;
  LiveLocationService& operator=(const LiveLocationService&) = delete;

  // The server's chat message of the new share, or none: permission refused, no usable fix, or
  // a server answer without a session. Socket and server failures are thrown.
  platform::Task<std::optional<nlohmann::json>> start(std::string conversationId, std::chrono::seconds duration);
  bool isSharing(const std::string& conversationId) const;
  platform::Task<void> stopForMessage(std::string conversationId, std::optional<std::string> sessionId);
  platform::Task<void> stopSession(std::string sessionId);
  platform::Task<void> stopConversation(std::string conversationId);
  // The application went to the background or is closing: every share stops.
  void onApplicationPaused();
  void dispose();

 private:
  struct Share;
  platform::Task<nlohmann::ordered_json> buildPayload(std::string conversationId, nlohmann::ordered_json head,
                                                      nlohmann::ordered_json plainRest, nlohmann::ordered_json inner);
  void pushUpdate(const std::shared_ptr<Share>& share, const PositionFix& fix, bool force);
  platform::Task<void> sendUpdate(std::shared_ptr<Share> share, PositionFix fix);
  void flushPendingUpdates();
  platform::Task<void> teardown(std::shared_ptr<Share> share);
  platform::Task<void> ingest(std::string conversationId, nlohmann::json message);

  platform::state::ProviderContainer& container_;
  std::map<std::string, std::shared_ptr<Share>> shares_;
  platform::Subscription connected_;
  bool disposed_ = false;
  platform::TaskScope tasks_;
};

// The account's one service (session scope); its disposal stops every share.
extern const platform::state::Provider<std::shared_ptr<LiveLocationService>> liveLocationServiceProvider;

// The stop control on the user's own share: through the account's service, which also ends a
// share it does not hold (one from before a restart) by its session id.
platform::Task<void> stopLiveLocationForMessage(platform::state::ProviderContainer& container, std::string conversationId,
                                                std::optional<std::string> sessionId);

}  // namespace vantrel
