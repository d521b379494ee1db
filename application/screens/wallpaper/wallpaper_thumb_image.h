#pragma once
// Where a catalog picture comes from for the store's views: the wallpaper's own file when it is
// preferred and present, else the store's thumbnail cache (the catalog's url), handed to `show`
// once it is on disk. `show` runs only while `tasks` lives.
#include <functional>
#include <optional>
#include <string>

#include "application/core/appearance/wallpaper_catalog.h"
#include "platform/async/guarded.h"
#include "platform/state/provider_container.h"

namespace vantrel {

void loadCatalogPicture(platform::TaskScope& tasks, platform::state::ProviderContainer& container,
                        const ChatBackgroundImage& image, bool preferLocal,
                        std::function<void(const std::string& path)> show);

}  // namespace vantrel
