#pragma once
// Streaming a response body to disk, through request extras so interceptors and their retries
// carry it unchanged:
//   extras["bodyFile"]: a 2xx body is written to this new file (created exclusively, 0600,
//     links refused) instead of `Response::body`; other answers stay in memory. The caller
//     removes the file after a failure.
//   extras["receiveProgressId"]: an id from `addReceiveProgress`, called after each received
//     chunk with the bytes so far and the announced length (-1 when unknown). The count is what
//     came off the wire; the file trails it by at most kBodyFileBacklogBytes still being written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::http {

inline constexpr const char* kBodyFileExtra = "bodyFile";
inline constexpr const char* kReceiveProgressExtra = "receiveProgressId";
// extras["bodyFileResume"] = true: the body file may already hold the start of the body (a ranged
// request resuming it): a 206 answer appends to it, any other 2xx answer replaces what it held.
// Links are still refused.
inline constexpr const char* kBodyFileResumeExtra = "bodyFileResume";
// extras["bodyObserverId"]: an id from `addBodyObserver`; the observer sees every byte written to
// the body file, in file order, on the writer's thread (a digest computed while the body streams).
inline constexpr const char* kBodyObserverExtra = "bodyObserverId";
// extras["bodyFileFrom"] = N: a 2xx body announced shorter than N bytes stays in memory
// (`Response::body`) and no file is made; `Response::bodyInFile` tells which it was.
inline constexpr const char* kBodyFileFromExtra = "bodyFileFrom";

inline constexpr std::int64_t kBodyFileBacklogBytes = 1024 * 1024;

using ReceiveProgress = std::function<void(std::int64_t received, std::int64_t total)>;

// Main thread. The callback stays registered until removed.
std::uint64_t addReceiveProgress(ReceiveProgress progress);
void removeReceiveProgress(std::uint64_t id);

class BodyFileObserver {
 public:
  virtual ~BodyFileObserver() = default;
  // Main thread, before any write: a resumed file was emptied because the server sent it whole.
  virtual void restart() = 0;
  // The writer's thread: these bytes were just written at the end of the file.
  virtual void written(const char* data, std::size_t size) = 0;
};
// Main thread. The observer is held until removed (and by a download that uses it).
std::uint64_t addBodyObserver(std::shared_ptr<BodyFileObserver> observer);
void removeBodyObserver(std::uint64_t id);

}  // namespace platform::http
