/*
 * Uploads a file as an encrypted blob and fetches one back as a decrypted view file. An upload
 * encrypts on a worker, posts the blob and adds the key and nonce to the media map from the reply.
 * A fetch waits for a gate slot, then looks for an existing view file before it downloads and
 * decrypts. Both remove their temporary blob on success and on failure.
 */
#include "application/e2e/media/e2e_media_transfer.h"

#include <system_error>

#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_download.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_media_decrypt_gate.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"

namespace vantrel::E2eMediaTransfer {

namespace fs = std::filesystem;
using platform::Task;

namespace {

Task<fs::path> fetchNow(std::shared_ptr<ApiClient> api, MediaInfo media, FetchProgress onProgress) {
  // Comes first, so a descriptor without keys fails before any request or file is made.
  const auto keys = E2eMediaCrypto::requiredKeyMaterial(media);
  // Named after what the descriptor opens to, never after its URL alone.
  const fs::path view = E2ePrivateFiles::dir() / ("dec_" + E2eMediaCrypto::plaintextTag(media.url, keys.keyBytes, keys.nonce));
  std::error_code ec;
  // Runs once the slot is held, so a fetch that queued behind another of the same item finds its
  // view and skips the download.
  if (fs::exists(view, ec)) co_return view;
  // The body streams into a new private file (exclusive, 0600, no links followed) as it
  // arrives, so a video of any size never sits in memory.
  const fs::path blob = E2ePrivateFiles::newPath("vnx_dl_", ".bin");
  try {
    auto get = downloadMediaToFile(api->http(), api->mediaUrl(media.url), blob, {}, std::move(onProgress));
    co_await std::move(get);
    // With two slots, the same item may be downloading twice, and the other fetch may have
    // finished during the await.
    if (!fs::exists(view, ec)) {
      auto dec = E2eMediaCrypto::decryptFileOffMain(blob, view, keys.keyBytes, keys.nonce);
      co_await std::move(dec);
    }
  } catch (const std::system_error& e) {
    // Another fetch of the same item finished first: its view file is the same.
    if (e.code() != std::errc::file_exists || !fs::exists(view, ec)) {
      // Reached for real failures; when the name was taken and the view is there, control falls
      // through to the normal clean-up and returns that view.
      fs::remove(blob, ec);
      throw;
    }
  } catch (...) {
    fs::remove(blob, ec);
    throw;
  }
  fs::remove(blob, ec);
  co_return view;
}

}  // namespace

Task<nlohmann::json> uploadEncrypted(std::shared_ptr<ApiClient> api, fs::path path, bool image, bool hq) {
  auto enc = E2eMediaCrypto::encryptFileToTempOffMain(path);
  auto encrypted = co_await std::move(enc);
  nlohmann::json media;
  try {
    auto body = platform::http::MultipartBody::fromFile("file", encrypted.file.string(),
                                                        E2eMediaCrypto::encryptedUploadName(image, hq),
                                                        E2eMediaCrypto::kEncryptedUploadMime);
    auto post = api->http().postMultipart("/api/media/upload", std::move(body));
    auto res = co_await std::move(post);
    media = res.data.is_object() && res.data.contains("media") && res.data["media"].is_object() ? res.data["media"]
                                                                                                 : nlohmann::json::object();
  } catch (...) {
    std::error_code ec;
    fs::remove(encrypted.file, ec);
    throw;
  }
  std::error_code ec;
  fs::remove(encrypted.file, ec);
  const nlohmann::json fields = E2eMediaCrypto::encryptionFields(encrypted.keyBytes, encrypted.nonce);
  // A field of the same name from the server is overwritten, because only the local key and nonce
  // open this blob.
  for (const auto& [k, v] : fields.items()) media[k] = v;
  co_return media;
}

Task<fs::path> fetchDecrypted(std::shared_ptr<ApiClient> api, MediaInfo media, bool priority, FetchProgress onProgress) {
  // The closure owns copies of its arguments, since the gate may call it long after this point.
  auto body = [api, media, onProgress = std::move(onProgress)]() { return fetchNow(api, media, onProgress); };
  co_return co_await E2eMediaDecryptGate::run(std::move(body), priority);
}

}  // namespace vantrel::E2eMediaTransfer
