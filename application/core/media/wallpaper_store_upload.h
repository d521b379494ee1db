#pragma once
// The wallpaper store's categories and the administrators' upload of pictures into one of them.
// The server refuses both changes to anyone who is not an administrator (403).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

struct WallpaperStoreCategory {
  std::string id;
  std::string name;
  bool operator==(const WallpaperStoreCategory&) const = default;
};

platform::Task<std::vector<WallpaperStoreCategory>> fetchWallpaperStoreCategories(std::shared_ptr<ApiClient> api);
platform::Task<WallpaperStoreCategory> createWallpaperStoreCategory(std::shared_ptr<ApiClient> api, std::string name);

// Posts the files to the category's images path as one multipart request, reporting the sent
// fraction (0..1); gives the number of images the server accepted.
platform::Task<int> uploadFilesToWallpaperStoreCategory(std::shared_ptr<ApiClient> api, std::string categoryId,
                                                        std::vector<std::string> files,
                                                        std::function<void(double)> onProgress = {});

}  // namespace vantrel
