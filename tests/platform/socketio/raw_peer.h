#pragma once
// A WebSocket server peer on a thread of its own, over a plain TCP socket, that answers the
// handshake as told and then sends scripted bytes: for the rules a real server never breaks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class RawPeer {
 public:
  struct Frame {
    std::uint8_t opcode = 0;
    bool masked = false;
    std::string payload;  // unmasked
  };
  // The answer to the upgrade request for the client's key; empty to hang up instead. A request
  // that is not HTTP (a TLS hello) is hung up on.
  using Answer = std::function<std::string(const std::string& key)>;
  // A valid 101 answer.
  static std::string accept(const std::string& key);

  struct Options {
    bool hangUp = false;  // right after the script
    int readDelayMs = 0;  // before reading what the client sent, so its socket fills up
    std::string later;    // sent laterDelayMs after the script, as a second burst
    int laterDelayMs = 0;
  };
  // Serves one connection: answers, sends `script`, then records the client's frames, echoes a
  // close frame, and hangs up.
  RawPeer(Answer answer, std::string script, Options options);
  RawPeer(Answer answer, std::string script) : RawPeer(std::move(answer), std::move(script), Options{}) {}
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // True once the connection is over.
  bool done() const { return done_; }
  // True once `later` has been sent.
  bool laterSent() const { return laterSent_; }
  std::string request() const;
  std::vector<Frame> frames() const;

 private:
  void serve(Answer answer, std::string script, Options options);

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> laterSent_{false};
  mutable std::mutex mutex_;
  std::string request_;
  std::vector<Frame> frames_;
};

}  // namespace testsupport
