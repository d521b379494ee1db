#pragma once
// Resumable chunked upload for files above 12 MiB: open an upload session, PUT the file in
// fixed-size chunks with explicit byte ranges, complete. While one chunk waits for its answer the
// next is already on the wire, all but its last byte, so the server still completes them in
// order. A resume record (session id and the confirmed count) in the upload folder lets a later
// upload of the same unchanged file continue where the server stopped; it is written when the
// session opens, at most once a second or every 32 MiB, and when the upload stops. Chunks are
// read from the file as they are sent; none is held in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

inline constexpr std::int64_t kSingleShotUploadMaxBytes = 12LL * 1024 * 1024;
inline constexpr std::int64_t kDefaultUploadChunkBytes = 4LL * 1024 * 1024;
// The largest chunk size a server may name; above it one chunk would not fit the memory bound.
inline constexpr std::int64_t kMaxUploadChunkBytes = 64LL * 1024 * 1024;
// Resyncs (409 / 400 answers) in a row without a confirmed chunk before the upload gives up.
inline constexpr int kMaxUploadResyncRounds = 4;

struct UploadResumeState {
  std::string sessionId;
  std::int64_t receivedBytes = 0;
  std::int64_t fileSize = 0;
  std::int64_t chunkSize = kDefaultUploadChunkBytes;

  nlohmann::json toJson() const;
  // None for anything malformed (missing or mistyped keys, counts out of range).
  static std::optional<UploadResumeState> fromJson(const nlohmann::json& j);
};

// First 24 hex digits of SHA-256("purpose|path|size|mtimeMs").
std::string uploadResumeKey(const std::string& purpose, const std::string& path, std::int64_t size,
                            std::int64_t mtimeMs);
std::filesystem::path uploadResumeFile(const std::string& key);

platform::Task<nlohmann::json> uploadFileResumable(std::shared_ptr<ApiClient> api, platform::CancellationToken cancel,
                                                   std::string fileName, std::string localPath, std::string mimeType,
                                                   std::function<void(double)> onFraction, std::string purpose,
                                                   std::optional<std::string> clientUploadId = std::nullopt,
                                                   bool preserveOriginal = false);

}  // namespace vantrel
