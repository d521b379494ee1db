#include "platform/async/main_context.h"
#include "platform/async/posted_jobs.h"
#include "platform/async/thread_check.h"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <mutex>

namespace platform {
namespace {

// One persistent source on the default context drains the job queue; posting from outside its
// dispatches wakes the context.
struct MainQueue {
  std::mutex mutex;
  std::vector<detail::Job> jobs;
  GSource* source = nullptr;
  // Set by the queue's prepare before it looks at the jobs, cleared once the context has polled.
  // While it is clear the context is dispatching (or not iterating yet) and prepares again
  // before it can block, so a job posted then needs no wake.
  std::atomic<bool> mayPoll{false};
  // Answers nobody waits on at once (postUnhurriedJob): they run with the loop's next turn and
  // never wake it themselves. Under the mutex.
  std::vector<detail::Job> unhurried;
  // Main thread: unhurried answers still to come. While any is out, a poll lasts at most
  // kUnhurriedWithin, so an idle loop still takes them.
  int unhurriedOut = 0;
};

constexpr gint kUnhurriedWithinMs = 2000;

MainQueue& mainQueue() {
  // Never destroyed: workers may still post while the process exits.
  static MainQueue* queue = new MainQueue;
  return *queue;
}

bool hasJobs() {
  auto& q = mainQueue();
  std::lock_guard lock(q.mutex);
  return !q.jobs.empty();
}

bool hasJobsOrUnhurried() {
  auto& q = mainQueue();
  std::lock_guard lock(q.mutex);
  return !q.jobs.empty() || !q.unhurried.empty();
}

gboolean queuePrepare(GSource*, gint* timeout) {
  auto& q = mainQueue();
  *timeout = q.unhurriedOut > 0 ? kUnhurriedWithinMs : -1;
  // First the flag, then the look (both ordered by the queue's mutex against postJob's push and
  // its read of the flag): a job pushed after the look finds the flag set and wakes the poll.
  q.mayPoll.store(true);
  return hasJobs();
}

gboolean queueCheck(GSource*) {
  mainQueue().mayPoll.store(false);
  // Whatever woke the loop, unhurried answers that came meanwhile run in this turn.
  return hasJobsOrUnhurried();
}

void runJobs(std::vector<detail::Job>& batch) {
  for (auto& job : batch) {
    try {
      job->run();
    } catch (...) {
      reportUncaughtAsyncError(std::current_exception());
    }
    job.reset();
  }
}

// Runs the jobs queued so far, unhurried ones first (what they complete joins this batch); false
// when there were none.
bool runQueuedBatch() {
  auto& q = mainQueue();
  std::vector<detail::Job> unhurried;
  {
    std::lock_guard lock(q.mutex);
    unhurried.swap(q.unhurried);
  }
  q.unhurriedOut -= static_cast<int>(unhurried.size());
  runJobs(unhurried);
  std::vector<detail::Job> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.jobs);
  }
  runJobs(batch);
  const bool ran = !unhurried.empty() || !batch.empty();
  if (ran) {
    // The emptied storage goes back to the queue, so a turn's few jobs allocate nothing; what a
    // burst grew is let go.
    constexpr std::size_t kKept = 256;
    unhurried.clear();
    batch.clear();
    std::lock_guard lock(q.mutex);
    if (q.unhurried.empty() && unhurried.capacity() <= kKept) q.unhurried.swap(unhurried);
    if (q.jobs.empty() && batch.capacity() <= kKept) q.jobs.swap(batch);
  }
  return ran;
}

gboolean queueDispatch(GSource*, GSourceFunc, gpointer) {
  mainQueue().mayPoll.store(false);
  // Jobs posted while this batch runs wait for the next dispatch, so a job that reposts itself
  // cannot starve other sources.
  runQueuedBatch();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs gQueueFuncs = {queuePrepare, queueCheck, queueDispatch, nullptr, nullptr, nullptr};

// True for the call that attached it.
bool ensureQueueSource() {
  static std::once_flag once;
  bool attached = false;
  std::call_once(once, [&attached] {
    attached = true;
    GSource* s = g_source_new(&gQueueFuncs, sizeof(GSource));
    g_source_set_priority(s, G_PRIORITY_DEFAULT);
    g_source_set_can_recurse(s, TRUE);  // nested loops (blockOn, fake clocks) keep running jobs
    g_source_set_name(s, "platform::postToMain");
    g_source_attach(s, g_main_context_default());
    mainQueue().source = s;
  });
  return attached;
}

std::mutex gHandlerMutex;
AsyncErrorHandler& handlerSlot() {
  static AsyncErrorHandler* handler = new AsyncErrorHandler;
  return *handler;
}

}  // namespace

void postToContext(GMainContext* context, std::function<void()> fn) {
  auto* held = new std::function<void()>(std::move(fn));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

bool isMainThread() {
  // The process's first thread, whose id is the process's: the library may be loaded on another.
  static thread_local const bool main = gettid() == getpid();
  return main;
}

namespace {
std::atomic<ThreadViolationHandler> gThreadViolationHandler{nullptr};
}  // namespace

ThreadViolationHandler setThreadViolationHandler(ThreadViolationHandler handler) {
  return gThreadViolationHandler.exchange(handler);
}

void detail::reportThreadViolation(const char* what) {
  if (auto* handler = gThreadViolationHandler.load()) {
    handler(what);
    return;
  }
  std::fprintf(stderr, "%s used off the main thread\n", what);
  std::abort();
}

namespace detail {

void postJob(Job job) {
  const bool attached = ensureQueueSource();
  auto& q = mainQueue();
  {
    std::lock_guard lock(q.mutex);
    q.jobs.push_back(std::move(job));
  }
  // A context that is dispatching is not polling: the queue's prepare sees the job before it
  // polls again. Waking it there would cost a write, an extra poll and a read for every
  // completion, a worker's answer that lands while the main thread is busy included.
  if (!attached && !q.mayPoll.load()) return;
  g_main_context_wakeup(g_main_context_default());
}

void expectUnhurriedJob() {
  assertMainThread("platform::detail::expectUnhurriedJob");
  ensureQueueSource();
  ++mainQueue().unhurriedOut;
}

void postUnhurriedJob(Job job) {
  auto& q = mainQueue();
  std::lock_guard lock(q.mutex);
  q.unhurried.push_back(std::move(job));
}

void runPostedJobs(int rounds) {
  assertMainThread("platform::detail::runPostedJobs");
  for (int i = 0; i < rounds; ++i) {
    if (!runQueuedBatch()) return;
  }
}

bool iterateMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  ensureQueueSource();
  GMainContext* ctx = g_main_context_default();
  if (limit <= std::chrono::milliseconds::zero()) {
    while (!done()) g_main_context_iteration(ctx, TRUE);
    return true;
  }
  bool expired = false;
  GSource* timeout = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      timeout,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timeout, ctx);
  while (!done() && !expired) g_main_context_iteration(ctx, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
  return done();
}

}  // namespace detail

void drainMainContext(int maxIterations) {
  ensureQueueSource();
  GMainContext* ctx = g_main_context_default();
  for (int i = 0; i < maxIterations && g_main_context_pending(ctx); ++i) {
    g_main_context_iteration(ctx, FALSE);
  }
}

AsyncErrorHandler setUncaughtAsyncErrorHandler(AsyncErrorHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  return std::exchange(handlerSlot(), std::move(handler));
}

void reportUncaughtAsyncError(std::exception_ptr error) noexcept {
  AsyncErrorHandler handler;
  {
    std::lock_guard lock(gHandlerMutex);
    handler = handlerSlot();
  }
  try {
    if (handler) {
      handler(error);
      return;
    }
    g_warning("Uncaught async error: %s", describeException(error).c_str());
  } catch (...) {
    g_warning("Uncaught async error handler threw");
  }
}

std::string describeException(std::exception_ptr error) {
  if (!error) return "no error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace platform
