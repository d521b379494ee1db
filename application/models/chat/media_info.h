#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// The file attached to a message, a media bank item or a ticket attachment.
// A plain value: see README.md for how records are held and changed.
struct MediaInfo {
  std::string url;
  std::optional<std::string> thumbUrl;
  std::optional<std::string> mimeType;
  std::optional<std::int64_t> size;
  std::optional<std::string> name;
  std::optional<std::int64_t> durationMs;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  bool encryptedFile = false;
  std::optional<std::string> fileKey;    // standard base64
  std::optional<std::string> fileNonce;  // standard base64
  std::optional<std::string> quality;    // "hq" when a high-quality version accompanies the file
  std::optional<std::string> hqUrl;
  std::optional<std::int64_t> hqSize;
  std::optional<std::string> hqMimeType;
  std::optional<std::string> hqFileKey;
  std::optional<std::string> hqFileNonce;
  std::optional<std::string> appName;     // APK only
  std::optional<std::string> appVersion;  // APK only

  // Requires text `url`; the other texts and numbers are read leniently (an empty text is none,
  // a number where text is expected becomes its text, "2048" is a size). Without `encryptedFile`
  // the file counts as encrypted when both `fileKey` and `fileNonce` are given.
  static MediaInfo fromJson(const nlohmann::json& j);
  static MediaInfo fromJson(nlohmann::json&& j);  // moves the texts out of j

  // url, thumbUrl, mimeType, size, name, durationMs, width, height always (null when none), then
  // encryptedFile only when true, then the remaining fields only when present.
  nlohmann::ordered_json toJson() const;

  bool hasHqOriginal() const;
  // The descriptor to fetch when the high-quality version is wanted; *this when there is none.
  MediaInfo hqDownloadMedia() const;
};

// Combines two versions of one message's media (incoming first, stored second): non-empty newer
// texts and present newer numbers win, and a newer `encryptedFile` false never clears an older true.
std::optional<MediaInfo> mergeMediaInfo(const std::optional<MediaInfo>& newer,
                                        const std::optional<MediaInfo>& older);

}  // namespace vantrel
