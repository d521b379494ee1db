#pragma once
// The phone gallery's entry points for other features: the full-screen picker page, the same page
// reduced to one picture, and file picking through the in-app file explorer. Each asks nothing of
// a desktop session (none at once).
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/core/gallery/ut_gallery_item.h"
#include "platform/async/task.h"

namespace vantrel {

class FeatureRegistry;

// Pushes the picker page; the chosen items in pick order, or none when it was left with back.
platform::Task<std::optional<std::vector<UtGalleryItem>>> pickUbuntuTouchGalleryItems(std::string actionLabel,
                                                                                      std::string title);
// The first chosen item that is not a video, or none.
platform::Task<std::optional<std::string>> pickUbuntuTouchImagePath(std::string actionLabel, std::string title);

// In an Ubuntu Touch session the in-app file explorer with these endings; elsewhere none at once.
platform::Task<std::optional<std::vector<std::string>>> pickUbuntuTouchFiles(std::set<std::string> allowedEndings,
                                                                             std::string title,
                                                                             bool allowMultiple = false);
// The endings the composer browses with outside the gallery.
const std::set<std::string>& utComposerBrowseEndings();

// The file explorer, installed by the media screens (they own its page).
using UtFileExplorerPick = std::function<platform::Task<std::optional<std::vector<std::string>>>(
    bool allowMultiple, std::optional<std::set<std::string>> endings, std::optional<std::string> title)>;
void setUtFileExplorerPick(UtFileExplorerPick pick);

void registerGalleryPickersFeature(FeatureRegistry& registry);

}  // namespace vantrel
