#pragma once
// The server's shared catalog of photo wallpapers, grouped in categories, as the store shows it:
// parsing (hostile names dropped), the images that count as new on this device, and the follow-up
// after each load that marks what is on disk and removes files that left the catalog.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"
#include "platform/state/providers.h"

namespace vantrel {

struct ChatBackgroundImage {
  std::string id;    // "photo:<category>/<file>"
  std::string file;
  std::string url;
  Timestamp uploadedAt{};
  std::string categoryId;
  bool operator==(const ChatBackgroundImage&) const = default;
};

struct ChatBackgroundCategory {
  std::string id;
  std::string displayName;
  std::vector<ChatBackgroundImage> images;
  bool operator==(const ChatBackgroundCategory&) const = default;
};

struct ChatBackgroundCatalog {
  std::vector<ChatBackgroundCategory> categories;     // those with images
  std::vector<ChatBackgroundCategory> allCategories;  // empty ones too
  Timestamp newBaseline{};
  const ChatBackgroundImage* findById(const std::optional<std::string>& id) const;
  // Uploaded after the baseline and within 7 days of `now`, newest first.
  std::vector<ChatBackgroundImage> newImages(Timestamp now) const;
  bool operator==(const ChatBackgroundCatalog&) const = default;
};

inline constexpr const char* kChatBackgroundBaselineKey = "chat_bg_new_baseline_ms";
inline constexpr const char* kChatBackgroundsPath = "/api/chat-backgrounds";

// "kitten_face" -> "Kitten face"; an id of underscores only stays as it is.
std::string formatWallpaperCategoryName(const std::string& id);
// Throws std::runtime_error for a body of the wrong shape. Images without an id or a file, or
// whose file or category is no safe local name, are dropped.
ChatBackgroundCatalog parseChatBackgroundCatalog(const nlohmann::json& body, Timestamp baseline);

// The signed-in user's catalog; loads again when invalidated. After a load with at least one image
// it marks the images present on disk as downloaded, forgets the others, and removes files that
// left the catalog; an empty or failed load removes nothing.
class ChatBackgroundCatalogNotifier : public platform::state::AsyncNotifier<ChatBackgroundCatalog> {
 public:
  platform::Task<ChatBackgroundCatalog> build() override;
};
extern const platform::state::AsyncNotifierProvider<ChatBackgroundCatalogNotifier> chatBackgroundCatalogProvider;

// Deletes files under the wallpaper folder that are not "<category>/<file>" of an image.
void pruneOrphanWallpaperFiles(const std::vector<ChatBackgroundCategory>& categories);

}  // namespace vantrel
