#pragma once
// The reading half of an open WebSocket connection, on a thread of its own: it waits for the
// socket, reads, cuts the bytes into messages and runs the connection's decoder on each text, so
// the main thread is handed finished messages and spends nothing on bytes or parsing. What it
// hands over waits in one ordered inbox; the thread wakes the main context when the inbox fills.
// Reading and writing the two halves of one stream from two threads is what GIO allows.
#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gio/gio.h>

#include "platform/socketio/websocket_codec.h"

namespace platform::socketio {

// Turns a text message into what its listener works with. Runs on the reading thread, so it may
// use nothing but its argument; an exception leaves the message undecoded.
using TextDecoder = std::function<std::any(std::string_view text)>;

// The message of `error`, which is freed, or `fallback` without one.
std::string takeMessage(GError* error, const char* fallback);

// Bytes read and not yet used.
struct InputBuffer {
  std::unique_ptr<char[]> data;
  std::size_t begin = 0, end = 0, capacity = 0;
  std::string_view view() const { return {data.get() + begin, end - begin}; }
  // Room for `n` more bytes at end (moves the unread bytes to the front first).
  char* reserve(std::size_t n);
};

// One thing the peer sent, or the end of reading.
struct Arrival {
  enum class Kind { Text, Binary, Ping, Close, Failed, Ended };
  Kind kind = Kind::Text;
  std::string payload;          // Text and Ping: the message; Failed and Ended: the reason
  std::any decoded;             // Text: the decoder's result
  std::uint16_t closeCode = 0;  // Close: the peer's code; Failed: the code to close with
};

class ReadingThread {
 public:
  // Starts reading at once, `input` first (what came behind the handshake's answer). A Close,
  // Failed or Ended arrival is the last one.
  ReadingThread(GSocketConnection* connection, bool tls, InputBuffer input, WebSocketReader framer,
                TextDecoder decoder);
  // Stops the thread and waits for it; arrivals not taken are dropped.
  ~ReadingThread();
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

  // Whether an arrival waits (any thread; the main context's source asks it every turn).
  bool pending() const { return pending_.load(std::memory_order_acquire); }
  // The oldest arrival, if any.
  std::optional<Arrival> next();

 private:
  void run();
  // False once reading is over (the last arrival is in the inbox).
  bool readUntilDrained();
  bool cutMessages();
  void hand(Arrival a);

  GSocketConnection* connection_;
  int fd_;
  GPollableInputStream* tlsIn_;  // null for a plain socket, read directly
  int stopFd_;
  InputBuffer input_;
  WebSocketReader framer_;
  TextDecoder decoder_;

  std::mutex mutex_;
  std::deque<Arrival> inbox_;
  std::atomic<bool> pending_{false};
  std::thread thread_;
};

}  // namespace platform::socketio
