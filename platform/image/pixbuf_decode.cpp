/*
 * Feeds encoded bytes in blocks to a GdkPixbufLoader, whose size-prepared signal fires once the
 * header is known and there either picks the decoded size or refuses the picture. The refusal
 * travels through a flag in SizeAsk: the callback sets it, write stops the feeding, and finish
 * turns it into the caller's error. Files and memory share this path, with finish called after the
 * last write. Reading just the size uses a loader of its own and stops at the header.
 */
#include "platform/image/pixbuf_decode.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::image {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct SizeAsk {
  int width;
  int height;
  bool tooLarge = false;
};

// The size gdk_pixbuf_new_from_file_at_scale (aspect kept) would choose for a w x h picture.
void fitInto(int w, int h, const SizeAsk& ask, int& outW, int& outH) {
  outW = w;
  outH = h;
  if (ask.width <= 0 && ask.height <= 0) return;
  // The same arithmetic as the stock loader's, truncation included: a picture keeps its pixels.
  if (ask.width <= 0) {
    // One free side truncates: 666 x 1000 asked for height 100 gives width 66.
    outW = static_cast<int>(static_cast<double>(w) * ask.height / h);
    outH = ask.height;
  } else if (ask.height <= 0) {
    outH = static_cast<int>(static_cast<double>(h) * ask.width / w);
    outW = ask.width;
  } else if (static_cast<double>(h) * ask.width > static_cast<double>(w) * ask.height) {
    // Both sides given, and the picture is taller in shape than the box: height binds and width is
    // rounded, so 666 x 1000 into 100 x 100 gives 67 x 100.
    outW = static_cast<int>(0.5 + static_cast<double>(w) * ask.height / h);
    outH = ask.height;
  } else {
    outH = static_cast<int>(0.5 + static_cast<double>(h) * ask.width / w);
    outW = ask.width;
  }
  // An ask larger than the cap (an upscale) is cut to it too.
  const double pixels = static_cast<double>(outW) * outH;
  if (pixels > static_cast<double>(kMaxPicturePixels)) {
    // The root, because the factor applies to both sides: 10,000 x 10,000 is twice the cap, f is
    // about 0.7071, and the result is 7071 x 7071.
    const double f = std::sqrt(static_cast<double>(kMaxPicturePixels) / pixels);
    outW = static_cast<int>(outW * f);
    outH = static_cast<int>(outH * f);
  }
  // A thin picture can round to nothing: 5000 x 10 into 100 x 100 gives height 0, raised to 1
  // here.
  outW = std::max(1, outW);
  outH = std::max(1, outH);
}

// The header is all that is read of a picture over the cap: a size of 0 x 0 stops the loader
// before it allocates (and the feeding stops too).
void onSizePrepared(GdkPixbufLoader* loader, int w, int h, gpointer data) {
  auto* ask = static_cast<SizeAsk*>(data);
  // Widened before multiplying, since 50,000 x 50,000 overflows an int.
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPicturePixels) {
    ask->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  int outW = w, outH = h;
  fitInto(w, h, *ask, outW, outH);
  if (outW != w || outH != h) gdk_pixbuf_loader_set_size(loader, outW, outH);
}

class Decode {
 public:
  Decode(int width, int height, const char* type, GError** error) : ask_{width, height} {
    loader_ = type ? gdk_pixbuf_loader_new_with_type(type, error) : gdk_pixbuf_loader_new();
    // The loader keeps the address of ask_, so a Decode must stay where it was built; hence no
    // copies.
    if (loader_) g_signal_connect(loader_, "size-prepared", G_CALLBACK(onSizePrepared), &ask_);
  }
  ~Decode() {
    if (!loader_) return;
    // A loader has to be closed before its last reference goes. This covers the paths that skip
    // finish, such as a read error.
    if (!closed_) gdk_pixbuf_loader_close(loader_, nullptr);
    g_object_unref(loader_);
  }
  Decode(const Decode&) = delete;
  Decode& operator=(const Decode&) = delete;

  bool ready() const { return loader_ != nullptr; }
  // False once the loader failed or the picture is known to be too large: stop feeding.
  bool write(const guchar* data, std::size_t size, GError** error) {
    GError* own = nullptr;
    if (!gdk_pixbuf_loader_write(loader_, data, size, &own)) {
      // After a refusal the loader's own error is only a consequence of the 0 x 0 size. It is
      // dropped, which leaves `*error` unset for finish to fill.
      if (!ask_.tooLarge) {
        failed_ = true;
        g_propagate_error(error, own);
      } else {
        g_clear_error(&own);
      }
      return false;
    }
    return !ask_.tooLarge;
  }
  // The picture (a new reference), or nullptr with `*error` set.
  GdkPixbuf* finish(GError** error) {
    closed_ = true;
    GError* own = nullptr;
    // With a short input the header may be parsed only during this close, so tooLarge is tested
    // after it.
    const bool closedOk = gdk_pixbuf_loader_close(loader_, &own);
    if (ask_.tooLarge) {
      g_clear_error(&own);
      g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                  "The picture has more than %lld pixels", static_cast<long long>(kMaxPicturePixels));
      return nullptr;
    }
    if (failed_) {  // the error is already reported
      g_clear_error(&own);
      return nullptr;
    }
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader_);
    // A failed close rejects the picture even when a partly filled pixbuf exists, as for a
    // truncated file.
    if (!closedOk || !pb) {
      if (own)
        g_propagate_error(error, own);
      else
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "The picture did not decode");
      return nullptr;
    }
    g_clear_error(&own);
    // The loader owns its pixbuf; the added reference lets it outlive the destructor's unref.
    return GDK_PIXBUF(g_object_ref(pb));
  }

 private:
  SizeAsk ask_;
  GdkPixbufLoader* loader_ = nullptr;
  bool closed_ = false;
  bool failed_ = false;
};

}  // namespace

GdkPixbuf* decodeFile(const std::string& path, int width, int height, GError** error) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInputStream* in = g_file_read(file, nullptr, error);
  g_object_unref(file);
  if (!in) return nullptr;
  GdkPixbuf* out = nullptr;
  {
    Decode d(width, height, nullptr, error);
    if (d.ready()) {
      std::vector<guchar> buf(kChunk);
      bool readFailed = false;
      for (;;) {
        const gssize n = g_input_stream_read(G_INPUT_STREAM(in), buf.data(), buf.size(), nullptr, error);
        if (n < 0) {
          readFailed = true;
          break;
        }
        // End of file, a decode failure and a refusal all leave the loop here, and finish tells
        // them apart.
        if (n == 0 || !d.write(buf.data(), static_cast<std::size_t>(n), error)) break;
      }
      // After a read error `*error` is already set, and finish could try to set it again.
      if (!readFailed) out = d.finish(error);
    }
  }
  g_object_unref(in);
  return out;
}

GdkPixbuf* decodeBytes(const void* data, std::size_t size, int width, int height, GError** error, const char* type) {
  Decode d(width, height, type, error);
  if (!d.ready()) return nullptr;
  const auto* bytes = static_cast<const guchar*>(data);
  // 100,000 bytes go in as 65,536 and then 34,464. Empty input feeds nothing, and finish reports
  // the error.
  for (std::size_t at = 0; at < size; at += kChunk)
    if (!d.write(bytes + at, std::min(kChunk, size - at), error)) break;
  return d.finish(error);
}

// The pixel cap is not applied here: a larger picture still has its size returned.
std::optional<std::pair<int, int>> pictureSize(const void* data, std::size_t size) {
  struct Seen {
    int width = 0, height = 0;
  } seen;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer d) {
                     auto* s = static_cast<Seen*>(d);
                     s->width = w;
                     s->height = h;
                     gdk_pixbuf_loader_set_size(l, 0, 0);  // the header is all that is wanted
                   }),
                   &seen);
  const auto* bytes = static_cast<const guchar*>(data);
  for (std::size_t at = 0; at < size && seen.width <= 0; at += kChunk)
    if (!gdk_pixbuf_loader_write(loader, bytes + at, std::min(kChunk, size - at), nullptr)) break;
  // Results of write and close are ignored, since stopping at 0 x 0 may itself count as a failure;
  // what the callback saw decides.
  gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (seen.width <= 0 || seen.height <= 0) return std::nullopt;
  return std::pair{seen.width, seen.height};
}

}  // namespace platform::image
