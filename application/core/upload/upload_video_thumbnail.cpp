/*
 * Finds a usable still frame of a video by asking replaceable grabbers and rejecting frames that
 * are nearly black. Extraction tries the in-memory grabber at a list of times, then the
 * file-writing grabber once, and yields none rather than an error when they refuse. Both grabbers
 * live in process-wide slots that start with a refusing default, so callers never meet an empty
 * function. The path variant saves the chosen bytes as a new file in the upload folder.
 */
#include "application/core/upload/upload_video_thumbnail.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/upload/upload_private_files.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

using platform::Task;

namespace {
VideoFrameGrabber missingGrabber() {
  // The co_return after the throw is never reached, but it makes the lambda a coroutine; without
  // it the throw would happen in a plain call that builds no task.
  return [](std::string, int, int, int) -> Task<std::optional<std::string>> {
    throw std::runtime_error("No video frame grabber is available");
    co_return std::nullopt;
  };
}

VideoFrameGrabber& grabberSlot() {
  static VideoFrameGrabber g = missingGrabber();
  return g;
}

VideoFrameFileGrabber missingFileGrabber() {
  return [](std::string, int, int, int, std::string) -> Task<std::optional<std::string>> {
    throw std::runtime_error("No video frame grabber is available");
    co_return std::nullopt;
  };
}

VideoFrameFileGrabber& fileGrabberSlot() {
  static VideoFrameFileGrabber g = missingFileGrabber();
  return g;
}

// The bytes of the file the grabber wrote, which is removed afterwards. Only a file inside the
// upload folder is read or removed: the grabber was asked to write there.
std::optional<std::string> takeWrittenFrame(const std::string& written) {
  // A missing result and an empty file stay distinct here (none against an empty string); the
  // caller rejects both.
  if (written.empty() || !UploadPrivateFiles::isInside(written)) return std::nullopt;
  gchar* data = nullptr;
  gsize size = 0;
  std::optional<std::string> bytes;
  if (g_file_test(written.c_str(), G_FILE_TEST_IS_REGULAR) && g_file_get_contents(written.c_str(), &data, &size, nullptr)) {
    bytes = std::string(data, size);
    g_free(data);
  }
  // Runs even when the read failed, so a written frame does not stay behind in the upload folder.
  UploadPrivateFiles::removeQuietly(written);
  return bytes;
}

Task<std::optional<std::string>> frameFromFileFallback(std::string path, int maxWidth, int quality) {
  std::optional<std::string> written;
  try {
    auto file = fileGrabberSlot()(path, kVideoThumbFileFallbackMs, maxWidth, quality, UploadPrivateFiles::dir().string());
    written = co_await std::move(file);
  } catch (...) {
    co_return std::nullopt;
  }
  if (!written) co_return std::nullopt;
  auto bytes = takeWrittenFrame(*written);
  if (!bytes || bytes->empty() || jpegLooksMostlyBlack(*bytes)) co_return std::nullopt;
  co_return bytes;
}
}  // namespace

Task<std::optional<std::string>> grabVideoFrameJpeg(std::string path, int timeMs, int maxWidth, int quality) {
  try {
    auto frame = grabberSlot()(std::move(path), timeMs, maxWidth, quality);
    co_return co_await std::move(frame);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

void setVideoFrameGrabber(VideoFrameGrabber grabber) {
  grabberSlot() = grabber ? std::move(grabber) : missingGrabber();
}

void setVideoFrameFileGrabber(VideoFrameFileGrabber grabber) {
  fileGrabberSlot() = grabber ? std::move(grabber) : missingFileGrabber();
}

bool jpegLooksMostlyBlack(std::string_view bytes) {
  GdkPixbuf* pb = platform::image::decodeBytes(bytes.data(), bytes.size());
  bool black = false;
  if (pb) {
    const int w = gdk_pixbuf_get_width(pb);
    const int h = gdk_pixbuf_get_height(pb);
    if (w > 0 && h > 0) {
      // Dividing by 16 rounded up keeps each axis to 16 samples or fewer. A 1920 × 1080 frame gets
      // steps of 120 and 68, hence 16 × 16 = 256 samples; a 10-pixel axis gets step 1 and 10
      // samples.
      const int stepX = std::clamp((w + 15) / 16, 1, w);
      const int stepY = std::clamp((h + 15) / 16, 1, h);
      const int channels = gdk_pixbuf_get_n_channels(pb);
      const int stride = gdk_pixbuf_get_rowstride(pb);
      const guchar* px = gdk_pixbuf_read_pixels(pb);
      int samples = 0, dark = 0;
      for (int y = 0; y < h; y += stepY) {
        for (int x = 0; x < w; x += stepX) {
          // Rows may be padded, so they are addressed by the row stride and not by width times
          // channels; an alpha channel is skipped over by `channels`.
          const guchar* p = px + y * stride + x * channels;
          const double mean = (p[0] + p[1] + p[2]) / 3.0;
          ++samples;
          if (mean < 18) ++dark;
        }
      }
      // Integer form of the 92 % test: with 256 samples, 236 dark ones give 23600 against 23552
      // and count as black, while 235 do not.
      black = samples > 0 && dark * 100 >= samples * 92;
    }
    g_object_unref(pb);
  }
  return black;
}

Task<std::optional<std::string>> extractVideoThumbJpegBytes(std::string path, int maxWidth, int quality) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) co_return std::nullopt;
  for (int t : kVideoThumbTimesMs) {
    std::optional<std::string> bytes;
    try {
      auto frame = grabberSlot()(path, t, maxWidth, quality);
      bytes = co_await std::move(frame);
    } catch (...) {
      // A failure at one time, such as a position past the end of a short clip, must not stop the
      // later times from being tried.
      continue;
    }
    if (bytes && !bytes->empty() && !jpegLooksMostlyBlack(*bytes)) co_return bytes;
  }
  auto fallback = frameFromFileFallback(path, maxWidth, quality);
  co_return co_await std::move(fallback);
}

Task<std::optional<std::string>> extractVideoThumbJpegPath(std::string path) {
  auto t = extractVideoThumbJpegBytes(path, 720, 85);
  auto bytes = co_await std::move(t);
  if (!bytes || bytes->empty()) co_return std::nullopt;
  try {
    const auto out = UploadPrivateFiles::newPath("vnx_vthumb_", ".jpg");
    UploadPrivateFiles::writeExclusive(out, *bytes);
    co_return out.string();
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace vantrel
