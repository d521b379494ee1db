#include "application/core/appearance/chat_wallpaper.h"

#include "application/core/appearance/chat_wallpaper_downloads.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/core/transport/api_client.h"
#include "platform/http/client.h"
#include "platform/http/request.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

bool hasDotDotSegment(const std::string& s) {
  std::size_t start = 0;
  while (true) {
    const auto slash = s.find('/', start);
    if (s.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> parsePhotoWallpaperId(const std::optional<std::string>& id) {
  if (!id || id->rfind("photo:", 0) != 0) return std::nullopt;
  const std::string rest = id->substr(6);
  const auto slash = rest.find('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  std::string folder = rest.substr(0, slash), file = rest.substr(slash + 1);
  if (file.empty() || hasDotDotSegment(folder) || hasDotDotSegment(file)) return std::nullopt;
  return std::make_pair(std::move(folder), std::move(file));
}

bool isPhotoWallpaperId(const std::optional<std::string>& id) { return parsePhotoWallpaperId(id).has_value(); }

double clampWallpaperOpacity(double v) {
  if (!std::isfinite(v)) return 0.3;
  return std::clamp(std::round(v * 100) / 100, 0.01, 1.0);
}

std::int64_t clampWallpaperRotateSeconds(std::int64_t seconds) { return std::clamp<std::int64_t>(seconds, 15, 3600); }

unsigned wallpaperDimTintColour(WallpaperDimTint t) {
  switch (t) {
    case WallpaperDimTint::gray: return 0xFF9E9EA3;
    case WallpaperDimTint::black: return 0xFF000000;
    case WallpaperDimTint::white: break;
  }
  return 0xFFFFFFFF;
}

std::optional<std::string> resolveChatWallpaperId(const ConversationMeState& s) {
  return isPhotoWallpaperId(s.wallpaperId) ? s.wallpaperId : std::nullopt;
}

std::vector<std::string> resolveChatWallpaperPlaylist(const ConversationMeState& s) {
  if (!s.wallpaperIds || s.wallpaperIds->size() < 2) return {};
  return *s.wallpaperIds;
}

double resolveChatWallpaperOpacity(const ConversationMeState& s) {
  if (!resolveChatWallpaperId(s) || !s.wallpaperOpacity) return 0.3;
  return clampWallpaperOpacity(*s.wallpaperOpacity);
}

WallpaperDimTint resolveChatWallpaperDimTint(const ConversationMeState& s) {
  if (!resolveChatWallpaperId(s)) return WallpaperDimTint::white;
  if (s.wallpaperDimTint == std::optional<std::string>("gray")) return WallpaperDimTint::gray;
  if (s.wallpaperDimTint == std::optional<std::string>("black")) return WallpaperDimTint::black;
  return WallpaperDimTint::white;
}

bool resolveChatWallpaperShuffle(const ConversationMeState& s) {
  return !resolveChatWallpaperPlaylist(s).empty() && s.wallpaperShuffle != std::optional<bool>(false);
}

std::int64_t resolveChatWallpaperRotateSeconds(const ConversationMeState& s) {
  return clampWallpaperRotateSeconds(s.wallpaperRotateSeconds.value_or(60));
}

std::vector<std::string> shuffleWallpaperCycle(const std::vector<std::string>& ids,
                                               const std::optional<std::string>& keepOffFront) {
  std::vector<std::string> out = ids;
  if (out.size() < 2) return out;
  std::mt19937 rng{std::random_device{}()};
  std::shuffle(out.begin(), out.end(), rng);
  if (keepOffFront && out.front() == *keepOffFront) {
    std::string first = std::move(out.front());
    out.erase(out.begin());
    // Anywhere but the front, the end included.
    std::uniform_int_distribution<std::size_t> at(1, out.size());
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at(rng)), std::move(first));
  }
  return out;
}

bool wallpaperRotationLifecycleAllowsTicks(std::optional<AppLifecycle> state) {
  if (!state) return true;
  switch (*state) {
    case AppLifecycle::resumed:
    case AppLifecycle::inactive: return true;
    case AppLifecycle::paused:
    case AppLifecycle::hidden:
    case AppLifecycle::detached: return false;
  }
  return true;
}

std::optional<fs::path> localWallpaperFileFor(const std::string& id) {
  const auto parts = parsePhotoWallpaperId(id);
  if (!parts) return std::nullopt;
  return chatWallpapersDirectory() / parts->first / parts->second;
}

platform::Task<std::optional<std::string>> ensureLocalWallpaperPath(std::shared_ptr<ApiClient> api, std::string id) {
  const auto file = localWallpaperFileFor(id);
  if (!file) co_return std::nullopt;
  if (present(*file)) co_return file->string();
  if (!api) co_return std::nullopt;
  const auto parts = parsePhotoWallpaperId(id);
  try {
    auto get = apiGet(*api, "/api/chat-backgrounds/file/" + platform::http::pathSegment(parts->first) + "/" +
                                platform::http::pathSegment(parts->second));
    const auto res = co_await std::move(get);
    if (res.body.empty()) co_return std::nullopt;
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    // Written beside and renamed, so a half-written file never counts as present.
    const fs::path tmp = file->string() + ".part";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(res.body.data(), static_cast<std::streamsize>(res.body.size()));
      if (!out) co_return std::nullopt;
    }
    fs::rename(tmp, *file, ec);
    if (ec) co_return std::nullopt;
    co_return file->string();
  } catch (const std::exception& e) {
    g_debug("ChatWallpaper: download failed: %s", e.what());
    co_return std::nullopt;
  }
}

std::optional<std::string> localPathForWallpaperId(const std::string& id) {
  const auto file = localWallpaperFileFor(id);
  if (!file || !present(*file)) return std::nullopt;
  return file->string();
}

platform::Task<void> prefetchWallpaperPlaylist(std::shared_ptr<ApiClient> api, std::vector<std::string> ids) {
  for (auto& id : ids) {
    if (!isPhotoWallpaperId(id)) continue;
    auto ensure = ensureLocalWallpaperPath(api, std::move(id));
    (void)co_await std::move(ensure);
  }
}

platform::Task<void> setConversationWallpaperActiveId(platform::state::ProviderContainer& container,
                                                      std::string conversationId, std::string id) {
  const auto& me = container.read(conversationMeStateProvider(conversationId));
  const ConversationMeState* state = me.valueOrNull();
  if (!state) co_return;
  const auto playlist = resolveChatWallpaperPlaylist(*state);
  if (std::find(playlist.begin(), playlist.end(), id) == playlist.end() || state->wallpaperId == id) co_return;
  auto api = container.read(apiClientInputProvider);
  if (!api) co_return;
  try {
    platform::http::RequestOptions options;
    options.extras["silentApiError"] = true;
    auto patch = api->http().patch("/api/conversations/" + platform::http::pathSegment(conversationId) + "/prefs",
                                   nlohmann::json{{"wallpaperId", id}}, std::move(options));
    (void)co_await std::move(patch);
  } catch (const std::exception& e) {
    g_debug("ChatWallpaper: remembering the shown photo failed: %s", e.what());
  }
}

}  // namespace vantrel
