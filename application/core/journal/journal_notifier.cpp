#include "application/core/journal/journal_notifier.h"

#include <glib.h>

namespace vantrel {

JournalNotifier::JournalNotifier(std::shared_ptr<JournalRepository> repo, std::shared_ptr<JournalSyncService> sync)
    : repo_(std::move(repo)), sync_(std::move(sync)) {}

JournalNotifier::~JournalNotifier() { dispose(); }

void JournalNotifier::dispose() {
  journalChangedSub_ = {};
  storeChangedSub_ = {};
  debounce_.cancel();
}

void JournalNotifier::publish(State next) {
  state_ = std::move(next);
  changes_.add(state_);
}

void JournalNotifier::patch(const std::function<JournalViewState(const JournalViewState&)>& change) {
  ++patches_;
  if (!state_.view) return;
  State next = state_;
  next.view = change(*state_.view);
  publish(std::move(next));
}

void JournalNotifier::startSync(bool force) {
  if (sync_) sync_->sync(force).detach();
}

platform::Task<void> JournalNotifier::reload() {
  // The view is read in several steps; a write patched in meanwhile may have landed after the
  // step that read its row, and publishing that view would take the write back out of it. Every
  // patch follows its stored write, so the next read has it.
  for (;;) {
    const std::uint64_t before = patches_;
    JournalViewState view = co_await platform::guarded(life_, repo_->loadView());
    if (patches_ != before) continue;
    publish(State{false, std::move(view), {}});
    co_return;
  }
}

platform::Task<void> JournalNotifier::build(platform::Stream<nlohmann::json> journalChanged) {
  auto token = life_.token();
  journalChangedSub_ = journalChanged.listen([this, token](const nlohmann::json&) {
    if (token.expired()) return;
    debounce_ = platform::Timer::once(kJournalChangedDebounce, [this, token] {
      if (token.expired()) return;
      [](JournalNotifier* self) -> platform::Task<void> {
        try {
          co_await platform::guarded(*self, self->refresh());
        } catch (const platform::OwnerGone&) {
          throw;
        } catch (const std::exception& e) {
          g_message("JournalNotifier refresh failed: %s", e.what());
        }
      }(this).detach();
    });
  });
  if (sync_) {
    storeChangedSub_ = sync_->storeChanged().listen([this, token](const int&) {
      if (token.expired()) return;
      ++cycleReloads_;
      [](JournalNotifier* self) -> platform::Task<void> {
        try {
          co_await self->reload();
        } catch (const platform::OwnerGone&) {
          throw;
        } catch (const std::exception& e) {
          g_message("JournalNotifier reload failed: %s", e.what());
        }
      }(this).detach();
    });
    // The first view does not wait for the sync; the sync's end loads it once more.
    [](JournalNotifier* self) -> platform::Task<void> { co_await self->reloadAfterFirstSync(); }(this).detach();
  }
  try {
    co_await reload();
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    if (!state_.view) publish(State{false, std::nullopt, e.what()});
    throw;
  }
}

platform::Task<void> JournalNotifier::reloadAfterFirstSync() {
  const int before = cycleReloads_;
  co_await platform::guarded(life_, sync_->sync());
  // A cycle that changed the store has reloaded the view already.
  if (cycleReloads_ == before) co_await reload();
}

// The caller waits for a view that has the cycle's rows, so this reload is never skipped.
platform::Task<void> JournalNotifier::refresh() {
  if (sync_) co_await platform::guarded(life_, sync_->sync(true));
  co_await reload();
}

platform::Task<bool> JournalNotifier::saveItem(JournalItem item, std::optional<int64_t> base) {
  if (deleted_.count(item.localId)) co_return false;
  std::string id = item.localId;
  pending_[id] = Pending{std::move(item), base};
  refused_.erase(id);
  co_await drain(id);
  co_return refused_.erase(id) == 0;
}

platform::Task<void> JournalNotifier::drain(std::string id) {
  if (auto running = draining_.find(id); running != draining_.end()) {
    auto waitFor = running->second;
    try {
      co_await platform::guarded(life_, waitFor->task());
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (...) {
      // The failed write's caller hears of it; this version is drained below.
    }
    if (pending_.count(id) && !draining_.count(id) && !deleted_.count(id)) co_await drain(id);
    co_return;
  }
  auto done = std::make_shared<platform::Completer<void>>();
  draining_[id] = done;
  std::exception_ptr failure;
  try {
    for (;;) {
      if (deleted_.count(id)) break;
      auto it = pending_.find(id);
      if (it == pending_.end()) break;
      JournalItem version = std::move(it->second.item);
      std::optional<int64_t> base = it->second.base;
      pending_.erase(it);
      version.updatedAtMs = journalNowMs();
      version.dirty = true;
      const std::optional<int64_t> written = co_await platform::guarded(life_, repo_->saveItem(version, base));
      if (deleted_.count(id)) break;
      // The view takes the stored stamp: the editor's next save stands on it, and once the push
      // has cleared the dirty mark any other stamp would make that save look stale.
      if (written) version.updatedAtMs = *written;
      if (!written && base) {
        // Edited from a copy another device has replaced: show the newer one instead.
        refused_.insert(id);
        auto view = co_await platform::guarded(life_, repo_->loadView());
        if (const JournalItem* newer = view.find(id)) {
          JournalItem copy = *newer;
          patch([&](const JournalViewState& v) { return v.upsertItem(copy); });
        }
        continue;
      }
      patch([&](const JournalViewState& v) { return v.upsertItem(version); });
      startSync();
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  draining_.erase(id);
  done->complete();
  if (failure) std::rethrow_exception(failure);
  if (pending_.count(id) && !deleted_.count(id)) co_await drain(id);
}

platform::Task<JournalItem> JournalNotifier::createItem(JournalKind kind) {
  JournalItem item = co_await platform::guarded(life_, repo_->createItem(kind, ""));
  patch([&](const JournalViewState& v) { return v.upsertItem(item); });
  startSync();
  co_return item;
}

platform::Task<void> JournalNotifier::deleteItem(std::string localId) {
  deleted_.insert(localId);
  pending_.erase(localId);
  co_await platform::guarded(life_, repo_->deleteItem(localId));
  patch([&](const JournalViewState& v) { return v.removeItem(localId); });
  startSync();
}

platform::Task<JournalAttachment> JournalNotifier::addAttachment(std::string fileName, std::string itemLocalId,
                                                                 std::string mimeType, std::string sourcePath) {
  JournalAttachment a = co_await platform::guarded(life_, repo_->addAttachment(fileName, itemLocalId, mimeType, sourcePath));
  patch([&](const JournalViewState& v) {
    const JournalItem* item = v.find(itemLocalId);
    if (!item) return v;
    auto list = item->attachments;
    list.push_back(a);
    return v.upsertItem(item->copyWith({.attachments = list, .updatedAtMs = a.updatedAtMs, .dirty = true}));
  });
  startSync();
  co_return a;
}

platform::Task<void> JournalNotifier::saveProfile(JournalProfile profile) {
  JournalProfile stamped = profile.copyWith({.updatedAtMs = journalNowMs(), .dirty = true});
  co_await platform::guarded(life_, repo_->saveProfile(stamped));
  patch([&](const JournalViewState& v) { return v.copyWith(std::nullopt, stamped); });
  startSync();
}

}  // namespace vantrel
