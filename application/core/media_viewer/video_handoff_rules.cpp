/*
 * Decides from an attachment's name, URL and MIME type whether it is a video, and builds the file
 * name and URI for handing it to a player. Matching runs on lower-cased text, and the name is put
 * together from a base and an extension that are chosen separately.
 */
#include "application/core/media_viewer/video_handoff_rules.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace vantrel {

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // UTF-8 bytes can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

constexpr std::array<std::string_view, 5> kVideoExtensions{".mp4", ".mov", ".m4v", ".webm", ".mkv"};

// A video extension ending `text` or standing before "?" or "#".
bool hasVideoExtension(const std::string& text) {
  for (const auto ext : kVideoExtensions) {
    // The search goes on after a miss, so "a.mp4x.mp4" still matches at its second ".mp4".
    for (std::size_t at = text.find(ext); at != std::string::npos; at = text.find(ext, at + 1)) {
      const std::size_t after = at + ext.size();
      if (after == text.size() || text[after] == '?' || text[after] == '#') return true;
    }
  }
  return false;
}

std::string withoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // A leading dot is part of the name, so ".mp4" stays whole instead of becoming empty.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The last segment of the URL's path (query and fragment dropped); empty when none.
std::string urlLastSegment(const std::string& url) {
  // Cut first, so that a slash inside the query is not taken for a path separator.
  std::string path = url.substr(0, url.find_first_of("?#"));
  if (const auto scheme = path.find("://"); scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    // A URL with a host but no path yields nothing, which keeps the host from becoming a file
    // name.
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  const auto slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Unescaped only after the split, so "%2F" does not divide the segment. A malformed escape
  // returns null, treated as no name.
  gchar* unescaped = g_uri_unescape_string(last.c_str(), nullptr);
  if (!unescaped) return {};
  std::string out = unescaped;
  g_free(unescaped);
  return out;
}

std::string sanitized(std::string name) {
  for (char& c : name)
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  return name;
}

}  // namespace

bool isVideoMedia(const MediaInfo& media) {
  if (lower(media.mimeType.value_or("")).rfind("video/", 0) == 0) return true;
  return hasVideoExtension(lower(media.name.value_or("") + " " + media.url));
}

std::string videoMediaExtension(const MediaInfo& media) {
  const std::string name = lower(media.name.value_or(""));
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot != 0 && dot + 1 < name.size())
    return name.substr(dot);
  const std::string mime = lower(media.mimeType.value_or(""));
  if (mime == "video/mp4" || mime == "video/quicktime") return ".mp4";
  if (mime == "video/webm") return ".webm";
  if (mime == "video/x-matroska") return ".mkv";
  const std::string url = lower(media.url);
  for (const auto ext : kVideoExtensions)
    if (url.size() >= ext.size() && url.compare(url.size() - ext.size(), ext.size(), ext) == 0) return std::string(ext);
  return ".mp4";
}

std::string ubuntuTouchVideoFileName(const MediaInfo& media) {
  std::string base = trimmed(withoutExtension(urlLastSegment(media.url)));
  // For ".../media/file?id=7" and the name "Trip: day 1.MOV" the segment "file" gives way to the
  // name, and the result is "Trip_ day 1.mov".
  if (base.empty() || base == "file") base = trimmed(withoutExtension(media.name.value_or("")));
  if (base.empty()) base = "Vantrel video";
  return sanitized(base) + videoMediaExtension(media);
}

std::string ubuntuTouchVideoUri(const std::string& absolutePath) {
  // Slashes stay and other reserved characters and non-ASCII bytes are escaped: "/a/My clip.mp4"
  // becomes "video:/a/My%20clip.mp4".
  gchar* escaped = g_uri_escape_string(absolutePath.c_str(), "/", FALSE);
  std::string out = std::string("video:") + escaped;
  g_free(escaped);
  return out;
}

}  // namespace vantrel
