/*
 * Runs posted jobs in order on one thread, sleeping on a condition variable between them. The
 * mutex guards the queue, the stop flag and the quiet callback, and is released while a job or
 * that callback runs, so either may post more work.
 */
#include "application/core/local_db/db_worker.h"

#include <pthread.h>

namespace vantrel {

DbWorker::DbWorker(std::string name) {
  thread_ = std::thread([this, name = std::move(name)] {
    // Linux limits thread names to 15 characters plus the terminator.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    loop();
  });
}

DbWorker::~DbWorker() { finish(); }

void DbWorker::finish() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  cv_.notify_one();
  // A thread cannot join itself.
  if (thread_.joinable() && !onWorkerThread()) thread_.join();
}

void DbWorker::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(m_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void DbWorker::whenQuiet(std::chrono::milliseconds after, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_);
  quietAfter_ = after;
  onQuiet_ = std::move(fn);
}

void DbWorker::loop() {
  bool ranSinceQuiet = false;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(m_);
      const auto ready = [&] { return stopping_ || !jobs_.empty(); };
      if (ranSinceQuiet && onQuiet_) {
        if (!cv_.wait_for(lock, quietAfter_, ready)) {
          // Cleared so the next wait has no timeout until another job has run.
          ranSinceQuiet = false;
          auto quiet = onQuiet_;
          lock.unlock();
          quiet();
          continue;
        }
      } else {
        cv_.wait(lock, ready);
      }
      // An empty queue here means stopping, so earlier jobs are drained first.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    ranSinceQuiet = true;
  }
}

}  // namespace vantrel
