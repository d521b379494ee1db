/*
 * Classifies queued outbox payloads, makes the placeholder URL and MIME type of media still
 * waiting for its upload, and tests paths against the staging folder. The marker that identifies
 * an upload-then-send row is among the keys stripOutboxLocalKeys erases, so a payload has to be
 * classified before it is stripped.
 */
#include "application/core/chat/outbox_kinds.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "application/core/common/text_trim.h"
#include "application/core/local_db/local_db.h"
#include "application/core/data/state_io.h"

namespace vantrel {

namespace fs = std::filesystem;

bool isOutboxUploadThenSend(const nlohmann::ordered_json& payload) {
  // The string test comes before get, which throws on a value of another type.
  return payload.is_object() && payload.contains(kOutboxKindKey) && payload[kOutboxKindKey].is_string() &&
         payload[kOutboxKindKey].get<std::string>() == kOutboxUploadThenSend;
}

std::string pendingMediaUrlForTempId(const std::string& tempId) { return "pending:" + tempId; }
std::string pendingThumbUrlForTempId(const std::string& tempId) { return "pending:" + tempId + "_t"; }
// substr shortens its count on a short URL instead of failing, so an empty one simply compares
// unequal.
bool isPendingMediaUrl(std::string_view url) { return url.substr(0, 8) == "pending:"; }

std::string pendingMediaMime(const std::string& fileName, const std::string& mimeType, const std::string& type) {
  const std::string given = trimmedText(mimeType);
  if (!given.empty()) return given;
  if (type == "video") return "video/mp4";
  if (type == "file") {
    std::string lower = asciiLowered(fileName);
    // The size test keeps the subtraction from wrapping on names under four characters.
    const bool apk = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".apk") == 0;
    return apk ? "application/vnd.android.package-archive" : "application/octet-stream";
  }
  return "image/jpeg";
}

void stripOutboxLocalKeys(nlohmann::ordered_json& payload) {
  for (const char* key : {kOutboxKindKey, "localPath", "fileName", "createdAtMs", "durationMs", "uploadImageHq"})
    payload.erase(key);
}

std::string outboxStagingDirectory() {
  return LocalDb::outboxStagingDirectory();
}

bool isInsideOutboxStaging(const std::string& path) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(outboxStagingDirectory(), ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = root.begin();
  auto t = target.begin();
  // Compares whole path components, so /a/staging2/x is not taken as inside /a/staging, as a
  // string prefix test would.
  for (; r != root.end(); ++r, ++t)
    if (t == target.end() || *r != *t) return false;
  return t != target.end();  // strictly below the folder, never the folder itself
}

}  // namespace vantrel
