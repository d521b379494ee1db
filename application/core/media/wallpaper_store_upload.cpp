/*
 * Lists and creates wallpaper categories and uploads pictures into one of them, as coroutines over
 * the shared ApiClient. Answers are read defensively: the JSON type is checked before a value is
 * taken, and a category without an id counts as unusable. The list skips such a record, while
 * creation throws on it.
 */
#include "application/core/media/wallpaper_store_upload.h"

#include <filesystem>
#include <stdexcept>

#include "application/core/transport/api_client.h"
#include "application/core/upload/upload_mime_types.h"
#include "platform/http/request.h"
#include "platform/http/send_progress.h"

namespace vantrel {

namespace {

// Missing or non-string fields stay empty, so callers recognise an unusable record by its empty
// id.
WallpaperStoreCategory categoryOf(const nlohmann::json& j) {
  WallpaperStoreCategory c;
  if (j.is_object()) {
    if (j.contains("id") && j["id"].is_string()) c.id = j["id"].get<std::string>();
    if (j.contains("name") && j["name"].is_string()) c.name = j["name"].get<std::string>();
  }
  return c;
}

}  // namespace

platform::Task<std::vector<WallpaperStoreCategory>> fetchWallpaperStoreCategories(std::shared_ptr<ApiClient> api) {
  auto get = api->http().get("/api/chat-backgrounds/categories");
  const auto r = co_await std::move(get);
  std::vector<WallpaperStoreCategory> out;
  if (r.data.is_object() && r.data.contains("categories") && r.data["categories"].is_array())
    for (const auto& c : r.data["categories"]) {
      auto cat = categoryOf(c);
      if (!cat.id.empty()) out.push_back(std::move(cat));
    }
  co_return out;
}

platform::Task<WallpaperStoreCategory> createWallpaperStoreCategory(std::shared_ptr<ApiClient> api, std::string name) {
  auto post = api->http().post("/api/chat-backgrounds/categories", nlohmann::json{{"name", name}});
  const auto r = co_await std::move(post);
  // The new category may come wrapped, as {"category": {...}}, or as the bare object.
  auto cat = categoryOf(r.data.is_object() && r.data.contains("category") ? r.data["category"] : r.data);
  if (cat.id.empty()) throw std::runtime_error("The server answered without a category");
  co_return cat;
}

platform::Task<int> uploadFilesToWallpaperStoreCategory(std::shared_ptr<ApiClient> api, std::string categoryId,
                                                        std::vector<std::string> files,
                                                        std::function<void(double)> onProgress) {
  platform::http::MultipartBody body;
  for (const auto& f : files) {
    const std::string name = std::filesystem::path(f).filename().string();
    // The parts all share the field name "files"; the file name sent is the last path component,
    // without the local folders.
    body.parts.push_back({"files", name, guessUploadMimeType(f, "image", name, std::nullopt), {}, f});
  }
  platform::http::RequestOptions o;
  std::shared_ptr<platform::http::SendProgressHandle> progress;
  if (onProgress) {
    progress = std::make_shared<platform::http::SendProgressHandle>([onProgress](std::int64_t sent, std::int64_t total) {
      // An unknown or zero total reports nothing, which also avoids dividing by zero. 50 of 200
      // bytes gives 0.25.
      if (total > 0) onProgress(std::min(1.0, static_cast<double>(sent) / static_cast<double>(total)));
    });
    // The options carry just the handle's id, so the shared pointer above keeps the handle alive
    // in this coroutine until the answer is in.
    o.extras[platform::http::kSendProgressExtra] = progress->id();
  }
  auto post = api->http().postMultipart(
      "/api/chat-backgrounds/categories/" + platform::http::pathSegment(categoryId) + "/images", std::move(body),
      std::move(o));
  const auto r = co_await std::move(post);
  if (r.data.is_object() && r.data.contains("uploaded") && r.data["uploaded"].is_number_integer())
    co_return r.data["uploaded"].get<int>();
  // An answer without a whole-number "uploaded" counts as no images accepted.
  co_return 0;
}

}  // namespace vantrel
