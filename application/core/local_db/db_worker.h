#pragma once
// The one thread on which a database's statements run. Jobs run in the order they were posted;
// their results reach the caller's Task on the main context.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

class DbWorker {
 public:
  explicit DbWorker(std::string name);
  // Runs the jobs already posted, then stops the thread.
  ~DbWorker();
  // The same, ahead of the destructor: the thread is gone on return, later jobs never run.
  void finish();
  DbWorker(const DbWorker&) = delete;
  DbWorker& operator=(const DbWorker&) = delete;

  void post(std::function<void()> job);

  // Runs fn on the worker once the queue has stayed empty for `after` since the last job (once
  // per burst of jobs). Set it before posting.
  void whenQuiet(std::chrono::milliseconds after, std::function<void()> fn);

  // Runs fn on the worker; its value or exception comes back through the task.
  template <class F, class R = std::invoke_result_t<F&>>
  platform::Task<R> run(F fn) {
    auto completer = std::make_shared<platform::Completer<R>>();
    auto task = completer->task();
    post([completer, fn = std::move(fn)]() mutable { platform::completeWith(*completer, fn); });
    return task;
  }

  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void loop();

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::chrono::milliseconds quietAfter_{0};
  std::function<void()> onQuiet_;
  std::thread thread_;
};

}  // namespace vantrel
