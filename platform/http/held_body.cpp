/*
 * Feeds a request body from a file range to whoever reads the stream, with one HeldBodyState
 * shared by the HeldBody, the streams opened on it and a worker's read in progress. A HeldBody
 * registers its state under an id, and openHeldBodyStream looks that id up and starts a stream at
 * position 0. readSome serves bytes from the stash or the page cache; when neither has them it
 * starts a worker and answers WOULD_BLOCK. The reader then waits on a source from create_source,
 * which wake() makes ready once the worker finishes or the last byte is released.
 */
#include "platform/http/held_body.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/held_body_stream.h"

namespace platform::http {

struct HeldBodyState {
  // Keeps the file behind fd open. Streams and worker jobs share this state, so the descriptor can
  // outlive the HeldBody while either still needs it.
  std::shared_ptr<const void> owner;
  int fd = -1;
  std::int64_t offset = 0;
  std::size_t size = 0;
  bool held = false;
  // Sources of streams waiting on the held byte or on a worker's read; made ready when either
  // ends.
  std::vector<GSource*> waiting;
  // Bytes a worker read because the page cache did not have them yet: [stashAt, + stashSize)
  // of the body.
  std::size_t stashAt = 0;
  std::unique_ptr<char[]> stash;
  std::size_t stashSize = 0;
  // While this is true, readSome and is_readable treat the body as not ready, so the stash is left
  // alone and no second worker starts.
  bool reading = false;
  // Stays once set: every stream of this body that has not reached the end gets it as its error.
  std::optional<std::string> failure;

  // How far a stream may read now.
  std::size_t readable() const { return held && size > 0 ? size - 1 : size; }
  // Drops the reference create_source took for each entry, even if the source was destroyed
  // meanwhile. Waking does not promise data: a reader may find only the held byte left, get
  // WOULD_BLOCK and wait on a new source.
  void wake() {
    auto list = std::move(waiting);
    waiting.clear();
    for (GSource* s : list) {
      if (!g_source_is_destroyed(s)) g_source_set_ready_time(s, 0);
      g_source_unref(s);
    }
  }
};

namespace {

// Weak entries, so being registered does not keep a body's state or its file alive.
std::map<std::int64_t, std::weak_ptr<HeldBodyState>>& registry() {
  static std::map<std::int64_t, std::weak_ptr<HeldBodyState>> r;
  return r;
}
std::int64_t nextId = 0;

}  // namespace

HeldBody::HeldBody(std::shared_ptr<const void> owner, int fd, std::int64_t offset, std::size_t size, bool held)
    : state_(std::make_shared<HeldBodyState>()), id_(++nextId) {
  state_->owner = std::move(owner);
  state_->fd = fd;
  state_->offset = offset;
  state_->size = size;
  state_->held = held;
  registry()[id_] = state_;
}

HeldBody::~HeldBody() {
  // From here on the id opens no new stream; streams already open go on with their own share of
  // the state.
  registry().erase(id_);
  // A stream still reading keeps the state; it must not wait for a release that cannot come.
  release();
}

void HeldBody::release() {
  state_->held = false;
  state_->wake();
}

}  // namespace platform::http

// ---- the stream: pollable, so libsoup reads it on the main loop without a thread per block.

struct VnxHeldBodyStream {
  GInputStream parent;
  // A pointer because GObject allocates the instance without running C++ constructors; finalize
  // deletes it.
  std::shared_ptr<platform::http::HeldBodyState>* state;
  std::size_t pos;
};
struct VnxHeldBodyStreamClass {
  GInputStreamClass parent;
};

static void vnx_held_body_stream_pollable_init(GPollableInputStreamInterface* iface);
G_DEFINE_TYPE_WITH_CODE(VnxHeldBodyStream, vnx_held_body_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, vnx_held_body_stream_pollable_init))

namespace {

VnxHeldBodyStream* asHeld(gpointer p) { return reinterpret_cast<VnxHeldBodyStream*>(p); }

constexpr std::size_t kWorkerReadBytes = 256 * 1024;

struct WorkerRead {
  std::shared_ptr<platform::http::HeldBodyState> state;
  std::size_t at = 0;  // within the body
  std::unique_ptr<char[]> bytes;  // read into at once: never zero-filled
  std::size_t size = 0;
  std::string error;
};

// Reads the bytes at `at` that the page cache did not have, on a worker; the main loop takes them
// from the stash once they are in.
void readOnWorker(const std::shared_ptr<platform::http::HeldBodyState>& state, std::size_t at) {
  // Set before the thread starts. The worker uses only fd, offset and size from the state, which
  // stay fixed after construction, so no lock is needed.
  state->reading = true;
  auto* job = new WorkerRead{state, at, {}, 0, {}};
  // Runs back on the main loop, where the stash may be changed. Without a cancellable the job
  // pointer is always delivered, and it is deleted here alone, which is why the task data has no
  // destroy function.
  GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* res, gpointer) {
    auto* job = static_cast<WorkerRead*>(g_task_propagate_pointer(G_TASK(res), nullptr));
    auto& st = *job->state;
    st.reading = false;
    if (!job->error.empty()) st.failure = job->error;
    st.stashAt = job->at;
    st.stash = std::move(job->bytes);
    st.stashSize = job->size;
    st.wake();
    delete job;
  }, nullptr);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<WorkerRead*>(data);
    const auto& st = *job->state;
    // May include the held-back byte: with size 300000 and at 200000 it reads 100000 bytes, up to
    // the last one. readSome still cuts its count at readable(), so that byte stays in the stash
    // until release.
    const std::size_t want = std::min(kWorkerReadBytes, st.size - job->at);
    job->bytes = std::make_unique_for_overwrite<char[]>(want);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(st.fd, job->bytes.get() + got, want - got,
                                st.offset + static_cast<std::int64_t>(job->at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        job->error = std::strerror(errno);
        break;
      }
      if (n == 0) {
        job->error = "The file ended before the request body did";
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    job->size = got;
    g_task_return_pointer(t, job, nullptr);
  });
  g_object_unref(task);
}

gssize readSome(VnxHeldBodyStream* s, void* buffer, gsize count, GError** error) {
  auto& state = *s->state;
  auto& st = *state;
  // Checked before the failure, so a stream that has delivered all its bytes still ends normally.
  if (s->pos >= st.size) return 0;
  if (st.failure) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, st.failure->c_str());
    return -1;
  }
  // With size 1000 and the byte held, the limit is 999: at position 999 the stream would block
  // instead of ending. After release the limit is 1000, one more byte is read, and the next call
  // returns 0.
  const std::size_t limit = st.readable();
  if (s->pos >= limit || st.reading) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "The rest of the body is not ready");
    return -1;
  }
  const std::size_t n = std::min<std::size_t>(count, limit - s->pos);
  if (s->pos >= st.stashAt && s->pos < st.stashAt + st.stashSize) {
    const std::size_t k = std::min(n, st.stashAt + st.stashSize - s->pos);
    std::memcpy(buffer, st.stash.get() + (s->pos - st.stashAt), k);
    s->pos += k;
    return static_cast<gssize>(k);
  }
  // Straight from the page cache into libsoup's buffer; bytes it does not hold yet would block
  // the main loop on the disk, so a worker reads those.
  iovec v{buffer, n};
  for (;;) {
    // The explicit offset leaves the descriptor's own position alone, so several streams can share
    // it. A partly cached range gives a short read, and the next call carries on from there.
    const ssize_t got = ::preadv2(st.fd, &v, 1, st.offset + static_cast<std::int64_t>(s->pos), RWF_NOWAIT);
    if (got > 0) {
      s->pos += static_cast<std::size_t>(got);
      return got;
    }
    if (got == 0) {
      st.failure = "The file ended before the request body did";
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, st.failure->c_str());
      return -1;
    }
    if (errno == EINTR) continue;
    // EOPNOTSUPP means the file system cannot do RWF_NOWAIT; every read outside the stash then
    // goes through a worker.
    if (errno == EAGAIN || errno == EOPNOTSUPP) {
      readOnWorker(state, s->pos);
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "The rest of the body is being read");
      return -1;
    }
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, std::strerror(errno));
    return -1;
  }
}

}  // namespace

static void vnx_held_body_stream_finalize(GObject* object) {
  delete asHeld(object)->state;
  G_OBJECT_CLASS(vnx_held_body_stream_parent_class)->finalize(object);
}

// Same path as the nonblocking read, so it also answers WOULD_BLOCK instead of waiting.
static gssize vnx_held_body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                                        GError** error) {
  return readSome(asHeld(stream), buffer, count, error);
}

// Nothing to close here: the descriptor belongs to the owner, and the state is let go in finalize.
static gboolean vnx_held_body_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

static void vnx_held_body_stream_class_init(VnxHeldBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = vnx_held_body_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = vnx_held_body_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = vnx_held_body_stream_close;
}

static void vnx_held_body_stream_init(VnxHeldBodyStream* s) {
  s->state = nullptr;
  s->pos = 0;
}

static gboolean vnx_held_body_stream_can_poll(GPollableInputStream*) { return TRUE; }

// Must agree with the checks in readSome. End and failure count as readable because a read answers
// them at once; if they did not, a waiting reader would not be told.
static gboolean vnx_held_body_stream_is_readable(GPollableInputStream* stream) {
  auto* s = asHeld(stream);
  const auto& st = **s->state;
  return s->pos >= st.size || st.failure || (s->pos < st.readable() && !st.reading);
}

static GSource* vnx_held_body_stream_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* source = g_pollable_source_new_full(stream, nullptr, cancellable);
  // A source that is ready now fires on the next loop pass; otherwise it has no ready time and
  // sleeps until wake(), which needs the extra reference taken below.
  if (vnx_held_body_stream_is_readable(stream)) {
    g_source_set_ready_time(source, 0);
  } else {
    (*asHeld(stream)->state)->waiting.push_back(g_source_ref(source));
  }
  return source;
}

static gssize vnx_held_body_stream_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count,
                                                    GError** error) {
  return readSome(asHeld(stream), buffer, count, error);
}

static void vnx_held_body_stream_pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = vnx_held_body_stream_can_poll;
  iface->is_readable = vnx_held_body_stream_is_readable;
  iface->create_source = vnx_held_body_stream_create_source;
  iface->read_nonblocking = vnx_held_body_stream_read_nonblocking;
}

namespace platform::http {

bool isHeldBodyStream(GInputStream* stream) {
  return G_TYPE_CHECK_INSTANCE_TYPE(stream, vnx_held_body_stream_get_type());
}

// Returns null and leaves length unset when the id is unknown or its body is gone. The length is
// the full size even while the last byte is held. The caller owns the returned stream.
GInputStream* openHeldBodyStream(std::int64_t id, goffset* length) {
  auto it = registry().find(id);
  if (it == registry().end()) return nullptr;
  auto state = it->second.lock();
  if (!state) return nullptr;
  auto* s = asHeld(g_object_new(vnx_held_body_stream_get_type(), nullptr));
  s->state = new std::shared_ptr<HeldBodyState>(std::move(state));
  *length = static_cast<goffset>((*s->state)->size);
  return G_INPUT_STREAM(s);
}

}  // namespace platform::http
