/*
 * Runs jobs on a fixed set of threads sharing one locked queue; each job runs outside the lock, so
 * jobs leave the queue in order but may finish out of it.
 */
#include "platform/async/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~WorkerPool() {
    {
      // Setting the flag under the mutex keeps a worker from missing the wake-up between its check
      // and its sleep.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void submit(detail::Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }
  std::size_t size() const { return threads_.size(); }

 private:
  void loop() {
    for (;;) {
      detail::Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;  // queued jobs are dropped; their completers fail their tasks
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job->run();  // runInWorker jobs catch everything themselves
      job.reset();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<detail::Job> jobs_;
  bool stopping_ = false;
  // Declared last so the mutex, queue and flag exist before the constructor starts threads that
  // use them.
  std::vector<std::thread> threads_;
};

WorkerPool& pool() {
  // hardware_concurrency() may return 0, which clamps to 2; 16 gives 4.
  static WorkerPool p(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4));
  return p;
}

}  // namespace

std::size_t workerCount() { return pool().size(); }

namespace detail {
void submitToWorker(Job job) { pool().submit(std::move(job)); }
}  // namespace detail

}  // namespace platform
