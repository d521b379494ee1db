#include "platform/http/body_file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/async/main_context.h"
#include "platform/async/timer.h"

namespace platform::http {

namespace {

// The buffers of the last download wait here for the next one. Fresh, each of their pages cost
// a fault on the main thread as the socket's bytes were copied in: a 1 MB list answer after
// every new message paid 256 of them. They go once no download has ended for kPoolKeep.
struct BufferPool {
  std::mutex m;
  std::vector<std::unique_ptr<char[]>> free;
};

BufferPool& bufferPool() {
  static auto* pool = new BufferPool;
  return *pool;
}

// Main thread only. Each ended download starts the wait again. Never destroyed: a timer still
// armed at exit would outlive the main context it is on.
void letPoolGoWhenQuiet() {
  static platform::Timer& pending = *new platform::Timer;
  pending = platform::Timer::once(BodyFileWriter::kPoolKeep, [] {
    std::vector<std::unique_ptr<char[]>> gone;
    auto& pool = bufferPool();
    std::lock_guard lock(pool.m);
    gone.swap(pool.free);
  });
}

// Threads of ended bodies wait here for the next body: a list answer after every new message
// would otherwise start and join a thread of its own on the main thread each time. A thread
// that waited kPoolKeep in vain ends.
struct ThreadPool {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> bodies;
  std::size_t idle = 0;
};

ThreadPool& threadPool() {
  static auto* pool = new ThreadPool;  // never destroyed: its threads may still wait at exit
  return *pool;
}

void runOnPooledThread(std::function<void()> body) {
  auto& pool = threadPool();
  {
    std::lock_guard lock(pool.m);
    pool.bodies.push_back(std::move(body));
    if (pool.idle >= pool.bodies.size()) {
      pool.cv.notify_one();
      return;
    }
  }
  std::thread([&pool] {
    std::unique_lock lock(pool.m);
    for (;;) {
      ++pool.idle;
      const bool came = pool.cv.wait_for(lock, BodyFileWriter::kPoolKeep, [&] { return !pool.bodies.empty(); });
      --pool.idle;
      if (!came) return;
      auto next = std::move(pool.bodies.front());
      pool.bodies.pop_front();
      lock.unlock();
      next();
      next = nullptr;
      lock.lock();
    }
  }).detach();
}

}  // namespace

BodyFileWriter::BodyFileWriter(int fd, GMainContext* context, std::shared_ptr<BodyFileObserver> observer)
    : context_(g_main_context_ref(context)), fd_(fd), observer_(std::move(observer)) {
  auto& pool = bufferPool();
  {
    std::lock_guard lock(pool.m);
    while (storage_.size() < kBuffers && !pool.free.empty()) {
      storage_.push_back(std::move(pool.free.back()));
      pool.free.pop_back();
    }
  }
  // Left uninitialised: every byte written out was read into first.
  while (storage_.size() < kBuffers) storage_.emplace_back(new char[kBufferBytes]);
  for (auto& b : storage_) free_.push_back(b.get());
  runOnPooledThread([this] {
    run();
    std::lock_guard lock(m_);
    ended_ = true;
    cv_.notify_all();
  });
}

BodyFileWriter::~BodyFileWriter() {
  {
    std::unique_lock lock(m_);
    stopping_ = true;
    cv_.notify_all();
    // The pooled thread is done with this writer once it says so.
    cv_.wait(lock, [&] { return ended_; });
  }
  if (fd_ >= 0) ::close(fd_);
  g_main_context_unref(context_);
  auto& pool = bufferPool();
  {
    std::lock_guard lock(pool.m);
    for (auto& b : storage_)
      if (pool.free.size() < kBuffers) pool.free.push_back(std::move(b));
  }
  // The pool is kept while downloads follow each other, and let go once they have stopped.
  if (platform::isMainThread()) letPoolGoWhenQuiet();
  else platform::postToMain([] { letPoolGoWhenQuiet(); });
}

char* BodyFileWriter::takeBuffer() {
  std::lock_guard lock(m_);
  if (free_.empty()) return nullptr;
  char* b = free_.back();
  free_.pop_back();
  return b;
}

void BodyFileWriter::push(char* buffer, std::size_t size) {
  {
    std::lock_guard lock(m_);
    if (size == 0 || failure_) {
      free_.push_back(buffer);
      return;
    }
    queue_.push_back({buffer, size});
  }
  cv_.notify_all();
}

void BodyFileWriter::whenBufferFree(std::function<void()> then) {
  {
    std::lock_guard lock(m_);
    if (free_.empty()) {
      onFree_ = std::move(then);
      return;
    }
  }
  post(std::move(then));
}

void BodyFileWriter::finish(std::function<void(std::optional<std::string>)> then) {
  {
    std::lock_guard lock(m_);
    onFinished_ = std::move(then);
    finishing_ = true;
  }
  cv_.notify_all();
}

std::size_t BodyFileWriter::pooledBuffersForTesting() {
  auto& pool = bufferPool();
  std::lock_guard lock(pool.m);
  return pool.free.size();
}

std::optional<std::string> BodyFileWriter::failure() const {
  std::lock_guard lock(m_);
  return failure_;
}

void BodyFileWriter::post(std::function<void()> fn) { platform::postToContext(context_, std::move(fn)); }

void BodyFileWriter::run() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty() || finishing_; });
    if (stopping_) return;
    if (queue_.empty()) {
      // finishing_ and everything written: close and report once.
      std::optional<std::string> result = failure_;
      const int fd = fd_;
      fd_ = -1;
      auto then = std::move(onFinished_);
      finishing_ = false;
      lock.unlock();
      if (fd >= 0 && ::close(fd) != 0 && !result) result = std::strerror(errno);
      if (then) post([then = std::move(then), result] { then(result); });
      lock.lock();
      continue;
    }
    const Pending p = queue_.front();
    queue_.pop_front();
    const bool skip = failure_.has_value();
    lock.unlock();
    std::optional<std::string> error;
    for (std::size_t done = 0; !skip && done < p.size;) {
      const ssize_t n = ::write(fd_, p.buffer + done, p.size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? std::strerror(errno) : "nothing written";
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (!skip && !error && observer_) observer_->written(p.buffer, p.size);
    lock.lock();
    if (error && !failure_) failure_ = error;
    free_.push_back(p.buffer);
    if (onFree_) {
      auto then = std::move(onFree_);
      onFree_ = nullptr;
      lock.unlock();
      post(std::move(then));
      lock.lock();
    }
  }
}

}  // namespace platform::http
