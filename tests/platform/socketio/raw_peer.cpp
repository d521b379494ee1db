/*
 * Plays one WebSocket server connection over a plain socket, on a thread of its own, so a test can
 * dictate the exact bytes and their timing. The constructor opens the port and starts the thread;
 * the thread reads the HTTP request, sends the chosen answer and script, then records the client's
 * frames until a close frame, the end of the stream or a 10 s silence. The request and the frames
 * are shared with the test under a mutex.
 */
#include "tests/platform/socketio/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <chrono>

#include "tests/platform/socketio/server_frame.h"

namespace testsupport {
namespace {

bool waitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

void sendAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string RawPeer::accept(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char b64[64];
  // The 20 digest bytes become 28 characters. The head is returned without its closing blank line,
  // which serve() adds.
  const int n = EVP_EncodeBlock(b64, digest, SHA_DIGEST_LENGTH);
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

RawPeer::RawPeer(Answer answer, std::string script, Options options) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the system picks a free one. Listening starts before the thread does,
  // so a client can connect as soon as the constructor returns.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 1);
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this, answer = std::move(answer), script = std::move(script), options]() mutable {
    serve(std::move(answer), std::move(script), options);
    done_ = true;
  });
}

RawPeer::~RawPeer() {
  // The thread uses the listener, so it must end before the socket is closed. If no client ever
  // connects, this waits up to 10 s.
  thread_.join();
  ::close(listener_);
}

std::string RawPeer::request() const {
  std::lock_guard lock(mutex_);
  return request_;
}

std::vector<RawPeer::Frame> RawPeer::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void RawPeer::serve(Answer answer, std::string script, Options options) {
  if (!waitReadable(listener_, 10000)) return;
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::string in;
  char chunk[65536];
  auto readSome = [&] {
    if (!waitReadable(fd, 10000)) return false;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    in.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t blank;
  while ((blank = in.find("\r\n\r\n")) == std::string::npos) {
    if ((in.size() >= 4 && in.compare(0, 4, "GET ") != 0) || !readSome()) {
      ::close(fd);
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    request_ = in.substr(0, blank + 4);
  }
  // Bytes behind the blank line stay in the buffer, as they may already be the first frames.
  in.erase(0, blank + 4);
  std::string key;
  if (auto at = request_.find("Sec-WebSocket-Key: "); at != std::string::npos) {
    // 19 is the length of "Sec-WebSocket-Key: ".
    key = request_.substr(at + 19, request_.find("\r\n", at) - at - 19);
  }
  const std::string head = answer(key);
  if (head.empty()) {
    ::close(fd);
    return;
  }
  // Head and script go out together, so the client can receive its first frames in the same read
  // as the upgrade response.
  sendAll(fd, head + "\r\n\r\n" + script);
  if (!options.later.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(options.laterDelayMs));
    sendAll(fd, options.later);
    laterSent_ = true;
  }
  if (options.hangUp) {
    ::close(fd);
    return;
  }
  if (options.readDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.readDelayMs));
  for (;;) {
    // Client frames: 2 header bytes, 0/2/8 length bytes, a 4-byte mask, the payload.
    while (in.size() >= 2) {
      const auto* p = reinterpret_cast<const unsigned char*>(in.data());
      std::size_t length = p[1] & 0x7f, at = 2;
      if (length == 126) {
        if (in.size() < 4) break;
        // For a masked payload of 300 bytes the length bytes are 0x01 0x2C, the mask starts at 4
        // and the payload at 8.
        length = (std::size_t{p[2]} << 8) | p[3];
        at = 4;
      } else if (length == 127) {
        if (in.size() < 10) break;
        length = 0;
        for (int i = 2; i < 10; ++i) length = (length << 8) | p[i];
        at = 10;
      }
      Frame f{static_cast<std::uint8_t>(p[0] & 0x0f), (p[1] & 0x80) != 0, {}};
      const std::size_t keyBytes = f.masked ? 4 : 0;
      // An incomplete frame stays in the buffer untouched and is parsed again from its start after
      // the next read.
      if (in.size() < at + keyBytes + length) break;
      f.payload = in.substr(at + keyBytes, length);
      for (std::size_t i = 0; f.masked && i < length; ++i) f.payload[i] = static_cast<char>(f.payload[i] ^ p[at + i % 4]);
      // Must come after the unmasking, because `p` points into this buffer.
      in.erase(0, at + keyBytes + length);
      const bool close = f.opcode == 8;
      const std::string payload = f.payload;
      {
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(f));
      }
      if (close) {
        sendAll(fd, serverFrame(0x88, payload));
        ::close(fd);
        return;
      }
    }
    if (!readSome()) break;
  }
  ::close(fd);
}

}  // namespace testsupport
