#pragma once
// Image preparation for upload: a small image in a format every receiver shows is sent as it is
// (a JPEG with GPS tags as a copy without them); any other gets its orientation baked in, is
// scaled to a long edge of 1280 px and re-encoded as JPEG 85 into "vnx_upload_….jpg" in the
// upload folder. The decode and encode run on a worker.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr int kUploadImageMaxLongEdge = 1280;
inline constexpr int kUploadImageJpegQuality = 85;
inline constexpr std::int64_t kUploadImageSkipBelowBytes = 921600;

// The first `n` bytes of a file (fewer when it is shorter or unreadable).
std::string readImageFileHead(const std::string& path, std::size_t n);
bool looksLikeChatFriendlyImageMagic(std::string_view bytes);
bool looksLikeWindowsBmpBytes(std::string_view bytes);

// The image itself (a new reference) when its long edge fits, else a scaled copy whose long
// edge is `maxLongEdge` (the width when both are equal).
GdkPixbuf* resizeImageToMaxLongEdge(GdkPixbuf* image, int maxLongEdge = kUploadImageMaxLongEdge);

// JPEG bytes of the image at `quality`, transparent areas flattened onto white (JPEG has no
// alpha); empty when encoding fails.
std::string encodeJpegBytes(GdkPixbuf* image, int quality);

struct UploadImagePrepInput {
  std::string path;
  int maxLongEdge = kUploadImageMaxLongEdge;
  int jpegQuality = kUploadImageJpegQuality;
  std::int64_t skipBelowBytes = kUploadImageSkipBelowBytes;
};
// The worker's step: the path to upload (the input's when nothing was done or anything failed).
std::string prepareImageForUploadNow(const UploadImagePrepInput& input);

// Reports 0.05 and 1.0; a token cancelled meanwhile deletes the output and fails with the upload
// cancellation error.
platform::Task<std::string> prepareImagePathForUpload(std::string path, platform::CancellationToken cancel,
                                                      std::function<void(double)> onFraction);

}  // namespace vantrel
