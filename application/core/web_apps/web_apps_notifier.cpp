/*
 * Drives the signed-in user's web-app catalog through three copies: the notifier's state, the
 * cache record and the server. Building the state takes the cached record and starts a sync, which
 * pulls when nothing is pending and pushes otherwise. Save, delete and the icons-per-row setting
 * all go through localChange, which marks the state pending, raises the revision, writes the cache
 * and then pushes. The revision tells a push whether its answer still matches the local catalog.
 * Server catalogs enter the state through apply, which also clears the pending flag.
 */
#include "application/core/web_apps/web_apps_notifier.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/web_apps/web_app_icon_prep.h"
#include "application/core/web_apps/web_apps_cache.h"
#include "platform/async/delay.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

// The returned pointer points into body, so it may be used only while that JSON value lives. Null
// stands for a body without a catalog object.
const json* catalogOf(const json& body) {
  if (!body.is_object()) return nullptr;
  const auto it = body.find("catalog");
  return it != body.end() && it->is_object() ? &*it : nullptr;
}

// None and text of nothing but white space both give an empty string, so callers need only one
// emptiness test.
std::string trimmedText(const std::optional<std::string>& s) {
  if (!s) return {};
  const char* ws = " \t\r\n\f\v";
  const auto b = s->find_first_not_of(ws);
  return b == std::string::npos ? std::string() : s->substr(b, s->find_last_not_of(ws) - b + 1);
}

Task<platform::http::Response> postIcon(ApiClient& api, std::string png) {
  platform::http::MultipartBody body;
  body.parts.push_back({.name = "file", .fileName = "web-app-icon.png", .contentType = "image/png", .data = std::move(png)});
  return api.http().postMultipart("/api/users/me/web-apps/icon", std::move(body));
}

}  // namespace

// Fields left unset in the change keep their value. clearError is applied last and therefore wins
// when a change carries an error as well.
WebAppsState WebAppsState::copyWith(Change c) const {
  WebAppsState s = *this;
  if (c.catalog) s.catalog = std::move(*c.catalog);
  if (c.loaded) s.loaded = *c.loaded;
  if (c.syncing) s.syncing = *c.syncing;
  if (c.pendingSync) s.pendingSync = *c.pendingSync;
  if (c.error) s.error = std::move(c.error);
  if (c.clearError) s.error.reset();
  return s;
}

// Joins the clock's microseconds and 12 random bytes as 24 hex digits, so two ids made in the same
// microsecond still differ. Without random bytes it throws and does not fall back to a weaker id.
std::string WebAppsNotifier::newWebAppId() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random source");
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::string id = "app_" + std::to_string(us) + "_";
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    id += hex;
  }
  return id;
}

WebAppsState WebAppsNotifier::build() {
  ownerId_ = ref().watch(signedInUserIdProvider);
  // Old listeners go first; otherwise a repeated build would handle each event twice.
  subscriptions_.clear();
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kWebAppsUpdatedEvent).listen([this](const json& payload) {
      if (state().pendingSync) return;  // local changes go first
      if (const auto* c = catalogOf(payload)) apply(*c);
    });
    subscriptions_ += socket->connectedChanges().listen([this](const bool& connected) {
      if (connected && !ownerId_.empty()) tasks_.spawn(syncNow());
    });
  }
  ref().onDispose([this] { subscriptions_.clear(); });
  if (ownerId_.empty()) return WebAppsState{};
  WebAppsState s;
  s.loaded = false;
  // A record of another account is ignored: the state then starts empty and not loaded, and the
  // first sync fills it.
  if (const auto& cache = webAppsCacheCopy(); cache && cache->ownerId == ownerId_) {
    s.catalog = cache->catalog;
    s.loaded = true;
    s.pendingSync = cache->pending;
  }
  tasks_.spawn(activate(ownerId_));
  return s;
}

Task<void> WebAppsNotifier::activate(std::string userId) {
  co_await platform::guarded(*this, platform::yieldToMain());  // right after the build returned
  // The user may have changed during the yield. This activation then stops, so it cannot put the
  // former user's record into the new state.
  if (ownerId_ != userId || !mounted()) co_return;
  try {
    // Reads the stored text again instead of trusting the in-memory copy, which is empty when the
    // start-up read failed. A read that throws still marks the state loaded, and the sync goes
    // ahead.
    if (auto record = readWebAppsCacheRecord(); record && record->ownerId == userId)
      set({.catalog = record->catalog, .loaded = true, .pendingSync = record->pending});
  } catch (const std::exception&) {
    set({.loaded = true});
  }
  co_await syncNow();
}

// Only sync passes share this single flight. localChange calls pushSteps directly, so a push can
// start while a pass is still waiting for the server.
Task<void> WebAppsNotifier::syncNow() {
  return sync_.run([this] { return syncSteps(); });
}

Task<void> WebAppsNotifier::syncSteps() {
  if (ownerId_.empty() || !mounted()) co_return;
  if (state().pendingSync) {
    co_await pushSteps();
    co_return;
  }
  set({.syncing = true, .clearError = true});
  try {
    auto api = requireApi(ref());
    auto getting = apiGet(*api, "/api/users/me/web-apps");
    auto res = co_await platform::guarded(*this, std::move(getting));
    // Looks at the flag again because it may have changed during the wait. The catalog just
    // fetched is dropped, since applying it would overwrite the local change and clear its pending
    // mark.
    if (state().pendingSync) {  // a local change arrived meanwhile: it goes first
      // Guarded here too: the push's OwnerGone would otherwise land in the handler below.
      co_await platform::guarded(*this, pushSteps());
      co_return;
    }
    if (const auto* c = catalogOf(res.data))
      apply(*c);
    else
      set({.loaded = true, .syncing = false});
  } catch (const std::exception& e) {
    set({.loaded = true, .syncing = false, .error = std::string(e.what())});
  }
}

Task<void> WebAppsNotifier::pushSteps() {
  // Revision and catalog are taken together before the first wait, so the later comparison speaks
  // about exactly what was sent.
  const long long revision = revision_;
  const WebAppsCatalog sent = state().catalog;
  set({.syncing = true, .clearError = true});
  try {
    auto api = requireApi(ref());
    nlohmann::ordered_json body;
    body["entries"] = nlohmann::ordered_json::array();
    for (const auto& e : sent.entries) body["entries"].push_back(e.toJson());
    body["iconsPerRow"] = sent.iconsPerRow;
    auto putting = apiPutInOrder(*api, "/api/users/me/web-apps", body);
    auto res = co_await platform::guarded(*this, std::move(putting));
    // Example: the push starts at revision 4 and a deletion raises it to 5 during the request. The
    // answer describes revision 4, so it is not applied and the catalog stays pending.
    if (revision_ != revision) {  // overtaken by a newer local change: its own push follows
      set({.syncing = false, .pendingSync = true});
      writeCache();
      // The yield lets the current pass finish first. Called at once from within a sync pass,
      // syncNow would only return that running pass and push nothing new.
      tasks_.spawn([this]() -> Task<void> {
        co_await platform::yieldToMain();
        co_await syncNow();
      });
      co_return;
    }
    // The server's version of the catalog wins when the answer has one; otherwise the sent catalog
    // counts as confirmed as it stands.
    if (const auto* c = catalogOf(res.data)) {
      apply(*c);
    } else {
      set({.syncing = false, .pendingSync = false});
      writeCache();
    }
  } catch (const std::exception& e) {
    set({.syncing = false, .pendingSync = true, .error = std::string(e.what())});
    // The failure ends here as state and is not thrown on, which is why a save succeeds offline.
    // The pending flag also goes into the cache, so the next sync, even after a restart, pushes
    // again.
    writeCache();
  }
}

void WebAppsNotifier::apply(const json& catalog) {
  set({.catalog = WebAppsCatalog::fromJson(catalog), .loaded = true, .syncing = false, .pendingSync = false,
       .clearError = true});
  writeCache();
}

void WebAppsNotifier::writeCache() {
  // Without an owner the record would belong to nobody, and after disposal the state may no longer
  // be read.
  if (ownerId_.empty() || !mounted()) return;
  writeWebAppsCache({ownerId_, state().catalog, state().pendingSync});
}

Task<void> WebAppsNotifier::localChange(WebAppsCatalog next, bool markLoaded) {
  WebAppsState::Change c;
  c.catalog = next.copyWith(std::nullopt, std::nullopt, nowTimestamp());
  c.pendingSync = true;
  c.clearError = true;
  if (markLoaded) c.loaded = true;
  set(std::move(c));
  // The revision must rise before pushSteps reads it, so that older pushes see they are overtaken
  // and this one does not. Writing the cache before the push keeps the change if the request never
  // ends.
  ++revision_;
  writeCache();
  auto pushing = pushSteps();
  co_await std::move(pushing);
}

Task<WebAppEntry> WebAppsNotifier::save(WebAppSaveInput in) {
  const auto letters = normalizeWebAppLetterIconText(in.letterIconText.value_or(""));
  std::string shade = trimmedText(in.iconShade);
  if (shade.empty()) shade = "violet";
  const bool picture = !trimmedText(in.galleryIconUrl).empty();
  const auto now = nowTimestamp();
  WebAppEntry entry;
  if (!in.editing) {
    // Only a new app is counted against the limit; editing stays possible in a full catalog.
    if (state().catalog.entries.size() >= kWebAppsMax) throw WebAppsCatalogFull();
    entry.id = newWebAppId();
    entry.name = trimmedText(in.name);
    entry.url = in.url;
    entry.createdAt = entry.updatedAt = now;
    entry.builtInIconId = in.builtInIconId;
    // A picture takes precedence: letters and shade are stored only when there is no picture URL.
    if (picture) {
      entry.galleryIconUrl = in.galleryIconUrl;
    } else {
      entry.letterIconText = letters;
      entry.iconShade = shade;
    }
  } else {
    using Change = WebAppEntry::Change;
    entry = in.editing->copyWith(trimmedText(in.name), in.url, now, in.builtInIconId,
                                 picture ? Change{in.galleryIconUrl, false} : Change{std::nullopt, true},
                                 picture || !letters ? Change{std::nullopt, true} : Change{letters, false},
                                 picture ? Change{std::nullopt, true} : Change{shade, false});
  }
  auto entries = state().catalog.entries;
  // An edited entry keeps its place in the list. If it has left the catalog in the meantime, it is
  // appended again.
  bool replaced = false;
  for (auto& e : entries)
    if (e.id == entry.id) {
      e = entry;
      replaced = true;
    }
  if (!replaced) entries.push_back(entry);
  auto changing = localChange(state().catalog.copyWith(std::move(entries), std::nullopt, std::nullopt), true);
  co_await std::move(changing);
  co_return entry;
}

// An id that matches nothing still counts as a local change: the catalog turns pending and is
// pushed.
Task<void> WebAppsNotifier::deleteApp(std::string id) {
  std::vector<WebAppEntry> entries;
  for (const auto& e : state().catalog.entries)
    if (e.id != id) entries.push_back(e);
  auto changing = localChange(state().catalog.copyWith(std::move(entries), std::nullopt, std::nullopt), false);
  co_await std::move(changing);
}

Task<void> WebAppsNotifier::setIconsPerRow(int perRow) {
  if ((perRow != 3 && perRow != 4 && perRow != 5) || perRow == state().catalog.iconsPerRow) co_return;
  auto changing = localChange(state().catalog.copyWith(std::nullopt, perRow, std::nullopt), false);
  co_await std::move(changing);
}

// Leaves the catalog alone: the caller gets the URL and hands it to save as galleryIconUrl. The
// slow decoding runs on a worker, with its own copy of the path, and the upload starts only once
// the PNG is ready.
Task<std::string> WebAppsNotifier::uploadGalleryIcon(std::string path) {
  auto api = requireApi(ref());
  // Every task is a local first: GCC 12 destroys temporaries of a co_await expression twice.
  auto prepare = [path] { return prepareWebAppIconPng(path); };
  auto preparing = platform::runInWorker(std::move(prepare));
  std::string png = co_await platform::guarded(*this, std::move(preparing));
  auto posting = postIcon(*api, std::move(png));
  auto res = co_await platform::guarded(*this, std::move(posting));
  if (res.data.is_object()) {
    const auto it = res.data.find("url");
    // An empty URL is treated like a missing one and ends in the error below.
    if (it != res.data.end() && it->is_string() && !it->get<std::string>().empty()) co_return it->get<std::string>();
  }
  throw std::runtime_error("Icon upload failed");
}

const platform::state::NotifierProvider<WebAppsNotifier> webAppsProvider({.name = "webApps"});

const platform::state::Provider<bool> webAppsPresentProvider(
    [](platform::state::Ref& ref) { return !ref.watch(webAppsProvider).catalog.entries.empty(); },
    {.name = "webAppsPresent"});

}  // namespace vantrel
