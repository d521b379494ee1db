#pragma once
// Writes a streamed response body to its file on a thread of its own (pooled between bodies), so
// the main loop goes on reading the socket while the disk catches up. The body travels in a few
// reused buffers: the reader takes a free one, fills it and queues it; the writer hands it back
// once written. No more than kBuffers * kBufferBytes of a body is ever in memory.
#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/download_sink.h"

namespace platform::http {

class BodyFileWriter {
 public:
  static constexpr std::size_t kBufferBytes = 256 * 1024;
  static constexpr std::size_t kBuffers = 4;
  // How long the buffers of ended bodies wait for the next body before they are freed.
  static constexpr std::chrono::milliseconds kPoolKeep{3000};
  static_assert(kBufferBytes * kBuffers <= static_cast<std::size_t>(kBodyFileBacklogBytes));

  // Takes the descriptor (closed by the writer); continuations run on `context`.
  BodyFileWriter(int fd, GMainContext* context, std::shared_ptr<BodyFileObserver> observer = nullptr);
  ~BodyFileWriter();
  BodyFileWriter(const BodyFileWriter&) = delete;
  BodyFileWriter& operator=(const BodyFileWriter&) = delete;

  // Main thread. A free buffer of kBufferBytes, or null while every buffer waits to be written.
  char* takeBuffer();
  // Queues the first `size` bytes of a buffer from takeBuffer (0 gives it back unwritten).
  void push(char* buffer, std::size_t size);
  // Runs `then` on the context once a buffer is free (at once when one is).
  void whenBufferFree(std::function<void()> then);
  // Runs `then` on the context once every queued byte is written and the file closed, with the
  // failure's text if a write or the close failed. Nothing may be pushed afterwards.
  void finish(std::function<void(std::optional<std::string>)> then);
  // The first write failure so far.
  std::optional<std::string> failure() const;
  // Buffers of ended bodies kept for the next one, for tests.
  static std::size_t pooledBuffersForTesting();

 private:
  void run();
  void post(std::function<void()> fn);

  GMainContext* context_;
  int fd_;
  std::shared_ptr<BodyFileObserver> observer_;
  std::vector<std::unique_ptr<char[]>> storage_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<char*> free_;
  struct Pending {
    char* buffer;
    std::size_t size;
  };
  std::deque<Pending> queue_;
  std::function<void()> onFree_;
  std::function<void(std::optional<std::string>)> onFinished_;
  bool finishing_ = false;
  bool stopping_ = false;
  bool ended_ = false;  // the thread has left run() for good
  std::optional<std::string> failure_;
};

}  // namespace platform::http
