// libsoup copies every request body to the socket with g_output_stream_splice_async, whose generic
// form moves 8 KiB per read and per write, each finishing in a main-loop dispatch of its own: for
// a 100 MB upload that is ~12,000 sends and ~25,000 dispatches. A held body is a file range read
// without blocking, so its copy can move large pieces and keep going for as long as the socket
// takes them. Only the copy loop changes: every byte still goes through libsoup's body stream,
// which frames the body, counts it against Content-Length and reports it as sent.
#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "platform/http/held_body_stream.h"

namespace platform::http {
namespace {

// One write hands the socket up to this much, about what curl offers per send.
constexpr gsize kPieceBytes = 256 * 1024;
// After this much in one dispatch the copy yields to the main loop, so a fast socket cannot
// starve the rest of the application.
constexpr gsize kDispatchBudget = 4 * 1024 * 1024;

using SpliceAsyncFn = void (*)(GOutputStream*, GInputStream*, GOutputStreamSpliceFlags, int, GCancellable*,
                               GAsyncReadyCallback, gpointer);
using SpliceFinishFn = gssize (*)(GOutputStream*, GAsyncResult*, GError**);
SpliceAsyncFn genericSplice = nullptr;
SpliceFinishFn genericFinish = nullptr;

struct Copy {
  GInputStream* source = nullptr;
  GOutputStreamSpliceFlags flags{};
  std::unique_ptr<char[]> buffer{new char[kPieceBytes]};  // read into at once: never zero-filled
  gsize filled = 0;
  gsize written = 0;
  gssize total = 0;

  ~Copy() { g_object_unref(source); }
};

void pump(GTask* task);

gboolean resumeFromPoll(GObject*, gpointer task) {
  pump(G_TASK(task));
  return G_SOURCE_REMOVE;
}
gboolean resumeFromIdle(gpointer task) {
  pump(G_TASK(task));
  return G_SOURCE_REMOVE;
}

void waitOn(GTask* task, GSource* source, GSourceFunc resume) {
  g_task_attach_source(task, source, resume);
  g_source_unref(source);
}

// Ends the copy; the task's own reference goes with it.
void finish(GTask* task, GError* error) {
  auto* copy = static_cast<Copy*>(g_task_get_task_data(task));
  if (copy->flags & G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE) g_input_stream_close(copy->source, nullptr, nullptr);
  if (error) {
    g_task_return_error(task, error);
  } else {
    g_task_return_int(task, copy->total);
  }
  g_object_unref(task);
}

void pump(GTask* task) {
  auto* copy = static_cast<Copy*>(g_task_get_task_data(task));
  auto* out = G_POLLABLE_OUTPUT_STREAM(g_task_get_source_object(task));
  GCancellable* cancellable = g_task_get_cancellable(task);
  gsize budget = kDispatchBudget;
  for (;;) {
    GError* error = nullptr;
    if (g_cancellable_set_error_if_cancelled(cancellable, &error)) return finish(task, error);
    if (copy->written == copy->filled) {
      if (budget == 0) return waitOn(task, g_idle_source_new(), resumeFromIdle);
      copy->filled = copy->written = 0;
      const gssize n = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(copy->source),
                                                                copy->buffer.get(), kPieceBytes, cancellable, &error);
      if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
        g_error_free(error);
        return waitOn(task, g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(copy->source), cancellable),
                      G_SOURCE_FUNC(resumeFromPoll));
      }
      if (n < 0) return finish(task, error);
      if (n == 0) return finish(task, nullptr);
      copy->filled = static_cast<gsize>(n);
    }
    const gssize n = g_pollable_output_stream_write_nonblocking(out, copy->buffer.get() + copy->written,
                                                                copy->filled - copy->written, cancellable, &error);
    if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      g_error_free(error);
      return waitOn(task, g_pollable_output_stream_create_source(out, cancellable),
                    G_SOURCE_FUNC(resumeFromPoll));
    }
    if (n < 0) return finish(task, error);
    copy->written += static_cast<gsize>(n);
    copy->total += n;
    budget -= std::min(budget, static_cast<gsize>(n));
  }
}

void spliceAsync(GOutputStream* stream, GInputStream* source, GOutputStreamSpliceFlags flags, int priority,
                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  if (!isHeldBodyStream(source) || (flags & G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET) ||
      !G_IS_POLLABLE_OUTPUT_STREAM(stream) || !g_pollable_output_stream_can_poll(G_POLLABLE_OUTPUT_STREAM(stream))) {
    genericSplice(stream, source, flags, priority, cancellable, callback, data);
    return;
  }
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(&spliceAsync));
  g_task_set_priority(task, priority);
  auto* copy = new Copy;
  copy->source = G_INPUT_STREAM(g_object_ref(source));
  copy->flags = flags;
  g_task_set_task_data(task, copy, [](gpointer p) { delete static_cast<Copy*>(p); });
  pump(task);
}

gssize spliceFinish(GOutputStream* stream, GAsyncResult* result, GError** error) {
  if (g_task_is_valid(result, stream) &&
      g_task_get_source_tag(G_TASK(result)) == reinterpret_cast<gpointer>(&spliceAsync)) {
    return g_task_propagate_int(G_TASK(result), error);
  }
  return genericFinish(stream, result, error);
}

}  // namespace

bool useLargeHeldBodyWrites() {
  if (genericSplice) return true;
  // libsoup's body stream type is private; it exists once the first request has been written.
  const GType type = g_type_from_name("SoupBodyOutputStream");
  if (!type || !g_type_is_a(type, G_TYPE_OUTPUT_STREAM)) return false;
  auto* klass = G_OUTPUT_STREAM_CLASS(g_type_class_ref(type));  // kept for the process
  if (!klass->splice_async || !klass->splice_finish) return false;
  genericSplice = klass->splice_async;
  genericFinish = klass->splice_finish;
  klass->splice_async = spliceAsync;
  klass->splice_finish = spliceFinish;
  return true;
}

}  // namespace platform::http
