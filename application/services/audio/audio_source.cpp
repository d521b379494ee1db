/*
 * Picks what an audio message plays from: a local path when one can be had, else a signed URL that
 * passes the checks, else nothing. defaultAudioSourceSteps packs the two lookups as callbacks, and
 * resolveAudioSource awaits them in order. Signing is therefore asked for only after the local
 * step threw or gave an empty path, and audioStreamSource has the last word on the URL.
 */
#include "application/services/audio/audio_source.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/text_trim.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/media/cache/media_cache.h"

namespace vantrel {

bool urlCarriesAccessToken(const std::string& url) {
  const auto q = url.find('?');
  if (q == std::string::npos) return false;
  std::string query = url.substr(q + 1);
  // The fragment is not part of the query: in "?a=1#token=x" the name token does not count.
  if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find_first_of("&;", at);
    if (end == std::string::npos) end = query.size();
    // The name ends at "=" or at the separator, whichever comes first, so a bare "token" without a
    // value counts too.
    std::string name = query.substr(at, std::min(query.find('=', at), end) - at);
    // Names are compared unescaped, so "%74oken" matches as "token". A malformed escape gives null
    // and the raw name is kept.
    if (gchar* unescaped = g_uri_unescape_string(name.c_str(), nullptr)) {
      name = unescaped;
      g_free(unescaped);
    }
    const std::string lower = asciiLowered(name);
    if (lower == "token" || lower == "access_token") return true;
    at = end + 1;
  }
  return false;
}

std::optional<std::string> audioStreamSource(const MediaInfo& media, const std::string& signedUrl) {
  if (media.encryptedFile || E2eMediaCrypto::needsE2eMediaFileDecrypt(media)) return std::nullopt;
  if (!g_str_has_prefix(signedUrl.c_str(), "http://") && !g_str_has_prefix(signedUrl.c_str(), "https://"))
    return std::nullopt;
  if (urlCarriesAccessToken(signedUrl)) return std::nullopt;
  return signedUrl;
}

AudioSourceSteps defaultAudioSourceSteps(std::shared_ptr<ApiClient> api, std::string messageId) {
  AudioSourceSteps steps;
  steps.localFile = [api, messageId](const MediaInfo& media) -> platform::Task<std::string> {
    if (auto sent = SentMediaLocalRegistry::instance().lookup(media.url, messageId)) co_return *sent;
    auto fetch = MediaCache::getForMedia(api, media);
    const std::filesystem::path file = co_await std::move(fetch);
    co_return file.string();
  };
  steps.signedUrl = [api](const std::string& url) -> platform::Task<std::string> {
    if (!api) co_return std::string();
    auto sign = api->signedMediaUrl(url);
    co_return co_await std::move(sign);
  };
  return steps;
}

// Both parameters are taken by value so that they live in the coroutine frame: the steps are
// suspended coroutines that still use their captures and the media reference.
platform::Task<std::optional<std::string>> resolveAudioSource(AudioSourceSteps steps, MediaInfo media) {
  try {
    auto local = steps.localFile(media);
    std::string path = co_await std::move(local);
    if (!path.empty()) co_return path;
  } catch (...) {
  }
  try {
    auto sign = steps.signedUrl(media.url);
    const std::string url = co_await std::move(sign);
    co_return audioStreamSource(media, url);
  } catch (...) {
  }
  co_return std::nullopt;
}

}  // namespace vantrel
