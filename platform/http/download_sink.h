#pragma once
// Streaming a response body to disk, through request extras so interceptors and their retries
// carry it unchanged:
//   extras["bodyFile"]: a 2xx body is written to this new file (created exclusively, 0600,
//     links refused) instead of `Response::body`; other answers stay in memory. The caller
//     removes the file after a failure.
//   extras["receiveProgressId"]: an id from `addReceiveProgress`, called after each received
//     chunk with the bytes so far and the announced length (-1 when unknown). The count is what
//     came off the wire; the file trails it by at most kBodyFileBacklogBytes still being written.
#include <cstdint>
#include <functional>

namespace platform::http {

inline constexpr const char* kBodyFileExtra = "bodyFile";
inline constexpr const char* kReceiveProgressExtra = "receiveProgressId";

inline constexpr std::int64_t kBodyFileBacklogBytes = 1024 * 1024;

using ReceiveProgress = std::function<void(std::int64_t received, std::int64_t total)>;

// Main thread. The callback stays registered until removed.
std::uint64_t addReceiveProgress(ReceiveProgress progress);
void removeReceiveProgress(std::uint64_t id);

}  // namespace platform::http
