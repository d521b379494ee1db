// The sync cycle, its triggers and the push.
#include "application/core/journal/journal_sync_service.h"

#include <glib.h>

#include <filesystem>

#include "application/core/common/base64.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/journal/journal_attachment_files.h"
#include "application/core/local_db/local_db.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {
using nlohmann::json;
namespace fs = std::filesystem;

// Only a live item holds something to try: neither a tombstone nor an element whose deleted
// flag is no flag (the pull skips that one).
bool isLiveElement(const json& el) {
  if (!el.is_object()) return false;
  auto deleted = el.find("deleted");
  // An absent or null flag counts as live, since such an element may still hold a sealed text to
  // try. A flag of another type, such as 0 or the text "false", does not.
  return deleted == el.end() || deleted->is_null() || (deleted->is_boolean() && !deleted->get<bool>());
}

}  // namespace

// Wraps a single text so that it can be sealed as JSON. openFieldNow reads the same "v" key back,
// so the two must change together.
json journalFieldObject(const std::string& value) { return json{{"v", value}}; }

JournalSyncService::JournalSyncService(JournalSyncDeps deps) : deps_(std::move(deps)) {}

JournalSyncService::~JournalSyncService() { dispose(); }

// Also run by the destructor, so it has to bear a second call. With the session dropped, sync()
// returns at its first check and the key step throws.
void JournalSyncService::dispose() {
  reconnectTimer_.cancel();
  session_.reset();
}

// Turns a missing provider or a null client into an exception, so callers can use the reference
// unchecked.
platform::http::Client& JournalSyncService::http() {
  platform::http::Client* c = deps_.http ? deps_.http() : nullptr;
  if (!c) throw StateError("Not signed in");
  return *c;
}

void JournalSyncService::scheduleSyncAfterReconnect() {
  auto token = lifetime();
  // The callback holds a plain pointer to the service, so the token has to be checked before
  // anything is touched: the service may be gone when the two seconds are over. The sync is
  // unforced, so the wait after a failed cycle still holds.
  reconnectTimer_ = platform::Timer::once(std::chrono::seconds(2), [this, token] {
    if (!token.expired()) sync().detach();
  });
}

// Runs at most one cycle at a time. Calls that arrive meanwhile only set rerun_, so five of them
// lead to one further cycle, not five. `force` lifts the wait after a failure, not the session,
// running or offline checks.
platform::Task<void> JournalSyncService::sync(bool force) {
  if (!session_) co_return;
  if (running_) {
    rerun_ = true;
    co_return;
  }
  if (deps_.isOffline && deps_.isOffline()) co_return;
  auto now = platform::clock().wallNow();
  if (!force && lastFailure_ && (now < *lastFailure_ || now - *lastFailure_ < kJournalSyncBackoff)) co_return;
  // Nothing is awaited between the check of running_ and this line, so no other call can slip in
  // between through a suspension here.
  running_ = true;
  cycleWrote_ = false;
  auto keep = shared_from_this();
  try {
    co_await step(runCycle());
    lastFailure_.reset();
    // Reached only when the whole cycle succeeded. It stands inside the try, so an exception from
    // the callback counts as a failed cycle too.
    if (deps_.afterCycle) deps_.afterCycle();
  } catch (const std::exception& e) {
    lastFailure_ = platform::clock().wallNow();
    g_message("JournalSyncService failed: %s\n(no stack trace)", e.what());
  }
  running_ = false;
  // A failed cycle may still have stored part of what it pulled.
  if (cycleWrote_) storeChanged_.add(++changedCycles_);
  if (rerun_) {
    // Cleared before the new run starts, and after running_ has fallen, or that run would only
    // queue itself again. It goes without force, so after a failed cycle the usual wait applies.
    rerun_ = false;
    sync().detach();
  }
}

// The key comes first because pulling and pushing both use it. Pulling before the push lets the
// conflict rule settle newer server versions first, so a row they replaced is not sent. The last
// pull reads what the server holds after the push.
platform::Task<void> JournalSyncService::runCycle() {
  co_await step(afterHomeFirstFrame());
  co_await step(ensureJournalVaultKeySynced());
  co_await step(migrateLegacyNotes());
  co_await step(maybeResetSyncCursor());
  co_await step(pullRemote());
  const bool resealed = co_await step(resealLocalNotesIfNeeded());
  // The reseal has put the cursor back to "0", so this pull reads the journal from the start under
  // the adopted key.
  if (resealed) {
    cycleWrote_ = true;
    co_await step(pullRemote());
  }
  co_await step(pushDirty());
  co_await step(pullRemote());
}

// Sends the profile, then items, then attachments, each marked synced only after its own request.
// An exception ends the push there; what was not yet marked stays dirty and goes out in a later
// cycle. migrateLegacyNotes also calls this, outside the normal place in the cycle.
platform::Task<void> JournalSyncService::pushDirty() {
  auto keep = shared_from_this();
  auto& client = http();
  auto& db = deps_.repo->db();
  co_await step(deps_.crypto->ensureVaultKey());

  auto profile = co_await step(db.loadJournalProfile());
  if (profile && profile->dirty) {
    auto sealField = [this](const std::string& v) -> std::pair<std::string, std::string> {
      // An empty field is sent as two empty texts instead of a sealed empty value; openFieldNow
      // gives an empty text for that pair, so a cleared phone number arrives as cleared.
      if (v.empty()) return {"", ""};
      auto s = deps_.crypto->encryptJsonNow(journalFieldObject(v));
      return {s.ciphertext, s.nonce};
    };
    auto [pc, pn] = sealField(profile->phone);
    auto [ac, an] = sealField(profile->address);
    json body = json::object();
    body["phoneCiphertext"] = pc;
    body["phoneNonce"] = pn;
    body["addressCiphertext"] = ac;
    body["addressNonce"] = an;
    body["updatedAtMs"] = profile->updatedAtMs;
    auto request1 = client.put("/api/journal/profile", std::move(body));
    co_await step(std::move(request1));
    // Passes the time that was sent, not the current one: the row may have been edited while the
    // request ran.
    co_await step(deps_.repo->markProfileSynced(profile->updatedAtMs));
    cycleWrote_ = true;
  }

  auto items = co_await step(db.loadDirtyJournalItems());
  for (const auto& row : items) {
    json checklist = platform::json::tryParse(row.checklistJson).value_or(json::array());
    nlohmann::ordered_json object;
    object["title"] = row.title;
    object["body"] = row.body;
    object["checklistItems"] = checklist;
    object["ticketCategory"] = row.ticketCategory;
    object["ticketDateMs"] = row.ticketDateMs ? json(*row.ticketDateMs) : json(nullptr);
    auto sealed = deps_.crypto->encryptJsonNow(json(object));
    json body = json::object();
    body["kind"] = row.kind;
    body["ciphertext"] = sealed.ciphertext;
    body["nonce"] = sealed.nonce;
    body["updatedAtMs"] = row.updatedAtMs;
    // Tombstones take the same route as live items; the pull looks at this flag before it tries to
    // open the ciphertext.
    body["deleted"] = row.deleted;
    auto request2 = client.put("/api/journal/items/" + row.localId, std::move(body));
    auto res = co_await step(std::move(request2));
    json item = res.data.is_object() ? res.data.value("item", json()) : json();
    // Without an id in the answer the row stays dirty and is put again under the same localId next
    // time.
    if (item.is_object() && item.contains("id") && item["id"].is_string()) {
      co_await step(deps_.repo->markItemSynced(row.localId, item["id"].get<std::string>(), row.updatedAtMs));
      cycleWrote_ = true;
    }
  }

  auto attachments = co_await step(db.loadDirtyJournalAttachments());
  for (auto a : attachments) {
    // An attachment of a deleted (or unknown) item is never sent: its item is gone everywhere.
    auto owner = co_await step(db.loadJournalItem(a.itemLocalId));
    if (!owner || owner->deleted) {
      // Saved as clean, the row leaves the dirty list; otherwise every later push would load it
      // and look up its owner again.
      a.dirty = false;
      co_await step(db.saveJournalAttachment(a));
      cycleWrote_ = true;
      continue;
    }
    std::error_code ec;
    if (!JournalAttachmentFiles::present(a.localPath)) continue;
    std::string sealedPath = a.localPath + ".upload.enc";
    // The exception is held until the temporary sealed file is removed, so success and failure
    // share one cleanup. Removal reports through `ec` and cannot hide the first error by throwing.
    std::exception_ptr failure;
    try {
      // From the copy sealed at rest straight into the server's form under the journal key; a
      // copy this run's key does not open (a locked keyring's stand-in) waits for a later cycle.
      const JournalBytes key = co_await step(deps_.crypto->ensureVaultKey());
      // The key and both paths are copied into the job, which runs apart from this coroutine's
      // locals. Only an authentication failure becomes false; other errors are not mistaken for a
      // key that does not fit.
      auto resealing = platform::runInWorker([key, from = a.localPath, to = sealedPath] {
        try {
          JournalAttachmentFiles::sealForServer(from, key, to);
          return true;
        } catch (const JournalAuthFailure&) {
          return false;
        }
      });
      const bool opened = co_await step(std::move(resealing));
      if (!opened) {
        g_message("JournalSync: an attachment this run cannot open is sent later");
        // The `continue` skips the shared cleanup after the catch, so the file is removed here.
        fs::remove(sealedPath, ec);
        continue;
      }
      auto name = deps_.crypto->encryptJsonNow(journalFieldObject(a.fileName));
      auto mime = deps_.crypto->encryptJsonNow(journalFieldObject(a.mimeType));
      platform::http::MultipartBody form;
      form.addField("itemClientId", a.itemLocalId);
      form.addField("attachmentClientId", a.localId);
      form.addField("fileNameCiphertext", name.ciphertext);
      form.addField("fileNameNonce", name.nonce);
      form.addField("mimeCiphertext", mime.ciphertext);
      form.addField("mimeNonce", mime.nonce);
      form.addField("updatedAtMs", std::to_string(a.updatedAtMs));
      platform::http::MultipartPart file;
      file.name = "file";
      // A fixed name and type for the part: the real ones travel only sealed, in the fields above.
      file.fileName = "blob.enc";
      file.contentType = "application/octet-stream";
      file.filePath = sealedPath;
      form.parts.push_back(std::move(file));
      auto request3 = client.postMultipart("/api/journal/attachments", std::move(form));
      auto res = co_await step(std::move(request3));
      json att = res.data.is_object() ? res.data.value("attachment", json()) : json();
      // Marking gives false when the item was deleted during the upload; what earlier steps
      // recorded in cycleWrote_ must survive that.
      if (att.is_object() && att.contains("id") && att["id"].is_string())
        cycleWrote_ = co_await step(deps_.repo->markAttachmentSynced(a.localId, att["id"].get<std::string>())) || cycleWrote_;
    } catch (...) {
      failure = std::current_exception();
    }
    fs::remove(sealedPath, ec);
    // Attachments after the failed one are left for a later cycle.
    if (failure) std::rethrow_exception(failure);
  }
}

// ---- the key step

platform::Task<std::optional<json>> JournalSyncService::fetchVaultWrap(platform::http::Client& client) {
  // At most two tries, 700 ms apart. No vault (404) and a second transient failure both give
  // nothing, and the caller then goes on without a server key; a failure that is not transient is
  // thrown at once.
  for (int attempt = 0;; ++attempt) {
    std::exception_ptr failure;
    try {
      platform::http::RequestOptions options;
      options.extras["silentApiError"] = true;
      // Makes a 404 come back as an answer instead of a failure, which the status check below
      // relies on.
      options.extras[platform::http::kAnswerStatusExtra] = 404;  // no vault yet
      auto request4 = client.get("/api/journal/vault", std::move(options));
      auto res = co_await step(std::move(request4));
      if (res.status == 404) co_return std::nullopt;
      co_return res.data;
    } catch (const platform::http::RequestFailure& f) {
      failure = std::current_exception();
      bool transient = (f.status() && *f.status() >= 500) || isTransientUploadError(failure);
      if (!transient) throw;
      if (attempt == 1) {
        g_message("Journal vault GET skipped (transient): %s", f.what());
        co_return std::nullopt;
      }
    }
    // Waits outside the handler because C++ does not allow co_await inside a catch block.
    co_await step(platform::delay(std::chrono::milliseconds(700)));
  }
}

platform::Task<void> JournalSyncService::publishVaultWrap(platform::http::Client& client, JournalSealed wrap) {
  for (int attempt = 0;; ++attempt) {
    std::exception_ptr failure;
    try {
      platform::http::RequestOptions options;
      options.extras["silentApiError"] = true;
      // Built anew for each try, since the request takes the body and options by move.
      json body = json::object();
      body["wrappedCiphertext"] = wrap.ciphertext;
      body["wrappedNonce"] = wrap.nonce;
      auto request5 = client.put("/api/journal/vault", std::move(body), std::move(options));
      co_await step(std::move(request5));
      co_return;
    } catch (...) {
      failure = std::current_exception();
      // Unlike the fetch, a second failure is thrown. Both callers log it and carry on, so an
      // unpublished wrap does not end the cycle.
      if (attempt == 1 || !isTransientUploadError(failure)) throw;
    }
    co_await step(platform::delay(std::chrono::milliseconds(700)));
  }
}

platform::Task<JournalBytes> JournalSyncService::ensureJournalVaultKeySynced() {
  if (!session_) throw StateError("Not signed in");
  auto keep = shared_from_this();
  // Counts the key steps in progress; the destructor lowers the count on return and on exception
  // alike. `keep` is declared earlier and so destroyed later, which keeps the counter's owner
  // alive until then.
  struct Counted {
    int& n;
    explicit Counted(int& count) : n(count) { ++n; }
    ~Counted() { --n; }
  } counted{keyCalls_};
  auto& client = http();
  auto& crypto = *deps_.crypto;
  JournalBytes derived = co_await step(crypto.deriveVaultKeyFromIdentity());

  // What this device stored (L) and what the server's wrap holds (S).
  std::optional<JournalBytes> local;
  std::optional<std::string> storedText = co_await step(crypto.storedKeyText());
  if (storedText) {
    // Stored text that is not base64 counts as no stored key.
    if (auto decoded = base64Decode(*storedText)) local = *decoded;
  }
  std::optional<JournalBytes> server;
  auto wrapAnswer = co_await step(fetchVaultWrap(client));
  if (wrapAnswer && wrapAnswer->is_object() && wrapAnswer->contains("vault") && (*wrapAnswer)["vault"].is_object()) {
    const json& v = (*wrapAnswer)["vault"];
    auto ct = v.find("wrappedCiphertext");
    auto nonce = v.find("wrappedNonce");
    // A malformed wrap ends the key step before a key is chosen or published, while a well-formed
    // one that does not open only leaves `server` empty.
    if (ct == v.end() || nonce == v.end() || !ct->is_string() || !nonce->is_string())
      throw StateError("Journal vault wrap fields are not texts");
    try {
      server = co_await step(crypto.unwrapVaultKeyBytes(ct->get<std::string>(), nonce->get<std::string>()));
    } catch (const JournalAuthFailure& e) {
      g_message("Journal vault unwrap MAC mismatch (will probe): %s", e.what());
    } catch (const StateError& e) {
      g_message("Journal vault unwrap invalid (will probe): %s", e.what());
    }
  }

  json items;
  bool probeFailed = false;
  try {
    platform::http::RequestOptions options;
    options.query.emplace_back("sinceMs", "0");
    auto request6 = client.get("/api/journal/sync", std::move(options));
    auto res = co_await step(std::move(request6));
    items = res.data.is_object() ? res.data.value("items", json()) : json();
  } catch (const platform::http::RequestFailure& f) {
    int status = f.status().value_or(0);
    // These gateway statuses end the cycle. Other request failures, including one without a status
    // (read as 0), go on with the key already in use.
    if (status == 502 || status == 503 || status == 504) throw;
    g_message("Journal vault probe sync failed: %s", f.what());
    probeFailed = true;
  }
  if (probeFailed) {
    // Without a probe there is no evidence for another key, so nothing is imported or published
    // and the health stays as it was.
    JournalBytes current = co_await step(crypto.ensureVaultKey());
    co_return current;
  }

  std::optional<JournalBytes> choice;
  int samples = 0;
  if (!items.is_array()) {
    choice = derived;
  } else {
    std::vector<JournalBytes> candidates;
    // Drops missing keys, keys of the wrong length and repeats, keeping the order. If the server's
    // and the stored key are equal and the derived one differs, two candidates remain.
    auto take = [&candidates](const std::optional<JournalBytes>& k) {
      if (!k || k->size() != journal_cipher::kKeyBytes) return;
      for (const auto& c : candidates)
        if (journal_cipher::keysEqual(c, *k)) return;
      candidates.push_back(*k);
    };
    // The order is the preference: the first candidate that opens a sample wins.
    take(server);
    take(local);
    take(derived);
    for (const auto& el : items) {
      if (!isLiveElement(el)) continue;
      auto ct = el.find("ciphertext");
      auto nonce = el.find("nonce");
      if (ct == el.end() || nonce == el.end() || !ct->is_string() || !nonce->is_string() ||
          ct->get_ref<const std::string&>().empty() || nonce->get_ref<const std::string&>().empty())
        continue;
      // Elements without a usable sealed value are not counted, because a count above zero means
      // there was something to test the keys on. If three items open under no candidate and the
      // fourth does, the loop ends with samples at 4.
      ++samples;
      for (const auto& c : candidates) {
        if (JournalCrypto::canDecryptSample(c, *ct, *nonce)) {
          choice = c;
          break;
        }
      }
      if (choice || samples == 64) break;
    }
    // With nothing to test on, the derived key is taken. If samples were tried and none opened,
    // `choice` stays empty and the last branch below runs.
    if (!choice && samples == 0) choice = derived;
  }

  if (choice) {
    co_await step(crypto.importVaultKey(*choice, journal_cipher::keysEqual(*choice, derived)));
    JournalSyncHealth chosen;
    chosen.remoteCount = samples;
    // The 1 means "at least one", as the probe stops at its first success. It is enough to keep
    // resealLocalNotesIfNeeded from concluding that nothing opens.
    chosen.decryptedCount = samples > 0 ? 1 : 0;
    chosen.probed = samples > 0;
    deps_.setHealth(chosen);
    try {
      auto wrap = co_await step(crypto.wrapVaultKeyForServer());
      co_await step(publishVaultWrap(client, std::move(wrap)));
    } catch (const std::exception& e) {
      g_message("Journal vault wrap publish failed: %s", e.what());
    }
  } else {
    // No candidate opened a sample. The derived key is put to use here, but its wrap is not
    // published, so the server's wrap is left as it is by this branch. A failed lookup counts as
    // no local items.
    bool hasLocal = false;
    try {
      hasLocal = co_await step(deps_.repo->hasLiveItems());
    } catch (...) {
    }
    co_await step(crypto.importVaultKey(derived, true));
    // Read by resealLocalNotesIfNeeded later in the cycle; a pull that leaves no item unresolved
    // clears it again.
    if (hasLocal) crypto.setResealPending(true);
    JournalSyncHealth none;
    none.remoteCount = samples;
    none.undecryptableCount = std::max(samples, 1);
    none.probed = true;
    none.needsReseal = hasLocal;
    deps_.setHealth(none);
    g_message("Journal vault: %d remote items undecryptable%s", samples,
              hasLocal ? " \u2014 will re-seal local Notes" : " \u2014 not publishing wrap");
  }
  co_return co_await step(crypto.ensureVaultKey());
}

}  // namespace vantrel
