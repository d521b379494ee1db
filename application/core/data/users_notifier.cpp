/*
 * Keeps the session's list of users. build() starts from the stored snapshot with everyone
 * offline, or waits for the server when nothing is stored, and a detached refresh then replaces
 * the list. Between refreshes, socket events rewrite single entries; a reconnect, or a user update
 * without a presence flag, asks for the whole list again. Entries rewritten for a signed-in user
 * pass through the presence masking, which depends on the connections state. The two family
 * providers at the end derive one user, and whether their presence may be shown, from this list.
 */
#include "application/core/data/users_notifier.h"

#include <glib.h>

#include "application/core/transport/api_client.h"
#include "application/core/data/connections_notifier.h"
#include "application/core/common/presence_visibility.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/shell/home_first_frame.h"
#include "application/models/common/record_list.h"
#include "platform/async/clock.h"
#include "application/core/local_db/local_db.h"
#include "platform/async/guarded.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

std::optional<AppUser> lookupAppUser(const std::vector<AppUser>* users, const std::string& id) {
  if (!users) return std::nullopt;
  for (const auto& u : *users)
    if (u.id == id) return u;
  return std::nullopt;
}

RecordVector<AppUser> markedOffline(RecordVector<AppUser> users) {
  for (auto& u : users) u = std::move(u).copyWith(false, {.clearLastSeenAt = true});
  return users;
}

namespace {

// The cast cuts off anything finer than a microsecond, so the clock's own precision does not
// matter to callers.
Timestamp wallNowTimestamp() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(platform::clock().wallNow());
}

}  // namespace

// An exception anywhere in the try block leads to the stored snapshot, marked offline. Callers see
// the error only when there is no snapshot to return instead.
Task<RecordVector<AppUser>> UsersNotifier::fetch() {
  // Asked for once home's first frame is drawn: the people strip shows its placeholder till then.
  co_await platform::guarded(*this, afterHomeFirstFrame());
  auto db = localDbOf(ref());
  // C++ forbids co_await inside a catch handler, so the exception is kept here and the snapshot is
  // loaded after the handler has ended.
  std::exception_ptr failure;
  try {
    auto api = requireApi(ref());
    // Taken before the request goes out, so the generation handed to the save is that of the store
    // at that moment, not the one in force when the answer arrives.
    const std::optional<uint64_t> account = db ? std::optional(db->clearGeneration()) : std::nullopt;
    auto res = co_await apiGetBytes(*api, "/api/users");
    // A list of thousands of users is parsed off the main loop, which is drawing home meanwhile.
    auto read = platform::runInWorker([body = std::move(res.body)]() {
      json answer;
      // A body that does not parse becomes null, so broken text and valid JSON without a user list
      // meet the same check in requireList.
      if (platform::json::parseInto(body, answer) != platform::json::ParseOutcome::ok) answer = nullptr;
      json& list = requireList(answer, "users", "User list");
      // Copied before the next line moves the list away: the raw rows go into the snapshot, the
      // records are returned.
      std::vector<json> raw(list.begin(), list.end());
      RecordVector<AppUser> users = readRecordList<AppUser>(std::move(list), "users");
      return std::make_pair(std::move(raw), std::move(users));
    });
    auto parsed = co_await std::move(read);
    co_await saveSnapshotTo(db, kSnapshotKey, std::move(parsed.first), account);
    co_return std::move(parsed.second);
  } catch (...) {
    failure = std::current_exception();
  }
  auto snapshot = co_await loadSnapshotFrom(db, kSnapshotKey);
  if (!snapshot) std::rethrow_exception(failure);
  json list(std::move(*snapshot));
  co_return markedOffline(readRecordList<AppUser>(std::move(list), "users snapshot"));
}

Task<void> UsersNotifier::refreshUsers() { return refreshWith(fetch(), "users"); }

Task<RecordVector<AppUser>> UsersNotifier::build() {
  // Dropped first, so that a repeated build does not leave old listeners handling the same event
  // twice.
  subscriptions_.clear();
  ref().onDispose([this] {
    presenceRefresh_.cancel();
    subscriptions_.clear();
  });
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kPresenceUpdate).listen([this](const json& p) { onPresence(p); });
    subscriptions_ += socket->events(kUserUpdated).listen([this](const json& p) {
      // Parsing a malformed user throws; the payload is then logged and dropped, and the exception
      // does not leave the listener.
      try {
        onUserUpdated(p);
      } catch (const std::exception& e) {
        g_debug("user:updated dropped: %s", e.what());
      }
    });
    // Presence may have changed while the socket was down, so each connect fetches the whole list.
    // A disconnect changes nothing here.
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected) refreshUsers().detach();
    });
  }
  // The stored list waits for home's first frame too: that frame shows the people strip's
  // placeholder, and the list's parse and the strip's and rail's rebinding would otherwise come
  // between the frame and the main loop's first idle.
  co_await platform::guarded(*this, afterHomeFirstFrame());
  auto db = localDbOf(ref());
  auto snapshot = co_await platform::guarded(*this, loadSnapshotFrom(db, kSnapshotKey));
  if (!snapshot) co_return co_await fetch();
  refreshUsers().detach();
  // The lambda is mutable so that the captured rows can be moved into the reader instead of
  // copied.
  auto read = platform::runInWorker([rows = std::move(*snapshot)]() mutable {
    return markedOffline(readRecordRows<AppUser>(std::move(rows), "users snapshot"));
  });
  co_return co_await platform::guarded(*this, std::move(read));
}

bool UsersNotifier::connectedWith(const std::string& userId) {
  return platform::state::notifierOf(ref().container(), connectionsProvider).isConnectedWith(userId);
}

// Applies one presence event to a listed user. If the viewer may see the presence, going offline
// stamps the current time as last seen and clears battery, in-car, altitude and speed, which
// describe a live device.
AppUser UsersNotifier::presenceUpdate(const AppUser& me, const AppUser& listed, bool online) {
  const bool connected = connectedWith(listed.id);
  AppUser masked = maskPresenceForViewer(connected, me, listed);
  // Decided before the event's value is used, so a hidden user stays as masked whether the event
  // says online or offline.
  if (!canSeeUserPresence(connected, me, listed)) return masked;
  if (online) return std::move(masked).copyWith(true);
  return std::move(masked).copyWith(false, {.lastSeenAt = wallNowTimestamp(),
                                            .clearBattery = true,
                                            .clearInCar = true,
                                            .clearAltitude = true,
                                            .clearSpeed = true});
}

// The incoming user replaces the listed one entirely, except that keepOnline carries over the
// listed online flag. Masking comes last so that it also covers the flag chosen here.
AppUser UsersNotifier::mergeUserUpdate(const AppUser& me, const AppUser& listed, const AppUser& incoming,
                                       bool keepOnline) {
  const bool connected = connectedWith(incoming.id);
  AppUser merged = incoming.copyWith(keepOnline ? listed.online : incoming.online);
  return maskPresenceForViewer(connected, me, merged);
}

void UsersNotifier::onPresence(const json& payload) {
  if (!mounted()) return;
  const auto* list = state().valueOrNull();
  if (!list || !payload.is_object()) return;
  std::optional<std::string> userId;
  if (payload.contains("userId") && payload["userId"].is_string()) userId = payload["userId"].get<std::string>();
  // Only a literal true means online; a missing or non-boolean value is treated as offline.
  const bool online = payload.contains("online") && payload["online"].is_boolean() && payload["online"].get<bool>();
  std::vector<std::string> ids;
  ids.reserve(list->size());
  for (const auto& u : *list) ids.push_back(u.id);
  // A true result must imply that userId holds a value, because it is dereferenced below.
  if (!shouldApplyPresenceUpdate(ids, userId)) return;
  const auto me = ref().read(signedInUserInputProvider);
  if (!me) return;
  // Built as a new list, since `list` points into the current state, which setData replaces.
  RecordVector<AppUser> next;
  next.reserve(list->size());
  for (const auto& u : *list) next.push_back(u.id == *userId ? presenceUpdate(*me, u, online) : u);
  setData(std::move(next));
}

void UsersNotifier::onUserUpdated(const json& payload) {
  if (!mounted()) return;
  const auto* list = state().valueOrNull();
  if (!list || !payload.is_object() || !payload.contains("user") || payload["user"].is_null()) return;
  const json& raw = payload["user"];
  AppUser incoming = AppUser::fromJson(raw);  // a non-object or a user without id is dropped
  // Without the key, the online flag of the parsed user says nothing about the server's view, so
  // the listed flag is kept and a refresh is scheduled at the end.
  const bool hasOnline = raw.is_object() && raw.contains("online");
  const auto me = ref().read(signedInUserInputProvider);
  RecordVector<AppUser> next;
  next.reserve(list->size());
  // Only entries already listed are replaced; an update for an unknown id adds nobody.
  for (const auto& listed : *list) {
    if (listed.id != incoming.id) {
      next.push_back(listed);
      continue;
    }
    // When a bot's avatar address changes, the old image is evicted now, while the listed entry
    // still holds the old address.
    if (incoming.isBot && listed.avatarUrl && incoming.avatarUrl && *listed.avatarUrl != *incoming.avatarUrl) {
      if (const auto& evict = ref().read(mediaCacheEvictUrlInputProvider)) {
        // Eviction is a side task: its failure is logged and the user update still goes through.
        try {
          evict(*listed.avatarUrl);
        } catch (const std::exception& e) {
          g_debug("avatar eviction failed: %s", e.what());
        }
      }
    }
    if (!me) {
      next.push_back(incoming.copyWith(hasOnline ? incoming.online : listed.online));
    } else {
      next.push_back(mergeUserUpdate(*me, listed, incoming, !hasOnline));
    }
  }
  setData(std::move(next));
  if (!hasOnline) schedulePresenceRefresh();
}

// Each call restarts the delay, so a burst ends in one fetch: updates at 0, 500 and 900 ms cause a
// single refresh at 1700 ms.
void UsersNotifier::schedulePresenceRefresh() {
  presenceRefresh_.cancel();
  presenceRefresh_ = platform::Timer::once(kPresenceRefreshDelay, [this] { refreshUsers().detach(); });
}

const platform::state::AsyncNotifierProvider<UsersNotifier> usersProvider({.name = "users", .scope = platform::state::Scope::session});

const platform::state::ProviderFamily<std::optional<AppUser>, std::string> userByIdProvider(
    [](platform::state::Ref& ref, const std::string& id) {
      return lookupAppUser(ref.watch(usersProvider).valueOrNull(), id);
    },
    {.name = "userById", .scope = platform::state::Scope::session});

// False until both the signed-in user and the listed user are known; both are watched, so a change
// of either decides again.
const platform::state::ProviderFamily<bool, std::string> showPresenceToUserProvider(
    [](platform::state::Ref& ref, const std::string& id) {
      const auto& me = ref.watch(signedInUserInputProvider);
      const auto& user = ref.watch(userByIdProvider(id));
      if (!me || !user) return false;
      // Watched: the connections often arrive after the users, and a presence decided before
      // them would stay hidden until some unrelated change of this user.
      ref.watch(connectionsProvider);
      const bool connected = platform::state::notifierOf(ref.container(), connectionsProvider).isConnectedWith(id);
      return canSeeUserPresence(connected, *me, *user);
    },
    {.name = "showPresenceToUser", .scope = platform::state::Scope::session});

}  // namespace vantrel
