/*
 * Prepares pictures for encrypted sending, probes whether they decode, and converts them to JPEG
 * for viewing. The functions ending in Now do the blocking file and pixel work, and the task
 * versions run them on a worker. Failures do not leave the Now functions as exceptions:
 * preparation falls back to the input path, while the probe and the conversion return none.
 */
#include "application/e2e/media/e2e_image_prepare.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "application/core/common/text_trim.h"
#include "application/core/upload/upload_image_location.h"
#include "application/core/upload/upload_image_prepare.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

Pixbuf decodeFile(const std::string& path) {
  GError* err = nullptr;
  GdkPixbuf* pb = platform::image::decodeFile(path.c_str(), -1, -1, &err);
  // The reason for a failure is dropped; callers see only a null picture, for which the smart
  // pointer does not call unref.
  if (err) g_error_free(err);
  return Pixbuf(pb, g_object_unref);
}

std::string lowerExtension(const std::string& path) { return asciiLowered(fs::path(path).extension().string()); }

bool endsWith(const std::string& s, std::string_view tail) {
  // The length test comes first because the unsigned subtraction would wrap around for a string
  // shorter than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool looksLikeHeifContainerBytes(std::string_view b) {
  if (b.size() < 12 || b.substr(4, 4) != "ftyp") return false;
  const std::string brand = asciiLowered(std::string(b.substr(8, 4)));
  return brand.rfind("hei", 0) == 0 || brand.find("mif1") != std::string::npos ||
         brand.find("avif") != std::string::npos || brand.find("hevc") != std::string::npos;
}

bool imagePathOrBytesNeedsE2eNormalize(const std::string& path, std::string_view bytes) {
  const std::string ext = lowerExtension(path);
  if (ext == ".heic" || ext == ".heif") return true;
  // Catches a HEIF picture stored under another name, such as "photo.jpg", which the extension
  // test lets through.
  if (looksLikeHeifContainerBytes(bytes)) return true;
  if (ext == ".png" || ext == ".webp" || ext == ".gif" || ext == ".bmp") return true;
  return looksLikeWindowsBmpBytes(bytes);
}

bool e2eImageNeedsSoftwareDecode(const MediaInfo& media, const std::string& path) {
  const std::string mime = asciiLowered(media.mimeType.value_or(""));
  if (mime.find("heic") != std::string::npos || mime.find("heif") != std::string::npos) return true;
  const std::string p = asciiLowered(path);
  return endsWith(p, ".heic") || endsWith(p, ".heif");
}

// Getting the input path back means that no new file was made. A caller that deletes the result
// after the upload must first compare the two paths, or it would delete the source picture.
std::string prepareImagePathForE2eUploadNow(const std::string& path, bool preserveResolution) {
  try {
    std::error_code ec;
    if (!fs::exists(path, ec)) return path;
    const auto size = static_cast<std::int64_t>(fs::file_size(path, ec));
    // On failure file_size returns the largest unsigned value, which turns into -1 in the cast, so
    // the error code has to be tested as well as zero.
    if (ec || size == 0) return path;
    Pixbuf decoded = decodeFile(path);
    if (!decoded) return path;
    // Returns a reference of its own, even when there is nothing to rotate, so both pointers must
    // release theirs.
    Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(decoded.get()), g_object_unref);
    if (!upright) return path;
    const int w = gdk_pixbuf_get_width(upright.get()), h = gdk_pixbuf_get_height(upright.get());
    // Twelve bytes are enough for the container test, which reads the brand at 8 to 11.
    const bool normalise = imagePathOrBytesNeedsE2eNormalize(path, readImageFileHead(path, 12));
    // Either limit alone is enough: a 1000x800 picture of 2,000,000 bytes counts as too big, just
    // like one of 4000x3000. Exactly 1280 px or 921,600 bytes still passes.
    const bool shrink = !preserveResolution && (std::max(w, h) > kE2eImageMaxLongEdge || size > kE2eImageMaxBytes);
    const std::string ext = lowerExtension(path);
    // Sent untouched, its EXIF orientation included: the receiver's decoder applies it. Only the
    // HQ original keeps where it was taken; a JPEG whose tags do not parse is re-encoded.
    if (!normalise && !shrink && (ext == ".jpg" || ext == ".jpeg")) {
      if (preserveResolution) return path;
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      JpegLocationStrip strip = stripJpegLocation(bytes);
      if (strip.kind == JpegLocationStrip::none) return path;
      // The new bytes go to a separate file, leaving the source as it was, and skip the encoder.
      // Any other outcome falls through to the encoding below.
      if (strip.kind == JpegLocationStrip::stripped) {
        const fs::path prepared = E2ePrivateFiles::newPath("vnx_e2e_", ".jpg");
        E2ePrivateFiles::writeExclusive(prepared, strip.bytes);
        return prepared.string();
      }
    }
    // Without shrinking, the picture is moved, so upright is empty from here on and must not be
    // used again.
    Pixbuf out = shrink ? Pixbuf(resizeImageToMaxLongEdge(upright.get(), kE2eImageMaxLongEdge), g_object_unref)
                        : std::move(upright);
    if (!out) return path;
    // A small 800x600 PNG keeps its size and gets quality 92; a 4000x3000 one is scaled and gets
    // 85.
    const std::string jpeg = encodeJpegBytes(out.get(), shrink ? kE2eImageShrinkQuality : kE2eImageFullSizeQuality);
    if (jpeg.empty()) return path;
    const fs::path prepared = E2ePrivateFiles::newPath("vnx_e2e_", ".jpg");
    E2ePrivateFiles::writeExclusive(prepared, jpeg);
    return prepared.string();
  } catch (...) {
    return path;
  }
}

platform::Task<std::string> prepareImagePathForE2eUpload(std::string path, bool preserveResolution) {
  auto work = [path, preserveResolution] { return prepareImagePathForE2eUploadNow(path, preserveResolution); };
  co_return co_await platform::runInWorker(std::move(work));
}

E2eImageDimensions probeE2eImageDimensionsNow(const std::string& path) {
  try {
    std::error_code ec;
    // The order matters: file_size sets the error code that the last test reads.
    if (!fs::exists(path, ec) || fs::file_size(path, ec) == 0 || ec) return {};
    Pixbuf decoded = decodeFile(path);
    if (!decoded) return {};
    // Sides are reported as decoded, without the orientation step that preparation applies.
    return {gdk_pixbuf_get_width(decoded.get()), gdk_pixbuf_get_height(decoded.get())};
  } catch (...) {
    return {};
  }
}

platform::Task<bool> e2eImageFileIsReadable(std::string path) {
  // A whole decode: on a worker, not on the main loop.
  auto work = [path] {
    const auto d = probeE2eImageDimensionsNow(path);
    return d.width.has_value() && d.height.has_value();
  };
  co_return co_await platform::runInWorker(std::move(work));
}

std::optional<std::string> decodeE2eImageToJpegBytesNow(const std::string& path) {
  try {
    std::error_code ec;
    if (!fs::exists(path, ec) || fs::file_size(path, ec) == 0 || ec) return std::nullopt;
    Pixbuf decoded = decodeFile(path);
    if (!decoded) return std::nullopt;
    // The JPEG is returned in memory and no file is written. An empty encoder result counts as a
    // failure, so a returned value holds at least one byte.
    std::string jpeg = encodeJpegBytes(decoded.get(), kE2eImageViewQuality);
    if (jpeg.empty()) return std::nullopt;
    return jpeg;
  } catch (...) {
    return std::nullopt;
  }
}

platform::Task<std::optional<std::string>> decodeE2eImageToJpegBytes(std::string path) {
  auto work = [path] { return decodeE2eImageToJpegBytesNow(path); };
  co_return co_await platform::runInWorker(std::move(work));
}

}  // namespace vantrel
