#pragma once
// Where an audio message plays from. The player is a plain GStreamer element: it never gets a
// URL that carries the access token (it would sit in GStreamer's logs and caches), and it never
// streams an end-to-end encrypted file (that is ciphertext). So the source is the local file
// (this device's own send, or the authenticated media cache, decrypted for E2E media); only a
// plaintext media whose file cannot be had streams, and only from a signed URL.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// The URL's query has an access-token parameter ("token" or "access_token", any case).
bool urlCarriesAccessToken(const std::string& url);
// The streamed source for a signed URL: none when the media is end-to-end encrypted, the URL is
// not http(s), or it carries the access token (signing failed).
std::optional<std::string> audioStreamSource(const MediaInfo& media, const std::string& signedUrl);

struct AudioSourceSteps {
  // The local file of the media (sent-media registry, then the media cache); throws when none.
  std::function<platform::Task<std::string>(const MediaInfo&)> localFile;
  // `ApiClient::signedMediaUrl` of the media URL.
  std::function<platform::Task<std::string>(const std::string&)> signedUrl;
};
// The default steps over the session's client (or `api`).
AudioSourceSteps defaultAudioSourceSteps(std::shared_ptr<ApiClient> api, std::string messageId);
// The local file, else the permitted stream; none when neither exists. Never fails.
platform::Task<std::optional<std::string>> resolveAudioSource(AudioSourceSteps steps, MediaInfo media);

}  // namespace vantrel
