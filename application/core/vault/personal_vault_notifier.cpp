#include "application/core/vault/personal_vault_notifier.h"

#include <sys/random.h>

#include <algorithm>
#include <map>

#include "application/core/common/base64.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/session/offline_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/vault/personal_vault_blob_cache.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_internal.h"
#include "application/core/vault/personal_vault_repository.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/core/vault/vault_feature.h"
#include "platform/async/guarded.h"
#include "platform/async/worker_pool.h"
#include "platform/http/path_segment.h"

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;
using namespace vaultdetail;

namespace {

// Items of a sync page decrypted and written per step.
constexpr std::size_t kApplyStep = 500;

// What a server item record says the same way in the push's answer and in the sync's pages; the
// caller adds the meta and the change time it trusts.
PersonalVaultItem serverItemFields(const json& s) {
  PersonalVaultItem item;
  item.id = s.at("id").get<std::string>();
  item.type = s.at("type").get<std::string>();
  item.blobUrl = s.at("blobUrl").get<std::string>();
  if (s.contains("thumbUrl") && s["thumbUrl"].is_string()) item.thumbUrl = s["thumbUrl"].get<std::string>();
  item.blobNonce = s.at("blobNonce").get<std::string>();
  if (s.contains("thumbNonce") && s["thumbNonce"].is_string()) item.thumbNonce = s["thumbNonce"].get<std::string>();
  auto created = parseIsoTimeInRange(s.at("createdAt").get<std::string>());
  if (!created) throw StateError("Vault item with an unreadable createdAt");
  item.createdAt = *created;
  return item;
}

}  // namespace

std::vector<PersonalVaultItem> PersonalVaultViewState::visibleItems() const {
  std::vector<PersonalVaultItem> out;
  for (const auto& i : items)
    if (!i.deleted) out.push_back(i);
  return out;
}

std::vector<PersonalVaultItem> PersonalVaultNotifier::visibleItems() const {
  if (!mounted()) return {};
  const auto* v = state().valueOrNull();
  return v ? v->visibleItems() : std::vector<PersonalVaultItem>{};
}

std::optional<std::string> PersonalVaultNotifier::masterKey() {
  if (!mounted()) return std::nullopt;
  const auto& s = ref().read(personalVaultSessionProvider);
  if (!s.masterKey) return std::nullopt;
  if (resetAtUs_ && s.unlockedAt && s.unlockedAt->time_since_epoch().count() <= *resetAtUs_) return std::nullopt;
  return s.masterKey;
}

Task<PersonalVaultViewState> PersonalVaultNotifier::build() {
  subscriptions_.clear();
  if (auto socket = ref().read(socketProvider)) {
    subscriptions_ += socket->events(kPersonalVaultChanged).listen([this](const json&) {
      debounce_.cancel();
      debounce_ = platform::Timer::once(kChangeDebounce, [this] { refreshIfUnlocked(); });
    });
  }
  ref().listen(personalVaultSessionProvider,
               [this](const PersonalVaultSessionState*, const PersonalVaultSessionState& next) {
                 onSessionChanged(next.unlocked());
               });
  wasUnlocked_ = ref().read(personalVaultSessionProvider).unlocked();
  if (const auto& me = ref().read(signedInUserInputProvider)) PersonalVaultFiles::setAccount(me->id);
  ref().onDispose([this] {
    subscriptions_.clear();
    debounce_.cancel();
    // Sign-out (or a change of user): no copy of the account's files outlives the session.
    PersonalVaultFiles::purgeAllCopies();
  });
  auto repo = ref().read(personalVaultRepositoryProvider);
  PersonalVaultViewState v;
  v.items = co_await repo->loadItems();
  co_return v;
}

void PersonalVaultNotifier::onSessionChanged(bool unlocked) {
  // Locking drops every decrypted copy; they are made again when needed, a kept item's from its
  // sealed copy on this device, the others' from the server.
  if (wasUnlocked_ && !unlocked) PersonalVaultFiles::purgeDecryptedCopies();
  wasUnlocked_ = unlocked;
}

void PersonalVaultNotifier::refreshIfUnlocked() {
  if (masterKey()) sync().detach();
}

Task<void> PersonalVaultNotifier::publishLocal(std::optional<std::string> syncError) {
  if (!mounted()) co_return;
  auto repo = ref().read(personalVaultRepositoryProvider);
  PersonalVaultViewState v;
  v.items = co_await platform::guarded(*this, repo->loadItems());
  v.syncError = std::move(syncError);
  setData(std::move(v));
}

Task<void> PersonalVaultNotifier::sync() {
  if (syncRunning_) {
    syncAgain_ = true;
    auto waiter = std::make_shared<platform::Completer<void>>();
    auto task = waiter->task();
    syncWaiters_.push_back(waiter);
    co_await std::move(task);
    co_return;
  }
  syncRunning_ = true;
  do {
    syncAgain_ = false;
    auto waiters = std::move(syncWaiters_);
    syncWaiters_.clear();
    try {
      co_await platform::guarded(*this, syncRun());
    } catch (...) {
    }
    for (auto& w : waiters) w->complete();
    if (!mounted()) co_return;
  } while (syncAgain_);
  syncRunning_ = false;
  for (auto& w : std::exchange(syncWaiters_, {})) w->complete();
}

Task<void> PersonalVaultNotifier::syncRun() {
  auto key = masterKey();
  if (!key) co_return;
  if (ref().read(isOfflineProvider)) co_return;
  if (pendingMigration_) {
    std::exception_ptr migration;
    try {
      co_await platform::guarded(*this, retryMigration());
    } catch (...) {
      migration = std::current_exception();
    }
    if (migration) logVault("wrap migration failed, retried later: ", migration);
  }
  std::optional<std::string> error;
  try {
    co_await platform::guarded(*this, pushDirty(*key));
    co_await platform::guarded(*this, pullRemote(*key));
  } catch (const std::exception& e) {
    logVaultLine(std::string("PersonalVault sync failed: ") + e.what() + "\n");
    error = apiErrorMessage(e);
  }
  co_await publishLocal(std::move(error));
}

Task<void> PersonalVaultNotifier::pushDirty(std::string key) {
  auto repo = ref().read(personalVaultRepositoryProvider);
  auto api = requireApi(ref());
  auto dirty = co_await platform::guarded(*this, repo->loadDirtyItems());
  for (auto& item : dirty) {
    if (item.deleted && !platform::http::isPathSegmentValue(item.id)) {
      // A tombstone an earlier version made of an id no request can name: it cannot reach the
      // server, and it must not hold back the deletions behind it.
      logVaultLine("PersonalVault dropping a tombstone whose id names no server item");
      co_await platform::guarded(*this, repo->deleteItemLocal(item.id));
      continue;
    }
    if (item.deleted) {
      co_await platform::guarded(*this, vaultDeleteAllowing404(api, itemPath(item.id)));
      co_await platform::guarded(*this, repo->deleteItemLocal(item.id));
      continue;
    }
    const VaultSealed meta = PersonalVaultCrypto::encryptJson(item.meta.toJson(), key);
    ordered_json body = ordered_json::object();
    body["clientId"] = item.id;
    body["type"] = item.type;
    body["blobUrl"] = item.blobUrl;
    if (item.thumbUrl) body["thumbUrl"] = *item.thumbUrl;
    body["blobNonce"] = item.blobNonce;
    if (item.thumbNonce) body["thumbNonce"] = *item.thumbNonce;
    body["metaCiphertext"] = meta.ciphertext;
    body["metaNonce"] = meta.nonce;
    body["size"] = item.meta.size ? ordered_json(*item.meta.size) : ordered_json(nullptr);
    auto res = co_await platform::guarded(*this, vaultPost(api, "/api/personal-vault", body));
    if (!res.data.is_object() || !res.data.contains("item") || !res.data["item"].is_object()) {
      logVaultLine("PersonalVault push missing item payload for " + item.id);
      continue;
    }
    const json& s = res.data["item"];
    PersonalVaultItem registered = serverItemFields(s);
    registered.meta = item.meta;
    registered.updatedAtMs = s.at("updatedAtMs").get<std::int64_t>();
    if (registered.id != item.id) co_await platform::guarded(*this, repo->deleteItemLocal(item.id));
    co_await platform::guarded(*this, repo->saveItem(registered));
  }
}

Task<void> PersonalVaultNotifier::pullRemote(std::string key) {
  auto repo = ref().read(personalVaultRepositoryProvider);
  auto api = requireApi(ref());
  const std::int64_t start = (co_await platform::guarded(*this, repo->lastSyncMs())).value_or(0);
  std::int64_t position = start, cursor = start;
  bool skipped = false;
  std::string positionId;
  std::size_t applied = 0, published = kApplyStep / 2;
  for (;;) {
    std::vector<std::pair<std::string, std::string>> query;
    query.emplace_back("sinceMs", std::to_string(position));
    // The id of the last item read makes the cursor exact, so the server can cut a long run of
    // one change time into pages instead of sending it whole (past the answer size limit).
    query.emplace_back("afterId", positionId);
    auto res = co_await platform::guarded(*this, vaultGet(api, "/api/personal-vault/sync", std::move(query)));
    if (!res.data.is_object() || !res.data.contains("items") || !res.data["items"].is_array() ||
        res.data["items"].empty())
      break;
    // The page is taken out of the answer, not copied: a run of one change time comes whole and
    // may be very long. It is applied in steps of one write each, and the list is published as
    // it grows (each time it doubles, so the reloads stay linear in the page).
    const json items = std::move(res.data["items"]);
    res = {};
    std::int64_t pageMax = 0;
    for (std::size_t from = 0; from < items.size(); from += kApplyStep) {
      const std::size_t to = std::min(items.size(), from + kApplyStep);
      std::vector<PersonalVaultItem> saves;
      std::vector<std::string> deletes;
      std::int64_t stepMax = cursor;
      for (std::size_t n = from; n < to; ++n) {
        const json& el = items[n];
        if (!el.is_object()) continue;
        std::int64_t changed = 0;
        if (el.contains("updatedAtMs") && el["updatedAtMs"].is_number_integer()) changed = el["updatedAtMs"].get<std::int64_t>();
        pageMax = std::max(pageMax, changed);
        try {
          const std::string id = el.at("id").get<std::string>();
          if (el.contains("deleted") && el["deleted"].is_boolean() && el["deleted"].get<bool>()) {
            deletes.push_back(id);
          } else {
            PersonalVaultItem item = serverItemFields(el);
            item.meta = PersonalVaultMeta::fromJson(PersonalVaultCrypto::decryptJson(
                el.at("metaCiphertext").get<std::string>(), el.at("metaNonce").get<std::string>(), key));
            item.updatedAtMs = changed;
            saves.push_back(std::move(item));
          }
        } catch (...) {
          const std::string id = el.contains("id") && el["id"].is_string() ? el["id"].get<std::string>() : "";
          logVault("skip item " + id + ": ", std::current_exception());
          skipped = true;
          continue;
        }
        if (!skipped) stepMax = std::max(stepMax, changed);
      }
      co_await platform::guarded(*this, repo->saveItems(std::move(saves)));
      for (auto& id : deletes) co_await platform::guarded(*this, repo->deleteItemLocal(std::move(id)));
      cursor = stepMax;
      applied += to - from;
      if (applied >= 2 * published) {
        co_await platform::guarded(*this, publishLocal(std::nullopt));
        published = applied;
      }
    }
    if (skipped || items.size() < kSyncPageSize) break;
    const json& lastRead = items.back();
    if (!lastRead.is_object() || !lastRead.contains("id") || !lastRead["id"].is_string() || pageMax < position) break;
    if (pageMax == position && lastRead["id"].get<std::string>() <= positionId) break;
    position = pageMax;
    positionId = lastRead["id"].get<std::string>();
  }
  // Signing out can end the session while the mark is written: nothing below may run then.
  co_await platform::guarded(*this, repo->setLastSyncMs(cursor));
  std::exception_ptr dedupeFailure;
  try {
    co_await platform::guarded(*this, collapseDuplicateBlobUrls());
  } catch (...) {
    dedupeFailure = std::current_exception();
  }
  if (dedupeFailure) logVault("dedupe failed: ", dedupeFailure);
}

// Two records of one file show once here: the newest stays. Only the local rows go, never a server
// record: a record sharing a file's URL says nothing about who owns it, and a server deletion of
// the other one would remove an item the user never deleted.
Task<void> PersonalVaultNotifier::collapseDuplicateBlobUrls() {
  auto repo = ref().read(personalVaultRepositoryProvider);
  auto cache = ref().read(personalVaultBlobCacheProvider);
  auto rows = co_await platform::guarded(*this, repo->loadItems());
  std::map<std::string, std::vector<PersonalVaultItem>> groups;
  for (auto& r : rows) {
    if (r.deleted || r.blobUrl.empty()) continue;
    groups[r.blobUrl].push_back(r);
  }
  for (auto& [url, g] : groups) {
    if (g.size() < 2) continue;
    std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return a.updatedAtMs > b.updatedAtMs; });
    for (size_t i = 1; i < g.size(); ++i) {
      co_await platform::guarded(*this, cache->unpinOffline(g[i].id));
      co_await platform::guarded(*this, repo->deleteItemLocal(g[i].id));
    }
  }
}

Task<std::string> PersonalVaultNotifier::materializeItem(PersonalVaultItem item, std::string slot,
                                                         VaultProgressFn onProgress) {
  auto key = masterKey();
  if (!key) throw StateError("Vault locked");
  auto cache = ref().read(personalVaultBlobCacheProvider);
  const bool thumb = slot == "thumb";
  const std::string url = thumb ? item.thumbUrl.value_or("") : item.blobUrl;
  const std::string nonce = thumb ? item.thumbNonce.value_or("") : item.blobNonce;
  const std::optional<std::string> hint =
      thumb ? std::optional<std::string>(".jpg")
            : std::optional<std::string>(personalVaultPlainExtension(item.meta.mimeType, item.meta.name, item.type));
  auto path = co_await platform::guarded(
      *this, cache->materializeUrl(nonce, hint, item.id, item.meta.keepOffline, *key, url, slot, std::move(onProgress),
                                   thumb ? std::nullopt : item.meta.size));
  co_return path.string();
}

const platform::state::AsyncNotifierProvider<PersonalVaultNotifier> personalVaultProvider(
    {.name = "personalVault", .scope = platform::state::Scope::session});

}  // namespace vantrel
