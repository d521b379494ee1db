/*
 * Tells the kind of a file from the end of its path alone, without opening it, through one shared
 * suffix test.
 */
#include "application/core/home/media_path_kinds.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace vantrel {

namespace {

bool endsWithAny(const std::string& path, std::initializer_list<const char*> exts) {
  std::string lower = path;
  // Taken as unsigned char because tolower is undefined for the negative values a non-ASCII byte
  // can have.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* e : exts) {
    const std::string ext(e);
    // Size first: the subtraction would wrap for a path shorter than the extension.
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

}  // namespace

bool isVideoPath(const std::string& p) { return endsWithAny(p, {".mp4", ".mov", ".webm", ".mkv"}); }
bool isImagePath(const std::string& p) {
  return !isVideoPath(p) && endsWithAny(p, {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".heif"});
}
bool isAudioPath(const std::string& p) {
  return endsWithAny(p, {".mp3", ".m4a", ".aac", ".ogg", ".oga", ".opus", ".wav", ".flac"});
}
bool isApkPath(const std::string& p) { return endsWithAny(p, {".apk"}); }

}  // namespace vantrel
