/*
 * Loads the feedback tickets over HTTP and keeps the list in step with socket pushes and the
 * user's own actions. Full loads replace the list, while a push or an action that carries one
 * ticket goes through mergeTicket or removeTicket. The list is keyed by ticket id, so the answer
 * to a request and the push about the same change may arrive in either order without listing a
 * ticket twice. Actions touch the list only after the server has answered.
 */
#include "application/core/data/feedback_tickets_notifier.h"

#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/guarded.h"
#include "platform/http/request.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {
// A plain function, so the request options are no temporary of a co_await expression.
Task<platform::http::Response> postFromDebug(ApiClient& api, json payload) {
  platform::http::RequestOptions options;
  options.receiveTimeout = std::chrono::seconds(120);
  return api.http().post("/api/feedback/from-debug", std::move(payload), std::move(options));
}
}  // namespace

Task<RecordVector<FeedbackTicket>> FeedbackTicketsNotifier::load() {
  // The request waits for home's first frame, and this holds for refreshes too, since they also
  // come through here.
  co_await platform::guarded(*this, afterHomeFirstFrame());
  auto api = requireApi(ref());
  auto res = co_await apiGet(*api, "/api/feedback");
  RecordVector<FeedbackTicket> out;
  // An answer without a `tickets` array gives an empty list, but one unreadable ticket throws and
  // fails the whole load.
  if (res.data.is_object() && res.data.contains("tickets") && res.data["tickets"].is_array()) {
    for (const auto& t : res.data["tickets"]) out.push_back(FeedbackTicket::fromJson(t));
  }
  co_return out;
}

Task<RecordVector<FeedbackTicket>> FeedbackTicketsNotifier::build() {
  // Dropping the previous build's subscriptions first keeps a rebuild from handling each event
  // twice.
  subscriptions_.clear();
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kFeedbackChanged).listen([this](const json& p) { onChanged(p); });
    // Pushes sent while the connection was down may not have arrived, so coming back online
    // reloads the whole list.
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected) refresh().detach();
    });
  }
  ref().onDispose([this] { subscriptions_.clear(); });
  return load();
}

Task<void> FeedbackTicketsNotifier::refresh() {
  // If the load throws, setData is not reached and the previous list stays.
  auto list = co_await platform::guarded(*this, load());
  if (mounted()) setData(std::move(list));
}

// Applies the push directly when it carries enough: a deletion needs a non-empty `ticketId`, a
// change needs a `ticket` object. Anything else, such as a deletion without an id, falls back to a
// full reload.
void FeedbackTicketsNotifier::onChanged(const json& p) {
  if (!p.is_object()) {
    refresh().detach();
    return;
  }
  const bool deleted = p.contains("deleted") && p["deleted"].is_boolean() && p["deleted"].get<bool>();
  if (deleted && p.contains("ticketId") && p["ticketId"].is_string() && !p["ticketId"].get<std::string>().empty()) {
    removeTicket(p["ticketId"].get<std::string>());
  } else if (!deleted && p.contains("ticket") && p["ticket"].is_object()) {
    mergeTicket(FeedbackTicket::fromJson(p["ticket"]));  // an unreadable ticket reaches the error hook
  } else {
    refresh().detach();
  }
}

// Replaces the ticket with the same id where it stands, so an update does not move it; an unknown
// ticket goes to the front. The work is done on a copy, and setData publishes the result.
void FeedbackTicketsNotifier::mergeTicket(FeedbackTicket t) {
  if (!mounted()) return;
  const auto* current = state().valueOrNull();
  RecordVector<FeedbackTicket> next = current ? *current : RecordVector<FeedbackTicket>{};
  for (auto& existing : next) {
    if (existing.id == t.id) {
      existing = std::move(t);
      setData(std::move(next));
      return;
    }
  }
  next.insert(next.begin(), std::move(t));
  setData(std::move(next));
}

void FeedbackTicketsNotifier::removeTicket(const std::string& id) {
  if (!mounted()) return;
  const auto* current = state().valueOrNull();
  if (!current) return;
  RecordVector<FeedbackTicket> next;
  for (const auto& t : *current)
    if (t.id != id) next.push_back(t);
  // Equal sizes mean the id was not listed, so no new state is set. This is the normal case when a
  // deletion's push and its own request both come here.
  if (next.size() == current->size()) return;
  setData(std::move(next));
}

// Takes the ticket out of an action's answer. An answer without one throws an ApiException, so the
// callers stop before changing the list.
FeedbackTicket FeedbackTicketsNotifier::ticketOf(const platform::http::Response& res) {
  if (!res.data.is_object() || !res.data.contains("ticket") || !res.data["ticket"].is_object()) {
    throw ApiException(platform::http::Request{}, std::nullopt, platform::http::FailureKind::unknown,
                       "The answer carries no ticket");
  }
  return FeedbackTicket::fromJson(res.data["ticket"]);
}

Task<FeedbackTicket> FeedbackTicketsNotifier::create(std::string kind, std::string body, std::optional<MediaInfo> media) {
  auto api = requireApi(ref());
  json payload = {{"kind", kind}, {"body", body}};
  if (media) {
    json m = {{"url", media->url}};
    // Optional media fields are left out when unset rather than sent as null.
    if (media->thumbUrl) m["thumbUrl"] = *media->thumbUrl;
    if (media->mimeType) m["mimeType"] = *media->mimeType;
    if (media->name) m["name"] = *media->name;
    payload["media"] = std::move(m);
  }
  auto res = co_await platform::guarded(*this, apiPost(*api, "/api/feedback", std::move(payload)));
  FeedbackTicket t = ticketOf(res);
  // A `feedback:changed` push may have listed the ticket already: replace it, never list it twice.
  mergeTicket(t);
  co_return t;
}

Task<FeedbackTicket> FeedbackTicketsNotifier::createFromDebug(std::vector<json> entries) {
  auto api = requireApi(ref());
  json payload = {{"entries", entries}};
  auto res = co_await platform::guarded(*this, postFromDebug(*api, std::move(payload)));
  FeedbackTicket t = ticketOf(res);
  mergeTicket(t);
  co_return t;
}

Task<FeedbackTicket> FeedbackTicketsNotifier::fetchOne(std::string id) {
  auto api = requireApi(ref());
  // The id becomes part of the path, so it goes through pathSegment here and in the calls below.
  auto res = co_await platform::guarded(*this, apiGet(*api, "/api/feedback/" + platform::http::pathSegment(id)));
  FeedbackTicket t = ticketOf(res);
  mergeTicket(t);
  co_return t;
}

Task<FeedbackTicket> FeedbackTicketsNotifier::resolve(std::string id, std::string buildVersion) {
  auto api = requireApi(ref());
  // Starting from an object matters when the build version is empty: the body is then {} and not
  // null, which a default json value would send.
  json payload = json::object();
  if (!buildVersion.empty()) payload["buildVersion"] = buildVersion;
  auto res = co_await platform::guarded(*this, apiPatch(*api, "/api/feedback/" + platform::http::pathSegment(id) + "/resolve", std::move(payload)));
  FeedbackTicket t = ticketOf(res);
  mergeTicket(t);
  co_return t;
}

Task<FeedbackTicket> FeedbackTicketsNotifier::reopen(std::string id) {
  auto api = requireApi(ref());
  auto res = co_await platform::guarded(*this, apiPatch(*api, "/api/feedback/" + platform::http::pathSegment(id) + "/reopen", json::object()));
  FeedbackTicket t = ticketOf(res);
  mergeTicket(t);
  co_return t;
}

Task<void> FeedbackTicketsNotifier::deleteTicket(std::string id) {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiDelete(*api, "/api/feedback/" + platform::http::pathSegment(id)));
  // Reached only when the request did not throw, so a failed deletion keeps the ticket listed.
  // `id` was taken by value and therefore outlives the wait.
  removeTicket(id);
}

const platform::state::AsyncNotifierProvider<FeedbackTicketsNotifier> feedbackTicketsProvider({.name = "feedbackTickets", .scope = platform::state::Scope::session});

}  // namespace vantrel
