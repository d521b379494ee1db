#pragma once
// The composer's device-gallery picks: picked ids back to their assets in pick order, and the
// recent-gallery flyout's memory that outlives each flyout (the last nine shown, the ids already
// sent and those being sent).
#include <set>
#include <string>
#include <vector>

#include "application/core/gallery/device_gallery.h"

namespace vantrel {

// For each selected id in order, its asset among `assets`; ids no longer there are skipped.
std::vector<DeviceGalleryAsset> deviceAssetsInPickOrder(const std::vector<std::string>& selectedIds,
                                                       const std::vector<DeviceGalleryAsset>& assets);

struct RecentGalleryFlyoutMemory {
  std::vector<DeviceGalleryAsset> recent;  // what the last successful load showed, at most nine
  int libraryCount = 0;
  std::set<std::string> sent;
  std::set<std::string> pending;
  // Drops sent and pending ids that are not among `assets`.
  void prune(const std::vector<DeviceGalleryAsset>& assets);
};

// The one memory of the process, shared by every flyout.
RecentGalleryFlyoutMemory& recentGalleryFlyoutMemory();

}  // namespace vantrel
