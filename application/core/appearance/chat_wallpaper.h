#pragma once
// A conversation's photo wallpaper: which photo, how strongly it shows and what it is washed
// toward (from the user's per-conversation state), and its local file, downloaded on demand into
// the application's wallpaper folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/models/social/conversation_me_state.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// "photo:<folder>/<file>": both parts non-empty, no ".." segment.
std::optional<std::pair<std::string, std::string>> parsePhotoWallpaperId(const std::optional<std::string>& id);
bool isPhotoWallpaperId(const std::optional<std::string>& id);
// Two decimals, 0.01 .. 1.0.
double clampWallpaperOpacity(double v);

enum class WallpaperDimTint { white, gray, black };
unsigned wallpaperDimTintColour(WallpaperDimTint t);  // opaque ARGB

std::optional<std::string> resolveChatWallpaperId(const ConversationMeState& s);
// The playlist when it holds two or more photos, else empty.
std::vector<std::string> resolveChatWallpaperPlaylist(const ConversationMeState& s);
double resolveChatWallpaperOpacity(const ConversationMeState& s);  // 0.3 without a photo or a value
WallpaperDimTint resolveChatWallpaperDimTint(const ConversationMeState& s);

// <data dir>/one.brennic.vantrel/chat_wallpapers/<folder>/<file>; none for another id.
std::optional<std::filesystem::path> localWallpaperFileFor(const std::string& id);
// The present local file (longer than zero bytes), downloading it first when missing; none when
// the id is no photo wallpaper or the download fails.
platform::Task<std::optional<std::string>> ensureLocalWallpaperPath(std::shared_ptr<ApiClient> api, std::string id);

}  // namespace vantrel
