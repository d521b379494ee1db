#pragma once
// What a path, a file name or a media record stands for: image, video, audio, text, PDF, e-book,
// Android package or diagnostic capture; the display texts of attachment cards; and the header
// line of diagnostic captures (".mdx" / ".mdxd"). Pure functions; only the header peek reads a file.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/media_info.h"

namespace vantrel {

inline constexpr const char* kMdxMimeType = "application/x-brennic-mdx";
inline constexpr const char* kMdxdMimeType = "application/x-brennic-mdxd";
inline constexpr const char* kApkMimeType = "application/vnd.android.package-archive";

// Path tests: case-insensitive tests of the end of the text.
bool isImagePath(const std::string& path);
bool isVideoPath(const std::string& path);
// A copied file as clipboard media, by its lower-cased ending: true for a video (.mp4 .mov .webm
// .mkv .avi .wmv), false for a picture (.jpg .jpeg .png .gif .webp .bmp .heic), none otherwise.
std::optional<bool> clipboardFileIsVideo(const std::string& path);
bool isAudioPath(const std::string& path);
bool isTextPath(const std::string& path);
bool isApkPath(const std::string& path);
bool isMdxPath(const std::string& path);
bool isMdxdPath(const std::string& path);

// Media record tests.
bool isAudioMedia(const MediaInfo& m);
bool isPdfMedia(const MediaInfo& m);
bool isTextMedia(const MediaInfo& m);
bool isEpubMedia(const MediaInfo& m);
bool isMdxMedia(const MediaInfo& m);
bool isApkMedia(const MediaInfo& m);

// Display texts.
std::string epubFallbackTitle(const MediaInfo& m);
std::optional<std::string> apkDisplayVersion(const MediaInfo& m);
std::optional<std::string> apkDisplayFileName(const MediaInfo& m);
std::string apkDisplayAppName(const MediaInfo& m);
std::optional<std::string> audioAttachmentFileName(const MediaInfo& m);
bool mdxLooksLikeRemoteMediaUrl(const std::string& text);
std::string mdxExtensionLabel(const MediaInfo& m);

// The parsed header line of a diagnostic capture.
struct MdxChatMeta {
  std::optional<std::string> brand;
  std::optional<std::string> model;
  std::optional<std::string> deviceName;
  std::optional<std::string> appLabel;
  std::string extension = ".mdx";  // ".mdxd" for the magic "MDXD1"

  bool operator==(const MdxChatMeta&) const = default;
};

std::optional<MdxChatMeta> peekMdxChatMetaFromFile(const std::string& path);
std::optional<MdxChatMeta> parseMdxChatMetaLine(const std::string& line);
// Brand, model and device name, those present, joined by " · ".
std::string mdxDeviceLine(const MdxChatMeta& meta);
std::optional<std::string> mdxFriendlyAppLabel(const std::optional<std::string>& packageName);
std::optional<std::string> mdxPackageHintFromFileName(const std::optional<std::string>& text);
std::string mdxDisplayAppName(const MediaInfo& m, const std::optional<MdxChatMeta>& header);
std::vector<std::string> mdxDisplayDeviceDetails(const MediaInfo& m, const std::optional<MdxChatMeta>& header);
// The sender's fields of an uploaded file: the trimmed file name as "name"; unless that name is a
// diagnostic capture, the package MIME type for an ".apk" name or a given app name, and the
// trimmed "appName" and "appVersion" that are not blank.
void stampApkChatMetadata(nlohmann::json& media, const std::optional<std::string>& appName,
                          const std::optional<std::string>& fileName,
                          const std::optional<std::string>& appVersion = std::nullopt);
// Fills "mimeType", "name", "appName" and "appVersion" of an uploaded capture's media map.
void stampMdxChatMetadata(nlohmann::json& media, const std::optional<std::string>& fileName,
                          const std::string& localPath, const std::optional<std::string>& appName = std::nullopt,
                          const std::optional<std::string>& appVersion = std::nullopt);

}  // namespace vantrel
