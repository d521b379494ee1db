#include "application/core/local_db/local_db.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <map>
#include <mutex>
#include <vector>

#include <glib.h>
#include <openssl/crypto.h>

#include "application/core/local_db/db_worker.h"
#include "application/core/local_db/local_db_engine.h"
#include "application/core/local_db/local_db_log.h"
#include "application/core/local_db/local_db_schema.h"
#include "application/core/local_db/message_row_merge.h"
#include "application/core/local_db/sqlite_database.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "application/models/chat/message.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/system/heap_release.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

// Copies of rows shared with the main thread (a socket's payload), made on the worker.
std::vector<nlohmann::json> copiesOf(const std::vector<std::shared_ptr<const nlohmann::json>>& rows) {
  std::vector<nlohmann::json> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(*row);
  return out;
}

// One open file: its worker thread and, once opened there, its engine. The engine is touched
// only by jobs on the worker. Members are destroyed in reverse order, so the worker finishes the
// jobs already posted while the engine still exists.
struct Connection {
  explicit Connection(std::string p) : path(std::move(p)) {
    // SQLite keeps every page a burst read (the whole snapshot at start, some 2 MB) in its
    // cache for good; a quiet file gives it back, and the next read fetches what it needs.
    // The pages were this thread's allocations: a heap release after it hands them on.
    worker.whenQuiet(std::chrono::seconds(3), [this] {
      if (engine && sqlite3_db_release_memory(engine->database().handle()) == SQLITE_OK)
        platform::postToMain([] { platform::releaseFreedHeapWhenQuiet(); });
    });
  }
  ~Connection() {
    worker.finish();
    close();
  }
  // On the worker; once only, whoever asks first (the open ahead or init).
  void open() {
    if (engine) return;
    auto opened = openLocalDbFile(path);
    wholeCheckedAt = opened.wholeCheckedAt;
    engine = std::make_unique<LocalDbEngine>(std::move(opened.db));
  }
  // Once the worker has stopped: the file takes in its log and closes, and leaves a note for the
  // next open that it was left whole.
  void close() {
    if (!engine) return;
    engine.reset();
    noteCleanClose(path, wholeCheckedAt);
  }
  std::string path;
  std::unique_ptr<LocalDbEngine> engine;  // worker thread only
  std::int64_t wholeCheckedAt = 0;        // of the open, for the close note; worker thread only
  std::atomic<uint64_t> clears{0};        // bumped when a clear is issued
  // Frees the rows of written batches: about as long as writing them, which the next statement
  // need not wait for. Declared before the worker, whose last jobs hand it rows while it stops.
  DbWorker disposer{"vantrel-sqlfree"};
  DbWorker worker{"vantrel-sqlite"};
};

// The binding's open is single-instance per path: every LocalDb of one file shares one
// connection and so one worker, which keeps the statements in one order.
struct OpenConnections {
  std::mutex m;
  std::map<std::string, std::weak_ptr<Connection>> byPath;
};

// Never destroyed: the exit handler below reads it after static destruction has begun.
OpenConnections& openConnections() {
  static auto* open = new OpenConnections();
  return *open;
}

// At exit the workers finish their posted statements before anything they use is torn down (a
// write still running there would otherwise meet libraries already cleaned up, OpenSSL's locks
// freed under a sealing batch, and crash, and the batch would be lost); then the files close.
void finishOpenConnectionsAtExit() {
  std::vector<std::shared_ptr<Connection>> live;
  {
    auto& open = openConnections();
    std::lock_guard<std::mutex> lock(open.m);
    for (auto& [path, weak] : open.byPath)
      if (auto c = weak.lock()) live.push_back(std::move(c));
  }
  for (auto& c : live) {
    c->worker.finish();
    // Closed, the file takes in its write-ahead log and the log goes: left open, the log kept all
    // that every run since the last checkpoint wrote, and each start read it all back first.
    c->close();
  }
}

std::shared_ptr<Connection> connectionFor(const std::string& path) {
  // Exit handlers run in reverse order of registration, so OpenSSL's cleanup, registered by its
  // initialisation, runs after the workers have finished.
  static const bool finishAtExit = [] {
    OPENSSL_init_crypto(0, nullptr);
    return std::atexit(finishOpenConnectionsAtExit) == 0;
  }();
  (void)finishAtExit;
  auto& open = openConnections();
  std::lock_guard<std::mutex> lock(open.m);
  auto& slot = open.byPath[path];
  if (auto c = slot.lock()) return c;
  auto c = std::make_shared<Connection>(path);
  slot = c;
  return c;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

}  // namespace

struct LocalDb::State {
  std::string directory;
  std::shared_ptr<const ChatLocalCrypto> sealer;
  std::shared_ptr<Connection> conn;  // set once open
  std::shared_ptr<Connection> ahead;  // opened by openAhead(), kept for init()
};

LocalDb::LocalDb(std::string directory) : state_(std::make_shared<State>()) { state_->directory = std::move(directory); }

LocalDb::~LocalDb() = default;

std::string LocalDb::applicationSupportDirectory() {
  return (std::filesystem::path(g_get_user_data_dir()) / "one.brennic.vantrel").string();
}

std::string LocalDb::path() const { return state_->directory + "/vantrel.db"; }

void LocalDb::attachSealer(std::shared_ptr<const ChatLocalCrypto> sealer) { state_->sealer = std::move(sealer); }

bool LocalDb::isOpen() const { return state_->conn != nullptr; }

platform::Task<void> LocalDb::init() {
  auto state = state_;  // the coroutine keeps the state alive, not `this`
  if (state->conn) co_return;
  std::string path = state->directory + "/vantrel.db";
  auto conn = connectionFor(path);
  try {
    co_await conn->worker.run([c = conn.get()] { c->open(); });
    state->conn = std::move(conn);
    state->ahead.reset();
  } catch (...) {
    localDbLog("LocalDb unavailable: " + platform::describeException(std::current_exception()));
  }
}

platform::Task<void> LocalDb::openAhead() {
  auto state = state_;
  if (state->conn) co_return;
  auto conn = connectionFor(state->directory + "/vantrel.db");
  state->ahead = conn;
  try {
    co_await conn->worker.run([c = conn.get()] { c->open(); });
  } catch (...) {
    // init() opens again and says why it could not.
  }
}

template <class R, class F>
platform::Task<R> LocalDb::call(R empty, F fn) {
  auto& conn = state_->conn;
  if (!conn) return platform::readyTask(std::move(empty));
  return conn->worker.run([c = conn.get(), sealer = state_->sealer, empty = std::move(empty),
                           fn = std::move(fn)]() mutable -> R {
    try {
      c->engine->setSealer(std::move(sealer));
      return fn(*c->engine);
    } catch (...) {
      return std::move(empty);  // the engine reports its own failures; this only guards
    }
  });
}

template <class F>
platform::Task<void> LocalDb::callVoid(F fn) {
  auto& conn = state_->conn;
  if (!conn) return platform::readyTask();
  return conn->worker.run([c = conn.get(), sealer = state_->sealer, fn = std::move(fn)]() mutable {
    try {
      c->engine->setSealer(std::move(sealer));
      fn(*c->engine);
    } catch (...) {
    }
  });
}

uint64_t LocalDb::clearGeneration() const { return state_->conn ? state_->conn->clears.load() : 0; }

platform::Task<void> LocalDb::clear() { return clearKeepingSnapshots({}); }

platform::Task<void> LocalDb::clearKeepingSnapshots(std::vector<std::string> keyPrefixes) {
  if (state_->conn) ++state_->conn->clears;
  auto cleared = callVoid([p = std::move(keyPrefixes)](LocalDbEngine& e) { e.clearKeepingSnapshots(p); });
  co_await std::move(cleared);
  // The staged copies of queued media belong to the outbox rows just deleted (also when the
  // store is closed: nothing could send them any more).
  auto removed = platform::runInWorker([dir = outboxStagingDirectory()] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return !ec;
  });
  co_await std::move(removed);
}

platform::Task<void> LocalDb::clearForSignOut(std::optional<std::string> holdUnsentOf,
                                              std::vector<std::string> keptSnapshotFamilies) {
  if (state_->conn) ++state_->conn->clears;
  auto cleared = call(std::vector<std::string>{}, [hold = std::move(holdUnsentOf), kept = std::move(keptSnapshotFamilies)](
                                                      LocalDbEngine& e) { return e.clearForSignOut(hold, kept); });
  std::vector<std::string> held = co_await std::move(cleared);
  // A staged file is named after its row's id: only the held rows keep theirs.
  auto removed = platform::runInWorker([dir = outboxStagingDirectory(), held = std::move(held)] {
    std::error_code ec;
    if (held.empty()) {
      std::filesystem::remove_all(dir, ec);
      return !ec;
    }
    const std::set<std::string> keep(held.begin(), held.end());
    std::vector<std::filesystem::path> drop;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
      if (!keep.count(it->path().stem().string())) drop.push_back(it->path());
    for (const auto& p : drop) std::filesystem::remove_all(p, ec);
    return !ec;
  });
  co_await std::move(removed);
}

platform::Task<int> LocalDb::releaseHeldOutbox(std::string accountId) {
  return call(0, [a = std::move(accountId)](LocalDbEngine& e) { return e.releaseHeldOutbox(a); });
}

std::string LocalDb::outboxStagingDirectory() {
  return (std::filesystem::path(applicationSupportDirectory()) / kOutboxStagingFolder).string();
}
platform::Task<void> LocalDb::vacuum() {
  return callVoid([](LocalDbEngine& e) { e.vacuum(); });
}
platform::Task<void> LocalDb::drain() {
  auto conn = state_->conn;  // the coroutine keeps the connection alive, not `this`
  if (!conn) co_return;
  // The worker's jobs hand their rows to the disposer as they run, so once the worker is past
  // them, the disposer's queue holds every one of those rows.
  co_await conn->worker.run([] {});
  co_await conn->disposer.run([] {});
}

platform::Task<int> LocalDb::purgeUnreadableSealedRows() {
  return call(0, [](LocalDbEngine& e) { return e.purgeUnreadableSealedRows(); });
}

platform::Task<void> LocalDb::saveSnapshot(std::string key, std::vector<Json> list,
                                          std::optional<uint64_t> unlessClearedSince) {
  // An answer fetched before a clear (a sign-out) belongs to the account that was cleared away.
  if (unlessClearedSince && *unlessClearedSince != clearGeneration()) return platform::readyTask();
  return callVoid([key = std::move(key), list = std::move(list)](LocalDbEngine& e) { e.saveSnapshot(key, list); });
}
platform::Task<void> LocalDb::replaceSnapshotRows(std::string key, std::vector<Json> rows) {
  if (rows.empty()) return platform::readyTask();
  return callVoid(
      [key = std::move(key), rows = std::move(rows)](LocalDbEngine& e) { e.replaceSnapshotRows(key, rows); });
}
platform::Task<void> LocalDb::replaceSharedSnapshotRows(std::string key, std::vector<std::shared_ptr<const Json>> rows) {
  if (rows.empty() || !state_->conn) return platform::readyTask();
  // The payload the rows belong to is let go on the disposer too, where the main thread never
  // waits for it: the socket's reading thread made it, in a heap of its own.
  return callVoid([key = std::move(key), rows = std::move(rows),
                   disposer = &state_->conn->disposer](LocalDbEngine& e) mutable {
    auto copies = copiesOf(rows);
    e.replaceSnapshotRows(key, copies);
    disposer->post([gone = std::move(copies), shared = std::move(rows)] {});
  });
}
platform::Task<std::optional<std::vector<LocalDb::Json>>> LocalDb::loadSnapshotRows(std::string key, int64_t offset,
                                                                                   std::optional<int64_t> limit) {
  return call(std::optional<std::vector<Json>>(), [key = std::move(key), offset, limit](LocalDbEngine& e) {
    return e.loadSnapshotRows(key, offset, limit);
  });
}
platform::Task<bool> LocalDb::eachSnapshotRow(std::string key, int64_t offset, std::function<void(Json&&)> take) {
  return call(false, [key = std::move(key), offset, take = std::move(take)](LocalDbEngine& e) {
    return e.eachSnapshotRow(key, offset, take);
  });
}
platform::Task<void> LocalDb::writeSnapshotRows(std::string key, SnapshotRowChanges changes,
                                                std::optional<uint64_t> unlessClearedSince) {
  if (unlessClearedSince && *unlessClearedSince != clearGeneration()) return platform::readyTask();
  return callVoid([key = std::move(key), changes = std::move(changes)](LocalDbEngine& e) {
    e.writeSnapshotRows(key, changes);
  });
}
platform::Task<void> LocalDb::moveSnapshotRowToFront(std::string key, std::string id,
                                                     std::optional<uint64_t> unlessClearedSince) {
  if (unlessClearedSince && *unlessClearedSince != clearGeneration()) return platform::readyTask();
  return callVoid([key = std::move(key), id = std::move(id)](LocalDbEngine& e) { e.moveSnapshotRowToFront(key, id); });
}
platform::Task<std::optional<std::vector<LocalDb::Json>>> LocalDb::loadSnapshot(std::string key) {
  return call(std::optional<std::vector<Json>>(), [key = std::move(key)](LocalDbEngine& e) { return e.loadSnapshot(key); });
}

namespace {
// On the worker. The rows are handed to the disposer only after the write: the engine keeps
// pointers into them until it returns. `shared`, what they were copied from, goes with them.
void writeMessages(LocalDbEngine& e, std::vector<LocalDb::Json>&& rows, DbWorker& disposer,
                   std::vector<std::shared_ptr<const LocalDb::Json>> shared = {}) {
  e.upsertMessages(rows);
  disposer.post([gone = std::move(rows), shared = std::move(shared)] {});
}
}  // namespace

platform::Task<void> LocalDb::upsertMessages(std::vector<Json> rows) {
  if (rows.empty() || !state_->conn) return platform::readyTask();
  return callVoid([rows = std::move(rows), disposer = &state_->conn->disposer](LocalDbEngine& e) mutable {
    writeMessages(e, std::move(rows), *disposer);
  });
}

platform::Task<void> LocalDb::upsertSharedMessages(std::vector<std::shared_ptr<const Json>> rows) {
  if (rows.empty() || !state_->conn) return platform::readyTask();
  return callVoid([rows = std::move(rows), disposer = &state_->conn->disposer](LocalDbEngine& e) mutable {
    auto copies = copiesOf(rows);
    writeMessages(e, std::move(copies), *disposer, std::move(rows));
  });
}

LocalDb::Json LocalDb::mergeIncomingMessageRow(const Json& incoming, const std::optional<Json>& stored) {
  return vantrel::mergeIncomingMessageRow(incoming, stored);
}

platform::Task<std::vector<LocalDb::Json>> LocalDb::loadMessages(std::string conversationId, int limit,
                                                                std::optional<int64_t> beforeMs) {
  return call(std::vector<Json>(), [conversationId = std::move(conversationId), limit, beforeMs](LocalDbEngine& e) {
    return e.loadMessages(conversationId, limit, beforeMs);
  });
}
platform::Task<std::optional<LocalDb::Json>> LocalDb::loadMessageById(std::string id) {
  return call(std::optional<Json>(), [id = std::move(id)](LocalDbEngine& e) { return e.loadMessageById(id); });
}
platform::Task<bool> LocalDb::hasMessageId(std::string id) {
  return call(false, [id = std::move(id)](LocalDbEngine& e) { return e.hasMessageId(id); });
}
platform::Task<void> LocalDb::deleteMessage(std::string id) {
  return callVoid([id = std::move(id)](LocalDbEngine& e) { e.deleteMessage(id); });
}
platform::Task<void> LocalDb::purgeConversation(std::string conversationId) {
  return callVoid([c = std::move(conversationId)](LocalDbEngine& e) { e.purgeConversation(c); });
}

platform::Task<void> LocalDb::upsertMessageRecords(const std::vector<Message>& messages) {
  std::vector<Json> rows;
  rows.reserve(messages.size());
  for (const auto& m : messages) rows.emplace_back(m.toJson());
  return upsertMessages(std::move(rows));
}

platform::Task<std::vector<Message>> LocalDb::loadMessageRecords(std::string conversationId, int limit,
                                                                 std::optional<int64_t> beforeMs) {
  return call(std::vector<Message>(), [conversationId = std::move(conversationId), limit, beforeMs](LocalDbEngine& e) {
    std::vector<Message> out;
    int unparsable = 0;
    for (auto& row : e.loadMessages(conversationId, limit, beforeMs)) {
      try {
        out.push_back(Message::fromJson(std::move(row)));
      } catch (const std::exception&) {
        ++unparsable;
      }
    }
    if (unparsable > 0)
      localDbLog("LocalDb loadMessageRecords: left out " + std::to_string(unparsable) + " unparsable row(s) for " +
                 conversationId);
    return out;
  });
}

platform::Task<bool> LocalDb::enqueueOutbox(std::string conversationId, std::string id, nlohmann::ordered_json payload,
                                            std::optional<std::string> lastError) {
  return call(false, [c = std::move(conversationId), id = std::move(id), p = std::move(payload),
                      err = std::move(lastError), now = nowMs()](LocalDbEngine& e) {
    return e.enqueueOutbox(c, id, p, err, now);
  });
}
platform::Task<std::vector<OutboxEntry>> LocalDb::loadOutbox(std::optional<std::string> conversationId) {
  return call(std::vector<OutboxEntry>(), [c = std::move(conversationId)](LocalDbEngine& e) { return e.loadOutbox(c); });
}
platform::Task<void> LocalDb::removeOutbox(std::string id) {
  return callVoid([id = std::move(id)](LocalDbEngine& e) { e.removeOutbox(id); });
}
platform::Task<void> LocalDb::bumpOutboxAttempt(std::string id, std::string error) {
  return callVoid([id = std::move(id), err = std::move(error)](LocalDbEngine& e) { e.bumpOutboxAttempt(id, err); });
}
platform::Task<int64_t> LocalDb::outboxCount(std::optional<std::string> conversationId) {
  return call(int64_t{0}, [c = std::move(conversationId)](LocalDbEngine& e) { return e.outboxCount(c); });
}

platform::Task<int64_t> LocalDb::heldOutboxCount() {
  return call(int64_t{0}, [](LocalDbEngine& e) { return e.heldOutboxCount(); });
}

platform::Task<void> LocalDb::saveDraft(std::string conversationId, std::string text,
                                        std::optional<std::string> replyToId, std::optional<std::string> editingId) {
  return callVoid([c = std::move(conversationId), t = std::move(text), r = std::move(replyToId),
                   ed = std::move(editingId), now = nowMs()](LocalDbEngine& e) { e.saveDraft(c, t, r, ed, now); });
}
platform::Task<std::optional<Draft>> LocalDb::loadDraft(std::string conversationId) {
  return call(std::optional<Draft>(), [c = std::move(conversationId)](LocalDbEngine& e) { return e.loadDraft(c); });
}
platform::Task<void> LocalDb::clearDraft(std::string conversationId) {
  return callVoid([c = std::move(conversationId)](LocalDbEngine& e) { e.clearDraft(c); });
}

platform::Task<std::vector<JournalItemRow>> LocalDb::loadJournalItems() {
  return call(std::vector<JournalItemRow>(), [](LocalDbEngine& e) { return e.loadJournalItems(); });
}
platform::Task<std::optional<JournalItemRow>> LocalDb::loadJournalItem(std::string localId) {
  return call(std::optional<JournalItemRow>(), [id = std::move(localId)](LocalDbEngine& e) { return e.loadJournalItem(id); });
}
platform::Task<std::vector<JournalItemRow>> LocalDb::loadDirtyJournalItems() {
  return call(std::vector<JournalItemRow>(), [](LocalDbEngine& e) { return e.loadDirtyJournalItems(); });
}
platform::Task<void> LocalDb::saveJournalItem(JournalItemRow row) {
  return callVoid([row = std::move(row)](LocalDbEngine& e) { e.saveJournalItem(row); });
}
platform::Task<void> LocalDb::saveJournalItems(std::vector<JournalItemRow> rows) {
  return callVoid([rows = std::move(rows)](LocalDbEngine& e) { e.saveJournalItems(rows); });
}
platform::Task<std::vector<JournalAttachmentRow>> LocalDb::loadJournalAttachments(std::string itemLocalId) {
  return call(std::vector<JournalAttachmentRow>(),
              [id = std::move(itemLocalId)](LocalDbEngine& e) { return e.loadJournalAttachments(id); });
}
platform::Task<std::vector<JournalAttachmentRow>> LocalDb::loadAllJournalAttachments() {
  return call(std::vector<JournalAttachmentRow>(), [](LocalDbEngine& e) { return e.loadAllJournalAttachments(); });
}
platform::Task<std::vector<JournalAttachmentRow>> LocalDb::loadDirtyJournalAttachments() {
  return call(std::vector<JournalAttachmentRow>(), [](LocalDbEngine& e) { return e.loadDirtyJournalAttachments(); });
}
platform::Task<void> LocalDb::saveJournalAttachment(JournalAttachmentRow row) {
  return callVoid([row = std::move(row)](LocalDbEngine& e) { e.saveJournalAttachment(row); });
}
platform::Task<std::optional<JournalProfileRow>> LocalDb::loadJournalProfile() {
  return call(std::optional<JournalProfileRow>(), [](LocalDbEngine& e) { return e.loadJournalProfile(); });
}
platform::Task<void> LocalDb::saveJournalProfile(JournalProfileRow row) {
  return callVoid([row = std::move(row)](LocalDbEngine& e) { e.saveJournalProfile(row); });
}
platform::Task<std::optional<std::string>> LocalDb::journalSyncMeta(std::string key) {
  return call(std::optional<std::string>(), [k = std::move(key)](LocalDbEngine& e) { return e.journalSyncMeta(k); });
}
platform::Task<void> LocalDb::setJournalSyncMeta(std::string key, std::string value) {
  return callVoid([k = std::move(key), v = std::move(value)](LocalDbEngine& e) { e.setJournalSyncMeta(k, v); });
}

platform::Task<std::vector<LocalDb::Json>> LocalDb::loadPersonalVaultItems() {
  return call(std::vector<Json>(), [](LocalDbEngine& e) { return e.loadPersonalVaultItems(); });
}
platform::Task<std::vector<LocalDb::Json>> LocalDb::loadDirtyPersonalVaultItems() {
  return call(std::vector<Json>(), [](LocalDbEngine& e) { return e.loadDirtyPersonalVaultItems(); });
}
platform::Task<void> LocalDb::upsertPersonalVaultItem(Json item) {
  return callVoid([item = std::move(item)](LocalDbEngine& e) { e.upsertPersonalVaultItem(item); });
}
platform::Task<void> LocalDb::deletePersonalVaultItem(std::string id) {
  return callVoid([id = std::move(id)](LocalDbEngine& e) { e.deletePersonalVaultItem(id); });
}
platform::Task<std::optional<std::string>> LocalDb::personalVaultSyncMeta() {
  return call(std::optional<std::string>(), [](LocalDbEngine& e) { return e.personalVaultSyncMeta(); });
}
platform::Task<void> LocalDb::setPersonalVaultSyncMeta(std::string value) {
  return callVoid([v = std::move(value)](LocalDbEngine& e) { e.setPersonalVaultSyncMeta(v); });
}
platform::Task<void> LocalDb::clearPersonalVault() {
  return callVoid([](LocalDbEngine& e) { e.clearPersonalVault(); });
}

platform::Task<std::optional<VetraneCacheEntry>> LocalDb::loadVetraneCache(std::string key) {
  return call(std::optional<VetraneCacheEntry>(), [k = std::move(key)](LocalDbEngine& e) { return e.loadVetraneCache(k); });
}
platform::Task<void> LocalDb::saveVetraneCache(std::string key, Json value) {
  return callVoid([k = std::move(key), v = std::move(value), now = nowMs()](LocalDbEngine& e) {
    e.saveVetraneCache(k, v, now);
  });
}
platform::Task<void> LocalDb::clearVetraneCache() {
  return callVoid([](LocalDbEngine& e) { e.clearVetraneCache(); });
}

platform::Task<std::optional<StoredInstallRelease>> LocalDb::loadPreUpdateRelease(std::string platform) {
  return call(std::optional<StoredInstallRelease>(),
              [p = std::move(platform)](LocalDbEngine& e) { return e.loadPreUpdateRelease(p); });
}
platform::Task<void> LocalDb::savePreUpdateRelease(int64_t buildNumber, std::string label, std::string platform) {
  return callVoid([buildNumber, l = std::move(label), p = std::move(platform), now = nowMs()](LocalDbEngine& e) {
    e.savePreUpdateRelease(buildNumber, l, p, VANTREL_VERSION, now);
  });
}

}  // namespace vantrel
