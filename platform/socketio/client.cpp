/*
 * Runs one Socket.IO connection as a state machine on top of a WebSocket. The decoder handed to
 * WebSocket::open turns each text frame into a DecodedFrame, which onWebSocketText passes to
 * handleFrame for the Engine.IO layer and, for messages, on to handleSocketPacket. In the other
 * direction, emit encodes an event and either sends it or holds it until the server confirms
 * CONNECT. A connection that ends goes through shutdown before its handler runs, so the handler
 * already sees the Closed state. A handler may destroy the Client, so the code calls a copy of it
 * and holds a shared pointer to Impl meanwhile.
 */
#include "platform/socketio/client.h"

#include <any>
#include <map>
#include <utility>
#include <vector>

#include <glib.h>

#include "platform/async/timer.h"
#include "platform/socketio/packet_codec.h"
#include "platform/socketio/websocket.h"

namespace platform::socketio {
namespace {

// Runs fn on the next main-loop iteration if the owner is still alive.
template <typename T>
void post(const std::weak_ptr<T>& weak, std::function<void(T&)> fn) {
  // The idle source owns the job and deletes it through its destroy notification, whether or not
  // it ran. The weak pointer keeps a queued job from prolonging the owner's life.
  struct Job {
    std::weak_ptr<T> weak;
    std::function<void(T&)> fn;
  };
  // Default priority puts the job level with ordinary events; a plain g_idle_add would let them
  // all go first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* job = static_cast<Job*>(p);
        if (auto self = job->weak.lock()) job->fn(*self);
        return G_SOURCE_REMOVE;
      },
      new Job{weak, std::move(fn)}, [](gpointer p) { delete static_cast<Job*>(p); });
}

std::string webSocketUrl(const ClientOptions& o) {
  std::string base = o.origin;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Replacing an empty path first gives front() and back() below a character to read.
  std::string path = o.path.empty() ? "/socket.io/" : o.path;
  if (path.front() != '/') path.insert(path.begin(), '/');
  if (path.back() != '/') path.push_back('/');
  return base + path + "?EIO=4&transport=websocket";
}

// Brings arguments into list form: null becomes [], 5 becomes [5], and [1,2] stays as two
// arguments. To send one argument that is itself an array, the caller must wrap it: [[1,2]].
template <class Json>
Json asArgs(Json args) {
  if (args.is_array()) return args;
  if (args.is_null()) return Json::array();
  return Json::array({std::move(args)});
}

// What the reading thread makes of a frame: its Engine.IO packet and, for a message, the Socket.IO
// packet in it, or the fault met on the way; the main thread reports a fault where it would have
// met it itself.
struct DecodedFrame {
  EnginePacket engine;
  std::optional<SocketPacket> socket;
  // At most one is set, since an Engine.IO fault ends the decoding before the Socket.IO step.
  std::optional<std::string> engineError, socketError;
  // An event's name and arguments, taken out of `socket`, and what the preparer made of them.
  std::string eventName;
  nlohmann::json eventArgs;
  std::any prepared;
};

using EventPreparer = std::function<std::any(std::string_view, const nlohmann::json&)>;

// Works only on its arguments, because it normally runs off the main thread. The frame 42["hi",1]
// gives an Engine.IO Message holding a Socket.IO Event, with eventName "hi" and eventArgs [1]. A
// ProtocolError is stored as text instead of thrown, for handleFrame to raise later.
DecodedFrame decodeFrame(std::string_view frame, const EventPreparer& prepare) {
  DecodedFrame d;
  try {
    d.engine = decodeEnginePacket(frame);
  } catch (const ProtocolError& e) {
    d.engineError = e.what();
    return d;
  }
  if (d.engine.type == EnginePacketType::Message) {
    try {
      d.socket = decodeSocketPacket(d.engine.data);
    } catch (const ProtocolError& e) {
      d.socketError = e.what();
    }
    // The message text is parsed by now and handleFrame doesn't read it for this type, so the
    // frame needn't carry it to the main thread.
    d.engine.data = std::string();
    if (d.socket && d.socket->type == SocketPacketType::Event) {
      // The codec checked the name is there and a text.
      auto& data = *d.socket->data;
      d.eventName = data[0].get<std::string>();
      d.eventArgs = nlohmann::json::array();
      // Element 0 is the name, so the arguments start at 1. They are moved out, which leaves the
      // array hollow; it is dropped right after, and an Event must be read from eventName and
      // eventArgs from here on.
      for (std::size_t i = 1; i < data.size(); ++i) d.eventArgs.push_back(std::move(data[i]));
      d.socket->data.reset();
      if (prepare) {
        try {
          d.prepared = prepare(d.eventName, d.eventArgs);
        } catch (const std::exception& e) {
          // A failed preparation costs only the prepared value; the event still reaches its
          // handler.
          g_debug("socketio: preparing %s failed: %s", d.eventName.c_str(), e.what());
        }
      }
    }
  }
  return d;
}

}  // namespace

// Must be owned by a shared_ptr: timers, idle jobs and ack replies hold weak pointers to it, and
// methods that run handlers lock themselves alive with shared_from_this.
class Client::Impl : public std::enable_shared_from_this<Client::Impl>, public WebSocketListener {
 public:
  explicit Impl(ClientOptions o) : options_(std::move(o)) {}
  ~Impl() { release(); }

  ClientOptions options_;
  // Only moves forward, from Idle through Connecting and Connected to Closed, and may skip steps;
  // nothing leaves Closed.
  ClientState state_ = ClientState::Idle;
  std::string id_;
  std::optional<Handshake> handshake_;

  // Null before connect(), after a failed open and once closed; sendRaw then drops its frame.
  std::shared_ptr<WebSocket> ws_;

  // Runs from connect() until the server confirms CONNECT or the attempt ends.
  platform::Timer connectTimer_;
  platform::Timer pingTimer_;

  std::uint64_t nextAckId_ = 0;
  // An entry leaves when its answer comes, when forgetAck drops it, or when the connection ends.
  // Ids grow, so a disconnect walks the callbacks in the order they were emitted.
  std::map<std::uint64_t, AckCallback> acks_;
  std::vector<std::string> sendBuffer_;  // encoded Socket.IO packets held until CONNECT

  std::function<void()> onConnect_;
  std::function<void(const std::string&)> onDisconnect_;
  std::function<void(const ConnectError&)> onConnectError_;
  EventHandler onEvent_;
  std::any* prepared_ = nullptr;  // see preparedEvent

  void connect() {
    if (state_ != ClientState::Idle) return;
    // Set before opening, since fail() ignores reports in any other state.
    state_ = ClientState::Connecting;
    std::string error;
    // The decoder captures its own copy of prepareEvent, so the reading thread doesn't reach into
    // this object for it.
    ws_ = WebSocket::open(webSocketUrl(options_), options_.maxIncomingPayload, *this, error,
                          [prepare = options_.prepareEvent](std::string_view frame) -> std::any {
                            return decodeFrame(frame, prepare);
                          });
    if (!ws_) {
      // Reported from the loop so a handler never runs inside connect().
      post<Impl>(weak_from_this(), [error](Impl& self) { self.fail(error); });
      return;
    }
    // A weak pointer, so that the pending timer doesn't keep Impl alive.
    std::weak_ptr<Impl> weak = weak_from_this();
    connectTimer_ = platform::Timer::once(options_.connectTimeout, [weak] {
      if (auto self = weak.lock()) self->fail("timeout");
    });
  }

  void onWebSocketOpen() override {}

  // A handler may drop the last other reference to this object, hence `keep`. If the decoder's
  // result isn't a DecodedFrame, the text is decoded here instead, preparer included.
  void onWebSocketText(std::string_view text, std::any&& decoded) override {
    auto keep = shared_from_this();
    if (auto* d = std::any_cast<DecodedFrame>(&decoded)) {
      handleFrame(std::move(*d));
    } else {
      handleFrame(decodeFrame(text, options_.prepareEvent));
    }
  }

  void onWebSocketBinary() override {
    auto keep = shared_from_this();
    protocolFailure("binary frames are not supported");
  }

  void onWebSocketClosed(const std::string& reason) override {
    auto keep = shared_from_this();
    // The transport is already closed, so it is let go first and shutdown() finds nothing to
    // close.
    ws_.reset();
    closeWith(reason);
  }

  void handleFrame(DecodedFrame frame) {
    try {
      // Raising the stored fault here sends it down the same path as faults found on this thread.
      if (frame.engineError) throw ProtocolError(*frame.engineError);
      const auto& packet = frame.engine;
      switch (packet.type) {
        case EnginePacketType::Open: {
          // The open packet must come once and before any ping or message, because the ping
          // deadline is computed from it.
          if (handshake_) throw ProtocolError("second Engine.IO open packet");
          handshake_ = parseHandshake(packet.data);
          resetPingTimer();
          // Asks to join the namespace. With "/" and auth {"token":"x"} the frame is
          // 40{"token":"x"}; with "/admin" and no auth it is 40/admin,
          SocketPacket connect{SocketPacketType::Connect, options_.nsp, std::nullopt, std::nullopt};
          if (options_.auth.is_object()) connect.data = options_.auth;
          sendRaw(encodeEnginePacket(EnginePacketType::Message, encodeSocketPacket(connect)));
          break;
        }
        case EnginePacketType::Ping:
          if (!handshake_) throw ProtocolError("ping before the Engine.IO open packet");
          resetPingTimer();
          sendRaw(encodeEnginePacket(EnginePacketType::Pong));
          break;
        case EnginePacketType::Close:
          closeWith("transport close");
          break;
        case EnginePacketType::Message:
          if (!handshake_) throw ProtocolError("message before the Engine.IO open packet");
          // For a Message, decodeFrame fills either socketError or socket, so past this check
          // socket has a value.
          if (frame.socketError) throw ProtocolError(*frame.socketError);
          handleSocketPacket(std::move(*frame.socket), frame);
          break;
        // These don't extend the ping deadline; only the open packet and pings do.
        case EnginePacketType::Pong:
        case EnginePacketType::Upgrade:
        case EnginePacketType::Noop:
          break;
      }
    } catch (const ProtocolError& e) {
      protocolFailure(e.what());
    }
  }

  void handleSocketPacket(SocketPacket p, DecodedFrame& frame) {
    if (p.nsp != options_.nsp) return;  // another namespace on a shared connection
    switch (p.type) {
      case SocketPacketType::Connect: {
        // A repeated CONNECT, or one arriving after the close, changes nothing.
        if (state_ != ClientState::Connecting) return;
        if (p.data) {
          if (auto sid = p.data->find("sid"); sid != p.data->end() && sid->is_string()) id_ = *sid;
        }
        // The state changes before the buffer is flushed, and the flush comes before the handler,
        // so events emitted earlier go out ahead of those the handler emits. Buffered packets
        // still lack the Engine.IO type, added here.
        state_ = ClientState::Connected;
        connectTimer_.cancel();
        auto buffered = std::move(sendBuffer_);
        sendBuffer_.clear();
        for (const auto& s : buffered) sendRaw(encodeEnginePacket(EnginePacketType::Message, s));
        if (auto h = onConnect_) {
          auto keep = shared_from_this();
          h();
        }
        break;
      }
      case SocketPacketType::ConnectError: {
        // The payload may be a bare string or an object: {"message":"denied","data":{"code":3}}
        // gives message "denied" and data {"code":3}. Without a usable text the message is
        // "connect_error".
        ConnectError err;
        if (p.data && p.data->is_string()) {
          err.message = p.data->get<std::string>();
        } else if (p.data && p.data->is_object()) {
          auto m = p.data->find("message");
          err.message = (m != p.data->end() && m->is_string()) ? m->get<std::string>() : "connect_error";
          if (auto d = p.data->find("data"); d != p.data->end()) err.data = *d;
        } else {
          err.message = "connect_error";
        }
        if (state_ != ClientState::Connecting) return;
        auto keep = shared_from_this();
        shutdown();
        if (auto h = onConnectError_) h(err);
        break;
      }
      case SocketPacketType::Disconnect:
        closeWith("io server disconnect");
        break;
      case SocketPacketType::Event: {
        if (state_ != ClientState::Connected) return;
        const std::string name = std::move(frame.eventName);
        nlohmann::json args = std::move(frame.eventArgs);
        // Stays empty unless the server sent an id, so a handler must test it before calling.
        AckReply reply;
        if (p.id) {
          std::weak_ptr<Impl> weak = weak_from_this();
          // The reply can be copied and kept beyond the handler. All copies share `sent`, so the
          // event is acknowledged at most once, and a reply after the close does nothing.
          reply = [weak, id = *p.id, sent = std::make_shared<bool>(false)](nlohmann::json args) {
            auto self = weak.lock();
            if (!self || *sent || self->state_ != ClientState::Connected) return;
            *sent = true;
            // Answering id 7 with 5 in the "/" namespace sends 437[5].
            SocketPacket ack{SocketPacketType::Ack, self->options_.nsp, id, asArgs(std::move(args))};
            self->sendRaw(encodeEnginePacket(EnginePacketType::Message, encodeSocketPacket(ack)));
          };
        }
        if (auto h = onEvent_) {
          auto keep = shared_from_this();
          // A handler that runs a nested loop may see another event: each sees its own.
          struct Restore {
            // Puts the outer event's pointer back even if the handler throws. Declared after
            // `keep`, it is destroyed first, so the slot still exists when it is written.
            std::any*& slot;
            std::any* outer;
            ~Restore() { slot = outer; }
          } restore{prepared_, std::exchange(prepared_, &frame.prepared)};
          h(name, std::move(args), reply);
        }
        break;
      }
      case SocketPacketType::Ack: {
        // The codec refuses an ACK without an id or an array, so both are read unchecked here.
        auto it = acks_.find(*p.id);
        if (it == acks_.end()) return;  // unknown or already answered
        auto cb = std::move(it->second);
        // Erased before the call, so a second answer finds nothing and the callback may emit
        // again.
        acks_.erase(it);
        if (cb) {
          auto keep = shared_from_this();
          cb(std::move(*p.data));
        }
        break;
      }
      default:
        break;
    }
  }

  // Needs handshake_ to be set. With an interval of 25000 ms and a timeout of 20000 ms, the
  // connection is given up 45000 ms after the last ping.
  void resetPingTimer() {
    std::weak_ptr<Impl> weak = weak_from_this();
    pingTimer_ = platform::Timer::once(handshake_->pingInterval + handshake_->pingTimeout, [weak] {
      if (auto self = weak.lock()) self->closeWith("ping timeout");
    });
  }

  void protocolFailure(const std::string& what) {
    g_message("socketio: closing on a malformed frame from the server: %s", what.c_str());
    closeWith("parse error: " + what);
  }

  // A failure before the connection was established.
  void fail(const std::string& message) {
    // Timeout, failed open and transport close may all report; the first one moves the state on
    // and the rest stop here.
    if (state_ != ClientState::Connecting) return;
    auto keep = shared_from_this();
    shutdown();
    if (auto h = onConnectError_) h(ConnectError{message, nullptr});
  }

  // Ends the connection for `reason`: a connecting client reports a connection error, a
  // connected one a disconnect. Pending acknowledgements learn that no answer will come.
  void closeWith(const std::string& reason, bool byUser = false) {
    if (state_ == ClientState::Connecting) {
      // A user who cancels while connecting hears from neither handler.
      if (byUser) {
        shutdown();
      } else {
        fail(reason);
      }
      return;
    }
    if (state_ != ClientState::Connected) {
      // Closing before connect() makes a later connect() do nothing.
      if (state_ == ClientState::Idle) state_ = ClientState::Closed;
      return;
    }
    auto keep = shared_from_this();
    // Taken out first, so the loop below runs over a local map that the handlers can't alter.
    // onDisconnect_ runs before the callbacks.
    auto acks = std::move(acks_);
    acks_.clear();
    shutdown();
    if (auto h = onDisconnect_) h(reason);
    for (auto& [id, cb] : acks) {
      if (cb) cb(std::nullopt);
    }
  }

  void disconnect() {
    if (state_ == ClientState::Connected) {
      // Must go out before closeWith releases the socket. For "/" the frame is 41.
      sendRaw(encodeEnginePacket(EnginePacketType::Message,
                                 encodeSocketPacket(SocketPacket{SocketPacketType::Disconnect, options_.nsp, {}, {}})));
    }
    closeWith("io client disconnect", /*byUser=*/true);
  }

  // Emitting "chat" with "hi" as the first acknowledged event sends 420["chat","hi"], where the 0
  // is the id. While Idle or Connecting, the text is buffered without its leading 4.
  std::uint64_t emit(const std::string& event, nlohmann::ordered_json args, AckCallback cb, bool wantsAck) {
    // Without an acknowledgement the result is 0, which is also the first real id, so it means
    // something only when wantsAck is set.
    const std::uint64_t id = wantsAck ? nextAckId_++ : 0;
    if (state_ == ClientState::Closed) {
      if (wantsAck && cb) {
        // Posted so that the callback doesn't run before the caller has received the id.
        post<Impl>(weak_from_this(), [cb = std::move(cb)](Impl&) { cb(std::nullopt); });
      }
      return id;
    }
    nlohmann::ordered_json data = asArgs(std::move(args));
    data.insert(data.begin(), event);
    OutgoingSocketPacket p{SocketPacketType::Event, options_.nsp, std::nullopt, std::move(data)};
    if (wantsAck) {
      p.id = id;
      acks_[id] = std::move(cb);
    }
    auto text = encodeOutgoingSocketPacket(p);
    if (state_ == ClientState::Connected) {
      sendRaw(encodeEnginePacket(EnginePacketType::Message, text));
    } else {
      sendBuffer_.push_back(std::move(text));
    }
    return id;
  }

  void sendRaw(const std::string& frame) {
    if (ws_) ws_->sendText(frame);
  }

  // Drops the transport and timers; the state becomes Closed. Runs no handler.
  void shutdown() {
    // id_ and handshake_ are kept, so id() still answers after the close.
    state_ = ClientState::Closed;
    connectTimer_.cancel();
    pingTimer_.cancel();
    sendBuffer_.clear();
    release();
  }

  void release() {
    // The transport lets the closing handshake finish by itself, so queued frames still go out.
    if (auto ws = std::move(ws_)) ws->close();
  }
};

Client::Client(ClientOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}

// Impl can outlive the Client when a handler destroys it from inside. Clearing the handlers and
// callbacks first means the code still running on the stack finds none left to call.
Client::~Client() {
  impl_->onConnect_ = nullptr;
  impl_->onDisconnect_ = nullptr;
  impl_->onConnectError_ = nullptr;
  impl_->onEvent_ = nullptr;
  impl_->acks_.clear();
  impl_->shutdown();
}

void Client::connect() { impl_->connect(); }
void Client::disconnect() { impl_->disconnect(); }
ClientState Client::state() const { return impl_->state_; }
std::string Client::id() const { return impl_->id_; }

void Client::emit(const std::string& event, nlohmann::ordered_json args) {
  impl_->emit(event, std::move(args), nullptr, false);
}

std::uint64_t Client::emitWithAck(const std::string& event, nlohmann::ordered_json args, AckCallback callback) {
  return impl_->emit(event, std::move(args), std::move(callback), true);
}

void Client::forgetAck(std::uint64_t id) { impl_->acks_.erase(id); }

// A setter may be called from inside the handler it replaces, since the running one is a copy.
void Client::onConnect(std::function<void()> h) { impl_->onConnect_ = std::move(h); }
void Client::onDisconnect(std::function<void(const std::string&)> h) { impl_->onDisconnect_ = std::move(h); }
void Client::onConnectError(std::function<void(const ConnectError&)> h) { impl_->onConnectError_ = std::move(h); }
void Client::onEvent(EventHandler h) { impl_->onEvent_ = std::move(h); }
std::any* Client::preparedEvent() const { return impl_->prepared_; }

}  // namespace platform::socketio
