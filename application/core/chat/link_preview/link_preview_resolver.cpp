/*
 * Builds a message's card list and runs the coroutine pass that completes it. The displayed
 * previews and the pass both start from linkPreviewCardTargets, so the pass works on the same
 * links the cards show. For each target runPass reuses a complete stored preview or awaits
 * resolve, which asks the server and then, if the result is still thin, the device, keeping the
 * richer answer at each step. Results stay local to the pass and are returned whole; handed back
 * in as `fetched`, they are merged into the cards.
 */
#include "application/core/chat/link_preview/link_preview_resolver.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "application/core/chat/link_preview/link_preview_fetch.h"
#include "application/core/transport/api_client.h"

namespace vantrel {

namespace {

std::optional<LinkPreview> storedFor(const std::vector<LinkPreview>& stored, const LinkPreviewTarget& target) {
  const std::string key = canonicalizeLinkPreviewUrl(target.url);
  for (const auto& p : stored) {
    if (canonicalizeLinkPreviewUrl(p.url) == key) return p;
  }
  return std::nullopt;
}

}  // namespace

std::vector<LinkPreviewTarget> linkPreviewCardTargets(const Message& message, const FetchedLinkPreviews& fetched,
                                                      const LinkPreviewSwitches& switches) {
  std::vector<LinkPreviewTarget> candidates;
  // Order decides which duplicate survives: a stored preview's URL spelling and kind take
  // precedence over the same link found in the text or among fetched previews.
  for (const auto& p : message.linkPreviews) candidates.push_back({p.url, linkPreviewKindFromString(p.kind)});
  for (auto& t : extractLinkPreviewTargets(message.text)) candidates.push_back(std::move(t));
  if (fetched) {
    for (const auto& p : *fetched) candidates.push_back({p.url, linkPreviewKindFromString(p.kind)});
  }
  std::set<std::string> seen;
  std::vector<LinkPreviewTarget> out;
  for (auto& c : candidates) {
    // The key is recorded before the switches are checked, so a link first seen with a hidden kind
    // stays hidden even if a later candidate gives it a visible one.
    if (!seen.insert(canonicalizeLinkPreviewUrl(c.url)).second) continue;
    if (!linkPreviewKindVisible(c.kind, switches)) continue;
    out.push_back(std::move(c));
    // The limit counts accepted targets only; hidden kinds use up no slot.
    if (out.size() == 3) break;
  }
  return out;
}

std::vector<LinkPreview> effectiveLinkPreviews(const Message& message, const FetchedLinkPreviews& fetched,
                                               const LinkPreviewSwitches& switches) {
  const auto targets = linkPreviewCardTargets(message, fetched, switches);
  std::map<std::string, LinkPreview> byKey;
  // Each target gets an entry up front, which is why the at() below finds its key and a preview
  // without a matching target is dropped by merge.
  for (const auto& t : targets) byKey.emplace(canonicalizeLinkPreviewUrl(t.url), fallbackLinkPreview(t));
  auto merge = [&](const LinkPreview& p) {
    auto it = byKey.find(canonicalizeLinkPreviewUrl(p.url));
    // Both arguments are present, so the result can be dereferenced. A URL ending in
    // "blue-garden-chair" gives the fallback 2 points for its derived title; a preview adding a
    // description scores 4 and replaces it.
    if (it != byKey.end()) it->second = *pickRicherLinkPreview(it->second, p);
  };
  for (const auto& p : message.linkPreviews) {
    if (linkPreviewVisibleForStored(p, switches) && !p.url.empty()) merge(p);
  }
  if (fetched) {
    for (const auto& p : *fetched) {
      if (!p.url.empty()) merge(p);
    }
  }
  std::vector<LinkPreview> out;
  for (const auto& t : targets) out.push_back(byKey.at(canonicalizeLinkPreviewUrl(t.url)));
  return out;
}

bool linkPreviewTargetNeedsResolve(const Message& message, const LinkPreviewTarget& target) {
  // Looks at stored previews only: a link completed by an earlier pass still counts as needing one
  // until its preview is stored with the message.
  auto s = storedFor(message.linkPreviews, target);
  return !s || linkPreviewNeedsClientFetch(*s);
}

bool linkPreviewPassNeeded(const Message& message, const FetchedLinkPreviews& fetched, const LinkPreviewSwitches& switches) {
  // Each target is judged on its own: a complete stored preview of one link does not leave the
  // message's other links at their fallback cards.
  for (const auto& t : linkPreviewCardTargets(message, fetched, switches)) {
    if (linkPreviewTargetNeedsResolve(message, t)) return true;
  }
  return false;
}

LinkPreviewResolver::LinkPreviewResolver(std::shared_ptr<ApiClient> api, DeviceFetch deviceFetch)
    : api_(std::move(api)), deviceFetch_(std::move(deviceFetch)) {
  if (!deviceFetch_) deviceFetch_ = [](LinkPreviewTarget t) { return fetchLinkPreviewOnDevice(std::move(t)); };
}

// Arguments are taken by value because the coroutine outlives the call expression; references
// could dangle once it suspends.
platform::Task<LinkPreview> LinkPreviewResolver::resolve(LinkPreviewTarget target, std::vector<LinkPreview> stored,
                                                         std::vector<LinkPreview> resultsSoFar,
                                                         std::function<bool()> current) {
  const std::optional<LinkPreview> s = storedFor(stored, target);
  std::optional<LinkPreview> best = s;
  if (api_) {
    bool answered = false;
    std::optional<LinkPreview> server;
    try {
      platform::http::RequestOptions o;
      o.query = {{"url", target.url}, {"kind", linkPreviewKindName(target.kind)}};
      // The local copy keeps the client alive while the request is suspended.
      auto api = api_;
      auto call = api->http().get("/api/link-preview", o);
      auto response = co_await std::move(call);
      answered = true;
      if (response.data.is_object() && response.data.contains("preview")) server = previewFromResponse(response.data["preview"]);
    } catch (const std::exception&) {
      answered = true;  // a failed request leaves the stored preview
    }
    // runPass asks current() again before it uses this value, so a superseded pass discards it.
    if (answered && !current()) co_return s ? *s : fallbackLinkPreview(target);
    // The stored preview goes first, so an equally rich server answer does not displace it.
    if (server) best = pickRicherLinkPreview(s, server);
  }
  const LinkPreview b = best ? *best : fallbackLinkPreview(target);
  // The device is asked only when the best preview so far still lacks what its kind requires. If
  // that fetch throws, `o` stays empty and the preview in hand is kept.
  if (linkPreviewNeedsClientFetch(b)) {
    std::optional<LinkPreview> o;
    try {
      auto fetch = deviceFetch_(target);
      o = co_await std::move(fetch);
    } catch (const std::exception&) {
    }
    if (!current()) co_return b;
    if (o) best = pickRicherLinkPreview(b, o);
  }
  for (const auto& r : resultsSoFar) {
    // Earlier results are matched by the exact URL string, not by canonical key. `best` is empty
    // here when nothing was stored and neither source answered; the earlier result is then taken
    // as it is.
    if (r.url != target.url) continue;
    best = best ? pickRicherLinkPreview(best, r) : std::optional<LinkPreview>(r);
  }
  co_return best ? *best : fallbackLinkPreview(target);
}

platform::Task<FetchedLinkPreviews> LinkPreviewResolver::runPass(Message message, FetchedLinkPreviews fetched,
                                                                 LinkPreviewSwitches switches, std::function<bool()> current) {
  const auto targets = linkPreviewCardTargets(message, fetched, switches);
  if (targets.empty() || !linkPreviewPassNeeded(message, fetched, switches)) co_return std::nullopt;
  std::vector<LinkPreview> results;
  for (const auto& target : targets) {
    // Asked before each target so that a superseded pass starts no further request.
    if (!current()) co_return std::nullopt;
    if (!linkPreviewTargetNeedsResolve(message, target)) {
      // Complete stored previews are copied in as well, so a finished pass returns one preview per
      // target, in target order.
      results.push_back(*storedFor(message.linkPreviews, target));
      continue;
    }
    auto step = resolve(target, message.linkPreviews, results, current);
    results.push_back(co_await std::move(step));
  }
  // Covers the wait of the last target, which no further loop check follows.
  if (!current()) co_return std::nullopt;
  co_return results;
}

}  // namespace vantrel
