/*
 * Picks which of a conversation's wallpaper photos is drawn and moves to the next one on a timer.
 * Each redraw calls frame(), which stores the settings and, while no photo of the playlist is
 * shown, spawns a resolve task to find one. Once a photo is up, restartTimerIfNeeded() keeps the
 * periodic timer and the prefetch going, and each tick runs advance(). Both paths record the photo
 * in shownId_ and shownPath_ and ask for a redraw, which leads back to frame(). Slow steps are
 * coroutines in tasks_, and flags keep ticks and prefetches from overlapping.
 */
#include "application/core/appearance/chat_wallpaper_rotation.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "application/core/appearance/chat_wallpaper.h"
#include "platform/async/delay.h"

namespace vantrel {

namespace {

bool contains(const std::vector<std::string>& v, const std::string& id) {
  return std::find(v.begin(), v.end(), id) != v.end();
}

// The list from `start`, wrapping round to the ids before it; the whole list when it is absent.
std::vector<std::string> orderedFrom(const std::vector<std::string>& list, const std::string& start) {
  const auto at = std::find(list.begin(), list.end(), start);
  if (at == list.end()) return list;
  // With a, b, c and start b this gives b, c, a.
  std::vector<std::string> out(at, list.end());
  out.insert(out.end(), list.begin(), at);
  return out;
}

// Same length, no id twice in the cycle, every playlist id in it.
bool sameMembers(const std::vector<std::string>& cycle, const std::vector<std::string>& playlist) {
  // Order is ignored: the cycle b, a, c still fits the playlist a, b, c, so a mere reordering of
  // the playlist keeps the shuffled pass going.
  if (cycle.size() != playlist.size()) return false;
  const std::set<std::string> seen(cycle.begin(), cycle.end());
  if (seen.size() != cycle.size()) return false;
  return std::all_of(playlist.begin(), playlist.end(), [&](const std::string& id) { return seen.count(id) > 0; });
}

}  // namespace

ChatWallpaperRotation::ChatWallpaperRotation(ChatWallpaperRotationHooks hooks, bool ticksAllowed)
    : hooks_(std::move(hooks)), ticksAllowed_(ticksAllowed) {}

ChatWallpaperRotation::Frame ChatWallpaperRotation::frame(const ChatWallpaperSettings& s) {
  settings_ = s;
  if (s.playlist.size() < 2) {
    timer_.cancel();
    // The lone photo is recorded as the shown one. When a second photo joins the playlist, the key
    // is still the same id and nothing cross-fades.
    if (s.activeId && s.localPath && (shownId_ != s.activeId || shownPath_ != s.localPath)) {
      shownId_ = s.activeId;
      shownPath_ = s.localPath;
    }
    return {s.localPath, s.activeId.value_or(s.localPath.value_or(std::string()))};
  }
  const auto onScreen = shownId_ ? shownId_ : s.activeId;
  // Before the first resolve ends there is no recorded path, so the active photo's known local
  // file fills the gap.
  std::optional<std::string> file = shownPath_;
  if (!file && onScreen == s.activeId) file = s.localPath;
  if (!shownPath_) scheduleResolve();
  else if (!shownId_ || !s.activeId) restartTimerIfNeeded();
  else if (contains(s.playlist, *shownId_)) restartTimerIfNeeded();
  else scheduleResolve();  // the photo on screen left the playlist
  return {file, shownId_.value_or(file.value_or(std::string()))};
}

void ChatWallpaperRotation::setTicksAllowed(bool allowed) {
  // Before the first frame() the stored playlist is empty, so allowing ticks then starts no timer.
  if (allowed == ticksAllowed_) return;
  ticksAllowed_ = allowed;
  if (allowed) restartTimerIfNeeded();
  else timer_.cancel();
}

void ChatWallpaperRotation::setRouteVisible(bool visible) {
  routeVisible_ = visible;
  if (visible) restartTimerIfNeeded();
  else timer_.cancel();
}

void ChatWallpaperRotation::scheduleResolve() {
  // Redraws that arrive before the task has got going share one resolve.
  if (resolveScheduled_) return;
  resolveScheduled_ = true;
  tasks_.spawn(resolve(settings_.activeId, settings_.playlist));
}

platform::Task<void> ChatWallpaperRotation::resolve(std::optional<std::string> activeId,
                                                    std::vector<std::string> playlist) {
  // Giving up the turn first keeps the redraw hook from being called inside frame(). The flag
  // drops before the download, so a playlist change during a slow one can start another resolve.
  co_await platform::yieldToMain();
  resolveScheduled_ = false;
  try {
    co_await ensureShowing(std::move(activeId), std::move(playlist));
  } catch (const std::exception&) {
    // A photo that cannot be had leaves the current one; the timer tries again.
  }
  restartTimerIfNeeded();
}

platform::Task<void> ChatWallpaperRotation::ensureShowing(std::optional<std::string> activeId,
                                                          std::vector<std::string> playlist) {
  std::vector<std::string> list = playlist;
  if (list.size() < 2) list = isPhotoWallpaperId(activeId) ? std::vector<std::string>{*activeId} : std::vector<std::string>{};
  if (list.empty()) {
    if (shownId_ || shownPath_) {
      shownId_.reset();
      shownPath_.reset();
      if (hooks_.redraw) hooks_.redraw();
    }
    co_return;
  }
  const std::string start = activeId && contains(list, *activeId) ? *activeId : list.front();
  if (shownId_ == start && shownPath_) co_return;
  // An id that yields no path gives way to the next one, but an exception ends the whole walk and
  // is caught in resolve().
  for (auto& id : orderedFrom(list, start)) {
    // Nested in a spawned task, which drops only its own frame: a chat closed during the
    // download would otherwise resume this on the freed rotation.
    auto ensure = hooks_.ensure(id);
    const auto path = co_await platform::guarded(tasks_, std::move(ensure));
    if (!path) continue;
    if (shownId_ == id && shownPath_ == path) co_return;
    // Set directly and not through show(), so a photo found by resolving is not passed to the
    // remember hook.
    shownId_ = id;
    shownPath_ = path;
    if (hooks_.redraw) hooks_.redraw();
    co_return;
  }
}

void ChatWallpaperRotation::restartTimerIfNeeded() {
  const auto playlist = settings_.playlist;
  const auto seconds = settings_.rotateSeconds;
  if (playlist.size() < 2 || !ticksAllowed_ || !routeVisible_) {
    timer_.cancel();
    timerPlaylist_ = playlist;
    timerSeconds_ = seconds;
    return;
  }
  // Called on every pass, since a changed playlist needs its files even when the timer stays as it
  // is; an unchanged list returns at once.
  schedulePrefetch(playlist);
  // A mere redraw keeps the running timer and its phase.
  if (timer_.isActive() && timerPlaylist_ == playlist && timerSeconds_ == seconds) return;
  timerPlaylist_ = playlist;
  timerSeconds_ = seconds;
  timer_ = platform::Timer::periodic(std::chrono::seconds(seconds), [this] { tasks_.spawn(advance()); });
}

void ChatWallpaperRotation::schedulePrefetch(const std::vector<std::string>& playlist) {
  if (playlist.size() < 2) {
    prefetchList_.reset();
    return;
  }
  if (prefetchList_ == playlist) return;
  prefetchList_ = playlist;
  // A loop already running compares the list after its fetch and picks up the new one itself.
  if (prefetching_ || !hooks_.prefetch) return;
  prefetching_ = true;
  tasks_.spawn(prefetchLoop());
}

platform::Task<void> ChatWallpaperRotation::prefetchLoop() {
  try {
    co_await platform::yieldToMain();
    // A newer playlist given meanwhile is taken on the next pass.
    while (prefetchList_ && prefetchList_->size() >= 2) {
      const auto copy = *prefetchList_;
      auto fetch = hooks_.prefetch(copy);
      co_await std::move(fetch);
      // If the list changed during the fetch, the copy no longer matches and the loop goes round
      // again with the newer one.
      if (prefetchList_ == copy) break;
    }
  } catch (...) {
    // Cleared on failure too; left set, it would block the prefetch of every later playlist.
    prefetching_ = false;
    throw;
  }
  prefetching_ = false;
}

platform::Task<void> ChatWallpaperRotation::advance() {
  // A tick that lands while an earlier one is still downloading is dropped, not queued.
  if (!ticksAllowed_ || !routeVisible_ || advancing_) co_return;
  if (settings_.playlist.size() < 2) co_return;
  advancing_ = true;
  try {
    co_await advanceSteps();
  } catch (...) {
    advancing_ = false;
    throw;
  }
  advancing_ = false;
}

platform::Task<void> ChatWallpaperRotation::advanceSteps() {
  const auto playlist = settings_.playlist;
  const bool shuffle = settings_.shuffle;
  // A copy, because cycleFor() may return a reference to cycle_, which is replaced below when a
  // pass ends.
  const std::vector<std::string> cycle = cycleFor(playlist, shuffle);
  const std::optional<std::string> current = shownId_ ? shownId_ : settings_.activeId;
  // Stays 0 when the current photo is not in the cycle.
  std::size_t index = 0;
  if (current)
    if (auto at = std::find(cycle.begin(), cycle.end(), *current); at != cycle.end())
      index = static_cast<std::size_t>(at - cycle.begin());
  const auto& onScreen = current;
  if (shuffle) {
    // Only files already on disk are taken here, and the search does not wrap: with a, b, c, d and
    // b shown it tries c, then d, and then the pass is over.
    for (std::size_t i = index + 1; i < cycle.size(); ++i) {
      if (cycle[i] == onScreen) continue;
      if (auto path = hooks_.localPath(cycle[i])) {
        show(cycle[i], *path);
        co_return;
      }
    }
    // The pass is over: the next one in a new order, never starting with the photo just shown.
    cycle_ = shuffleWallpaperCycle(playlist, current);
    auto first = showFirstLocal(*cycle_, current);
    (void)co_await std::move(first);
    co_return;
  }
  const std::size_t n = cycle.size();
  // Wraps round the playlist: with three photos and index 2 it tries 0, 1, 2. The last step
  // returns to index itself, which matters when the current photo is not in the list.
  for (std::size_t i = 1; i <= n; ++i) {
    const auto& id = cycle[(index + i) % n];
    if (id == onScreen) continue;
    if (auto path = hooks_.localPath(id)) {
      show(id, *path);
      co_return;
    }
  }
  // No other photo is local, so just the next one is downloaded; if that gives no path, the screen
  // keeps its photo until a later tick.
  const std::string next = cycle[(index + 1) % n];
  if (next == onScreen) co_return;
  auto ensure = hooks_.ensure(next);
  if (auto path = co_await platform::guarded(tasks_, std::move(ensure))) show(next, *path);
}

const std::vector<std::string>& ChatWallpaperRotation::cycleFor(const std::vector<std::string>& playlist, bool shuffle) {
  if (!shuffle) {
    // Dropping the order means that turning shuffle on again begins with a pass in playlist order.
    cycle_.reset();
    return playlist;
  }
  // The first pass runs in playlist order, the later ones shuffled.
  if (!cycle_ || !sameMembers(*cycle_, playlist)) cycle_ = playlist;
  return *cycle_;
}

platform::Task<bool> ChatWallpaperRotation::showFirstLocal(std::vector<std::string> cycle,
                                                           std::optional<std::string> exclude) {
  // The disk is searched through the whole cycle before any download, so a photo that can be shown
  // at once wins over an earlier one that must be fetched. Both parameters are copies, as cycle_
  // may change while this is suspended.
  for (const auto& id : cycle) {
    if (id == exclude) continue;
    if (auto path = hooks_.localPath(id)) {
      show(id, *path);
      co_return true;
    }
  }
  for (const auto& id : cycle) {
    if (id == exclude) continue;
    auto ensure = hooks_.ensure(id);
    if (auto path = co_await platform::guarded(tasks_, std::move(ensure))) {
      show(id, *path);
      co_return true;
    }
  }
  co_return false;
}

void ChatWallpaperRotation::show(const std::string& id, const std::string& path) {
  // Id and path change together before the redraw, because frame() reads both.
  shownId_ = id;
  shownPath_ = path;
  if (hooks_.redraw) hooks_.redraw();
  if (hooks_.remember) hooks_.remember(id);
}

}  // namespace vantrel
