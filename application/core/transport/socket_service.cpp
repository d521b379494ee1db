#include "application/core/transport/socket_service.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "application/core/errors/app_errors.h"
#include "application/core/transport/device_info.h"
#include "application/core/transport/server_config.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/async/with_timeout.h"

namespace vantrel {
namespace {

using nlohmann::json;

constexpr const char* kNotConnected = "Not connected";

std::string ackError(const json& ack) {
  auto it = ack.find("error");
  if (it == ack.end() || it->is_null()) return "Request failed";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

}  // namespace

// Read by the reading threads of the service's sockets, changed on the main thread.
struct SocketService::Preparers {
  std::mutex mutex;
  struct Entry {
    std::uint64_t token = 0;
    std::shared_ptr<const Preparer> prepare;
  };
  std::map<std::string, Entry, std::less<>> byEvent;
  std::uint64_t nextToken = 0;

  std::shared_ptr<const Preparer> find(std::string_view event) {
    std::lock_guard lock(mutex);
    const auto it = byEvent.find(event);
    return it == byEvent.end() ? nullptr : it->second.prepare;
  }
};

SocketService::SocketService() : preparers_(std::make_shared<Preparers>()) {}

SocketService::~SocketService() {
  // Quietly: nobody is left to hear about it.
  onLog = nullptr;
  onConnectError = nullptr;
  socket_.reset();
}

bool SocketService::isConnected() const { return socket_ && socket_->connected(); }

void SocketService::log(const std::string& line) const {
  if (onLog) onLog(line);
}

void SocketService::connect(const std::string& accessToken) {
  disconnect();
  const std::string label = clientLabel_ ? clientLabel_() : DeviceInfo::clientLabelSync();

  platform::socketio::ClientOptions options;
  options.origin = origin_.empty() ? serverBaseUrl() : origin_;
  options.auth = {{"token", accessToken}, {"clientLabel", label}};
  options.prepareEvent = [preparers = preparers_](std::string_view event, const json& args) -> std::any {
    // Only what handleEvent forwards: a map as the first argument.
    if (!args.is_array() || args.empty() || !args[0].is_object()) return {};
    const auto prepare = preparers->find(event);
    return prepare ? (*prepare)(args[0]) : std::any();
  };
  socket_ = std::make_shared<platform::socketio::Client>(std::move(options));
  auto* client = socket_.get();

  // Handlers run from the client's own callbacks; `this` outlives the client it owns.
  client->onConnect([this] {
    connected_.add(true);
    log("socket connected");
    emitPresencePing();
  });
  client->onDisconnect([this](const std::string& reason) {
    g_message("socket disconnected: %s", reason.c_str());
    connected_.add(false);
    log("socket disconnected");
  });
  client->onConnectError([this](const platform::socketio::ConnectError& error) {
    connected_.add(false);
    log("socket error: " + (error.message.empty() ? std::string("connect_error") : error.message));
    if (onConnectError) onConnectError(error);
  });
  client->onEvent([this](const std::string& event, json&& args, const platform::socketio::Client::AckReply&) {
    handleEvent(event, std::move(args));
  });
  client->connect();
}

platform::Stream<json> SocketService::events(std::string_view event) {
  if (event == kUnstreamedEvent) return {};
  auto it = streams_.find(event);
  if (it == streams_.end()) it = streams_.emplace(std::string(event), platform::StreamController<json>()).first;
  return it->second.stream();
}

std::shared_ptr<const json> SocketService::sharedPayload(const json& payload) const {
  return delivering_ && delivering_.get() == &payload ? delivering_ : nullptr;
}

platform::Subscription SocketService::prepareOffLoop(std::string event, Preparer prepare) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(preparers_->mutex);
    token = ++preparers_->nextToken;
    preparers_->byEvent.insert_or_assign(event, Preparers::Entry{token, std::make_shared<const Preparer>(std::move(prepare))});
  }
  return platform::Subscription([weak = std::weak_ptr<Preparers>(preparers_), event = std::move(event), token] {
    const auto preparers = weak.lock();
    if (!preparers) return;
    std::lock_guard lock(preparers->mutex);
    // Only the registration this handle made goes; a newer one for the event stays.
    if (const auto it = preparers->byEvent.find(event); it != preparers->byEvent.end() && it->second.token == token)
      preparers->byEvent.erase(it);
  });
}

std::any SocketService::takePrepared(const json& payload) {
  if (!delivering_ || delivering_.get() != &payload || !deliveringPrepared_) return {};
  return std::exchange(*deliveringPrepared_, std::any());
}

void SocketService::handleEvent(const std::string& event, json&& args) {
  auto it = streams_.find(event);
  if (it == streams_.end()) {
    if (event == kUnstreamedEvent) LivePerfMonitor::recordSocketIn();
    return;
  }
  LivePerfMonitor::recordSocketIn();
  // Only a map payload is forwarded; none, a list or a text is dropped. The map's nodes stay put
  // when a listener declares another event meanwhile.
  if (!args.is_array() || args.empty() || !args[0].is_object()) return;
  auto payload = std::make_shared<const json>(std::move(args[0]));
  std::any* prepared = socket_ ? socket_->preparedEvent() : nullptr;
  if (prepared && !prepared->has_value()) prepared = nullptr;
  auto outer = std::exchange(delivering_, payload);
  auto* outerPrepared = std::exchange(deliveringPrepared_, prepared);
  it->second.add(*payload);
  delivering_ = std::move(outer);
  deliveringPrepared_ = outerPrepared;
}

void SocketService::disconnect() {
  auto socket = std::move(socket_);
  socket_.reset();
  if (!socket) return;
  try {
    // A connected socket reports its disconnect (false, "socket disconnected") before it goes.
    socket->disconnect();
    socket.reset();
  } catch (const std::exception& e) {
    const std::string_view text = e.what();
    if (text.find("WebSocketConnectionClosed") == std::string_view::npos &&
        text.find("Connection Closed") == std::string_view::npos) {
      log("socket teardown: " + std::string(text));
    }
  }
}

platform::Task<json> SocketService::emitWithAck(std::string event, nlohmann::ordered_json payload) {
  if (isNetworkPaused && isNetworkPaused()) throw StateError(kNotConnected);
  if (!isConnected()) throw StateError(kNotConnected);
  LivePerfMonitor::recordSocketOut();

  auto answer = std::make_shared<platform::Completer<std::optional<json>>>();
  auto task = answer->task();
  // Nothing below touches `this` after the first suspension; the socket is reached weakly.
  std::weak_ptr<platform::socketio::Client> socket = socket_;
  const auto id = socket_->emitWithAck(event, nlohmann::ordered_json::array({std::move(payload)}),
                                       [answer](std::optional<json> args) {
    answer->complete(std::move(args));  // only the first result counts
  });

  std::optional<json> args;
  try {
    args = co_await platform::withTimeout(std::move(task), ackTimeout_, "Socket acknowledgement");
  } catch (const platform::TimeoutError&) {
    if (auto s = socket.lock()) s->forgetAck(id);  // a late answer is ignored
    throw StateError(kNotConnected);
  } catch (const platform::BrokenPromise&) {
    throw StateError(kNotConnected);  // the socket was dropped with the emit outstanding
  }
  // The connection closed before any acknowledgement: no answer will come.
  if (!args) throw StateError(kNotConnected);

  json ack = (args->is_array() && !args->empty() && (*args)[0].is_object()) ? (*args)[0] : json::object();
  if (auto ok = ack.find("ok"); ok != ack.end() && ok->is_boolean() && ok->get<bool>()) co_return ack;
  throw std::runtime_error(ackError(ack));
}

void SocketService::emitPlain(const std::string& event, json args) {
  LivePerfMonitor::recordSocketOut();
  // Not gated on the connection: a connecting socket holds the packet until it is up.
  if (socket_) socket_->emit(event, std::move(args));
}

void SocketService::emitPresencePing(std::optional<json> payload) {
  emitPlain("presence:ping", payload ? json::array({std::move(*payload)}) : json::array());
}

void SocketService::emitTyping(const std::string& conversationId, bool typing) {
  // A notice is about now: one held until a reconnect would show the dots long after the
  // typing (and after the message that ended it went by HTTP).
  if (!isConnected()) return;
  emitPlain("typing", json::array({{{"conversationId", conversationId}, {"typing", typing}}}));
}

void SocketService::emitWhiteboardStrokeLive(const json& payload) {
  emitPlain("whiteboard:stroke:live", json::array({payload}));
}

void SocketService::emitWhiteboardLeave() { emitPlain("whiteboard:leave", json::array()); }

const platform::state::Provider<std::shared_ptr<SocketService>> socketProvider(
    [](platform::state::Ref&) { return std::make_shared<SocketService>(); }, {.name = "socketProvider"});

}  // namespace vantrel
