#pragma once
// The write side of a conversation's wallpaper: each change is a PATCH of the conversation's
// preferences, then the conversation's state is read again so every screen watching it redraws.
#include <optional>
#include <string>
#include <vector>

#include "application/core/appearance/chat_wallpaper.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

inline constexpr std::size_t kWallpaperPlaylistMax = 100;

const char* wallpaperDimTintName(WallpaperDimTint t);

// One photo alone (the playlist dropped), or with none no wallpaper; removing drops the server's
// playlist as well, so no rotation is left behind.
platform::Task<void> setConversationWallpaper(platform::state::ProviderContainer& container,
                                              std::string conversationId, std::optional<std::string> id,
                                              double opacity = 0.3, WallpaperDimTint tint = WallpaperDimTint::white);
// Appends the ids not yet in the rotation (the current photo starts it) and gives how many of them
// the rotation now holds: 0 when all were there or the rotation was already full.
platform::Task<int> addConversationWallpapersToPlaylist(platform::state::ProviderContainer& container,
                                                        std::string conversationId, std::vector<std::string> ids,
                                                        WallpaperDimTint tint, double opacity);
platform::Task<int> addConversationWallpaperToPlaylist(platform::state::ProviderContainer& container,
                                                       std::string conversationId, std::string id,
                                                       WallpaperDimTint tint, double opacity);

// Drops one photo from the rotation: one left stays alone with the rotation's look, none left
// removes the wallpaper.
platform::Task<void> removeConversationWallpaperFromPlaylist(platform::state::ProviderContainer& container,
                                                             std::string conversationId, std::string id);
// Single-key changes of the conversation's look and rotation.
platform::Task<void> setConversationWallpaperOpacity(platform::state::ProviderContainer& container,
                                                     std::string conversationId, double opacity);
platform::Task<void> setConversationWallpaperDimTint(platform::state::ProviderContainer& container,
                                                     std::string conversationId, WallpaperDimTint tint);
platform::Task<void> setConversationWallpaperShuffle(platform::state::ProviderContainer& container,
                                                     std::string conversationId, bool shuffle);
platform::Task<void> setConversationWallpaperRotateSeconds(platform::state::ProviderContainer& container,
                                                           std::string conversationId, std::int64_t seconds);

}  // namespace vantrel
