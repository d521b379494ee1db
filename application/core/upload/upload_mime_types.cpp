/*
 * Maps a file name to a MIME type by comparing its lowered ending with a fixed table.
 * guessUploadMimeType tries its sources in order and takes the first answer; the defaults at the
 * end mean that it always returns some type.
 */
#include "application/core/upload/upload_mime_types.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {
// Order matters: the first ending that matches wins (".mdxd" before ".mdx").
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kEndings = {{
    {".png", "image/png"},
    {".webp", "image/webp"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".heic", "image/heic"},
    {".heif", "image/heif"},
    {".bmp", "image/bmp"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".mp4", "video/mp4"},
    {".m4v", "video/mp4"},
    {".mov", "video/quicktime"},
    {".webm", "video/webm"},
    {".mkv", "video/x-matroska"},
    {".avi", "video/x-msvideo"},
    {".3gp", "video/3gpp"},
    {".3gpp", "video/3gpp"},
    {".m4a", "audio/mp4"},
    {".aac", "audio/aac"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".oga", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".pdf", "application/pdf"},
    {".txt", "text/plain"},
    {".md", "text/markdown"},
    {".csv", "text/csv"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".zip", "application/zip"},
    {".cwx", "application/x-cwx"},
    {".epub", "application/epub+zip"},
    {".apk", "application/vnd.android.package-archive"},
    {".mdxd", "application/x-brennic-mdxd"},
    {".mdx", "application/x-brennic-mdx"},
    {"", ""},
}};
}  // namespace

std::optional<std::string> guessUploadMimeFromName(const std::string& name) {
  std::string lower = asciiLowered(name);
  for (const auto& [ending, mime] : kEndings) {
    // Every string ends with the empty string, so without this stop at the closing entry an
    // unknown name would get an empty type.
    if (ending.empty()) break;
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // ending, as with "a" and ".png".
    if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0)
      return std::string(mime);
  }
  return std::nullopt;
}

std::string guessUploadMimeType(const std::string& path, const std::string& kind,
                                const std::optional<std::string>& fileName, const std::optional<std::string>& override) {
  if (override && !override->empty()) return *override;
  // The path goes before fileName: "x.jpg" with the name "y.png" gives image/jpeg. fileName
  // decides only when the path has no known ending.
  if (auto m = guessUploadMimeFromName(path)) return *m;
  if (fileName) {
    if (auto m = guessUploadMimeFromName(*fileName)) return *m;
  }
  // Kinds are compared exactly, so "Image" falls through to application/octet-stream.
  if (kind == "image") return "image/jpeg";
  if (kind == "video") return "video/mp4";
  if (kind == "audio") return "audio/mp4";
  return "application/octet-stream";
}

}  // namespace vantrel
