// The session's state, its providers, start-up and going online through /api/auth/me.
#include "application/core/session/session_state.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/local_db/local_db.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/home_first_frame.h"
#include "application/core/shell/startup_marks.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/timezone_sync.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/core/diagnostics/session_connectivity_log.h"
#include "platform/async/async.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

using platform::Task;
using json = nlohmann::json;

namespace {

std::string describe(std::exception_ptr e) { return platform::describeException(e); }

bool sameUser(const AppUser& a, const AppUser& b) { return a.toJson() == b.toJson(); }

// Resolves at the main loop's lowest priority: after redraws and every pending callback.
Task<void> whenMainLoopIdle() {
  auto* done = new platform::Completer<void>;
  auto task = done->task();
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        std::unique_ptr<platform::Completer<void>> c(static_cast<platform::Completer<void>*>(data));
        c->complete();
        return G_SOURCE_REMOVE;
      },
      done, nullptr);
  return task;
}

}  // namespace

SessionPhase SessionState::phase() const {
  if (!isReady) return SessionPhase::starting;
  if (!me) return SessionPhase::signedOut;
  return offline ? SessionPhase::degraded : SessionPhase::online;
}

SessionState SessionState::copyWith(std::optional<AppUser> nextMe, bool clearMe, std::optional<bool> nextOffline) const {
  SessionState s = *this;
  if (clearMe) s.me.reset();
  else if (nextMe) s.me = std::move(nextMe);
  if (nextOffline) s.offline = *nextOffline;
  return s;
}

bool SessionState::operator==(const SessionState& o) const {
  if (isReady != o.isReady || offline != o.offline || me.has_value() != o.me.has_value()) return false;
  return !me || sameUser(*me, *o.me);
}

const platform::state::NotifierProvider<SessionEnvironmentNotifier> sessionEnvironmentProvider(
    {.name = "sessionEnvironmentProvider"});

const platform::state::Provider<std::shared_ptr<LocalDb>> localDbProvider(
    [](platform::state::Ref& ref) {
      const auto& env = *ref.read(sessionEnvironmentProvider);
      auto db = env.localDbDirectory.empty() ? std::make_shared<LocalDb>() : std::make_shared<LocalDb>(env.localDbDirectory);
      if (auto sealer = ChatLocalCrypto::current()) db->attachSealer(sealer);
      return db;
    },
    {.name = "localDbProvider"});

const platform::state::NotifierProvider<MediaAuthEpochNotifier> mediaAuthEpochProvider({.name = "mediaAuthEpochProvider"});
const platform::state::NotifierProvider<AppInForegroundNotifier> appInForegroundProvider(
    {.name = "appInForegroundProvider"});
const platform::state::NotifierProvider<SessionNotifier> sessionProvider({.name = "sessionProvider"});

// ---- plumbing ----

std::shared_ptr<ApiClient> SessionNotifier::api() { return api_; }
std::shared_ptr<SocketService> SessionNotifier::socket() { return socket_; }
const SessionEnvironment& SessionNotifier::env() { return *ref().read(sessionEnvironmentProvider); }
AppSecureStorage& SessionNotifier::storage() {
  auto* s = env().storage;
  return s ? *s : appSecureStorage();
}
bool SessionNotifier::realtimeConnected() const { return socket_ && socket_->isConnected(); }

void SessionNotifier::apply(SessionState next) {
  // The account's scope changes before anyone hears of the new state, so a listener that reacts
  // to the sign-in already reads the new account's state, and one reacting to a sign-out finds
  // none of the old account's.
  if (mounted()) syncScope(next.me);
  setState(std::move(next));
  if (!mounted()) return;
  auto& c = ref().container();
  if (env().bindInputs) setInput(c, signedInUserInputProvider, state().me);
  setInput(c, sessionOfflineFlagProvider, state().offline);
}

void SessionNotifier::syncScope(const std::optional<AppUser>& me) {
  // Tests that fill the input slots themselves stand in for the session, scope included.
  if (!env().bindInputs) return;
  const std::optional<std::string> user = me ? std::optional(me->id) : std::nullopt;
  if (user == scopeUser_ && (scope_ != nullptr) == user.has_value()) return;
  scope_.reset();  // runs the dispose hooks of everything the previous account owned
  scopeUser_ = user;
  if (user) scope_ = std::make_unique<platform::state::ProviderContainer>(ref().container());
}

void SessionNotifier::setOffline(bool offline) { apply(state().copyWith(std::nullopt, false, offline)); }

void SessionNotifier::bindInputs(platform::state::ProviderContainer& c) {
  setInput(c, apiClientInputProvider, api_);
  setInput(c, localDbInputProvider, db_);
  setInput(c, appInForegroundInputProvider, c.read(appInForegroundProvider));
  setInput(c, socketConnectedInputProvider, c.read(socketConnectedProvider));
  setInput(c, isOfflineInputProvider, c.read(isOfflineProvider));
  ref().listen(appInForegroundProvider, [&c](const bool*, const bool& v) { setInput(c, appInForegroundInputProvider, v); });
  ref().listen(socketConnectedProvider, [&c](const bool*, const bool& v) { setInput(c, socketConnectedInputProvider, v); });
  ref().listen(isOfflineProvider, [&c](const bool*, const bool& v) { setInput(c, isOfflineInputProvider, v); });
}

SessionState SessionNotifier::build() {
  api_ = ref().read(apiProvider);
  socket_ = ref().read(socketProvider);
  db_ = ref().read(localDbProvider);
  auto alive = lifetime();
  auto& c = ref().container();

  socket_->onConnectError = [this, alive](const platform::socketio::ConnectError& e) {
    if (!alive.expired()) handleSocketConnectError(e);
  };
  if (!socket_->onLog) socket_->onLog = [](const std::string& line) { logSessionConnectivity(line); };
  subscriptions_.add(socket_->events(kUserUpdated).listen([this, alive](const json& payload) {
    if (alive.expired() || !state().me) return;
    auto it = payload.find("user");
    if (it == payload.end() || !it->is_object()) return;
    try {
      AppUser user = AppUser::fromJson(*it);
      if (user.id == state().me->id) updateMe(std::move(user));
    } catch (const std::exception& e) {
      g_message("user:updated ignored: %s", e.what());
    }
  }));
  subscriptions_.add(socket_->connectedChanges().listen([this, alive](bool connected) {
    if (alive.expired() || !connected) return;
    if (state().loggedIn() && state().offline) {
      setOffline(false);
      resetTransientNetworkHits();
      noteServerReachable();
    }
  }));
  ref().onDispose([this] {
    subscriptions_.clear();
    purgeTimer_.cancel();
    if (socket_) socket_->onConnectError = nullptr;
    setNetworkReachabilityActions({});
  });

  // The shared states read the session's parts through their input slots.
  if (env().bindInputs) bindInputs(c);

  setNetworkReachabilityActions({
      .markDegraded =
          [this, alive](const std::string& reason) {
            if (!alive.expired()) markDegraded(reason);
          },
      .ensureRealtimeOnline =
          [this, alive] {
            if (!alive.expired()) ensureRealtimeOnline().detach();
          },
  });

  if (env().startOnBuild && !initStarted_) {
    initStarted_ = true;
    auto reads = std::make_shared<StartReads>(startReads());
    platform::postToMain([this, alive, reads] {
      if (!alive.expired() && mounted()) init(std::move(*reads)).detach();
    });
  }
  return SessionState::starting();
}

// ---- start-up ----

Task<void> SessionNotifier::init(StartReads reads) {
  std::exception_ptr failure;
  try {
    auto run = platform::withTimeout(initSession(std::move(reads)), kInitLimit, "Session init");
    co_await platform::guarded(*this, std::move(run));
  } catch (const platform::TimeoutError&) {
    g_message("Session init timed out — showing login or cached profile");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    g_message("Session init failed: %s\n", describe(failure).c_str());
    auto restore = restoreOfflineFromCache(true);
    co_await platform::guarded(*this, std::move(restore));
  }
  if (!state().ready()) apply(SessionState::signedOut());
}

SessionNotifier::StartReads SessionNotifier::startReads() {
  // The keyring's first answer is the slow part of a start: the sealing key, the tokens and the
  // cached profile are asked for together, and the file opens on its worker meanwhile. The file
  // needs no key to open; only its rows do, so the store becomes usable once the sealer is
  // attached, and no call reads a sealed row without it.
  auto& store = storage();
  StartReads reads{
      .sealer = env().readySealer ? env().readySealer() : ChatLocalCrypto::ensureReady(),
      .openAhead = db_->openAhead(),
      .access = store.read("accessToken"),
      .refresh = store.read("refreshToken"),
      .me = store.read("me"),
      .generation = generation_,
  };
  return reads;
}

Task<void> SessionNotifier::initSession(StartReads reads) {
  auto db = db_;
  auto sealerTask = std::move(reads.sealer);
  auto readAccess = std::move(reads.access);
  auto readRefresh = std::move(reads.refresh);
  auto readMe = std::move(reads.me);
  const auto generation = reads.generation;
  {
    auto sealer = co_await platform::guarded(*this, std::move(sealerTask));
    db->attachSealer(sealer);
    startupMark("session-sealer");
  }
  // Mostly done by now: the file was opened ahead, and this only makes the store usable.
  auto makeUsable = [db]() -> Task<void> {
    try {
      auto open = platform::withTimeout(db->init(), kDbOpenLimit, "LocalDb init");
      co_await std::move(open);
    } catch (const platform::TimeoutError&) {
      g_message("LocalDb init timed out");
    }
    startupMark("session-db-open");
  };
  purgeTimer_ = platform::Timer::once(kPurgeDelay, [db] { db->purgeUnreadableSealedRows().detach(); });

  auto access = co_await platform::guarded(*this, std::move(readAccess));
  auto refresh = co_await platform::guarded(*this, std::move(readRefresh));
  startupMark("session-tokens");
  if (!access && !refresh) {
    // The sign-in screen needs no store: it shows while the store is made usable, in the queue
    // a sign-in's credentials go through, so nothing signed in runs before the store is open.
    configureApi(access, refresh);
    credentialQueue_.run(std::move(makeUsable)).detach();
    co_return;
  }
  auto usable = makeUsable();
  co_await platform::guarded(*this, std::move(usable));
  auto detect = deviceInfo();
  co_await platform::guarded(*this, std::move(detect));
  configureApi(access, refresh);

  auto me = co_await platform::guarded(*this, std::move(readMe));
  // Held before the restored sign-in is published: what its listeners and home ask for that
  // home's first frame does not need waits for that frame.
  holdUntilHomeFirstFrame();
  // A sign-out since the read makes the profile read again.
  auto cached = generation == generation_ ? restoreOfflineFromCache(false, false, std::move(me))
                                          : restoreOfflineFromCache(false);
  const bool restored = co_await platform::guarded(*this, std::move(cached));
  if (!restored) endHomeFirstFrameHold();
  if (restored) {
    // Home shows at once; the server is asked in the background, once home's first frame is
    // drawn and the main loop has nothing more urgent: the socket's and /me's answers (and the
    // refreshes they set off) never take the turns of that frame.
    [](SessionNotifier* self, std::uint64_t generation, std::optional<std::string> access) -> Task<void> {
      auto drawn = afterHomeFirstFrame();
      co_await platform::guarded(*self, std::move(drawn));
      auto settled = whenMainLoopIdle();
      co_await platform::guarded(*self, std::move(settled));
      if (self->generation_ != generation || !self->state().loggedIn()) co_return;
      if (access) self->socket_->connect(*access);
      auto online = self->tryGoOnline();
      const bool ok = co_await platform::guarded(*self, std::move(online));
      if (!ok && self->generation_ == generation && self->state().loggedIn()) self->setOffline(true);
    }(this, generation_, access)
        .detach();
    co_return;
  }
  auto online = tryGoOnline();
  const bool ok = co_await platform::guarded(*this, std::move(online));
  if (ok) co_return;
  // Finds no profile (there was none a moment ago): start-up ends signed out, tokens kept.
  auto fallback = restoreOfflineFromCache(true);
  co_await std::move(fallback);
}

Task<bool> SessionNotifier::restoreOfflineFromCache(bool offline, bool onlyWhileStarting,
                                                    std::optional<std::optional<std::string>> alreadyRead) {
  const auto generation = generation_;
  std::optional<std::string> raw;
  if (alreadyRead) {
    raw = std::move(*alreadyRead);
  } else {
    auto read = storage().read("me");
    raw = co_await platform::guarded(*this, std::move(read));
  }
  if (!raw) co_return false;
  std::optional<AppUser> user;
  try {
    auto parsed = platform::json::tryParse(*raw);
    if (!parsed) throw std::runtime_error("the cached profile is not JSON");
    user = AppUser::fromJson(std::move(*parsed));
  } catch (const std::exception& e) {
    g_message("Could not restore cached session: %s", e.what());
    co_return false;
  }
  // A sign-out (or, for the splash rescue, any decision) made while the store was read wins.
  if (generation != generation_ || (onlyWhileStarting && state().ready())) co_return false;
  apply({.isReady = true, .me = std::move(user), .offline = offline});
  logSessionConnectivity(offline ? "restoreOfflineFromCache: showing cached profile"
                                 : "restoreCachedProfile: Home from cache, going online");
  co_return true;
}

void SessionNotifier::finishInitIfStuck() {
  if (state().ready()) return;
  logSessionConnectivity("finishInitIfStuck");
  [](SessionNotifier* self) -> Task<void> {
    try {
      auto restore = self->restoreOfflineFromCache(true, true);
      co_await platform::guarded(*self, std::move(restore));
    } catch (...) {
    }
    if (!self->state().ready()) self->apply(SessionState::signedOut());
  }(this)
      .detach();
}

Task<DeviceInfo> SessionNotifier::deviceInfo() {
  if (!device_) {
    // Not guarded: the sign-in calls wait for the answer; only keeping it is this notifier's part.
    auto alive = lifetime();
    auto detect = DeviceInfo::detect();
    DeviceInfo info = co_await std::move(detect);
    if (alive.expired()) co_return info;
    if (!device_) device_ = std::move(info);
  }
  api_->setDeviceInfo(device_->payload());
  co_return *device_;
}

// ---- going online ----

Task<bool> SessionNotifier::tryGoOnline() {
  return goOnline_.run([this] { return tryGoOnlineBody(); });
}

Task<bool> SessionNotifier::tryGoOnlineBody() {
  // Not guarded: reconnectIfNeeded, and through it forceReconnect, still answer their callers
  // when the session is gone; the token tests skip only the session's own part.
  auto alive = lifetime();
  const auto generation = generation_;
  auto api = api_;
  if (api->refreshToken() && accessTokenNeedsRefresh(api->accessToken())) {
    auto refresh = refreshForSession();
    const RefreshOutcome outcome = co_await std::move(refresh);
    if (alive.expired()) co_return true;
    if (outcome != RefreshOutcome::success) {
      logSessionConnectivity("tryGoOnline: refresh " + toString(outcome) + " (token missing/expired)");
      if (outcome == RefreshOutcome::invalid) signOutLocally(generation);
      co_return false;
    }
  }
  for (int attempt = 0; attempt < kGoOnlineAttempts; ++attempt) {
    std::optional<platform::http::Response> answer;
    std::optional<ApiException> failure;
    try {
      auto get = apiGet(*api, "/api/auth/me");
      answer = co_await std::move(get);
    } catch (const ApiException& f) {
      failure = f;
    }
    if (alive.expired()) co_return true;
    // A 2xx answer that holds no user (an HTML page, `{"user":42}`) is a failed attempt too.
    std::optional<AppUser> parsed;
    if (answer) {
      try {
        const auto it = answer->data.is_object() ? answer->data.find("user") : answer->data.end();
        if (it == answer->data.end() || !it->is_object()) throw std::invalid_argument("no user object");
        parsed = AppUser::fromJson(std::move(*it));
      } catch (const std::exception& e) {
        logSessionConnectivity(std::string("tryGoOnline: /me answer malformed (") + e.what() +
                               ") attempt=" + std::to_string(attempt));
      }
      if (!parsed) {
        if (attempt == kGoOnlineAttempts - 1) co_return false;
        co_await platform::delay(std::chrono::milliseconds(450 << attempt));
        if (alive.expired()) co_return true;
        continue;
      }
    }
    if (answer) {
      // A sign-out while /me was on its way: the answer belongs to the old session.
      if (generation != generation_) {
        logSessionConnectivity("tryGoOnline: signed out meanwhile, answer dropped");
        co_return false;
      }
      AppUser user = std::move(*parsed);
      // The record as the client keeps it (bounded texts), not the raw answer.
      const std::string stored = user.toJson().dump();
      auto write = storage().write("me", stored);
      co_await std::move(write);
      if (alive.expired()) co_return true;
      if (generation != generation_) co_return false;
      apply(SessionState::online(std::move(user)));
      if (auto access = api->accessToken()) socket_->connect(*access);
      logSessionConnectivity("tryGoOnline: online");
      resetTransientNetworkHits();
      noteServerReachable();
      uploadE2eKeysInBackground();
      afterOnline();
      co_return true;
    }
    const auto status = failure->status();
    logSessionConnectivity("tryGoOnline: /me failed status=" + (status ? std::to_string(*status) : std::string("null")) +
                           " type=" + platform::http::failureKindName(failure->kind) +
                           " attempt=" + std::to_string(attempt));
    if (status == 426) {
      notifyClientCutoffFromApiError(*failure);
      co_return false;
    }
    if (status == 401 && api->refreshToken()) {
      auto refresh = refreshForSession();
      const RefreshOutcome outcome = co_await std::move(refresh);
      if (alive.expired()) co_return true;
      if (outcome == RefreshOutcome::success) continue;
      logSessionConnectivity("tryGoOnline: refresh after 401 → " + toString(outcome));
      if (outcome == RefreshOutcome::invalid) signOutLocally(generation);
      co_return false;
    }
    const bool overloaded = status == 502 || status == 503 || status == 504;
    if (attempt < kGoOnlineAttempts - 1 && (overloaded || isTransientNetworkError(*failure))) {
      const auto wait = std::chrono::milliseconds((overloaded ? 600 : 450) << attempt);
      co_await platform::delay(wait);
      if (alive.expired()) co_return true;
      continue;
    }
    co_return false;
  }
  co_return false;
}

void SessionNotifier::afterOnline() {
  if (auto flush = env().flushOutbox) {
    platform::postToMain([flush] {
      try {
        flush().detach();
      } catch (const std::exception& e) {
        g_message("Outbox flush failed: %s", e.what());
      }
    });
  }
  scheduleTimezoneSync(ref().container());
}

void SessionNotifier::uploadE2eKeysInBackground() {
  auto may = env().mayUploadE2eKeys;
  auto upload = env().uploadE2eDeviceKeys;
  if (!may || !upload) return;
  platform::postToMain([may, upload] {
    [](std::function<Task<bool>()> may, std::function<Task<void>()> upload) -> Task<void> {
      try {
        auto ask = may();
        if (!co_await std::move(ask)) {
          g_message("E2E key upload skipped: account key missing/unreachable or mismatch");
          co_return;
        }
        auto send = upload();
        co_await std::move(send);
      } catch (...) {
        g_message("E2E key upload failed: %s\n", platform::describeException(std::current_exception()).c_str());
      }
    }(may, upload)
        .detach();
  });
}

void SessionNotifier::updateMe(AppUser user) {
  json cached = json::object();
  cached["id"] = user.id;
  cached["email"] = user.email;
  cached["displayName"] = user.displayName;
  cached["role"] = user.role;
  cached["isBot"] = user.isBot;
  cached["isActive"] = user.isActive;
  cached["avatarUrl"] = user.avatarUrl ? json(*user.avatarUrl) : json(nullptr);
  cached["lastSeenAt"] = user.lastSeenAt ? json(formatIsoTime(*user.lastSeenAt)) : json(nullptr);
  apply(state().copyWith(std::move(user)));
  storage().write("me", cached.dump()).detach();
}

}  // namespace vantrel
