/*
 * Runs one GET whose body goes to a file, then confirms the file on disk and returns its size. The
 * target path and the progress callback reach the HTTP layer through request extras, the callback
 * as a registered id.
 */
#include "application/core/transport/media_download.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "application/core/errors/app_errors.h"
#include "platform/http/client.h"

namespace vantrel {

namespace {

constexpr std::chrono::milliseconds kTotalTimeout{3600 * 1000};
constexpr std::chrono::milliseconds kReceiveTimeout{30000};
// The multiplication starts in size_t because the product does not fit in int.
constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024 * 1024;

}  // namespace

platform::Task<std::int64_t> downloadMediaToFile(platform::http::Client& http, std::string url,
                                                 std::filesystem::path file, platform::CancellationToken cancel,
                                                 platform::http::ReceiveProgress onProgress) {
  platform::http::RequestOptions options;
  options.responseType = platform::http::ResponseType::bytes;
  options.extras[platform::http::kBodyFileExtra] = file.string();
  // Removed when this frame ends, whatever the outcome.
  struct ProgressSink {
    // 0 means no callback was registered, so the destructor has nothing to remove. It also runs
    // when the awaited call throws.
    std::uint64_t id = 0;
    ~ProgressSink() {
      if (id) platform::http::removeReceiveProgress(id);
    }
  } sink;
  if (onProgress) {
    sink.id = platform::http::addReceiveProgress(std::move(onProgress));
    options.extras[platform::http::kReceiveProgressExtra] = sink.id;
  }
  options.cancel = std::move(cancel);
  options.totalTimeout = kTotalTimeout;
  options.receiveTimeout = kReceiveTimeout;
  options.maxBodyBytes = kMaxBodyBytes;
  auto call = http.get(std::move(url), std::move(options));
  co_await std::move(call);
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path fails the check just as a missing
  // file does.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw StateError("Media download temp missing");
  co_return static_cast<std::int64_t>(st.st_size);
}

}  // namespace vantrel
