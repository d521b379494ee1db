/*
 * Fetches previews for the YouTube and IMDb links of one message, as coroutines that ask for one
 * id after another. A YouTube id goes to the chat server first, is weighed against the previews
 * the message carries, and goes on to oEmbed when the result is missing or has no counts; it ends
 * in a fallback card if nothing answers. IMDb ids have the chat server as their one source, and a
 * failed title is left out. The passes call `current()` around their awaits, and a superseded pass
 * returns none, so half-finished lists don't reach the caller.
 */
#include "application/core/chat/link_preview/rich_link_fetch.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/transport/api_client.h"

namespace vantrel {

namespace {

using namespace std::chrono_literals;

using platform::http::pathSegment;

platform::http::PublicFetchOptions oembedOptions() {
  platform::http::PublicFetchOptions o;
  o.connectTimeout = 8000ms;
  o.receiveTimeout = 8000ms;
  o.maxBodyBytes = 64 * 1024;
  return o;
}

// Returns the slot itself by reference: the first use fills it, and the test replacement assigns
// to the same slot, so later fetches pick up the new client.
std::shared_ptr<platform::http::PublicWebClient>& oembedClient() {
  static std::shared_ptr<platform::http::PublicWebClient> client;
  if (!client) client = std::make_shared<platform::http::PublicWebClient>(oembedOptions());
  return client;
}

std::optional<YoutubePreview> firstWithId(const std::vector<YoutubePreview>& list, const std::string& id) {
  for (const auto& p : list)
    if (p.videoId == id) return p;
  return std::nullopt;
}

}  // namespace

YoutubePreviewResolver::YoutubePreviewResolver(std::shared_ptr<ApiClient> api, OembedFetch oembed)
    : api_(std::move(api)), oembed_(std::move(oembed)) {
  // An empty std::function would throw when called, so the default fetch is filled in here and
  // `resolve` can call `oembed_` without a test.
  if (!oembed_) oembed_ = [](std::string id) { return fetchYoutubeOembed(std::move(id)); };
}

// Ends in a preview even when both sources fail, so `runPass` gets one entry per id. When
// superseded it still returns something, and the caller has to check `current()` before using it.
platform::Task<YoutubePreview> YoutubePreviewResolver::resolve(std::string id, std::vector<YoutubePreview> messagePreviews,
                                                               std::function<bool()> current) {
  std::optional<YoutubePreview> server;
  if (api_) {
    bool failed = false;
    try {
      // The local copy lives in the coroutine frame and keeps the client alive while the call is
      // suspended.
      auto api = api_;
      const std::string path = "/api/youtube/" + pathSegment(id);
      auto call = api->http().get(path);
      auto response = co_await std::move(call);
      if (!current()) co_return fallbackYoutubePreview(id);
      if (response.data.is_object() && response.data.contains("preview"))
        server = youtubePreviewFromResponse(response.data["preview"]);
    } catch (const std::exception&) {
      failed = true;
    }
    // An exception may have skipped the check inside the try, so a failed call is checked here,
    // before the oEmbed request starts.
    if (failed && !current()) co_return fallbackYoutubePreview(id);
  }
  // The server's preview is the first argument and so wins a tie. With title and thumbnail (2) it
  // loses to a message preview that also has a view count (4).
  std::optional<YoutubePreview> preview = pickRicherYoutubePreview(server, firstWithId(messagePreviews, id));
  if (!preview || !youtubePreviewHasCounts(*preview)) {
    std::optional<YoutubePreview> o;
    try {
      auto fetch = oembed_(id);
      o = co_await std::move(fetch);
    } catch (const std::exception&) {
    }
    if (!current()) co_return preview ? *preview : fallbackYoutubePreview(id);
    // oEmbed comes second and replaces the earlier preview just when it scores strictly higher; if
    // it failed, `o` is empty and the earlier one stays.
    preview = pickRicherYoutubePreview(preview, o);
  }
  co_return preview ? *preview : fallbackYoutubePreview(id);
}

platform::Task<FetchedYoutubePreviews> YoutubePreviewResolver::runPass(Message message, FetchedYoutubePreviews fetched,
                                                                       std::function<bool()> current) {
  if (!youtubeFetchNeeded(message, fetched)) co_return std::nullopt;
  const auto ids = youtubeCardVideoIds(message, fetched);
  std::vector<YoutubePreview> results;
  for (const auto& id : ids) {
    if (!current()) co_return std::nullopt;
    auto step = resolve(id, message.youtubePreviews, current);
    results.push_back(co_await std::move(step));
  }
  // The last `resolve` may have returned early with a fallback because the pass was superseded;
  // this check drops such a list.
  if (!current()) co_return std::nullopt;
  co_return results;
}

platform::Task<std::optional<YoutubePreview>> fetchYoutubeOembed(std::string id) {
  const auto settings = linkPreviewSettings();
  gchar* watch = g_uri_escape_string(youtubeUrl(id).c_str(), nullptr, FALSE);
  const std::string url = settings->youtubeOembedOrigin + "/oembed?format=json&url=" + watch;
  g_free(watch);
  // Holding a pointer of its own keeps this client alive through the await, even if the shared
  // slot is replaced meanwhile.
  auto client = oembedClient();
  try {
    auto call = client->get(url);
    auto result = co_await std::move(call);
    // A body cut off at the 64 KiB limit is incomplete JSON, so it counts as a failure even with a
    // 2xx status.
    if (result.status < 200 || result.status >= 300 || result.truncated) co_return std::nullopt;
    co_return youtubePreviewFromOembed(id, result.body);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

void replaceYoutubeOembedClientForTests(platform::http::PublicFetchOptions options) {
  oembedClient() = std::make_shared<platform::http::PublicWebClient>(options);
}

ImdbPreviewFetcher::ImdbPreviewFetcher(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

bool ImdbPreviewFetcher::passNeeded(const Message& message) {
  return message.imdbPreviews.empty() && !extractImdbIds(message.text.value_or("")).empty();
}

platform::Task<FetchedImdbPreviews> ImdbPreviewFetcher::runPass(Message message, std::function<bool()> current) {
  if (!passNeeded(message) || !api_) co_return std::nullopt;
  std::vector<ImdbPreview> results;
  for (const auto& id : extractImdbIds(message.text.value_or(""))) {
    if (!current()) co_return std::nullopt;
    // Stays empty when the call throws, which the check after the await treats like an answer that
    // is not an object: on to the next id.
    std::optional<nlohmann::json> body;
    try {
      auto api = api_;
      const std::string path = "/api/imdb/" + pathSegment(id);
      auto call = api->http().get(path);
      auto response = co_await std::move(call);
      body = std::move(response.data);
    } catch (const std::exception&) {
    }
    if (!current()) co_return std::nullopt;
    if (!body || !body->is_object()) continue;
    const auto it = body->find("preview");
    if (it == body->end() || !it->is_object()) continue;
    try {
      results.push_back(ImdbPreview::fromJson(*it));
    } catch (const std::exception&) {
      // a malformed title is skipped like a failed one
    }
  }
  if (!current()) co_return std::nullopt;
  // The list may be shorter than the ids, or empty when no title could be read; that still differs
  // from none, which means the pass did not run or was superseded.
  co_return results;
}

}  // namespace vantrel
