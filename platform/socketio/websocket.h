#pragma once
// A WebSocket client connection on the GLib main context, over GSocketClient (TLS through
// GTlsConnection for https and wss). Once upgraded, a thread of its own reads the connection and
// cuts and decodes its messages (see reading_thread.h); one source on the main context hands
// every message that has come to the listener in a single dispatch. Sends are written at once
// when the socket takes them and queued in order when it does not. Main-thread only.
#include <any>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "platform/async/timer.h"
#include "platform/socketio/reading_thread.h"
#include "platform/socketio/websocket_codec.h"

namespace platform::socketio {

class WebSocketListener {
 public:
  // The upgrade succeeded; messages follow.
  virtual void onWebSocketOpen() = 0;
  // `text` is valid until the listener runs code that may iterate the main context; `decoded` is
  // what the connection's decoder made of it (empty without one, or when it failed).
  virtual void onWebSocketText(std::string_view text, std::any&& decoded) = 0;
  virtual void onWebSocketBinary() = 0;
  // The connection is over and the listener is called no more. Before the upgrade `reason`
  // starts with "websocket error: "; after it, it is "transport close" or "transport error: ...".
  virtual void onWebSocketClosed(const std::string& reason) = 0;

 protected:
  ~WebSocketListener() = default;
};

class WebSocket : public std::enable_shared_from_this<WebSocket> {
 public:
  // Starts connecting to `url` (http, https, ws or wss). Null, with `error` set, when the URL
  // cannot be used; otherwise the listener hears of the outcome from the main loop. `decoder`
  // runs on the reading thread for every text message.
  static std::shared_ptr<WebSocket> open(const std::string& url, std::size_t maxMessage,
                                         WebSocketListener& listener, std::string& error,
                                         TextDecoder decoder = {});
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  bool isOpen() const { return phase_ == Phase::Open; }
  // Sends one text message if the connection is open; dropped otherwise.
  void sendText(std::string_view text);
  // Detaches the listener and ends the connection: queued messages and a close frame still go
  // out, and the peer's answer is awaited briefly (the object keeps itself alive meanwhile).
  void close();

 private:
  enum class Phase { Connecting, Handshake, Open, Closing, Done };
  WebSocket(std::size_t maxMessage, WebSocketListener& listener, bool tls);

  static void onConnected(GObject* source, GAsyncResult* result, gpointer data);
  static gboolean onReadable(GSocket* socket, GIOCondition condition, gpointer data);
  static gboolean onWritable(GSocket* socket, GIOCondition condition, gpointer data);
  static gboolean onArrivals(GSource* source, GSourceFunc, gpointer);
  GSource* socketSource(GIOCondition condition, GSocketSourceFunc callback);

  void start(GSocketConnection* connection);
  // Reads the answer to the upgrade request; the reading thread takes over once it is complete.
  void readHandshake();
  // True while the answer is still incomplete.
  bool handleHandshake();
  void startReading();
  void takeArrivals();
  void sendFrame(WebSocketOpcode opcode, std::string_view payload);
  void flush();
  void failLater(std::string reason);
  // Tells the listener why the connection ended (if it is still there) and lets go of it all.
  void finish(const std::string& reason, std::uint16_t closeCode = 0);
  void release();
  std::array<unsigned char, 4> nextMask();

  Phase phase_ = Phase::Connecting;
  bool tls_;
  WebSocketListener* listener_;
  WebSocketReader framer_;  // the reading thread's once it starts
  TextDecoder decoder_;
  std::string target_, host_, key_;

  GSocketClient* client_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  GSocketConnection* connection_ = nullptr;
  GPollableInputStream* in_ = nullptr;
  GPollableOutputStream* out_ = nullptr;
  GSource* readSource_ = nullptr;  // the handshake's
  GSource* writeSource_ = nullptr;
  GSource* arrivalSource_ = nullptr;
  std::unique_ptr<ReadingThread> reading_;

  InputBuffer input_;  // the handshake's answer, and what came behind it
  std::string output_;
  std::size_t outputSent_ = 0;
  bool writeFailed_ = false;
  bool closeSent_ = false;

  std::shared_ptr<WebSocket> lingering_;  // set while the closing handshake runs without an owner
  platform::Timer lingerTimer_;

  std::array<unsigned char, 256> entropy_{};  // masking keys, refilled from the kernel
  std::size_t entropyUsed_ = sizeof(entropy_);
};

}  // namespace platform::socketio
