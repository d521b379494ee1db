#pragma once
// The wallpapers kept on this device: the ids the user has downloaded (a preference the storage
// page lists and clears) and the folder that holds their files. The chat background never relies
// on the set; it asks the disk.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

inline constexpr const char* kChatWallpaperDownloadedKey = "chat_wallpaper_downloaded";

class ChatWallpaperDownloads : public platform::state::Notifier<std::set<std::string>> {
 public:
  std::set<std::string> build() override;
  // Adds the id and writes the preference; nothing when it is there already.
  void markDownloaded(const std::string& id);
  // Keeps only the ids in `ids`; writes the preference only when that removed some.
  void retainOnly(const std::set<std::string>& ids);
  // Empties the set and writes the preference.
  void clearAll();
};
extern const platform::state::NotifierProvider<ChatWallpaperDownloads> chatWallpaperDownloadsProvider;

// <data dir>/one.brennic.vantrel/chat_wallpapers: one sub-folder per category.
std::filesystem::path chatWallpapersDirectory();
// The length of every file under the folder (links not followed); 0 when it is missing or on any
// failure. Blocking: call it on a worker.
std::int64_t chatWallpapersDiskBytes();
// Deletes the folder with its contents and makes it again, empty; failures are ignored. Blocking.
void clearChatWallpapersDisk();

}  // namespace vantrel
