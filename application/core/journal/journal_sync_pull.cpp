// The pull (by the server's sequence), undecryptable server items, attachment downloads, the
// older notes migration and the reseal after a key change.
#include "application/core/journal/journal_sync_service.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "application/core/errors/app_errors.h"
#include "application/core/journal/journal_attachment_files.h"
#include "application/core/local_db/local_db.h"
#include "application/models/journal/journal_item_wire.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

int64_t intField(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return 0;
  if (!it->is_number_integer()) throw std::runtime_error(std::string("journal sync: ") + key + " is not an integer");
  return it->get<int64_t>();
}

std::string textField(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  return it->get<std::string>();  // another type: the element does not read
}

std::string trimmedText(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

std::string JournalSyncService::attachmentFileName(const std::string& id) {
  static const std::regex safe("^[A-Za-z0-9_-]{1,64}={0,2}$");
  if (std::regex_match(id, safe)) return id;
  // Anything else (a path, "..", a separator) never becomes part of a path as it is.
  auto digest = journal_cipher::hmacSha256(JournalBytes{'j', 'a'}, id);
  static const char* hex = "0123456789abcdef";
  std::string out = "h-";
  for (uint8_t b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

platform::Task<void> JournalSyncService::maybeResetSyncCursor() {
  auto keep = shared_from_this();
  auto& db = deps_.repo->db();
  auto version = co_await step(db.journalSyncMeta(kJournalCursorVersionKey));
  if (version == kJournalCursorVersion) co_return;
  co_await step(db.setJournalSyncMeta(kJournalCursorKey, "0"));
  co_await step(db.setJournalSyncMeta(kJournalCursorVersionKey, kJournalCursorVersion));
}

std::string JournalSyncService::openFieldNow(const std::string& ciphertext, const std::string& nonce) const {
  if (ciphertext.empty() || nonce.empty()) return {};
  json o;
  try {
    o = deps_.crypto->decryptJsonNow(ciphertext, nonce);
  } catch (const JournalAuthFailure&) {
    return {};
  }
  return textField(o, "v");
}

platform::Task<std::string> JournalSyncService::downloadAttachment(std::string serverId, std::string clientId) {
  std::string path = (fs::path(deps_.repo->attachmentsDir()) / attachmentFileName(clientId)).string();
  // A copy this run cannot open (sealed under a key that is gone) is fetched again.
  bool kept = false;
  if (JournalAttachmentFiles::present(path)) {
    auto checking = platform::runInWorker([path] { return JournalAttachmentFiles::readable(path); });
    kept = co_await step(std::move(checking));
  }
  if (kept) co_return path;
  platform::http::RequestOptions options;
  options.responseType = platform::http::ResponseType::bytes;
  auto request1 = http().get("/api/journal/attachments/" + serverId + "/file", std::move(options));
  auto res = co_await step(std::move(request1));
  JournalBytes sealed(res.body.begin(), res.body.end());
  res.body.clear();
  // Opened in memory, where the server's sealed form already is, and sealed again for the disk:
  // the plaintext never reaches a file.
  JournalBytes plain = co_await step(deps_.crypto->decryptBytes(std::move(sealed)));
  auto storing = platform::runInWorker([plain = std::move(plain), path] { JournalAttachmentFiles::storeBytes(plain, path); });
  co_await step(std::move(storing));
  co_return path;
}

namespace {

constexpr std::size_t kJournalSetAsideMax = 2000;

// A tag of the key in use that tells keys apart without saying anything of them.
std::string setAsideKeyTag(const JournalBytes& key) {
  const JournalBytes tag = journal_cipher::hmacSha256(key, "journal set-aside v1");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8 && i < tag.size(); ++i) {
    out += hex[tag[i] >> 4];
    out += hex[tag[i] & 15];
  }
  return out;
}

}  // namespace

platform::Task<void> JournalSyncService::pullRemote() {
  auto keep = shared_from_this();
  auto& db = deps_.repo->db();
  auto& repo = *deps_.repo;
  int64_t cursor = 0;
  std::optional<std::string> stored = co_await step(db.journalSyncMeta(kJournalCursorKey));
  if (stored) {
    try {
      cursor = std::stoll(*stored);
    } catch (...) {
      cursor = 0;
    }
  }
  // Items set aside under another key are tried again from the start once the key changes.
  const std::string keyTag = setAsideKeyTag(co_await step(deps_.crypto->ensureVaultKey()));
  json setAside = json::object();
  if (auto text = co_await step(db.journalSyncMeta(kJournalSetAsideKey))) {
    setAside = platform::json::tryParse(*text).value_or(json::object());
    if (!setAside.is_object()) setAside = json::object();
    const auto tag = setAside.find("key");
    if (tag != setAside.end() && (!tag->is_string() || tag->get<std::string>() != keyTag)) {
      setAside = json::object();
      cursor = 0;
      co_await step(db.setJournalSyncMeta(kJournalSetAsideKey, "{}"));
    }
  }
  platform::http::RequestOptions options;
  options.query.emplace_back("sinceSeq", std::to_string(cursor));
  auto request2 = http().get("/api/journal/sync", std::move(options));
  auto res = co_await step(std::move(request2));
  const json& body = res.data;
  if (!body.is_object()) throw std::runtime_error("journal sync: the answer is not an object");
  int64_t next = cursor;
  // An element that does not read still moves the cursor past it.
  auto raise = [&](const json& o) {
    if (auto seq = journalServerSeqOf(o)) next = std::max(next, *seq);
  };
  if (body.contains("cursor") && body["cursor"].is_number_integer()) next = std::max(next, body["cursor"].get<int64_t>());
  co_await step(deps_.crypto->ensureVaultKey());

  // One element that does not read (a field of the wrong type, a sealed value that is not base64
  // or opens to no readable object) is left out with a line in the log; the rest of the answer is
  // applied, and the cursor passes it as well: it reads no better next time, and a new version of
  // it comes with a seq of its own.
  auto skip = [](const char* what, const json& el, const char* idKey, const std::exception& e) {
    std::string shown;
    if (idKey && el.is_object())
      if (auto id = el.find(idKey); id != el.end() && id->is_string()) shown = " " + id->get<std::string>();
    g_message("Journal sync: %s%s skipped: %s", what, shown.c_str(), e.what());
  };

  if (auto p = body.find("profile"); p != body.end() && p->is_object()) {
    raise(*p);
    std::optional<JournalProfileRow> pulled;
    try {
      pulled = JournalProfileRow{openFieldNow(textField(*p, "phoneCiphertext"), textField(*p, "phoneNonce")),
                                 openFieldNow(textField(*p, "addressCiphertext"), textField(*p, "addressNonce")),
                                 intField(*p, "updatedAtMs"), false};
    } catch (const std::exception& e) {
      skip("profile", *p, nullptr, e);
    }
    if (pulled) {
      co_await step(repo.applyRemoteProfile(pulled->phone, pulled->address, pulled->updatedAtMs));
      cycleWrote_ = true;
    }
  }

  int attempted = 0, decrypted = 0, failures = 0;
  std::vector<std::pair<std::string, int64_t>> undecryptable;
  std::vector<JournalRepository::RemoteItem> page;
  if (auto items = body.find("items"); items != body.end() && items->is_array()) {
    for (const auto& el : *items) {
      raise(el);
      try {
        JournalServerItem item = JournalServerItem::fromJson(el);
        if (item.deleted) {
          page.push_back({true, item.kind, std::move(item.clientId), {}, std::move(item.serverId), item.updatedAtMs});
          continue;
        }
        ++attempted;
        std::string plain;
        try {
          plain = deps_.crypto->openTextNow(item.ciphertext, item.nonce);
        } catch (const JournalAuthFailure&) {
          ++failures;
          undecryptable.emplace_back(item.clientId, item.updatedAtMs);
          continue;
        }
        ++decrypted;  // it opens with this key, whatever it holds
        page.push_back({false, item.kind, std::move(item.clientId), JournalItemContent::fromText(plain),
                        std::move(item.serverId), item.updatedAtMs});
      } catch (const std::exception& e) {
        skip("item", el, "clientId", e);
      }
    }
  }
  // The page's rows in one transaction.
  if (!page.empty()) {
    co_await step(repo.applyRemoteItems(std::move(page)));
    cycleWrote_ = true;
  }

  if (auto atts = body.find("attachments"); atts != body.end() && atts->is_array()) {
    for (const auto& el : *atts) {
      raise(el);
      std::optional<JournalAttachmentRow> pulled;
      try {
        if (!el.is_object()) throw std::runtime_error("not an object");
        auto deleted = el.find("deleted");
        if (deleted != el.end() && !deleted->is_null() && !deleted->is_boolean())
          throw std::runtime_error("deleted is not a flag");
        if (deleted != el.end() && deleted->is_boolean() && deleted->get<bool>()) continue;
        auto id = el.find("id");
        if (id == el.end() || !id->is_string()) continue;
        JournalAttachmentRow row;
        row.fileName = openFieldNow(textField(el, "fileNameCiphertext"), textField(el, "fileNameNonce"));
        row.mimeType = openFieldNow(textField(el, "mimeCiphertext"), textField(el, "mimeNonce"));
        row.localId = textField(el, "attachmentClientId");
        row.serverId = id->get<std::string>();
        row.itemLocalId = textField(el, "itemClientId");
        row.updatedAtMs = intField(el, "updatedAtMs");
        pulled = std::move(row);
      } catch (const std::exception& e) {
        skip("attachment", el, "attachmentClientId", e);
      }
      if (!pulled) continue;
      try {
        pulled->localPath = co_await step(downloadAttachment(*pulled->serverId, pulled->localId));
      } catch (const JournalAuthFailure&) {
        continue;
      }
      co_await step(db.saveJournalAttachment(std::move(*pulled)));
      cycleWrote_ = true;
    }
  }

  // An item this key does not open is never deleted from the server, even when others open:
  // it may be sealed under a key another device still uses. This device's own copy, when at
  // least as new, is pushed again under the current key. When other items open (the key in use
  // is the account's) one this device has no copy of is set aside: kept on the server, it no
  // longer holds the cursor at the start (pulling the whole journal every cycle) nor the banner
  // up; it is tried again when it changes on the server or the key changes. Only an item whose
  // copy here is older stays unresolved.
  int unresolved = failures;
  if (!undecryptable.empty() && decrypted >= 1) {
    std::map<std::string, int64_t> local;
    std::vector<JournalItemRow> rows = co_await step(db.loadJournalItems());
    for (const auto& r : rows) local[r.localId] = r.updatedAtMs;
    int resolved = 0;
    json ids = setAside.is_object() && setAside.contains("ids") && setAside["ids"].is_array() ? setAside["ids"] : json::array();
    for (const auto& [id, at] : undecryptable) {
      auto it = local.find(id);
      if (it == local.end()) {
        if (ids.size() < kJournalSetAsideMax && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        ++resolved;
        continue;
      }
      if (it->second < at) continue;
      co_await step(repo.markItemDirty(id));
      cycleWrote_ = true;
      ++resolved;
    }
    unresolved = failures - resolved;
    if (!ids.empty()) {
      json record = json::object();
      record["key"] = keyTag;
      record["ids"] = ids;
      co_await step(db.setJournalSyncMeta(kJournalSetAsideKey, record.dump()));
      g_message("Journal sync: %zu server items this key does not open are set aside", ids.size());
    }
  }
  // One unresolved item keeps the cursor at the start until it opens, is re-pushed or is gone.
  std::string cursorText = unresolved == 0 ? std::to_string(next) : std::string("0");
  co_await step(db.setJournalSyncMeta(kJournalCursorKey, std::move(cursorText)));

  JournalSyncHealth current = deps_.health();
  if (attempted > 0 || unresolved > 0 || current.probed) {
    co_await step(deps_.crypto->ensureVaultKey());
    bool reseal = current.needsReseal || deps_.crypto->resealPending();
    if (!reseal && unresolved > 0 && decrypted == 0) {
      try {
        reseal = co_await step(repo.hasLiveItems());
      } catch (...) {
      }
    }
    if (reseal && unresolved > 0) deps_.crypto->setResealPending(true);
    if (unresolved == 0) deps_.crypto->setResealPending(false);
    JournalSyncHealth next;
    next.remoteCount = attempted;
    next.decryptedCount = decrypted;
    next.undecryptableCount = unresolved;
    next.probed = true;
    next.needsReseal = reseal && unresolved > 0;
    deps_.setHealth(next);
  }
}

platform::Task<void> JournalSyncService::migrateLegacyNotes() {
  auto keep = shared_from_this();
  if (deps_.legacyMigrated && deps_.legacyMigrated()) co_return;
  try {
    auto& client = http();
    platform::http::RequestOptions probe;
    probe.query.emplace_back("sinceMs", "0");
    auto request3 = client.get("/api/journal/sync", std::move(probe));
    auto existing = co_await step(std::move(request3));
    if (existing.data.is_object() && existing.data.contains("items") && existing.data["items"].is_array() &&
        !existing.data["items"].empty()) {
      if (deps_.setLegacyMigrated) deps_.setLegacyMigrated();
      co_return;
    }
    auto request4 = client.get("/api/notes");
    auto res = co_await step(std::move(request4));
    const json notes = res.data.is_object() ? res.data.value("notes", json()) : json();
    if (!notes.is_array() || notes.empty()) {
      if (deps_.setLegacyMigrated) deps_.setLegacyMigrated();
      co_return;
    }
    for (const auto& n : notes) {
      if (!n.is_object()) throw std::runtime_error("legacy note is not an object");
      if (n.value("obsolete", false) == true) continue;
      std::string text = textField(n, "text");
      if (trimmedText(text).empty()) continue;
      size_t nl = text.find('\n');
      std::string title = trimmedText(text.substr(0, nl));
      std::string rest = nl == std::string::npos ? std::string() : trimmedText(text.substr(nl + 1));
      auto item = co_await step(deps_.repo->createItem(JournalKind::note, title));
      item.body = rest.empty() ? text : rest;
      co_await step(deps_.repo->saveItem(std::move(item)));
      cycleWrote_ = true;
    }
    for (const auto& n : notes) {
      if (!n.contains("id") || !n["id"].is_string() || n.value("obsolete", false) == true) continue;
      try {
        json obsolete = json::object();
        obsolete["obsolete"] = true;
        auto request5 = client.patch("/api/notes/" + n["id"].get<std::string>(), std::move(obsolete));
        co_await step(std::move(request5));
      } catch (const std::exception&) {
        // One note that stays unmarked is imported by nobody else: the journal now exists.
      }
    }
    if (deps_.setLegacyMigrated) deps_.setLegacyMigrated();
    co_await step(pushDirty());
  } catch (const std::exception&) {
    // Tried again next cycle.
  }
}

platform::Task<bool> JournalSyncService::resealLocalNotesIfNeeded() {
  auto keep = shared_from_this();
  JournalSyncHealth h = deps_.health();
  auto live = co_await step(deps_.repo->db().loadJournalItems());
  const auto count = live.size();
  if (count == 0) co_return false;
  bool nothingOpens = h.probed && h.remoteCount > 0 && h.undecryptableCount > 0 && h.decryptedCount == 0;
  if (!deps_.crypto->resealPending() && !nothingOpens && !h.needsReseal) co_return false;
  g_message("Journal vault: adopting identity key (%zu local Notes)", count);
  co_await step(deps_.crypto->adoptIdentityDerivedKey());
  co_await step(deps_.repo->db().setJournalSyncMeta(kJournalCursorKey, "0"));
  try {
    auto wrap = co_await step(deps_.crypto->wrapVaultKeyForServer());
    co_await step(publishVaultWrap(http(), std::move(wrap)));
  } catch (const std::exception& e) {
    g_message("Journal vault re-seal wrap publish failed: %s", e.what());
  }
  h.needsReseal = false;
  deps_.setHealth(h);
  co_return true;
}

}  // namespace vantrel
