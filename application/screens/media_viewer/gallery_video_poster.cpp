/*
 * Finds a still picture for a video without asking for the server's thumbnail, and sends playback
 * reports. galleryOwnVideoPoster tries a local file first, then the cleartext thumbnail of
 * end-to-end media, then a frame of the decrypted video. Each route ends in encoded bytes or a
 * file path, which decodeOnWorker turns into a pixbuf off the calling thread.
 */
#include "application/screens/media_viewer/gallery_video_poster.h"

#include <glib.h>

#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/diagnostics/ut_remote_debug.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "platform/async/worker_pool.h"
#include "platform/image/pixbuf_decode.h"

namespace vantrel {

namespace fs = std::filesystem;
using PixbufPtr = std::shared_ptr<GdkPixbuf>;

namespace {

// Takes over the caller's reference, which the last shared_ptr drops.
PixbufPtr adopt(GdkPixbuf* p) { return p ? PixbufPtr(p, g_object_unref) : nullptr; }

platform::Task<PixbufPtr> decodeOnWorker(std::vector<std::uint8_t> bytes, std::optional<fs::path> file, int width) {
  // The sender's thumbnail is the sender's to choose: decoded through the bounded decoder.
  auto decode = [bytes = std::move(bytes), file = std::move(file), width]() -> PixbufPtr {
    // Bytes win over the file when both are present; with neither, the picture is null.
    if (!bytes.empty()) return adopt(platform::image::decodeBytes(bytes.data(), bytes.size()));
    if (!file) return nullptr;
    return adopt(platform::image::decodeFile(file->string(), width, -1));
  };
  co_return co_await platform::runInWorker(std::move(decode));
}

std::vector<std::uint8_t> toBytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Wider than the decrypt test alone: media with an encrypted file counts too.
bool isEndToEnd(const MediaInfo& media) { return media.encryptedFile || E2eMediaCrypto::needsE2eMediaFileDecrypt(media); }

}  // namespace

platform::Task<std::optional<GalleryVideoPoster>> galleryOwnVideoPoster(GalleryMediaItem item, int width) {
  std::error_code ec;
  // With the error code, a path that cannot be read counts as not local instead of throwing.
  const bool local = item.localPath && !item.localPath->empty() && fs::is_regular_file(*item.localPath, ec);
  // Refers into the by-value parameter, which lives in the coroutine frame and so outlasts every
  // suspension below.
  const MediaInfo& media = item.media;
  // None means there was no source to try; a poster with a null picture means a source was tried
  // and gave no image.
  if (!local && !E2eMediaCrypto::needsE2eMediaFileDecrypt(media)) co_return std::nullopt;
  GalleryVideoPoster out;
  std::vector<std::uint8_t> bytes;
  std::optional<fs::path> file;
  if (local) {
    auto frame = extractVideoThumbJpegBytes(*item.localPath, width);
    if (auto jpeg = co_await std::move(frame)) bytes = toBytes(*jpeg);
  } else if (chooseE2eMediaThumb(media, OfflineMediaKind::video).view == E2eMediaViewKind::chatImage) {
    // The sender's cleartext thumbnail.
    auto load = loadE2eMediaThumbEntry(nullptr, media, OfflineMediaKind::video, width);
    E2eMediaDisplayEntry entry = co_await std::move(load);
    bytes = std::move(entry.bytes);
    file = entry.file;
  } else {
    // A frame of the decrypted video; its copies are the gallery's to remove.
    auto fetch = MediaCache::getForMedia(nullptr, media);
    const fs::path fetched = co_await std::move(fetch);
    out.files.push_back(fetched);
    auto named = e2eDecryptedFileWithExtension(fetched, media);
    const fs::path playable = co_await std::move(named);
    // The naming step may hand back the same path, which is then listed only once.
    if (playable != fetched) out.files.push_back(playable);
    auto frame = extractVideoThumbJpegBytes(playable.string(), width);
    if (auto jpeg = co_await std::move(frame)) bytes = toBytes(*jpeg);
  }
  if (!bytes.empty() || file) {
    auto decode = decodeOnWorker(std::move(bytes), std::move(file), width);
    out.picture = co_await std::move(decode);
  }
  co_return out;
}

void reportGalleryVideo(const std::string& phase, const MediaInfo& media, const std::string& error, bool urlTail40) {
  std::string url = media.url;
  // A 100-character URL keeps characters 60 to 99; one of 40 or fewer goes whole.
  if (urlTail40 && url.size() > 40) url = url.substr(url.size() - 40);
  UtRemoteDebug::instance().reportVideo(phase, error, url, isEndToEnd(media));
}

}  // namespace vantrel
