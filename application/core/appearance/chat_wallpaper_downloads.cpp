#include "application/core/appearance/chat_wallpaper_downloads.h"

#include <glib.h>

#include <vector>

#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

void store(const std::set<std::string>& ids) {
  // Written sorted by character code, which a std::set already is.
  platform::prefs::Preferences::instance().setStringList(kChatWallpaperDownloadedKey,
                                                         std::vector<std::string>(ids.begin(), ids.end()));
}

}  // namespace

std::set<std::string> ChatWallpaperDownloads::build() {
  const auto stored = platform::prefs::Preferences::instance().getStringList(kChatWallpaperDownloadedKey);
  if (!stored) return {};
  return std::set<std::string>(stored->begin(), stored->end());
}

void ChatWallpaperDownloads::markDownloaded(const std::string& id) {
  if (state().count(id)) return;
  auto next = state();
  next.insert(id);
  setState(next);
  store(next);
}

void ChatWallpaperDownloads::retainOnly(const std::set<std::string>& ids) {
  std::set<std::string> next;
  for (const auto& id : state())
    if (ids.count(id)) next.insert(id);
  if (next.size() == state().size()) return;
  setState(next);
  store(next);
}

void ChatWallpaperDownloads::clearAll() {
  setState({});
  store({});
}

const platform::state::NotifierProvider<ChatWallpaperDownloads> chatWallpaperDownloadsProvider(
    {.name = "chatWallpaperDownloads"});

fs::path chatWallpapersDirectory() { return fs::path(g_get_user_data_dir()) / "one.brennic.vantrel" / "chat_wallpapers"; }

std::int64_t chatWallpapersDiskBytes() {
  std::error_code ec;
  const fs::path dir = chatWallpapersDirectory();
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return 0;
  std::int64_t total = 0;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  if (ec) return 0;
  for (; it != end; it.increment(ec)) {
    if (ec) return 0;
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const auto n = it->file_size(ec);
    if (!ec) total += static_cast<std::int64_t>(n);
  }
  return total;
}

void clearChatWallpapersDisk() {
  std::error_code ec;
  const fs::path dir = chatWallpapersDirectory();
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
}

}  // namespace vantrel
