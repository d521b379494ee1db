#pragma once
// Encrypted media over the server: the upload of a whole-file-encrypted blob under a name that
// reveals nothing, and the fetch that downloads a blob into the private folder and decrypts it
// into a view file there (through the decrypt gate, the AES work on a worker), neither ever
// whole in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

namespace E2eMediaTransfer {

// Encrypts `path`, uploads the blob as "image.enc" / "image_hq.enc" / "file.enc" with type
// application/octet-stream, and gives the server's media map with the encryption fields merged in
// (the temporary blob is deleted either way).
platform::Task<nlohmann::json> uploadEncrypted(std::shared_ptr<ApiClient> api, std::filesystem::path path, bool image,
                                               bool hq);
// (received bytes, total bytes or -1 when the server sends no length), on the main loop.
using FetchProgress = std::function<void(std::int64_t, std::int64_t)>;
// The decrypted view file of an encrypted descriptor (StateError "E2E media keys missing or
// invalid" without key or nonce); a second fetch of the same item reuses the view file. The blob
// streams to a private file as it arrives and is decrypted file to file on a worker.
platform::Task<std::filesystem::path> fetchDecrypted(std::shared_ptr<ApiClient> api, MediaInfo media, bool priority = false,
                                                     FetchProgress onProgress = {});

}  // namespace E2eMediaTransfer
}  // namespace vantrel
