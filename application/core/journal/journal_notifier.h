#pragma once
// What the journal screens and the home ticket card watch and call: the journal view, edits
// applied to the local store at once and patched into the view, saves of one item kept in order
// (later edits collapse into the newest while one is written), a sync after every change, a
// reload after every sync cycle that changed the store (whatever started it), and a refresh
// 400 ms after the last `journal:changed` of a burst.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "application/core/journal/journal_repository.h"
#include "application/core/journal/journal_sync_service.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/stream.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kJournalChangedDebounce{400};

class JournalNotifier {
 public:
  struct State {
    bool loading = true;
    std::optional<JournalViewState> view;
    std::string error;  // the first load's failure while nothing loaded since
  };

  JournalNotifier(std::shared_ptr<JournalRepository> repo, std::shared_ptr<JournalSyncService> sync);
  ~JournalNotifier();

  // Subscribes to the realtime events, starts a sync and loads the first view.
  platform::Task<void> build(platform::Stream<nlohmann::json> journalChanged);
  void dispose();

  const State& state() const { return state_; }
  platform::Stream<State> changes() const { return changes_.stream(); }

  // A forced sync, then a reload of the view.
  platform::Task<void> refresh();
  // `baseUpdatedAtMs`: the updatedAtMs of the copy the editor opened. When another device's
  // newer edit arrived since, nothing is written and the view shows that newer copy; the result
  // is then false.
  platform::Task<bool> saveItem(JournalItem item, std::optional<int64_t> baseUpdatedAtMs = std::nullopt);
  platform::Task<JournalItem> createItem(JournalKind kind);
  platform::Task<void> deleteItem(std::string localId);
  platform::Task<JournalAttachment> addAttachment(std::string fileName, std::string itemLocalId, std::string mimeType,
                                                  std::string sourcePath);
  platform::Task<void> saveProfile(JournalProfile profile);

  std::weak_ptr<void> lifetime() const { return life_.token(); }

 private:
  platform::Task<void> drain(std::string localId);
  platform::Task<void> reload();
  platform::Task<void> reloadAfterFirstSync();
  void patch(const std::function<JournalViewState(const JournalViewState&)>& change);
  void publish(State next);
  void startSync(bool force = false);

  std::shared_ptr<JournalRepository> repo_;
  std::shared_ptr<JournalSyncService> sync_;
  State state_;
  platform::StreamController<State> changes_;
  platform::Subscription journalChangedSub_;
  platform::Subscription storeChangedSub_;
  int cycleReloads_ = 0;  // reloads started by a cycle's end
  std::uint64_t patches_ = 0;  // writes patched into the view so far
  platform::Timer debounce_;
  struct Pending {
    JournalItem item;
    std::optional<int64_t> base;
  };
  std::map<std::string, Pending> pending_;
  std::set<std::string> refused_;  // saves refused for a stale base, until their caller hears it
  std::map<std::string, std::shared_ptr<platform::Completer<void>>> draining_;
  std::set<std::string> deleted_;
  platform::Lifetime life_;
};

}  // namespace vantrel
