#pragma once
// The fetch passes of the YouTube and IMDb card sets: the chat server first, then for YouTube
// the public oEmbed answer, keeping the richer preview. The view owns the generation and passes
// `current()`; a pass stops at its next step once it says false and its results are dropped.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/imdb_preview.h"
#include "application/models/chat/message.h"
#include "application/models/chat/youtube_preview.h"
#include "platform/async/task.h"
#include "platform/http/public_fetch.h"

namespace vantrel {

class ApiClient;

using FetchedYoutubePreviews = std::optional<std::vector<YoutubePreview>>;
using FetchedImdbPreviews = std::optional<std::vector<ImdbPreview>>;

class YoutubePreviewResolver {
 public:
  using OembedFetch = std::function<platform::Task<std::optional<YoutubePreview>>(std::string id)>;
  // Without an oEmbed fetch the process-wide one is used.
  explicit YoutubePreviewResolver(std::shared_ptr<ApiClient> api, OembedFetch oembed = {});

  // None when no pass was needed or it was superseded; else one preview per id, in order.
  platform::Task<FetchedYoutubePreviews> runPass(Message message, FetchedYoutubePreviews fetched,
                                                 std::function<bool()> current);
  platform::Task<YoutubePreview> resolve(std::string id, std::vector<YoutubePreview> messagePreviews,
                                         std::function<bool()> current);

 private:
  std::shared_ptr<ApiClient> api_;
  OembedFetch oembed_;
};

// GET <oEmbed origin>/oembed?format=json&url=<watch URL> on a client of its own (no credentials,
// 8 s to connect and 8 s for the answer); none on any failure.
platform::Task<std::optional<YoutubePreview>> fetchYoutubeOembed(std::string id);
// Tests only: the process-wide oEmbed client with other options (loopback stubs).
void replaceYoutubeOembedClientForTests(platform::http::PublicFetchOptions options);

class ImdbPreviewFetcher {
 public:
  explicit ImdbPreviewFetcher(std::shared_ptr<ApiClient> api);
  // The message's text ids one after another; a failed id is skipped. None when the message has
  // stored previews or no ids, or the pass was superseded.
  platform::Task<FetchedImdbPreviews> runPass(Message message, std::function<bool()> current);
  // Whether a pass has anything to ask for.
  static bool passNeeded(const Message& message);

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vantrel
