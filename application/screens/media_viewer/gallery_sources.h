#pragma once
// Where the gallery and the floating window read an item from.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "application/core/media_viewer/gallery_media_item.h"
#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

// The file to show an item from: its own file, its resolver's, or the media cache's (decrypted
// for end-to-end media); a video may instead stream from a signed URL that carries no token.
// `onProgress` hears a download from the server (received bytes, total or -1 when unknown).
using GalleryDownloadProgress = std::function<void(std::int64_t received, std::int64_t total)>;
platform::Task<std::string> galleryItemSource(GalleryMediaItem item, GalleryDownloadProgress onProgress = {});

// Where the player reads a video: that file or signed URL, or, when neither comes, the server's
// own URL of a plain (not end-to-end) video with the bearer as a request header.
struct GalleryVideoSource {
  std::string location;
  std::map<std::string, std::string> headers;
};
platform::Task<GalleryVideoSource> galleryVideoSource(GalleryMediaItem item, GalleryDownloadProgress onProgress = {});

// The signed stream a plain server video falls back to when its local file does not open: none
// for end-to-end media, a media without URL, or a link that would carry the token.
platform::Task<std::optional<std::string>> signedVideoStream(MediaInfo media);
// How often such a stream is opened while it fails on its data before its first frame (a first
// response that came damaged, say); a refused link, the network or a timeout is not tried again.
// Each open waits a little longer than the one before.
inline constexpr int kVideoStreamOpenAttempts = 3;
inline constexpr std::chrono::milliseconds kVideoStreamReopenDelay{300};  // times the attempt

}  // namespace vantrel
