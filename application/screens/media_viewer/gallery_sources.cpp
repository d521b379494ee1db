#include "application/screens/media_viewer/gallery_sources.h"

#include <filesystem>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/transport/media_urls.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/audio/audio_source.h"
#include "application/services/media/cache/media_cache.h"

namespace vantrel {

namespace {

// The session's REST client in the app's container (the media cache's own when none).
std::shared_ptr<ApiClient> sessionApi() {
  auto api = appProviderContainer().read(apiClientInputProvider);
  return api ? api : mediaCacheApiClient();
}

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

platform::Task<std::string> galleryItemSource(GalleryMediaItem item, GalleryDownloadProgress onProgress) {
  if (item.localPath && isRegularFile(*item.localPath)) co_return *item.localPath;
  if (item.resolveLocalPath) {
    auto resolve = item.resolveLocalPath();
    const std::optional<std::string> path = co_await std::move(resolve);
    if (path && isRegularFile(*path)) co_return *path;
  }
  if (item.isVideo()) {
    // The sent file or the cache's (decrypted for end-to-end media), else a signed stream that
    // carries no token; never the ciphertext.
    AudioSourceSteps steps = defaultAudioSourceSteps(sessionApi(), item.id);
    if (onProgress) {
      // The same file, with the download's progress heard.
      steps.localFile = [api = sessionApi(), id = item.id, onProgress](const MediaInfo& media) -> platform::Task<std::string> {
        if (auto sent = SentMediaLocalRegistry::instance().lookup(media.url, id)) co_return *sent;
        auto fetch = MediaCache::getForMedia(api, media, MediaFetchOptions{.onProgress = onProgress});
        const std::filesystem::path file = co_await std::move(fetch);
        co_return file.string();
      };
    }
    auto resolve = resolveAudioSource(std::move(steps), item.media);
    const std::optional<std::string> source = co_await std::move(resolve);
    if (source) co_return *source;
    throw StateError("No playable source");
  }
  if (item.media.url.empty()) throw StateError("No picture");
  if (auto sent = SentMediaLocalRegistry::instance().lookup(item.media.url, item.id); sent && isRegularFile(*sent))
    co_return *sent;
  auto fetch = MediaCache::getForMedia(sessionApi(), item.media);
  const std::filesystem::path file = co_await std::move(fetch);
  co_return file.string();
}

platform::Task<GalleryVideoSource> galleryVideoSource(GalleryMediaItem item, GalleryDownloadProgress onProgress) {
  std::exception_ptr failure;
  try {
    auto source = galleryItemSource(item, std::move(onProgress));
    std::string path = co_await std::move(source);
    co_return GalleryVideoSource{std::move(path), {}};
  } catch (...) {
    failure = std::current_exception();
  }
  // A plain video of the server's own origin streams with the bearer as a request header; the
  // header rule keeps it from any other host, and end-to-end media never stream.
  auto api = sessionApi();
  if (api && !item.media.url.empty() && !item.media.encryptedFile &&
      !E2eMediaCrypto::needsE2eMediaFileDecrypt(item.media)) {
    const std::string url = withoutAccessToken(api->mediaUrl(item.media.url));
    auto headers = api->authHeadersFor(url);
    if (!headers.empty()) co_return GalleryVideoSource{url, std::move(headers)};
  }
  std::rethrow_exception(failure);
}

platform::Task<std::optional<std::string>> signedVideoStream(MediaInfo media) {
  auto api = sessionApi();
  const std::string url = trimmedText(media.url);
  if (!api || url.empty() || media.encryptedFile || E2eMediaCrypto::needsE2eMediaFileDecrypt(media)) co_return std::nullopt;
  auto sign = api->signedMediaUrl(url);
  const std::string signedUrl = co_await std::move(sign);
  co_return audioStreamSource(media, signedUrl);
}

}  // namespace vantrel
