#pragma once
// What the composer's recent-gallery flyouts share and how they send: the nine items shown last,
// the items sent from a flyout and those being sent (process-wide, in memory), and the pick chain
// of one flyout: picks start their sending in tap order, each only once the one before it is
// queued (or ended), so uploads enter the queue in tap order and may then run side by side.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::size_t kUtFlyoutItems = 9;

struct UtFlyoutShared {
  std::vector<UtGalleryItem> recentCache;
  std::set<std::string> sentIds;
  std::set<std::string> pendingIds;
};
UtFlyoutShared& utFlyoutShared();
void resetUtFlyoutSharedForTesting();

// Shows the first nine as the flyouts' recent items; marks of paths no longer among them go.
void utFlyoutShowRecent(const std::vector<UtGalleryItem>& items);
// Drops the marks of paths that are not among `shown`.
void utFlyoutPruneMarks(const std::vector<UtGalleryItem>& shown);

// The composer's background send: the item, the action to call once its upload is queued, and
// whether to close the composer's panels; yields whether the item was sent.
using UtFlyoutSendFn =
    std::function<platform::Task<bool>(UtGalleryItem item, std::function<void()> onQueued, bool closePanels)>;

class UtFlyoutPicks {
 public:
  UtFlyoutPicks(UtFlyoutSendFn send, std::function<void()> repaint);
  // The picks already started go on (their sends belong to the composer); only the repaint goes.
  ~UtFlyoutPicks();
  UtFlyoutPicks(const UtFlyoutPicks&) = delete;
  UtFlyoutPicks& operator=(const UtFlyoutPicks&) = delete;

  // A tap: starts the pick without waiting for it; a failure goes to the uncaught-error handler.
  void pick(const UtGalleryItem& item);
  // Ends once the send action has given its result (or failed, which is passed on).
  platform::Task<void> enqueuePick(UtGalleryItem item, bool allowResend = false);
  // One pick after another, each allowed to resend, each awaited to its end.
  platform::Task<void> sendSelected(std::vector<UtGalleryItem> items);

 private:
  struct Chain;
  static platform::Task<void> runPick(std::shared_ptr<Chain> chain, UtGalleryItem item, bool allowResend);
  std::shared_ptr<Chain> chain_;
};

}  // namespace vantrel
