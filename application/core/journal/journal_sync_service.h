#pragma once
// Keeps the device's journal and the server's copy in step. One cycle settles the content key,
// migrates the older notes list once, pulls what changed since the cursor (the server's own
// order: a sequence it assigns to every write), re-seals local items when the key changed,
// pushes everything dirty and pulls once more. Cycles never overlap: a call during one asks for
// one rerun; after a failed cycle plain calls wait 45 s, forced ones run at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/journal/journal_crypto.h"
#include "application/core/journal/journal_repository.h"
#include "platform/async/guarded.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace platform::http {
class Client;
}

namespace vantrel {

inline constexpr const char* kJournalCursorKey = "journal_sync_seq";
inline constexpr const char* kJournalCursorVersionKey = "journal_sync_cursor_version";
// "4": the cursor is the server's sequence (older versions held client times and start again).
inline constexpr const char* kJournalCursorVersion = "4";
inline constexpr std::chrono::seconds kJournalSyncBackoff{45};
// Server items the account's key does not open and this device holds no copy of, set aside
// (JSON: the key's tag and their client ids) so they stop pinning the cursor and the banner.
inline constexpr const char* kJournalSetAsideKey = "journal_set_aside_items";

struct JournalSyncDeps {
  std::function<platform::http::Client*()> http;  // the REST client's channel, or null when signed out
  std::shared_ptr<JournalRepository> repo;
  std::shared_ptr<JournalCrypto> crypto;
  std::function<JournalSyncHealth()> health;
  std::function<void(JournalSyncHealth)> setHealth;
  std::function<bool()> isOffline;
  std::function<bool()> legacyMigrated;
  std::function<void()> setLegacyMigrated;
  std::function<void()> afterCycle;  // after every cycle that went through (none: nothing)
};

// Made with make_shared: a running cycle keeps the service alive until it has finished.
class JournalSyncService : public std::enable_shared_from_this<JournalSyncService> {
 public:
  explicit JournalSyncService(JournalSyncDeps deps);
  ~JournalSyncService();

  // Never fails; finishes at once when a cycle runs (which then reruns), offline, or in back-off.
  platform::Task<void> sync(bool force = false);
  void scheduleSyncAfterReconnect();
  void dispose();

  // Settles the content key against the server's wrap and a probe of its items; 32 bytes.
  platform::Task<JournalBytes> ensureJournalVaultKeySynced();

  // Neither once disposed: a cycle then goes no further than the wait it is in.
  bool running() const { return session_ && running_; }
  // A cycle or a key settling asked for from outside one is still under way.
  bool busy() const { return session_ && (running_ || keyCalls_ > 0); }
  // One event per finished cycle that wrote to the local store (pulled rows, rows marked pushed):
  // the journal view reloads on it, whatever started the cycle.
  platform::Stream<int> storeChanged() const { return storeChanged_.stream(); }
  // Ends with dispose(), which the destructor also calls.
  std::weak_ptr<void> lifetime() const { return session_; }

  // The steps, public for the tests that drive one at a time.
  platform::Task<void> migrateLegacyNotes();
  platform::Task<void> maybeResetSyncCursor();
  platform::Task<void> pullRemote();
  platform::Task<bool> resealLocalNotesIfNeeded();
  platform::Task<void> pushDirty();

  // Where a pulled attachment's plain copy goes: its client id when that is a safe file name
  // (base64url, at most 64 characters), else a hash of it, inside the attachments folder.
  static std::string attachmentFileName(const std::string& attachmentClientId);

 private:
  platform::Task<void> runCycle();
  platform::Task<std::optional<nlohmann::json>> fetchVaultWrap(platform::http::Client& http);
  platform::Task<void> publishVaultWrap(platform::http::Client& http, JournalSealed wrap);
  // A sealed field {"v": text} opened with the loaded key: empty when not sealed or not opened by
  // it; throws when it is not base64 or opens to something else.
  std::string openFieldNow(const std::string& ciphertext, const std::string& nonce) const;
  platform::Task<std::string> downloadAttachment(std::string serverId, std::string attachmentClientId);
  platform::http::Client& http();
  // Every wait of a cycle or a key settling: once the session has gone (dispose), the coroutine
  // that waited is dropped instead of going on with the signed-out account's keys and stores.
  template <class T>
  platform::Guarded<T> step(platform::Task<T> task) const {
    return platform::guarded(lifetime(), std::move(task));
  }

  JournalSyncDeps deps_;
  std::shared_ptr<int> session_ = std::make_shared<int>(0);
  bool running_ = false;
  int keyCalls_ = 0;
  bool rerun_ = false;
  bool cycleWrote_ = false;
  int changedCycles_ = 0;
  platform::StreamController<int> storeChanged_;
  std::optional<std::chrono::system_clock::time_point> lastFailure_;
  platform::Timer reconnectTimer_;
};

// The sealed field {"v": value}.
nlohmann::json journalFieldObject(const std::string& value);

}  // namespace vantrel
