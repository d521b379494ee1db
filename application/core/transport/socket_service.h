#pragma once
// The interface process's one realtime connection: a Socket.IO client whose inbound events feed
// broadcast streams that outlive every reconnect. It never reconnects by itself; the session and
// the offline loops call connect() again.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/socketio/client.h"
#include "platform/state/providers.h"

namespace vantrel {

// Inbound events with a stream: accessor name and event name, in registration order.
#define VANTREL_SOCKET_EVENT_STREAMS(X)                          \
  X(onMessageNew, "message:new")                                 \
  X(onMessageEdited, "message:edited")                           \
  X(onMessageDeleted, "message:deleted")                         \
  X(onMessageReacted, "message:reacted")                         \
  X(onConversationNew, "conversation:new")                       \
  X(onConversationUpdated, "conversation:updated")               \
  X(onTyping, "typing")                                          \
  X(onPresence, "presence:update")                               \
  X(onReceiptRead, "receipt:read")                               \
  X(onReceiptDelivered, "receipt:delivered")                     \
  X(onUserUpdated, "user:updated")                               \
  X(onConnectionRequest, "connection:request")                   \
  X(onConnectionUpdated, "connection:updated")                   \
  X(onOrlaineLocationPeek, "orlaine:location-peek")              \
  X(onTractiveUpdate, "tractive:update")                         \
  X(onOrlaineActivity, "orlaine:activity")                       \
  X(onMediaBankChanged, "mediabank:changed")                     \
  X(onPersonalVaultChanged, "personalvault:changed")             \
  X(onE2eLinkVaultChanged, "e2e:link-vault:changed")             \
  X(onE2eLinkShow, "e2e:link:show")                              \
  X(onJournalChanged, "journal:changed")                         \
  X(onFeedbackChanged, "feedback:changed")                       \
  X(onDeployWarning, "server:deploy-warning")                    \
  X(onPasswordResetRequest, "auth:password-reset")               \
  X(onSettingsSyncUpdated, "settings_sync_updated")              \
  X(onWebAppsUpdated, "web_apps_updated")                        \
  X(onAppConfigUpdated, "app_config_updated")                    \
  X(onNudgeReceived, "nudge:received")                           \
  X(onWhiteboardStroke, "whiteboard:stroke")                     \
  X(onWhiteboardStrokeLive, "whiteboard:stroke:live")            \
  X(onWhiteboardUndo, "whiteboard:undo")                         \
  X(onWhiteboardClear, "whiteboard:clear")                       \
  X(onWhiteboardBlank, "whiteboard:blank")                       \
  X(onWhiteboardRestore, "whiteboard:restore")                   \
  X(onWhiteboardViewport, "whiteboard:viewport")                 \
  X(onWhiteboardImageAdded, "whiteboard:image:added")            \
  X(onWhiteboardImageUpdated, "whiteboard:image:updated")        \
  X(onWhiteboardImageRemoved, "whiteboard:image:removed")

class SocketService {
 public:
  static constexpr std::chrono::milliseconds kAckTimeout{30000};
  // Counted as inbound traffic, but nothing consumes it.
  static constexpr const char* kUnstreamedEvent = "kitten:alert";

  SocketService();
  ~SocketService();
  SocketService(const SocketService&) = delete;
  SocketService& operator=(const SocketService&) = delete;

  // The server origin; unset, every connect uses serverBaseUrl(), the REST client's setting.
  void setServerOrigin(std::string origin) { origin_ = std::move(origin); }
  // Asked on every connect for the `clientLabel` of the auth payload; unset, the device
  // identity's DeviceInfo::clientLabelSync().
  void setClientLabelSource(std::function<std::string()> source) { clientLabel_ = std::move(source); }
  // How long emitWithAck waits for the acknowledgement (through the platform clock).
  void setAckTimeout(std::chrono::milliseconds limit) { ackTimeout_ = limit; }

  // Drops any current socket and opens a new one; the outcome arrives on connectedChanges()
  // and through onConnectError.
  void connect(const std::string& accessToken);
  void disconnect();

  bool isConnected() const;
  platform::Stream<bool> connectedChanges() const { return connected_.stream(); }

#define VANTREL_SOCKET_STREAM_ACCESSOR(name, event) \
  platform::Stream<nlohmann::json> name() const { return streams_[k_##name].stream(); }
  VANTREL_SOCKET_EVENT_STREAMS(VANTREL_SOCKET_STREAM_ACCESSOR)
#undef VANTREL_SOCKET_STREAM_ACCESSOR

  // Resolves with the acknowledgement map when its `ok` is true; fails with StateError
  // "Not connected" when refused (paused network, no connected socket) or unanswered within the
  // limit, and with std::runtime_error carrying the server's `error` ("Request failed") otherwise.
  platform::Task<nlohmann::json> emitWithAck(std::string event, nlohmann::json payload);

  void emitPresencePing(std::optional<nlohmann::json> payload = std::nullopt);
  void emitTyping(const std::string& conversationId, bool typing);
  void emitWhiteboardStrokeLive(const nlohmann::json& payload);
  void emitWhiteboardLeave();

  // Installed by the offline debug log, the session and the session's pause test.
  std::function<void(const std::string&)> onLog;
  std::function<void(const platform::socketio::ConnectError&)> onConnectError;
  std::function<bool()> isNetworkPaused;

 private:
  enum StreamIndex : std::size_t {
#define VANTREL_SOCKET_STREAM_INDEX(name, event) k_##name,
    VANTREL_SOCKET_EVENT_STREAMS(VANTREL_SOCKET_STREAM_INDEX)
#undef VANTREL_SOCKET_STREAM_INDEX
        kStreamCount
  };

  void emitPlain(const std::string& event, nlohmann::json args);
  void log(const std::string& line) const;
  void handleEvent(const std::string& event, const nlohmann::json& args);

  std::string origin_;
  std::function<std::string()> clientLabel_;
  std::chrono::milliseconds ackTimeout_ = kAckTimeout;
  std::shared_ptr<platform::socketio::Client> socket_;
  platform::StreamController<bool> connected_;
  std::array<platform::StreamController<nlohmann::json>, kStreamCount> streams_;
};

// The single instance, created on first read and kept as long as the container.
extern const platform::state::Provider<std::shared_ptr<SocketService>> socketProvider;

}  // namespace vantrel
