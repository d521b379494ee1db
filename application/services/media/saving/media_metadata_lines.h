#pragma once
// The detail lines of a picture's or video's long-press menu: dimensions, file size, duration,
// and for pictures the camera, the time taken and the exposure from the file's EXIF. The file
// comes from the media cache when it is there or arrives within 650 ms (a slower download is
// cancelled, so a long press never pulls a whole video); after 900 ms in all, the record's own
// fields stand alone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// One line as the menu's header lays it out among its compact metadata tiles.
struct MediaMetadataLine {
  std::string label;
  std::string value;
  std::string icon;  // a themed icon name
  bool compactMetadata = true;
  bool operator==(const MediaMetadataLine&) const = default;
};

struct ImageProbe {
  std::optional<std::int64_t> width, height;
  std::optional<std::string> camera, taken, exposure;
};

struct ExposureFacts {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> fNumber, exposureTime, focalLength;
  std::optional<std::int64_t> iso;
};

inline constexpr int kMetadataTotalLimitMs = 900;
inline constexpr int kMetadataDownloadLimitMs = 650;

platform::Task<std::vector<MediaMetadataLine>> buildMediaMetadataMenuLines(bool hungarian, std::string locale,
                                                                           MediaInfo media,
                                                                           std::shared_ptr<ApiClient> api,
                                                                           std::string messageType);
std::vector<MediaMetadataLine> fallbackMetadataLines(bool hungarian, const MediaInfo& media, const std::string& type);

// Texts.
std::optional<std::string> metadataDimensionText(std::optional<std::int64_t> w, std::optional<std::int64_t> h,
                                                 bool withQuality);
std::optional<std::string> metadataSizeText(std::optional<std::int64_t> bytes);
std::optional<std::string> metadataDurationText(std::optional<std::int64_t> ms);
std::optional<std::string> metadataCameraText(const std::optional<std::string>& make, const std::optional<std::string>& model);
// An EXIF date ("2024:05:01 14:30:00") for the locale ("hu..." Hungarian, else English); text
// that does not parse comes back unchanged.
std::optional<std::string> metadataTakenText(const std::optional<std::string>& exifDate, const std::string& locale);
std::optional<std::string> metadataExposureText(const ExposureFacts& facts);
// EXIF of a JPEG, else the decoded size; nothing for a file that is no picture.
ImageProbe probeImageFile(const std::string& path, const std::string& locale);

}  // namespace vantrel
