/*
 * Works out what a saved file is called and whether it goes to a library folder or to one the user
 * picks. suggestedSaveName joins the cleaned attachment name with an extension from
 * saveExtensionFor when the name has none, while localFileSaveName keeps a given name's ending as
 * it is. The current time comes in as nowMs, so these functions give the same name for the same
 * input.
 */
#include "application/services/media/saving/media_save_names.h"

#include <cctype>
#include <chrono>
#include <regex>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {
}  // namespace

std::int64_t saveNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

MediaSaveRoute resolveMediaSaveRoute(const std::string& kind) {
  if (kind == "image" || kind == "video" || kind == "audio" || kind == "file") return MediaSaveRoute::desktopLibrary;
  return MediaSaveRoute::folderPicker;
}

std::string sanitizeSaveFileName(const std::string& name, std::int64_t nowMs) {
  std::string s = name;
  for (auto& c : s) {
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
        c == '\0')
      c = '_';
  }
  // Trimming comes before the checks below, so " .. " is caught as well.
  s = trimmedText(s);
  // "." and ".." would name the folder itself or its parent.
  if (s.empty() || s == "." || s == "..") return "vantrel_" + std::to_string(nowMs);
  return s;
}

std::string saveExtensionFor(const std::optional<std::string>& mimeType, const std::string& url, const std::string& kind) {
  const std::string mime = asciiLowered(mimeType.value_or(""));
  auto has = [&](const char* t) { return mime.find(t) != std::string::npos; };
  if (has("png")) return "png";
  if (has("webp")) return "webp";
  if (has("gif")) return "gif";
  if (has("jpeg") || has("jpg")) return "jpg";
  // Must stand before the "mp4" test: these are substring searches, and "mp4a" contains "mp4".
  if (has("mp4a")) return "m4a";
  if (has("mp4")) return "mp4";
  if (has("webm")) return "webm";
  if (has("m4a")) return "m4a";
  // Takes one to five word characters after a dot, at the end of the URL or just before its query:
  // "photo.JPG?w=200" gives "jpg".
  static const std::regex ending(R"(\.(\w{1,5})(\?|$))");
  std::smatch m;
  if (std::regex_search(url, m, ending)) return asciiLowered(m[1].str());
  if (kind == "image") return "jpg";
  if (kind == "video") return "mp4";
  if (kind == "audio") return "m4a";
  return "bin";
}

std::string suggestedSaveName(const MediaInfo& media, const std::string& kind, std::int64_t nowMs) {
  const std::string ext = saveExtensionFor(media.mimeType, media.url, kind);
  if (media.name && !trimmedText(*media.name).empty()) {
    const std::string clean = sanitizeSaveFileName(*media.name, nowMs);
    const auto dot = clean.rfind('.');
    // A dot at the very start or end does not mark an extension, so ".hidden" becomes
    // ".hidden.jpg" for a JPEG. A name with an inner dot keeps its own ending, whatever the MIME
    // type says.
    if (dot != std::string::npos && dot != 0 && dot != clean.size() - 1) return clean;
    return clean + "." + ext;
  }
  return "vantrel_" + std::to_string(nowMs) + "." + ext;
}

std::string localFileSaveName(const std::optional<std::string>& name, const std::string& kind, std::int64_t nowMs) {
  if (name && !name->empty()) return sanitizeSaveFileName(*name, nowMs);
  return "vantrel_" + std::to_string(nowMs) + (kind == "video" ? ".mp4" : ".jpg");
}

}  // namespace vantrel
