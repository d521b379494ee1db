/*
 * Runs the user's own live-location shares, one per conversation, from the first fix to the stop
 * sent to the server. Starting takes a fix, builds a plain or encrypted payload, and registers a
 * share once the server answers with a session id. From then on device fixes, a resend timer and
 * reconnects all go through one throttled update path, and messages in the answers to updates and
 * stops are fed into the chat. A share leaves the map before its stop is sent, so later triggers
 * no longer find it. Disposal sends the stops detached, as nothing may touch the service
 * afterwards.
 */
#include "application/core/pets/live_location_service.h"

#include <glib.h>

#include <cmath>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/pets/device_location.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/clock.h"

namespace vantrel {

const std::vector<LiveLocationDuration> kLiveLocationDurations = {
    {"15m", std::chrono::seconds(900), "Share for 15 minutes", "Megosztás 15 percig"},
    {"1h", std::chrono::seconds(3600), "Share for 1 hour", "Megosztás 1 órán át"},
    {"8h", std::chrono::seconds(28800), "Share for 8 hours", "Megosztás 8 órán át"},
};

namespace {

// Refuses NaN and infinite coordinates, for which JSON has no number.
bool finiteFix(const PositionFix& f) { return std::isfinite(f.lat) && std::isfinite(f.lng); }

// accuracy, speed and heading only above 0 (a heading of exactly 0 is "unknown").
void addMotion(nlohmann::ordered_json& p, const PositionFix& fix) {
  // NaN fails these comparisons too, so an unknown value is left out instead of being written as
  // null.
  if (fix.accuracy > 0) p["accuracy"] = fix.accuracy;
  if (fix.speed > 0) p["speed"] = fix.speed;
  if (fix.heading > 0) p["heading"] = fix.heading;
}

void addStartFields(nlohmann::ordered_json& p, const PositionFix& fix) {
  p["lat"] = fix.lat;
  p["lng"] = fix.lng;
  p["label"] = kLiveLocationLabel;
  if (fix.accuracy > 0) p["accuracy"] = fix.accuracy;
  // Altitude is tested for being finite, not positive: 0 and heights below sea level are real
  // values.
  if (std::isfinite(fix.altitude)) p["altitude"] = fix.altitude;
  if (fix.speed > 0) p["speed"] = fix.speed;
  if (fix.heading > 0) p["heading"] = fix.heading;
}

// The stop of a share whose service is gone: nothing to ingest into.
platform::Task<void> sendStopDetached(std::shared_ptr<SocketService> socket, std::string sessionId) {
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["sessionId"] = sessionId;
  // Runs detached, so no caller is left to catch an error. The socket and the id are held by value
  // in the coroutine and outlive the disposed service.
  try {
    auto t = socket->emitWithAck("location:live:stop", std::move(p));
    co_await std::move(t);
  } catch (const std::exception& e) {
    g_debug("live location stop: %s", e.what());
  }
}

}  // namespace

// Local wall time with six fraction digits and no offset, so the text alone does not name its
// zone.
std::string localIsoTimeNoZone(std::chrono::system_clock::time_point at) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  GDateTime* utc = g_date_time_new_from_unix_utc(us / 1000000);
  GDateTime* local = g_date_time_to_local(utc);
  gchar* head = g_date_time_format(local, "%Y-%m-%dT%H:%M:%S");
  char frac[16];
  // GLib formats the whole seconds, the microseconds are appended: 1,250,000 µs leaves 250,000 and
  // gives ".250000".
  g_snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(((us % 1000000) + 1000000) % 1000000));
  // The text is copied before head is freed; GLib hands the formatted string and both times over
  // to the caller.
  std::string out = std::string(head ? head : "") + frac;
  g_free(head);
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

// The unencrypted form of a start. start() drops the first two keys again, because they travel in
// the head.
nlohmann::ordered_json liveLocationStartPayload(const std::string& conversationId, std::chrono::seconds duration,
                                                const PositionFix& fix) {
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["conversationId"] = conversationId;
  p["durationSec"] = static_cast<long long>(duration.count());
  addStartFields(p, fix);
  return p;
}

nlohmann::ordered_json liveLocationUpdatePayload(const std::string& sessionId, const PositionFix& fix) {
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["sessionId"] = sessionId;
  p["lat"] = fix.lat;
  p["lng"] = fix.lng;
  addMotion(p, fix);
  return p;
}

// The content that gets encrypted for a start. It has no session id, since the server assigns that
// only in its answer; capture and update time are the same moment.
nlohmann::ordered_json liveLocationStartInner(const PositionFix& fix, const std::string& nowLocal,
                                              const std::string& expiresLocal) {
  nlohmann::ordered_json loc = nlohmann::ordered_json::object();
  loc["lat"] = fix.lat;
  loc["lng"] = fix.lng;
  loc["label"] = kLiveLocationLabel;
  loc["capturedAt"] = nowLocal;
  loc["isLive"] = true;
  loc["expiresAt"] = expiresLocal;
  loc["updatedAt"] = nowLocal;
  if (fix.accuracy > 0) loc["accuracy"] = fix.accuracy;
  if (std::isfinite(fix.altitude)) loc["altitude"] = fix.altitude;
  if (fix.speed > 0) loc["speed"] = fix.speed;
  if (fix.heading > 0) loc["heading"] = fix.heading;
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["type"] = "location";
  p["location"] = loc;
  return p;
}

// Leaves out label, altitude, capture and expiry time, but names the session, which is known by
// now.
nlohmann::ordered_json liveLocationUpdateInner(const std::string& sessionId, const PositionFix& fix,
                                               const std::string& nowLocal) {
  nlohmann::ordered_json loc = nlohmann::ordered_json::object();
  loc["lat"] = fix.lat;
  loc["lng"] = fix.lng;
  loc["isLive"] = true;
  loc["sessionId"] = sessionId;
  loc["updatedAt"] = nowLocal;
  addMotion(loc, fix);
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["type"] = "location";
  p["location"] = loc;
  return p;
}

// State of one running share. The map owns it; timer and position callbacks hold it weakly, and an
// update being sent holds it strongly until it is done.
struct LiveLocationService::Share {
  std::string sessionId;
  std::string conversationId;
  platform::Subscription positions;
  platform::Timer expiry;
  platform::Timer resend;
  // The newest finite fix, sent or not; the resend timer and a reconnect send this one.
  PositionFix lastPosition;
  std::chrono::steady_clock::time_point lastSentAt{};  // never: the first update is not held back
  // Tells whether lastSentAt holds a real time; until then the minimum gap is not applied.
  bool everSent = false;
};

LiveLocationService::LiveLocationService(platform::state::ProviderContainer& container) : container_(container) {
  if (auto socket = container_.read(socketProvider)) {
    // Fixes taken while offline are not sent, so coming back online pushes the last known position
    // of each share at once.
    connected_ = socket->connectedChanges().listen([this](const bool& up) {
      if (up) flushPendingUpdates();
    });
  }
}

// Does nothing more if the provider has already disposed the service.
LiveLocationService::~LiveLocationService() { dispose(); }

// Turns false as soon as a stop begins, before the server has answered.
bool LiveLocationService::isSharing(const std::string& conversationId) const {
  return shares_.count(conversationId) > 0;
}

// Joins the head, which stays readable for the server, with either the plain fields or the
// encrypted form of inner. In an encrypted chat plainRest is dropped entirely. Throws when nobody
// is signed in or encryption fails, so nothing is sent then.
platform::Task<nlohmann::ordered_json> LiveLocationService::buildPayload(std::string conversationId,
                                                                         nlohmann::ordered_json head,
                                                                         nlohmann::ordered_json plainRest,
                                                                         nlohmann::ordered_json inner) {
  const auto conv = container_.read(conversationByIdProvider(conversationId));
  const std::string me = container_.read(signedInUserIdProvider);
  if (me.empty()) throw std::runtime_error("Not signed in");
  std::string partner;
  if (conv)
    for (const auto& m : conv->members)
      if (m != me) {
        partner = m;
        break;
      }
  nlohmann::ordered_json out = std::move(head);
  if (conv && conv->e2eEnabled && !partner.empty()) {
    auto e2e = container_.read(e2eServiceProvider);
    auto wrap = e2e->wrapOutgoingPayloadOrFallback(conversationId, partner, std::move(inner));
    // Waiting is bound to the service's lifetime, as the service may go away while the encryption
    // runs.
    nlohmann::ordered_json wrapped = co_await platform::guarded(tasks_.lifetime(), std::move(wrap));
    // Never a position in clear in an encrypted chat.
    if (!wrapped.is_object() || wrapped.value("encrypted", false) != true)
      throw std::runtime_error("Could not encrypt the live location");
    for (auto it = wrapped.begin(); it != wrapped.end(); ++it) out[it.key()] = it.value();
    co_return out;
  }
  for (auto it = plainRest.begin(); it != plainRest.end(); ++it) out[it.key()] = it.value();
  co_return out;
}

// Returns the server's message for the new share. It is empty when location access is denied, the
// fix is not finite or the answer has no message; other failures are thrown to the caller.
platform::Task<std::optional<nlohmann::json>> LiveLocationService::start(std::string conversationId,
                                                                       std::chrono::seconds duration) {
  auto source = container_.read(deviceLocationSourceProvider);
  PositionFix fix;
  try {
    auto ask = source->currentFix();
    // Only a denial becomes an empty result; any other location error passes on.
    fix = co_await platform::guarded(tasks_.lifetime(), std::move(ask));
  } catch (const GeoClueDenied&) {
    co_return std::nullopt;
  }
  if (!finiteFix(fix)) co_return std::nullopt;
  auto socket = container_.read(socketProvider);
  const auto now = platform::clock().wallNow();
  // Both texts come from one clock reading, so a 900 second share expires exactly 900 seconds
  // after its stated start.
  const std::string nowLocal = localIsoTimeNoZone(now), expiresLocal = localIsoTimeNoZone(now + duration);
  nlohmann::ordered_json head = nlohmann::ordered_json::object();
  head["conversationId"] = conversationId;
  head["durationSec"] = static_cast<long long>(duration.count());
  nlohmann::ordered_json rest = liveLocationStartPayload(conversationId, duration, fix);
  // The head already carries these two, in clear in both cases; rest keeps only what must be
  // hidden in an encrypted chat.
  rest.erase("conversationId");
  rest.erase("durationSec");
  auto build = buildPayload(conversationId, std::move(head), std::move(rest), liveLocationStartInner(fix, nowLocal, expiresLocal));
  nlohmann::ordered_json payload = co_await std::move(build);
  auto emit = socket->emitWithAck("location:live:start", std::move(payload));
  nlohmann::json ack = co_await platform::guarded(tasks_.lifetime(), std::move(emit));
  const auto sid = ack.find("sessionId");
  const auto msg = ack.find("message");
  // Missing or null is accepted for both keys, but a wrong type, such as a numeric session id,
  // throws before either is used.
  if ((sid != ack.end() && !sid->is_null() && !sid->is_string()) ||
      (msg != ack.end() && !msg->is_null() && !msg->is_object()))
    throw std::runtime_error("Unexpected live location answer");
  std::optional<nlohmann::json> message;
  if (msg != ack.end() && msg->is_object()) message = *msg;
  // Without a session id there is nothing to update or stop, so no share is registered.
  if (sid == ack.end() || !sid->is_string()) co_return message;
  const std::string sessionId = sid->get<std::string>();
  if (message) {
    // Indexing creates a null location when the message has none. That, or any other non-object,
    // is replaced by a minimal live location, so the returned message always names its session.
    auto& loc = (*message)["location"];
    if (loc.is_object()) {
      loc["sessionId"] = sessionId;
    } else {
      loc = nlohmann::json{{"isLive", true}, {"sessionId", sessionId}};
    }
  }
  // The old share has to be gone before the new one is stored: both use the same key, and a stop
  // running later would remove the new share instead. The old session's id is the one sent.
  if (shares_.count(conversationId)) {
    auto stop = stopConversation(conversationId);
    co_await platform::guarded(tasks_.lifetime(), std::move(stop));
  }
  auto share = std::make_shared<Share>();
  share->sessionId = sessionId;
  share->conversationId = conversationId;
  share->lastPosition = fix;
  shares_[conversationId] = share;
  // The share owns the subscription and timers whose callbacks these are; a strong pointer in them
  // would form a cycle and keep it alive for good.
  std::weak_ptr<Share> weak = share;
  share->positions = source->watch([this, weak](const PositionFix& f) {
    if (auto s = weak.lock()) pushUpdate(s, f, false);
  });
  // Repeats the last position for a device that does not move and so reports nothing. It obeys the
  // same minimum gap as a new fix.
  share->resend = platform::Timer::periodic(kResendInterval, [this, weak] {
    if (auto s = weak.lock()) pushUpdate(s, s->lastPosition, false);
  });
  // Finds the share by conversation, not by session. Teardown cancels this timer, so it cannot end
  // a later share in the same chat.
  share->expiry = platform::Timer::once(std::chrono::duration_cast<std::chrono::milliseconds>(duration),
                                        [this, conversationId] {
                                          tasks_.spawn([this, conversationId] { return stopConversation(conversationId); });
                                        });
  co_return message;
}

// The one way to an update, for fixes, resends and reconnects. Force skips only the minimum gap,
// not the finite or connection checks.
void LiveLocationService::pushUpdate(const std::shared_ptr<Share>& share, const PositionFix& fix, bool force) {
  if (!finiteFix(fix)) return;
  // Stored before the checks below, so a fix that is held back still goes out with the next resend
  // or reconnect.
  share->lastPosition = fix;
  const auto now = platform::clock().steadyNow();
  if (!force && share->everSent && now - share->lastSentAt < kMinUpdateGap) return;
  auto socket = container_.read(socketProvider);
  // Leaves before the send time is stamped, so an offline attempt does not delay the next one.
  if (!socket || !socket->isConnected()) return;
  // Stamped before the send starts, so fixes arriving while it is under way are held back too, and
  // a failed send counts as well.
  share->lastSentAt = now;
  share->everSent = true;
  tasks_.spawn([this, share, fix] { return sendUpdate(share, fix); });
}

platform::Task<void> LiveLocationService::sendUpdate(std::shared_ptr<Share> share, PositionFix fix) {
  try {
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    head["sessionId"] = share->sessionId;
    nlohmann::ordered_json rest = liveLocationUpdatePayload(share->sessionId, fix);
    // The session id is in the head already; in an encrypted chat the inner content repeats it.
    rest.erase("sessionId");
    auto build = buildPayload(share->conversationId, std::move(head), std::move(rest),
                              liveLocationUpdateInner(share->sessionId, fix, localIsoTimeNoZone(platform::clock().wallNow())));
    nlohmann::ordered_json payload = co_await std::move(build);
    auto socket = container_.read(socketProvider);
    auto emit = socket->emitWithAck("location:live:update", std::move(payload));
    nlohmann::json ack = co_await std::move(emit);
    if (ack.contains("message") && ack["message"].is_object()) {
      auto in = ingest(share->conversationId, ack["message"]);
      co_await std::move(in);
    }
  } catch (const std::exception& e) {
    // The share goes on; the next fix or resend tries again.
    g_debug("live location update: %s", e.what());
  }
}

void LiveLocationService::flushPendingUpdates() {
  // Forced, because the last send may be more recent than the minimum gap. Visits the shares
  // without changing the map.
  for (auto& [id, share] : shares_) pushUpdate(share, share->lastPosition, true);
}

platform::Task<void> LiveLocationService::ingest(std::string conversationId, nlohmann::json message) {
  // After disposal the container may be going away, so the chat is no longer looked up.
  if (disposed_) co_return;
  auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId));
  auto t = chat.ingestServerMessage(std::move(message));
  co_await std::move(t);
}

// Does nothing for a conversation without a share, so expiry, pause and the user may all ask for
// the same stop.
platform::Task<void> LiveLocationService::stopConversation(std::string conversationId) {
  auto it = shares_.find(conversationId);
  if (it == shares_.end()) co_return;
  auto share = it->second;
  // Erased before the first wait: a second stop meanwhile finds nothing and sends nothing, and the
  // iterator is not used after the wait. The local pointer keeps the share alive.
  shares_.erase(it);
  auto t = teardown(std::move(share));
  co_await std::move(t);
}

platform::Task<void> LiveLocationService::teardown(std::shared_ptr<Share> share) {
  // Cancelled before the stop is sent, so no new fix or resend starts an update for the ending
  // session.
  share->positions.cancel();
  share->expiry.cancel();
  share->resend.cancel();
  // A failed stop is only logged; the share is already gone on this side and is not put back.
  try {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["sessionId"] = share->sessionId;
    auto socket = container_.read(socketProvider);
    auto emit = socket->emitWithAck("location:live:stop", std::move(p));
    // A stop spawned at sign-out or expiry waits here, nested under the task that owns it: its
    // answer may come after this service went, and the ingest reads the service.
    nlohmann::json ack = co_await platform::guarded(tasks_.lifetime(), std::move(emit));
    if (ack.contains("message") && ack["message"].is_object()) {
      auto in = ingest(share->conversationId, ack["message"]);
      co_await platform::guarded(tasks_.lifetime(), std::move(in));
    }
  } catch (const std::exception& e) {
    g_debug("live location stop: %s", e.what());
  }
}

platform::Task<void> LiveLocationService::stopSession(std::string sessionId) {
  if (sessionId.empty()) co_return;
  // Shares are keyed by conversation, so the session has to be searched for.
  for (const auto& [conv, share] : shares_) {
    if (share->sessionId == sessionId) {
      // Erases the entry this loop stands on. The conversation id is passed by value, and the
      // return leaves the loop before the iterator would advance.
      auto t = stopConversation(conv);
      co_await std::move(t);
      co_return;
    }
  }
  // A share this process does not hold (one from before a restart): stop it all the same.
  try {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["sessionId"] = sessionId;
    auto socket = container_.read(socketProvider);
    auto emit = socket->emitWithAck("location:live:stop", std::move(p));
    nlohmann::json ack = co_await platform::guarded(tasks_.lifetime(), std::move(emit));
    const auto m = ack.find("message");
    // No local share tells which chat this belongs to, so the conversation comes from the message;
    // without it the answer is not ingested.
    if (m != ack.end() && m->is_object() && m->contains("conversationId") && (*m)["conversationId"].is_string()) {
      auto in = ingest((*m)["conversationId"].get<std::string>(), *m);
      co_await std::move(in);
    }
  } catch (const std::exception& e) {
    g_debug("live location stop: %s", e.what());
  }
}

// The session id wins when it is given; a missing or empty one falls back to the conversation's
// own share, and without one nothing is sent.
platform::Task<void> LiveLocationService::stopForMessage(std::string conversationId,
                                                         std::optional<std::string> sessionId) {
  if (sessionId && !sessionId->empty()) {
    auto t = stopSession(*sessionId);
    co_await std::move(t);
  } else if (shares_.count(conversationId)) {
    auto t = stopConversation(conversationId);
    co_await std::move(t);
  }
}

void LiveLocationService::onApplicationPaused() {
  // The ids are copied first, because each stop erases its entry from the map this would otherwise
  // be walking.
  std::vector<std::string> ids;
  for (const auto& [id, s] : shares_) ids.push_back(id);
  for (const auto& id : ids) tasks_.spawn([this, id] { return stopConversation(id); });
}

void LiveLocationService::dispose() {
  if (disposed_) return;
  // Set before anything else, so an ingest that is still waiting its turn returns without reading
  // the container.
  disposed_ = true;
  connected_.cancel();
  // Emptying the member at once makes isSharing false and leaves nothing for a late stop to find.
  auto shares = std::move(shares_);
  shares_.clear();
  if (shares.empty()) return;
  std::shared_ptr<SocketService> socket;
  try {
    // Asked first, so a socket that does not exist is not requested during shutdown.
    if (container_.exists(socketProvider)) socket = container_.read(socketProvider);
  } catch (const std::exception& e) {
    // The container is going away with the socket: the server expires the shares itself.
    g_debug("live location dispose: %s", e.what());
  }
  // Does not use teardown, which waits on tasks bound to this service. Timers and positions are
  // cancelled even without a socket.
  for (auto& [id, share] : shares) {
    share->positions.cancel();
    share->expiry.cancel();
    share->resend.cancel();
    // Each share still tells the server it ended.
    if (socket) sendStopDetached(socket, share->sessionId).detach();
  }
}

const platform::state::Provider<std::shared_ptr<LiveLocationService>> liveLocationServiceProvider(
    [](platform::state::Ref& ref) {
      auto service = std::make_shared<LiveLocationService>(ref.container());
      // Disposal ends the shares even if someone still holds the service. The weak pointer keeps
      // this callback from extending its life.
      ref.onDispose([weak = std::weak_ptr<LiveLocationService>(service)] {
        if (auto s = weak.lock()) s->dispose();
      });
      return service;
    },
    {.name = "liveLocationService", .scope = platform::state::Scope::session});

platform::Task<void> stopLiveLocationForMessage(platform::state::ProviderContainer& container, std::string conversationId,
                                                std::optional<std::string> sessionId) {
  // The local pointer keeps the service alive until the stop has finished.
  const auto service = container.read(liveLocationServiceProvider);
  if (!service) co_return;
  auto stop = service->stopForMessage(std::move(conversationId), std::move(sessionId));
  co_await std::move(stop);
}

}  // namespace vantrel
