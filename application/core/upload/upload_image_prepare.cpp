/*
 * Turns a picture into the path to upload: the input itself, a copy of a JPEG without its
 * location, or a new JPEG in the upload folder. prepareImagePathForUpload checks for cancellation,
 * runs prepareImageForUploadNow on a worker and checks again afterwards. The worker step decodes
 * and turns the picture upright before it decides whether to keep it or to scale and encode it.
 * Pixbufs are reference counted by hand, so an exit has to drop the references taken so far.
 */
#include "application/core/upload/upload_image_prepare.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "application/core/upload/upload_image_location.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/async.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// `path` itself when the JPEG names no location, else its stripped copy written to `output`;
// none when its tags do not parse. Throws when the copy cannot be written.
std::optional<std::string> jpegWithoutLocationFile(const std::string& path, const fs::path& output) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened counts like unreadable tags; the caller then re-encodes the
  // picture it has already decoded.
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JpegLocationStrip strip = stripJpegLocation(bytes);
  if (strip.kind == JpegLocationStrip::none) return path;
  if (strip.kind == JpegLocationStrip::unreadable) return std::nullopt;
  UploadPrivateFiles::writeExclusive(output, strip.bytes);
  return output.string();
}

}  // namespace

std::string readImageFileHead(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  // gcount is what was really read: a 5-byte file gives 5 bytes for n = 12, an unopened one an
  // empty string.
  out.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return out;
}

bool looksLikeChatFriendlyImageMagic(std::string_view b) {
  // The WEBP test reads bytes 8 to 11, so 12 bytes are needed to cover all the formats; shorter
  // input is refused even if it starts like a JPEG.
  if (b.size() < 12) return false;
  auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF) return true;
  if (u(0) == 0x89 && u(1) == 0x50 && u(2) == 0x4E && u(3) == 0x47) return true;
  if (b.substr(0, 4) == "GIF8") return true;
  return b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP";
}

bool looksLikeWindowsBmpBytes(std::string_view b) {
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return true;
  if (b.size() < 4) return false;
  // Reads four bytes as a little-endian number whatever the host's byte order: 28 00 00 00 gives
  // 40.
  const std::uint32_t v = static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8) |
                          (static_cast<unsigned char>(b[2]) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24);
  return v == 40 || v == 108 || v == 124;
}

GdkPixbuf* resizeImageToMaxLongEdge(GdkPixbuf* image, int maxLongEdge) {
  const int w = gdk_pixbuf_get_width(image);
  const int h = gdk_pixbuf_get_height(image);
  // The extra reference lets the caller unref the result the same way in both cases.
  if (std::max(w, h) <= maxLongEdge) return GDK_PIXBUF(g_object_ref(image));
  int nw, nh;
  if (w >= h) {
    nw = maxLongEdge;
    // 4000 × 3000 with a limit of 1280 gives 3000 × 1280 / 4000 = 960. For 5000 × 1 the result
    // rounds to 0, and the floor of 1 keeps the height valid for scaling.
    nh = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * maxLongEdge / w)));
  } else {
    nh = maxLongEdge;
    nw = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * maxLongEdge / h)));
  }
  // Bilinear in gdk-pixbuf averages every source pixel a target pixel covers when shrinking.
  return gdk_pixbuf_scale_simple(image, nw, nh, GDK_INTERP_BILINEAR);
}

std::string encodeJpegBytes(GdkPixbuf* image, int quality) {
  GdkPixbuf* flat = nullptr;
  if (gdk_pixbuf_get_has_alpha(image)) {
    // Both checkerboard colours are opaque white, so the pattern vanishes and leaves a plain white
    // ground at the same size.
    flat = gdk_pixbuf_composite_color_simple(image, gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                                             GDK_INTERP_NEAREST, 255, 8, 0xFFFFFFFF, 0xFFFFFFFF);
    if (!flat) return {};
  }
  GError* err = nullptr;
  gchar* buffer = nullptr;
  gsize length = 0;
  const std::string q = std::to_string(quality);
  const gboolean ok = gdk_pixbuf_save_to_buffer(flat ? flat : image, &buffer, &length, "jpeg", &err, "quality",
                                                q.c_str(), nullptr);
  if (flat) g_object_unref(flat);
  if (!ok) {
    if (err) g_error_free(err);
    return {};
  }
  std::string out(buffer, length);
  g_free(buffer);
  return out;
}

std::string prepareImageForUploadNow(const UploadImagePrepInput& in) {
  try {
    std::error_code ec;
    if (!fs::exists(in.path, ec)) return in.path;
    const auto size = static_cast<std::int64_t>(fs::file_size(in.path, ec));
    if (ec || size == 0) return in.path;
    GError* err = nullptr;
    GdkPixbuf* decoded = platform::image::decodeFile(in.path.c_str(), -1, -1, &err);
    if (!decoded) {
      if (err) g_error_free(err);
      return in.path;
    }
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(decoded);
    if (!upright) return in.path;
    const int longEdge = std::max(gdk_pixbuf_get_width(upright), gdk_pixbuf_get_height(upright));
    const std::string head = readImageFileHead(in.path, 12);
    // The format is judged by content, not by name. With the defaults, a 1000 × 800 PNG of
    // 2,000,000 bytes exceeds 921600 and is re-encoded although it needs no scaling.
    if (looksLikeChatFriendlyImageMagic(head) && longEdge <= in.maxLongEdge && size <= in.skipBelowBytes) {
      // Kept as it is, but never with where it was taken; a JPEG whose tags do not parse is
      // re-encoded below instead.
      std::optional<std::string> kept = in.path;
      // Of the accepted formats only JPEG starts with 0xFF. The magic test has already ensured 12
      // bytes, so head[0] exists.
      if (static_cast<unsigned char>(head[0]) == 0xFF) {
        try {
          kept = jpegWithoutLocationFile(in.path, UploadPrivateFiles::newPath("vnx_upload_", ".jpg"));
        } catch (...) {
          kept.reset();
        }
      }
      if (kept) {
        g_object_unref(upright);
        return *kept;
      }
    }
    GdkPixbuf* scaled = resizeImageToMaxLongEdge(upright, in.maxLongEdge);
    // scaled may be the same object as upright; its own reference keeps it alive past this unref.
    g_object_unref(upright);
    if (!scaled) return in.path;
    const std::string jpeg = encodeJpegBytes(scaled, in.jpegQuality);
    g_object_unref(scaled);
    if (jpeg.empty()) return in.path;
    const auto out = UploadPrivateFiles::newPath("vnx_upload_", ".jpg");
    try {
      UploadPrivateFiles::writeExclusive(out, jpeg);
    } catch (...) {
      return in.path;
    }
    return out.string();
  } catch (...) {
    return in.path;
  }
}

platform::Task<std::string> prepareImagePathForUpload(std::string path, platform::CancellationToken cancel,
                                                      std::function<void(double)> onFraction) {
  checkUploadCancelled(cancel);
  if (onFraction) onFraction(0.05);
  UploadImagePrepInput input{.path = path};
  auto work = [input] { return prepareImageForUploadNow(input); };
  auto t = platform::runInWorker(std::move(work));
  std::string result = co_await std::move(t);
  if (!cancel.isCancelled()) {
    if (onFraction) onFraction(1.0);
    co_return result;
  }
  // The worker has run to its end by now, so its file may exist. A result equal to path is the
  // caller's own file and must stay.
  if (result != path) UploadPrivateFiles::removeQuietly(result);
  throwUploadCancelled();
}

}  // namespace vantrel
