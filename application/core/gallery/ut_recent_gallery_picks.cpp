/*
 * Sends picked items one behind the other, with process-wide marks by which a path already pending
 * is turned away. The public calls of UtFlyoutPicks all end in runPick(), which is static and
 * holds the chain by shared pointer, so a running pick survives its flyout. Each run leaves a task
 * of its own as the chain's tail and waits for the tail it found.
 */
#include "application/core/gallery/ut_recent_gallery_picks.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/async/completer.h"

namespace vantrel {

UtFlyoutShared& utFlyoutShared() {
  static UtFlyoutShared shared;
  return shared;
}

void resetUtFlyoutSharedForTesting() { utFlyoutShared() = UtFlyoutShared{}; }

void utFlyoutPruneMarks(const std::vector<UtGalleryItem>& shown) {
  auto& s = utFlyoutShared();
  const auto gone = [&shown](const std::string& path) {
    return std::none_of(shown.begin(), shown.end(), [&path](const UtGalleryItem& i) { return i.path == path; });
  };
  std::erase_if(s.sentIds, gone);
  std::erase_if(s.pendingIds, gone);
}

void utFlyoutShowRecent(const std::vector<UtGalleryItem>& items) {
  auto& s = utFlyoutShared();
  s.recentCache.assign(items.begin(), items.begin() + std::min(items.size(), kUtFlyoutItems));
  utFlyoutPruneMarks(s.recentCache);
}

struct UtFlyoutPicks::Chain {
  UtFlyoutSendFn send;
  std::function<void()> repaint;
  platform::Task<void> last = platform::readyTask();  // the previous pick's queued notice
};

UtFlyoutPicks::UtFlyoutPicks(UtFlyoutSendFn send, std::function<void()> repaint)
    : chain_(std::make_shared<Chain>()) {
  chain_->send = std::move(send);
  chain_->repaint = std::move(repaint);
}

UtFlyoutPicks::~UtFlyoutPicks() { chain_->repaint = {}; }

void UtFlyoutPicks::pick(const UtGalleryItem& item) { runPick(chain_, item, false).detach(); }

platform::Task<void> UtFlyoutPicks::enqueuePick(UtGalleryItem item, bool allowResend) {
  return runPick(chain_, std::move(item), allowResend);
}

platform::Task<void> UtFlyoutPicks::runPick(std::shared_ptr<Chain> chain, UtGalleryItem item, bool allowResend) {
  auto& s = utFlyoutShared();
  if (s.pendingIds.count(item.path)) co_return;
  if (!allowResend && s.sentIds.count(item.path)) co_return;
  s.pendingIds.insert(item.path);
  if (chain->repaint) chain->repaint();
  auto queued = std::make_shared<platform::Completer<void>>();
  // After taps A, B and C, B waits on A's task and C on B's. The swap comes before the first wait,
  // so the order of the calls fixes the order of the sends.
  platform::Task<void> before = std::exchange(chain->last, queued->task());
  std::exception_ptr failure;
  try {
    co_await std::move(before);
  } catch (...) {
    // An earlier notice cannot fail; whatever it carried is not this pick's business.
  }
  try {
    if (!chain->send) throw std::logic_error("no send action");
    auto send = chain->send(item, [queued] { queued->complete(); }, true);
    const bool sent = co_await std::move(send);
    // A resend that yields false also takes away the mark of an earlier send; a thrown failure
    // leaves that mark alone.
    if (sent) s.sentIds.insert(item.path);
    else s.sentIds.erase(item.path);
  } catch (...) {
    failure = std::current_exception();
  }
  // Covers a send that ended without reporting its upload as queued; the next pick would otherwise
  // wait for good.
  queued->complete();
  s.pendingIds.erase(item.path);
  if (chain->repaint) chain->repaint();
  if (failure) std::rethrow_exception(failure);
}

platform::Task<void> UtFlyoutPicks::sendSelected(std::vector<UtGalleryItem> items) {
  auto chain = chain_;
  for (auto& item : items) {
    // A failure is rethrown by the wait and ends the loop, so later items are not started.
    auto one = runPick(chain, std::move(item), true);
    co_await std::move(one);
  }
}

}  // namespace vantrel
