#pragma once
// The interface process's one realtime connection: a Socket.IO client whose inbound events feed
// broadcast streams that outlive every reconnect. It never reconnects by itself; the session and
// the offline loops call connect() again. The service names no inbound event: each subscriber
// declares its event's name in its own folder and asks for the stream by that name.
#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/socketio/client.h"
#include "platform/state/providers.h"

namespace vantrel {

class SocketService {
 public:
  static constexpr std::chrono::milliseconds kAckTimeout{30000};
  // Counted as inbound traffic, but never streamed: events() gives an empty stream for it.
  static constexpr std::string_view kUnstreamedEvent = "kitten:alert";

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

  // The stream of the inbound `event`, made on its first request and kept, never closed, for the
  // service's life, so subscribers subscribe once across reconnects. Asking declares the event:
  // from then on it is counted as inbound traffic and its map payloads are forwarded. An event
  // nobody asked for is dropped uncounted.
  platform::Stream<nlohmann::json> events(std::string_view event);
  // While events() delivers `payload`, the payload itself, shared: a listener that keeps it past
  // the delivery (a row for the database) keeps this instead of a copy, and the last one to let
  // go frees it, on whichever thread that is. Null for any other value. Shared payloads are
  // never changed, so other threads may read them.
  std::shared_ptr<const nlohmann::json> sharedPayload(const nlohmann::json& payload) const;

  // Makes what `event`'s listeners need of its map payload (a parsed model, say) on the
  // connection's reading thread, before the payload reaches the main loop; a listener takes it
  // through prepared(). `prepare` must be a pure function of the payload: it runs on that thread,
  // for sockets connected after this too. The subscription withdraws it.
  using Preparer = std::function<std::any(const nlohmann::json& payload)>;
  platform::Subscription prepareOffLoop(std::string event, Preparer prepare);
  // While events() delivers `payload`: what its event's preparer made of it. The first listener to
  // ask takes it, and a later one gets nothing and reads the payload itself: a value moved from is
  // never handed on. Empty for any other value, or when it was delivered unprepared.
  std::any takePrepared(const nlohmann::json& payload);

  // Resolves with the acknowledgement map when its `ok` is true; fails with StateError
  // "Not connected" when refused (paused network, no connected socket) or unanswered within the
  // limit, and with std::runtime_error carrying the server's `error` ("Request failed") otherwise.
  // The payload's keys go out in the order given.
  platform::Task<nlohmann::json> emitWithAck(std::string event, nlohmann::ordered_json payload);

  void emitPresencePing(std::optional<nlohmann::json> payload = std::nullopt);
  void emitTyping(const std::string& conversationId, bool typing);
  void emitWhiteboardStrokeLive(const nlohmann::json& payload);
  void emitWhiteboardLeave();

  // Installed by the offline debug log, the session and the session's pause test.
  std::function<void(const std::string&)> onLog;
  std::function<void(const platform::socketio::ConnectError&)> onConnectError;
  std::function<bool()> isNetworkPaused;

 private:
  void emitPlain(const std::string& event, nlohmann::json args);
  void log(const std::string& line) const;
  void handleEvent(const std::string& event, nlohmann::json&& args);

  std::string origin_;
  std::function<std::string()> clientLabel_;
  std::chrono::milliseconds ackTimeout_ = kAckTimeout;
  std::shared_ptr<platform::socketio::Client> socket_;
  std::shared_ptr<const nlohmann::json> delivering_;  // see sharedPayload
  std::any* deliveringPrepared_ = nullptr;            // see takePrepared
  struct Preparers;
  std::shared_ptr<Preparers> preparers_;
  platform::StreamController<bool> connected_;
  std::map<std::string, platform::StreamController<nlohmann::json>, std::less<>> streams_;
};

// The single instance, created on first read and kept as long as the container.
extern const platform::state::Provider<std::shared_ptr<SocketService>> socketProvider;

}  // namespace vantrel
