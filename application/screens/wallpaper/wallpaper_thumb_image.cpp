/*
 * Gives `show` the path of a catalog image, at once from the local file, or later from a spawned
 * task that fetches the thumbnail. An image with neither source never calls it.
 */
#include "application/screens/wallpaper/wallpaper_thumb_image.h"

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/data/state_inputs.h"
#include "application/services/media/cache/wallpaper_thumb_cache.h"

namespace vantrel {

void loadCatalogPicture(platform::TaskScope& tasks, platform::state::ProviderContainer& container,
                        const ChatBackgroundImage& image, bool preferLocal,
                        std::function<void(const std::string& path)> show) {
  if (preferLocal)
    if (auto local = localPathForWallpaperId(image.id)) {
      show(*local);
      return;
    }
  if (image.url.empty()) return;
  // The url is copied out because `image` is only a reference and the fetch can outlast this call.
  tasks.spawn([api = container.read(apiClientInputProvider), url = image.url,
               show = std::move(show)]() -> platform::Task<void> {
    auto fetch = WallpaperThumbCache::fetch(api, url);
    if (const auto path = co_await std::move(fetch)) show(path->string());
  });
}

}  // namespace vantrel
