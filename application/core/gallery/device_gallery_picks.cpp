/*
 * Maps picked ids back to assets and holds the flyout memory as one function-local static. The
 * memory has no lock of its own, and callers get a reference to the shared object itself.
 */
#include "application/core/gallery/device_gallery_picks.h"

#include <map>

namespace vantrel {

std::vector<DeviceGalleryAsset> deviceAssetsInPickOrder(const std::vector<std::string>& selectedIds,
                                                       const std::vector<DeviceGalleryAsset>& assets) {
  // Holds pointers into `assets`, which stays unchanged for the whole call; with duplicate ids the
  // first asset wins.
  std::map<std::string, const DeviceGalleryAsset*> byId;
  for (const auto& a : assets) byId.emplace(a.id, &a);
  std::vector<DeviceGalleryAsset> out;
  for (const auto& id : selectedIds)
    if (auto it = byId.find(id); it != byId.end()) out.push_back(*it->second);
  return out;
}

// Touches just the two id sets; `recent` and `libraryCount` stay as the last load left them.
void RecentGalleryFlyoutMemory::prune(const std::vector<DeviceGalleryAsset>& assets) {
  std::set<std::string> ids;
  for (const auto& a : assets) ids.insert(a.id);
  std::erase_if(sent, [&](const std::string& id) { return !ids.count(id); });
  std::erase_if(pending, [&](const std::string& id) { return !ids.count(id); });
}

RecentGalleryFlyoutMemory& recentGalleryFlyoutMemory() {
  static RecentGalleryFlyoutMemory m;
  return m;
}

}  // namespace vantrel
