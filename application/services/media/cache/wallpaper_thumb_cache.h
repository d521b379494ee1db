#pragma once
// The wallpaper store's small cache of catalog pictures, apart from the wallpaper folder: files
// kept 90 days since last use, 400 at most, beside the media cache ("vantrel_wallpaper_thumbs").
// Pictures on the server's origin are fetched with the REST client's credentials, any other
// host's without them; one download per picture at a time.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class ApiClient;
class FileCacheStore;

namespace WallpaperThumbCache {

inline constexpr const char* kCacheKey = "vantrel_wallpaper_thumbs";

// Created on first use (and again when the media cache's roots move, as tests do).
std::shared_ptr<FileCacheStore> manager();
// The cached file of a catalog picture's url (a server path or an absolute URL), downloaded
// first when missing; none when it is no http(s) URL or the download fails.
platform::Task<std::optional<std::filesystem::path>> fetch(std::shared_ptr<ApiClient> api, std::string url);
// Empties it (the storage page's clearing of wallpapers); never fails.
void clear();

}  // namespace WallpaperThumbCache
}  // namespace vantrel
