#include "platform/socketio/websocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/async/posted_jobs.h"

namespace platform::socketio {
namespace {

// The upgrade's answer is small; it is read in pieces of this.
constexpr std::size_t kHandshakeChunk = 16 * 1024;
// An emptied output queue larger than this is given back (after an unusually large message).
constexpr std::size_t kKeepOutputCapacity = 1024 * 1024;
// Batches of posted jobs run after the arrivals: enough for an answer awaited through a few
// nested completers, few enough that a job reposting itself cannot hold the loop.
constexpr int kFollowUpRounds = 8;
// How long a closed connection waits for the peer's close frame.
constexpr std::chrono::seconds kLinger{2};

void fillRandom(unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      g_error("getrandom failed: %s", g_strerror(errno));
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

}  // namespace

WebSocket::WebSocket(std::size_t maxMessage, WebSocketListener& listener, bool tls)
    : tls_(tls), listener_(&listener), framer_(maxMessage) {}

WebSocket::~WebSocket() {
  listener_ = nullptr;
  release();
}

std::shared_ptr<WebSocket> WebSocket::open(const std::string& url, std::size_t maxMessage,
                                           WebSocketListener& listener, std::string& error, TextDecoder decoder) {
  error = "invalid server URL: " + url;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return nullptr;
  const char* scheme = g_uri_get_scheme(uri);
  const bool tls = g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "wss") == 0;
  const bool plain = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "ws") == 0;
  const char* host = g_uri_get_host(uri);
  const int port = g_uri_get_port(uri);
  const std::uint16_t defaultPort = tls ? 443 : 80;
  std::string target = g_uri_get_path(uri);
  if (target.empty()) target = "/";
  if (const char* query = g_uri_get_query(uri)) target.append("?").append(query);
  std::string hostHeader = host ? host : "";
  if (hostHeader.find(':') != std::string::npos) hostHeader = "[" + hostHeader + "]";
  if (port > 0 && port != defaultPort) hostHeader += ":" + std::to_string(port);
  const bool usable = (tls || plain) && host != nullptr && *host != '\0';
  g_uri_unref(uri);
  if (!usable) return nullptr;

  std::shared_ptr<WebSocket> ws(new WebSocket(maxMessage, listener, tls));
  ws->decoder_ = std::move(decoder);
  unsigned char nonce[16];
  fillRandom(nonce, sizeof nonce);
  gchar* key = g_base64_encode(nonce, sizeof nonce);
  ws->key_ = key;
  g_free(key);
  try {
    ws->output_ = webSocketRequest(target, hostHeader, ws->key_);  // sent once connected
  } catch (const WebSocketError&) {
    return nullptr;  // a control character or space in the URL
  }
  error.clear();
  ws->client_ = g_socket_client_new();
  g_socket_client_set_tls(ws->client_, tls);
  ws->cancellable_ = g_cancellable_new();
  g_socket_client_connect_to_uri_async(ws->client_, url.c_str(), defaultPort, ws->cancellable_, &WebSocket::onConnected,
                                       new std::weak_ptr<WebSocket>(ws));
  return ws;
}

void WebSocket::onConnected(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<WebSocket>> weak(static_cast<std::weak_ptr<WebSocket>*>(data));
  GError* error = nullptr;
  GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(source), result, &error);
  auto self = weak->lock();
  if (!self || self->phase_ != Phase::Connecting) {
    if (connection) {
      g_io_stream_close_async(G_IO_STREAM(connection), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (error) g_error_free(error);
    return;
  }
  if (!connection) {
    self->finish("websocket error: " + takeMessage(error, "cannot connect"));
    return;
  }
  self->start(connection);
}

void WebSocket::start(GSocketConnection* connection) {
  connection_ = connection;
  g_socket_set_option(g_socket_connection_get_socket(connection), IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (!G_IS_POLLABLE_INPUT_STREAM(in) || !G_IS_POLLABLE_OUTPUT_STREAM(out) ||
      !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(in)) ||
      !g_pollable_output_stream_can_poll(G_POLLABLE_OUTPUT_STREAM(out))) {
    finish("websocket error: the connection cannot be polled");
    return;
  }
  in_ = G_POLLABLE_INPUT_STREAM(in);
  out_ = G_POLLABLE_OUTPUT_STREAM(out);
  // With TLS the socket is polled too; the TLS stream is read until it would block, so no
  // decrypted bytes are left behind when the socket runs dry.
  readSource_ = socketSource(G_IO_IN, &WebSocket::onReadable);
  phase_ = Phase::Handshake;
  flush();  // the upgrade request
}

GSource* WebSocket::socketSource(GIOCondition condition, GSocketSourceFunc callback) {
  GSource* source = g_socket_create_source(g_socket_connection_get_socket(connection_), condition, nullptr);
  g_source_set_callback(source, G_SOURCE_FUNC(callback), this, nullptr);
  // The socket's own source, not the streams' pollable ones: those wrap it as a child source,
  // and GLib takes the descriptors of every source that may not recurse out of the poll set
  // around its dispatch and puts them back after it, each change writing to the context's
  // wake-up descriptor (two system calls and one extra poll per dispatch).
  g_source_set_can_recurse(source, TRUE);
  g_source_attach(source, g_main_context_default());
  return source;
}

gboolean WebSocket::onReadable(GSocket*, GIOCondition, gpointer data) {
  auto self = static_cast<WebSocket*>(data)->shared_from_this();
  self->readHandshake();
  return G_SOURCE_CONTINUE;  // startReading() or release() destroys the source
}

gboolean WebSocket::onWritable(GSocket*, GIOCondition, gpointer data) {
  auto self = static_cast<WebSocket*>(data)->shared_from_this();
  self->flush();
  return G_SOURCE_CONTINUE;  // flush() destroys the source once the queue is empty
}

void WebSocket::readHandshake() {
  while (phase_ == Phase::Handshake) {
    char* at = input_.reserve(kHandshakeChunk);
    GError* error = nullptr;
    const gssize n = g_pollable_input_stream_read_nonblocking(in_, at, kHandshakeChunk, nullptr, &error);
    if (n > 0) {
      input_.end += static_cast<std::size_t>(n);
      if (!handleHandshake()) return;
      continue;
    }
    if (n == 0) {
      finish("websocket error: the server closed the connection during the handshake");
      return;
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      g_error_free(error);
      return;
    }
    finish("websocket error: " + takeMessage(error, "read failed"));
    return;
  }
}

bool WebSocket::handleHandshake() {
  const std::string_view head = input_.view();
  const auto blank = head.find("\r\n\r\n");
  if (blank == std::string_view::npos) {
    if (head.size() <= kMaxResponseHead) return true;
    finish("websocket error: the server's answer to the WebSocket handshake is too long");
    return false;
  }
  try {
    checkWebSocketResponse(head.substr(0, blank), key_);
  } catch (const WebSocketError& e) {
    finish(std::string("websocket error: ") + e.what());
    return false;
  }
  input_.begin += blank + 4;  // what follows is the first frames
  phase_ = Phase::Open;
  startReading();
  if (listener_) listener_->onWebSocketOpen();
  return false;
}

namespace {
struct ArrivalSource {
  GSource base;
  ReadingThread* reading;
};
gboolean arrivalsPending(GSource* s) { return reinterpret_cast<ArrivalSource*>(s)->reading->pending(); }
gboolean arrivalsPrepare(GSource* s, gint* timeout) {
  *timeout = -1;
  return arrivalsPending(s);
}
}  // namespace

void WebSocket::startReading() {
  g_source_destroy(readSource_);
  g_source_unref(readSource_);
  readSource_ = nullptr;
  reading_ = std::make_unique<ReadingThread>(connection_, tls_, std::move(input_), std::move(framer_),
                                             std::move(decoder_));
  static GSourceFuncs funcs = {arrivalsPrepare, arrivalsPending, &WebSocket::onArrivals, nullptr, nullptr, nullptr};
  arrivalSource_ = g_source_new(&funcs, sizeof(ArrivalSource));
  reinterpret_cast<ArrivalSource*>(arrivalSource_)->reading = reading_.get();
  g_source_set_callback(arrivalSource_, nullptr, this, nullptr);
  // A handler that iterates the loop is handed the messages that follow its own.
  g_source_set_can_recurse(arrivalSource_, TRUE);
  g_source_set_name(arrivalSource_, "platform::socketio arrivals");
  g_source_attach(arrivalSource_, g_main_context_default());
}

gboolean WebSocket::onArrivals(GSource*, GSourceFunc, gpointer data) {
  auto self = static_cast<WebSocket*>(data)->shared_from_this();
  self->takeArrivals();
  // An acknowledgement awaited through a Completer resumes its awaiter through posted jobs, one
  // hop per completer on the way; run them now, so the code that emits the next message runs in
  // the turn that took the answer instead of one more turn (and poll) per hop.
  platform::detail::runPostedJobs(kFollowUpRounds);
  return G_SOURCE_CONTINUE;  // release() destroys the source when the connection ends
}

void WebSocket::takeArrivals() {
  while (phase_ == Phase::Open || phase_ == Phase::Closing) {
    auto a = reading_->next();
    if (!a) return;
    switch (a->kind) {
      case Arrival::Kind::Text:
        if (listener_) listener_->onWebSocketText(a->payload, std::move(a->decoded));
        break;
      case Arrival::Kind::Binary:
        if (listener_) listener_->onWebSocketBinary();
        break;
      case Arrival::Kind::Ping:
        if (phase_ == Phase::Open) sendFrame(WebSocketOpcode::Pong, a->payload);
        break;
      case Arrival::Kind::Close:
        if (!closeSent_) {
          closeSent_ = true;
          sendFrame(WebSocketOpcode::Close, a->closeCode == 1005 ? std::string() : closePayload(a->closeCode));
        }
        finish("transport close");
        return;
      case Arrival::Kind::Failed:
        finish(a->payload, a->closeCode);
        return;
      case Arrival::Kind::Ended:
        finish(a->payload);
        return;
    }
  }
}

void WebSocket::sendText(std::string_view text) {
  if (phase_ == Phase::Open) sendFrame(WebSocketOpcode::Text, text);
}

void WebSocket::sendFrame(WebSocketOpcode opcode, std::string_view payload) {
  if (writeFailed_) return;
  appendClientFrame(output_, opcode, payload, nextMask());
  if (writeSource_ == nullptr) flush();  // else the queue goes out once the socket is writable
}

void WebSocket::flush() {
  if (out_ == nullptr) return;
  while (outputSent_ < output_.size()) {
    GError* error = nullptr;
    const gssize n = g_pollable_output_stream_write_nonblocking(out_, output_.data() + outputSent_,
                                                               output_.size() - outputSent_, nullptr, &error);
    if (n > 0) {
      outputSent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      g_error_free(error);
      if (writeSource_ == nullptr) writeSource_ = socketSource(G_IO_OUT, &WebSocket::onWritable);
      return;
    }
    writeFailed_ = true;
    output_.clear();
    outputSent_ = 0;
    // Reported from the loop: a send never runs a handler inside the caller's emit.
    failLater(takeMessage(error, "write failed"));
    return;
  }
  output_.clear();
  outputSent_ = 0;
  if (output_.capacity() > kKeepOutputCapacity) output_.shrink_to_fit();
  if (writeSource_) {
    g_source_destroy(writeSource_);
    g_source_unref(writeSource_);
    writeSource_ = nullptr;
  }
}

void WebSocket::failLater(std::string reason) {
  struct Job {
    std::weak_ptr<WebSocket> weak;
    std::string reason;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* job = static_cast<Job*>(p);
        if (auto self = job->weak.lock()) {
          self->finish((self->phase_ == Phase::Handshake ? "websocket error: " : "transport error: ") + job->reason);
        }
        return G_SOURCE_REMOVE;
      },
      new Job{weak_from_this(), std::move(reason)}, [](gpointer p) { delete static_cast<Job*>(p); });
}

void WebSocket::close() {
  listener_ = nullptr;
  if (phase_ == Phase::Connecting || phase_ == Phase::Handshake) {
    phase_ = Phase::Done;
    release();
    return;
  }
  if (phase_ != Phase::Open) return;
  phase_ = Phase::Closing;
  closeSent_ = true;
  sendFrame(WebSocketOpcode::Close, closePayload(1000));
  if (writeFailed_) {
    phase_ = Phase::Done;
    release();
    return;
  }
  // The peer answers the close frame and hangs up; until then the connection owns itself.
  lingering_ = shared_from_this();
  std::weak_ptr<WebSocket> weak = lingering_;
  lingerTimer_ = platform::Timer::once(kLinger, [weak] {
    if (auto self = weak.lock()) self->finish("");
  });
}

void WebSocket::finish(const std::string& reason, std::uint16_t closeCode) {
  if (phase_ == Phase::Done) return;
  if (closeCode != 0 && !closeSent_ && (phase_ == Phase::Open || phase_ == Phase::Closing)) {
    closeSent_ = true;
    sendFrame(WebSocketOpcode::Close, closePayload(closeCode));  // best effort, before hanging up
  }
  phase_ = Phase::Done;
  WebSocketListener* listener = std::exchange(listener_, nullptr);
  auto keep = shared_from_this();
  release();
  if (listener) listener->onWebSocketClosed(reason);
}

void WebSocket::release() {
  lingerTimer_.cancel();
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    cancellable_ = nullptr;
  }
  // Before the connection closes: the thread reads its input stream.
  reading_.reset();
  for (GSource** s : {&readSource_, &writeSource_, &arrivalSource_}) {
    if (*s) {
      g_source_destroy(*s);
      g_source_unref(*s);
      *s = nullptr;
    }
  }
  in_ = nullptr;
  out_ = nullptr;
  if (connection_) {
    // Asynchronous, so a TLS close never blocks the loop on its close_notify.
    g_io_stream_close_async(G_IO_STREAM(connection_), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(connection_);
    connection_ = nullptr;
  }
  if (client_) {
    g_object_unref(client_);
    client_ = nullptr;
  }
  lingering_.reset();
}

std::array<unsigned char, 4> WebSocket::nextMask() {
  if (entropyUsed_ + 4 > entropy_.size()) {
    fillRandom(entropy_.data(), entropy_.size());
    entropyUsed_ = 0;
  }
  std::array<unsigned char, 4> mask;
  std::memcpy(mask.data(), entropy_.data() + entropyUsed_, 4);
  entropyUsed_ += 4;
  return mask;
}

}  // namespace platform::socketio
