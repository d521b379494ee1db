/*
 * Loads the user's connections from the server and keeps them as the state of a session-wide
 * provider. Building it subscribes to the socket and then fetches; later events and each action
 * that changes a connection fetch the whole list again, rather than editing it in place. The
 * questions about pending requests and permitted contact are answered from the list last loaded,
 * without a request.
 */
#include "application/core/data/connections_notifier.h"

#include <glib.h>

#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/guarded.h"
#include "application/core/data/users_notifier.h"
#include "application/models/common/parse_error.h"
#include "application/models/common/record_list.h"
#include "platform/async/worker_pool.h"
#include "platform/http/request.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

Task<RecordVector<UserConnection>> ConnectionsNotifier::fetch() {
  co_await platform::guarded(*this, afterHomeFirstFrame());
  auto api = requireApi(ref());
  auto res = co_await apiGetBytes(*api, "/api/connections");
  // Parsed off the main loop: one connection per person, each with its user.
  auto read = platform::runInWorker([body = std::move(res.body)]() {
    // This runs on a worker thread, so the lambda owns the body and touches no member of the
    // notifier.
    json answer;
    // A body that does not parse in full becomes null, so no half-filled answer is read as a list.
    if (platform::json::parseInto(body, answer) != platform::json::ParseOutcome::ok) answer = nullptr;
    json& list = requireList(answer, "connections", "Connection list");
    return RecordVector<UserConnection>(readRecordList<UserConnection>(std::move(list), "connections"));
  });
  co_return co_await std::move(read);
}

Task<void> ConnectionsNotifier::refreshConnections() { return refreshWith(fetch(), "connections"); }

Task<RecordVector<UserConnection>> ConnectionsNotifier::build() {
  // A rebuild starts without the earlier subscriptions; otherwise one event would start several
  // fetches.
  subscriptions_.clear();
  // The listeners capture `this`, so they must end with the notifier.
  ref().onDispose([this] { subscriptions_.clear(); });
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kConnectionRequest).listen([this](const json&) { refreshConnections().detach(); });
    subscriptions_ += socket->events(kConnectionUpdated).listen([this](const json&) { refreshConnections().detach(); });
    // Events sent while the socket was down did not arrive, so a new connection reloads the list;
    // losing it leaves the list as it is.
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected) refreshConnections().detach();
    });
  }
  return fetch();
}

Task<void> ConnectionsNotifier::requestConnection(std::string userId) {
  auto api = requireApi(ref());
  json body = {{"userId", userId}};
  co_await platform::guarded(*this, apiPost(*api, "/api/connections/request", std::move(body)));
  // Reached only when the request succeeded: a failure is thrown by the await above and the list
  // is not reloaded.
  co_await refreshConnections();
}

Task<void> ConnectionsNotifier::acceptConnection(std::string connectionId) {
  auto api = requireApi(ref());
  co_await platform::guarded(*this, apiPost(*api, "/api/connections/" + platform::http::pathSegment(connectionId) + "/accept"));
  co_await refreshConnections();
}

Task<void> ConnectionsNotifier::declineConnection(std::string connectionId, bool silent) {
  auto api = requireApi(ref());
  json body = {{"silent", silent}};
  co_await platform::guarded(*this, apiPost(*api, "/api/connections/" + platform::http::pathSegment(connectionId) + "/decline", std::move(body)));
  co_await refreshConnections();
}

// Asks the server about one person and hands the answer to the caller; the list held here is
// neither read nor changed.
Task<LinkState> ConnectionsNotifier::linkStateWith(std::string userId) {
  auto api = requireApi(ref());
  auto res = co_await apiGet(*api, "/api/connections/status/" + platform::http::pathSegment(userId));
  if (!res.data.is_object()) throw ParseError(ParseError::Kind::type, "LinkState", "", "not an object");
  co_return LinkState::fromJson(res.data);
}

RecordVector<UserConnection> ConnectionsNotifier::incomingPending() const {
  RecordVector<UserConnection> out;
  // The state is read only while mounted; before that, or before a list is loaded, the result is
  // empty.
  if (!mounted()) return out;
  if (const auto* list = state().valueOrNull()) {
    for (const auto& c : *list)
      if (c.isIncoming()) out.push_back(c);
  }
  return out;
}

bool ConnectionsNotifier::isConnectedWith(const std::string& userId) {
  auto& c = ref().container();
  const auto& me = c.read(signedInUserInputProvider);
  if (!me) return false;
  const auto user = lookupAppUser(c.read(usersProvider).valueOrNull(), userId);
  if (!user) return false;
  // Bots and pairs of administrators need no connection, so they are settled before the list is
  // looked at. A user missing from the users list has already been answered with false.
  if (user->isBot) return true;
  if (me->isAdmin() && user->isAdmin()) return true;
  if (!mounted()) return false;
  const auto* list = state().valueOrNull();
  if (!list) return false;
  for (const auto& conn : *list)
    if (conn.otherUser.id == userId && conn.status == "accepted") return true;
  return false;
}

const platform::state::AsyncNotifierProvider<ConnectionsNotifier> connectionsProvider({.name = "connections", .scope = platform::state::Scope::session});

}  // namespace vantrel
