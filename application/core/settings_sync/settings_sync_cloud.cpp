/*
 * Keeps the session's view of the account's settings snapshot, and a mark in the preferences of
 * the one this device last applied or uploaded. Loads, uploads and applies share one pattern: set
 * a flag in the state, await the work, then read the state afresh, because a push or another step
 * may have altered it meanwhile. Failures are recorded in the state; upload and apply also rethrow
 * them. A push replaces the held snapshot but leaves the preferences and the mark alone.
 */
#include "application/core/settings_sync/settings_sync_cloud.h"

#include <stdexcept>

#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/settings_sync/settings_sync_bundle.h"
#include "application/core/settings_sync/settings_sync_feature.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/device_info.h"
#include "application/core/transport/socket_service.h"
#include "platform/async/guarded.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

using nlohmann::json;
using platform::Task;
using platform::prefs::Preferences;

std::string signedInUserId(platform::state::Ref& ref) {
  const auto& me = ref.read(signedInUserInputProvider);
  return me ? me->id : std::string();
}

// Writes the time and its account as a pair, because the reader accepts the time only when the
// stored account matches.
void storeLastApplied(const std::string& userId, Timestamp at) {
  auto& prefs = Preferences::instance();
  prefs.setString(kSettingsSyncLastAppliedKey, formatIsoTime(at));
  prefs.setString(kSettingsSyncLastAppliedUserKey, userId);
}

// The snapshot of a response body, which must be an object; none when it holds none.
std::optional<SettingsSyncSnapshot> snapshotOf(const json& body) {
  // The throw lands in the caller's handler for standard exceptions and becomes the error shown,
  // whereas an object without a snapshot counts as a valid empty answer.
  if (!body.is_object()) throw std::invalid_argument("settings sync: the answer is not an object");
  const auto it = body.find("snapshot");
  if (it == body.end() || !it->is_object()) return std::nullopt;
  return SettingsSyncSnapshot::fromJson(*it);
}

}  // namespace

std::optional<Timestamp> readSettingsSyncLastApplied(const std::string& userId) {
  auto& prefs = Preferences::instance();
  const auto text = prefs.getString(kSettingsSyncLastAppliedKey);
  if (!text || text->empty() || userId.empty()) return std::nullopt;
  // A missing account key compares unequal to any id, so a time stored without its account also
  // reads as none.
  if (prefs.getString(kSettingsSyncLastAppliedUserKey) != std::optional<std::string>(userId)) return std::nullopt;
  return parseIsoTimeInRange(*text);
}

void clearSettingsSyncLastApplied() {
  auto& prefs = Preferences::instance();
  prefs.remove(kSettingsSyncLastAppliedKey);
  prefs.remove(kSettingsSyncLastAppliedUserKey);
}

SettingsSyncCloudState SettingsSyncCloudNotifier::build() {
  // A repeated build replaces the former subscription instead of leaving two; the dispose hook
  // ends it because the listener holds a raw `this`.
  sub_.cancel();
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->events(kSettingsSyncUpdated).listen([this](const json& p) { onPushed(p); });
  }
  ref().onDispose([this] { sub_.cancel(); });
  return {};
}

void SettingsSyncCloudNotifier::endLoadWith(std::string error) {
  auto failed = state();
  failed.loaded = true;
  failed.loading = false;
  failed.error = std::move(error);
  setState(failed);
}

void SettingsSyncCloudNotifier::endBusyWith(std::string error) {
  auto failed = state();
  failed.busy = false;
  failed.error = std::move(error);
  setState(failed);
}

Task<void> SettingsSyncCloudNotifier::refresh() {
  if (state().loading) co_return;
  auto next = state();
  next.loading = true;
  next.error.reset();
  setState(next);
  try {
    auto api = requireApi(ref());
    const std::string userId = signedInUserId(ref());
    auto res = co_await platform::guarded(*this, apiGet(*api, kSettingsSyncPath));
    auto snapshot = snapshotOf(res.data);
    auto done = state();
    done.loaded = true;
    done.loading = false;
    // An answer without a snapshot clears the held one here, unlike after an upload.
    done.snapshot = std::move(snapshot);
    done.lastAppliedUpdatedAt = readSettingsSyncLastApplied(userId);
    done.error.reset();
    setState(done);
  } catch (const ApiException& e) {
    endLoadWith(e.message.empty() ? "Could not load cloud settings" : e.message);
  } catch (const std::exception& e) {
    endLoadWith(e.what());
  }
}

Task<void> SettingsSyncCloudNotifier::uploadThisDevice() {
  if (state().busy) co_return;
  auto next = state();
  next.busy = true;
  next.error.reset();
  setState(next);
  // Keeps the exception so that it reaches the awaiting caller only after `busy` is cleared and
  // the error is in the state.
  std::exception_ptr failure;
  try {
    auto api = requireApi(ref());
    const std::string userId = signedInUserId(ref());
    auto bundle = co_await platform::guarded(*this, exportSettingsSyncPayload());
    auto device = co_await platform::guarded(*this, DeviceInfo::detect());
    nlohmann::ordered_json body;
    // Must come before the bundle is moved into `payload` below, which leaves nothing to read the
    // version from.
    body["schemaVersion"] = bundle["schemaVersion"];
    body["sourceDeviceLabel"] = device.deviceLabel;
    body["payload"] = std::move(bundle);
    auto res = co_await platform::guarded(*this, apiPutInOrder(*api, kSettingsSyncPath, body));
    auto snapshot = snapshotOf(res.data);
    // The mark takes the time in the server's answer, not this device's clock. The state below
    // gets the same `updatedAt` for mark and snapshot, so `alreadyApplied()` is true right after
    // an upload.
    if (snapshot) storeLastApplied(userId, snapshot->updatedAt);
    auto done = state();
    done.busy = false;
    done.loaded = true;
    if (snapshot) {
      done.lastAppliedUpdatedAt = snapshot->updatedAt;
      done.snapshot = std::move(snapshot);
    }
    done.error.reset();
    setState(done);
    co_return;
  } catch (const ApiException& e) {
    failure = std::current_exception();
    auto serverError = e.response ? platform::http::json::optString(e.response->data, "error") : std::nullopt;
    endBusyWith(serverError ? *serverError : !e.message.empty() ? e.message : "Upload failed");
  } catch (const std::exception& e) {
    failure = std::current_exception();
    endBusyWith(e.what());
  }
  std::rethrow_exception(failure);
}

Task<void> SettingsSyncCloudNotifier::applyCloudSnapshot(platform::state::ProviderContainer& reader) {
  if (!state().snapshot || state().busy) co_return;
  // What this call applies: a push meanwhile only replaces the held snapshot.
  const SettingsSyncSnapshot snapshot = *state().snapshot;
  auto next = state();
  next.busy = true;
  next.error.reset();
  setState(next);
  std::exception_ptr failure;
  try {
    const std::string userId = signedInUserId(ref());
    co_await platform::guarded(*this, applySettingsSyncPayload(reader, snapshot.payload));
    // Reached only when the whole apply succeeded; after a failure the old mark stays. If a
    // snapshot of 12:00 is being applied and one of 12:05 is pushed meanwhile, the mark becomes
    // 12:00 and `alreadyApplied()` is false for the held one.
    storeLastApplied(userId, snapshot.updatedAt);
    auto done = state();
    done.busy = false;
    done.lastAppliedUpdatedAt = snapshot.updatedAt;
    done.error.reset();
    setState(done);
    co_return;
  } catch (const std::exception& e) {
    failure = std::current_exception();
    endBusyWith(e.what());
  }
  std::rethrow_exception(failure);
}

void SettingsSyncCloudNotifier::onPushed(const json& payload) {
  if (!payload.is_object()) return;
  const auto it = payload.find("snapshot");
  if (it == payload.end() || !it->is_object()) return;
  try {
    auto next = state();
    // Parsed into the copy before anything is published, so a malformed snapshot leaves the state
    // as it was.
    next.snapshot = SettingsSyncSnapshot::fromJson(*it);
    next.loaded = true;
    next.error.reset();
    setState(next);
  } catch (const std::exception& e) {
    g_debug("SettingsSyncCloud: pushed snapshot ignored: %s", e.what());
  }
}

const platform::state::NotifierProvider<SettingsSyncCloudNotifier> settingsSyncCloudProvider(
    {.name = "settingsSyncCloud", .scope = platform::state::Scope::session});

}  // namespace vantrel
