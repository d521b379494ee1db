#pragma once
// A conversation's photo wallpaper: which photo, how strongly it shows and what it is washed
// toward (from the user's per-conversation state), and its local file, downloaded on demand into
// the application's wallpaper folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/core/chat/chat_visibility.h"
#include "application/models/social/conversation_me_state.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class ApiClient;

// "photo:<folder>/<file>": both parts non-empty, no ".." segment.
std::optional<std::pair<std::string, std::string>> parsePhotoWallpaperId(const std::optional<std::string>& id);
bool isPhotoWallpaperId(const std::optional<std::string>& id);
// Two decimals, 0.01 .. 1.0.
double clampWallpaperOpacity(double v);
// 15 .. 3600 seconds.
std::int64_t clampWallpaperRotateSeconds(std::int64_t seconds);
// The dimmer's track spends its first half on 0 .. 0.3 and its second on 0.3 .. 1, so the usual
// 30 % sits in the middle. Slider to opacity is clamped like a stored opacity.
double wallpaperSliderToOpacity(double t);
double wallpaperOpacityToSlider(double opacity);

enum class WallpaperDimTint { white, gray, black };
unsigned wallpaperDimTintColour(WallpaperDimTint t);  // opaque ARGB

std::optional<std::string> resolveChatWallpaperId(const ConversationMeState& s);
// The playlist when it holds two or more photos, else empty.
std::vector<std::string> resolveChatWallpaperPlaylist(const ConversationMeState& s);
double resolveChatWallpaperOpacity(const ConversationMeState& s);  // 0.3 without a photo or a value
WallpaperDimTint resolveChatWallpaperDimTint(const ConversationMeState& s);
// On unless switched off, and only for a playlist.
bool resolveChatWallpaperShuffle(const ConversationMeState& s);
std::int64_t resolveChatWallpaperRotateSeconds(const ConversationMeState& s);  // 60 when absent, clamped

// A new random order of `ids`; `keepOffFront`, when given, is never first (two or more ids).
std::vector<std::string> shuffleWallpaperCycle(const std::vector<std::string>& ids,
                                               const std::optional<std::string>& keepOffFront = std::nullopt);
// Whether a playlist may advance in the app's lifecycle state (none: nothing reported yet).
bool wallpaperRotationLifecycleAllowsTicks(std::optional<AppLifecycle> state);

// <data dir>/one.brennic.vantrel/chat_wallpapers/<folder>/<file>; none for another id.
std::optional<std::filesystem::path> localWallpaperFileFor(const std::string& id);
// The present local file (longer than zero bytes), downloading it first when missing; none when
// the id is no photo wallpaper or the download fails.
platform::Task<std::optional<std::string>> ensureLocalWallpaperPath(std::shared_ptr<ApiClient> api, std::string id);
// The present local file, without downloading; none when missing or empty.
std::optional<std::string> localPathForWallpaperId(const std::string& id);
// Makes every photo of the list present, one after another; a failed download is passed over.
platform::Task<void> prefetchWallpaperPlaylist(std::shared_ptr<ApiClient> api, std::vector<std::string> ids);
// Remembers the playlist photo on screen so the chat reopens at it. Only for a playlist that
// holds the id and names another active photo; never fails and never reloads the state.
platform::Task<void> setConversationWallpaperActiveId(platform::state::ProviderContainer& container,
                                                      std::string conversationId, std::string id);

}  // namespace vantrel
