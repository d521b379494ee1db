#pragma once
// The media screens as pages of the root navigator: the file explorer's three entry functions,
// the album page, their registration and the chat rows' album card. A page's argument is its
// inputs as JSON; a page closes with its result.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/models/chat/gallery_album_ref.h"
#include "platform/async/task.h"

namespace vantrel {

class FeatureRegistry;

// One chosen file, or none.
platform::Task<std::optional<std::string>> pickFileExplorerFile();
// The chosen files in selection order, or none when the page closed without a choice.
platform::Task<std::optional<std::vector<std::string>>> pickFileExplorerFiles(
    bool allowMultiple, std::optional<std::set<std::string>> allowedExtensions, std::optional<std::string> title);
// The folder "Save here" was pressed in, or none.
platform::Task<std::optional<std::string>> pickFileExplorerFolder();
// Pushes the album's page (the album bubble's tap).
void openGalleryAlbumPage(const GalleryAlbumRef& album, const std::string& conversationId);

void registerMediaScreensFeature(FeatureRegistry& r);

}  // namespace vantrel
