#pragma once
// A Socket.IO v5 client over Engine.IO v4, WebSocket transport only, on the GLib main loop.
// One Client is one connection attempt: it never reconnects by itself; make a new Client to
// connect again. Handlers run on the main loop and may destroy the Client from inside.
#include <any>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::socketio {

struct ClientOptions {
  std::string origin;  // "http://host:port" or "https://host"
  std::string path = "/socket.io/";
  std::string nsp = "/";
  nlohmann::json auth;  // sent with CONNECT when it is an object
  // Limit for the WebSocket handshake, the Engine.IO open and the Socket.IO CONNECT together.
  std::chrono::milliseconds connectTimeout{20000};
  std::size_t maxIncomingPayload = 16 * 1024 * 1024;
  // Runs on the connection's reading thread for each event the server sends, with its name and
  // arguments, before the event reaches the main loop; what it returns is the event handler's to
  // take through Client::preparedEvent() while it runs. It must touch nothing the main thread
  // changes. An exception it throws leaves the value empty.
  std::function<std::any(std::string_view event, const nlohmann::json& args)> prepareEvent;
};

struct ConnectError {
  std::string message;
  nlohmann::json data;  // the server's CONNECT_ERROR payload, if any
};

enum class ClientState { Idle, Connecting, Connected, Closed };

class Client {
 public:
  // nullopt when the connection closed before the acknowledgement arrived.
  using AckCallback = std::function<void(std::optional<nlohmann::json> args)>;
  // Answers an event the server sent with an acknowledgement id; empty when none was asked.
  using AckReply = std::function<void(nlohmann::json args)>;
  // The arguments are the handler's to keep (moved from, not copied).
  using EventHandler = std::function<void(const std::string& event, nlohmann::json&& args, const AckReply& ack)>;

  explicit Client(ClientOptions options);
  // Closes the connection without running any handler.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts connecting; results arrive through the handlers. Only the first call does anything.
  void connect();
  // Leaves the namespace and closes. A connected client reports "io client disconnect".
  void disconnect();

  ClientState state() const;
  bool connected() const { return state() == ClientState::Connected; }
  // The Socket.IO session id after CONNECT, empty before.
  std::string id() const;

  // args is the argument list (a JSON array; anything else is sent as a single argument); its
  // objects go out with their keys in the order given.
  // Before the connection is up, packets are held and sent once it is; after it closed they are
  // dropped (and an acknowledgement callback receives nullopt on the next loop iteration).
  void emit(const std::string& event, nlohmann::ordered_json args = nlohmann::ordered_json::array());
  // Returns the acknowledgement id, for forgetAck().
  std::uint64_t emitWithAck(const std::string& event, nlohmann::ordered_json args, AckCallback callback);
  // Stops waiting for an acknowledgement (e.g. after a caller's time limit); a late answer is
  // then ignored and the callback is released without being called.
  void forgetAck(std::uint64_t id);

  void onConnect(std::function<void()> handler);
  void onDisconnect(std::function<void(const std::string& reason)> handler);
  void onConnectError(std::function<void(const ConnectError& error)> handler);
  void onEvent(EventHandler handler);
  // While an event handler runs: what the options' prepareEvent made of that event (empty when
  // there is none, or it failed); null outside a handler.
  std::any* preparedEvent() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::socketio
