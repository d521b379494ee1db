#pragma once
// One media body streamed into a new file as it arrives (platform/http/download_sink.h), never
// whole in memory, with the limits of a large video over a slow link: 1 h in all, 30 s between
// chunks (a stalled download still fails), at most 64 GiB. The media cache and the encrypted
// media transfer both download through it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"
#include "platform/http/download_sink.h"

namespace platform::http {
class Client;
}

namespace vantrel {

// GETs `url` through `http` (its interceptors: the REST client adds its token only on the
// server's origin) into `file`, which must not exist yet; `onProgress` is called on the main loop
// while the body arrives. Gives the file's length. Fails as the call fails, or with StateError
// "Media download temp missing" when no regular file came of it; the caller removes `file` after
// a failure.
platform::Task<std::int64_t> downloadMediaToFile(platform::http::Client& http, std::string url,
                                                 std::filesystem::path file, platform::CancellationToken cancel = {},
                                                 platform::http::ReceiveProgress onProgress = {});

}  // namespace vantrel
