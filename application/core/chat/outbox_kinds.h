#pragma once
// The two kinds of outbox rows and the URLs of media that still waits for its upload.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"

namespace vantrel {

inline constexpr const char* kOutboxKindKey = "_outboxKind";
inline constexpr const char* kOutboxUploadThenSend = "uploadThenSend";
inline constexpr const char* kOutboxStagingFolder = LocalDb::kOutboxStagingFolder;

bool isOutboxUploadThenSend(const nlohmann::ordered_json& payload);
std::string pendingMediaUrlForTempId(const std::string& tempId);
std::string pendingThumbUrlForTempId(const std::string& tempId);
bool isPendingMediaUrl(std::string_view url);
// The MIME type a pending media bubble shows before the upload answers.
std::string pendingMediaMime(const std::string& fileName, const std::string& mimeType, const std::string& type);
// The local keys that never go to the server.
void stripOutboxLocalKeys(nlohmann::ordered_json& payload);

// The staging folder of offline media inside the application-support directory.
std::string outboxStagingDirectory();
// Whether `path` names a file inside the staging folder (after resolving "..", links).
bool isInsideOutboxStaging(const std::string& path);

}  // namespace vantrel
