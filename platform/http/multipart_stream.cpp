/*
 * Turns the parts of a form body into one GInputStream, with its total length and content type.
 * buildMultipartStream opens the files and queues child streams for headers, field data and file
 * contents, adding their sizes to the total as it goes. Reading the chain then drains the children
 * in the order they were queued. The chain owns its children, so releasing it releases them too.
 */
#include "platform/http/multipart_stream.h"

#include <stdexcept>

namespace {

// A read-only stream that reads its child streams one after another.
struct VChainInputStream {
  // GObject casts between an instance and its parent rely on this being the first member.
  GInputStream parent;
  GPtrArray* streams;
  guint index;
};
struct VChainInputStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(VChainInputStream, v_chain_input_stream, G_TYPE_INPUT_STREAM)

gssize chainRead(GInputStream* s, void* buf, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<VChainInputStream*>(s);
  while (self->index < self->streams->len) {
    auto* child = G_INPUT_STREAM(g_ptr_array_index(self->streams, self->index));
    const gssize n = g_input_stream_read(child, buf, count, cancellable, error);
    // A child's 0 means it is used up, so the loop moves on; a short count or -1 goes straight to
    // the caller with index unchanged.
    if (n != 0) return n;
    ++self->index;
  }
  return 0;
}

gboolean chainClose(GInputStream* s, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<VChainInputStream*>(s);
  gboolean ok = TRUE;
  for (guint i = 0; i < self->streams->len; ++i) {
    auto* child = G_INPUT_STREAM(g_ptr_array_index(self->streams, i));
    // Later children are still closed after a failure, but only the first failure may fill error,
    // since a GError must not be set twice.
    if (!g_input_stream_is_closed(child) && !g_input_stream_close(child, cancellable, ok ? error : nullptr)) ok = FALSE;
  }
  return ok;
}

void chainFinalize(GObject* o) {
  g_ptr_array_unref(reinterpret_cast<VChainInputStream*>(o)->streams);
  G_OBJECT_CLASS(v_chain_input_stream_parent_class)->finalize(o);
}

void v_chain_input_stream_class_init(VChainInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = chainFinalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = chainRead;
  G_INPUT_STREAM_CLASS(klass)->close_fn = chainClose;
}

void v_chain_input_stream_init(VChainInputStream* self) {
  self->streams = g_ptr_array_new_with_free_func(g_object_unref);
  self->index = 0;
}

// Quotes and line breaks must not break out of the header value.
std::string headerSafe(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"') out += "%22";
    else if (c == '\r' || c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string randomBoundary() {
  // The 8-character prefix and four groups of eight hex digits make 40 characters, within the 70
  // that MIME allows.
  std::string b = "vantrel-";
  for (int i = 0; i < 4; ++i) {
    char buf[16];
    g_snprintf(buf, sizeof buf, "%08x", g_random_int());
    b += buf;
  }
  return b;
}

}  // namespace

namespace platform::http {

MultipartStream buildMultipartStream(const MultipartBody& body) {
  const std::string boundary = randomBoundary();
  auto* chain = static_cast<VChainInputStream*>(g_object_new(v_chain_input_stream_get_type(), nullptr));
  goffset total = 0;
  auto addMemory = [&](std::string text) {
    total += static_cast<goffset>(text.size());
    auto* bytes = g_bytes_new(text.data(), text.size());
    g_ptr_array_add(chain->streams, g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
  };
  for (const auto& p : body.parts) {
    std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + headerSafe(p.name) + "\"";
    // In-memory data with a file name is sent as a file too. A plain field gets no Content-Type
    // line unless the part names a type.
    const bool isFile = !p.filePath.empty() || !p.fileName.empty();
    if (isFile) head += "; filename=\"" + headerSafe(p.fileName) + "\"";
    head += "\r\n";
    std::string type = p.contentType.empty() ? (isFile ? "application/octet-stream" : "") : p.contentType;
    if (!type.empty()) head += "Content-Type: " + headerSafe(type) + "\r\n";
    head += "\r\n";
    if (p.filePath.empty()) {
      addMemory(head + p.data + "\r\n");
      continue;
    }
    addMemory(head);
    GFile* file = g_file_new_for_path(p.filePath.c_str());
    GError* err = nullptr;
    GFileInputStream* in = g_file_read(file, nullptr, &err);
    GFileInfo* info = in ? g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, &err) : nullptr;
    g_object_unref(file);
    // Reached when either the open or the size query fails. At this point in is not yet in the
    // chain, so it needs its own release.
    if (!info) {
      std::string why = err ? err->message : "cannot open file";
      if (err) g_error_free(err);
      if (in) g_object_unref(in);
      g_object_unref(chain);
      throw std::runtime_error(why);
    }
    total += g_file_info_get_size(info);
    g_object_unref(info);
    g_ptr_array_add(chain->streams, in);
    addMemory("\r\n");
  }
  addMemory("--" + boundary + "--\r\n");
  return MultipartStream{G_INPUT_STREAM(chain), total, "multipart/form-data; boundary=" + boundary};
}

}  // namespace platform::http
