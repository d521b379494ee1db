/*
 * Works out labels, cache keys and paths for file cards as plain text. Nothing here touches the
 * disk: paths are only put together, and whether a file exists is asked through the caller's
 * fileExists.
 */
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/common/text_trim.h"

#include <glib.h>

#include <cstdio>
#include <filesystem>

namespace vantrel {

namespace {

}  // namespace

std::string fileAttachmentSizeLabel(const std::optional<std::int64_t>& bytes) {
  if (!bytes) return "";
  char buf[64];
  // The limit itself gives "1.0 MB", while one byte less rounds to "1024 KB"; 400 bytes give "0
  // KB".
  if (*bytes >= 1048576) {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(*bytes) / 1024.0 / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f KB", static_cast<double>(*bytes) / 1024.0);
  }
  return buf;
}

std::string pdfThumbCacheKey(const std::string& mediaUrl) { return mediaUrl + "|a4-portrait"; }

std::string pdfPreviewFileName(const std::optional<std::string>& mediaName) {
  std::string name = mediaName.value_or("");
  for (auto& c : name) {
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
  }
  // With separators already replaced, "../a.pdf" is the single name ".._a.pdf", so only the exact
  // names "." and ".." could still point at a folder.
  if (name.empty() || name == "." || name == "..") return "document.pdf";
  return name;
}

std::string pdfPreviewCopyPath(const std::string& cachedFile, const std::string& mediaUrl,
                               const std::optional<std::string>& mediaName) {
  // The first 24 of the 64 hex digits name the folder. The URL is hashed untrimmed, so a stray
  // space gives another folder.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, mediaUrl.c_str(), static_cast<gssize>(mediaUrl.size()));
  const std::string folder = std::string("pdf-") + std::string(digest).substr(0, 24);
  g_free(digest);
  const auto dir = std::filesystem::path(cachedFile).parent_path() / folder;
  return (dir / pdfPreviewFileName(mediaName)).string();
}

bool looksLikeRemoteMediaUrl(const std::string& url) {
  const std::string u = trimmedText(url);
  return g_ascii_strncasecmp(u.c_str(), "http://", 7) == 0 || g_ascii_strncasecmp(u.c_str(), "https://", 8) == 0 ||
         u.rfind("/api/", 0) == 0;
}

std::optional<std::string> trustedLocalMediaPath(const std::string& mediaUrl, bool ownMessage,
                                                 const std::optional<std::string>& registryPath,
                                                 const std::function<bool(const std::string&)>& fileExists) {
  const std::string u = trimmedText(mediaUrl);
  // A URL that fails one of these tests falls through to the registry path, which does not depend
  // on ownMessage.
  if (ownMessage && !u.empty() && !looksLikeRemoteMediaUrl(u) && u.rfind("pending:", 0) != 0 && fileExists(u)) return u;
  if (registryPath && !registryPath->empty() && fileExists(*registryPath)) return registryPath;
  return std::nullopt;
}

}  // namespace vantrel
