#include "platform/http/held_body.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/http/held_body_stream.h"

namespace platform::http {

struct HeldBodyState {
  std::shared_ptr<const void> owner;
  const char* data = nullptr;
  std::size_t size = 0;
  bool held = false;
  // Sources of streams waiting on the held byte; made ready on release.
  std::vector<GSource*> waiting;

  // How far a stream may read now.
  std::size_t readable() const { return held && size > 0 ? size - 1 : size; }
};

namespace {

std::map<std::int64_t, std::weak_ptr<HeldBodyState>>& registry() {
  static std::map<std::int64_t, std::weak_ptr<HeldBodyState>> r;
  return r;
}
std::int64_t nextId = 0;

}  // namespace

HeldBody::HeldBody(std::shared_ptr<const void> owner, const char* data, std::size_t size, bool held)
    : state_(std::make_shared<HeldBodyState>()), id_(++nextId) {
  state_->owner = std::move(owner);
  state_->data = data;
  state_->size = size;
  state_->held = held;
  registry()[id_] = state_;
}

HeldBody::~HeldBody() {
  registry().erase(id_);
  // A stream still reading keeps the state; it must not wait for a release that cannot come.
  release();
}

void HeldBody::release() {
  state_->held = false;
  auto waiting = std::move(state_->waiting);
  state_->waiting.clear();
  for (GSource* s : waiting) {
    if (!g_source_is_destroyed(s)) g_source_set_ready_time(s, 0);
    g_source_unref(s);
  }
}

bool HeldBody::isHeld() const { return state_->held; }

}  // namespace platform::http

// ---- the stream: pollable, so libsoup reads it on the main loop without a thread per block.

struct VnxHeldBodyStream {
  GInputStream parent;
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

gssize readSome(VnxHeldBodyStream* s, void* buffer, gsize count, GError** error) {
  const auto& st = **s->state;
  if (s->pos >= st.size) return 0;
  const std::size_t limit = st.readable();
  if (s->pos >= limit) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "The rest of the body is held back");
    return -1;
  }
  const std::size_t n = std::min<std::size_t>(count, limit - s->pos);
  std::memcpy(buffer, st.data + s->pos, n);
  s->pos += n;
  return static_cast<gssize>(n);
}

}  // namespace

static void vnx_held_body_stream_finalize(GObject* object) {
  delete asHeld(object)->state;
  G_OBJECT_CLASS(vnx_held_body_stream_parent_class)->finalize(object);
}

static gssize vnx_held_body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                                        GError** error) {
  return readSome(asHeld(stream), buffer, count, error);
}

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

static gboolean vnx_held_body_stream_is_readable(GPollableInputStream* stream) {
  auto* s = asHeld(stream);
  const auto& st = **s->state;
  return s->pos >= st.size || s->pos < st.readable();
}

static GSource* vnx_held_body_stream_create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* source = g_pollable_source_new_full(stream, nullptr, cancellable);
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
