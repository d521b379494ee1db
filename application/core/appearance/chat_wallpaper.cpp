#include "application/core/appearance/chat_wallpaper.h"

#include "application/core/appearance/chat_wallpaper_downloads.h"

#include <glib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "platform/async/single_flight.h"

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

// A relative path of plain segments: none empty, "." or "..", no "\\" and no control character.
bool safeRelativePath(const std::string& s) {
  if (s.empty() || s.front() == '/') return false;
  std::size_t start = 0;
  while (true) {
    const auto slash = s.find('/', start);
    const std::string seg = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (unsigned char c : seg)
      if (c < 0x20 || c == 0x7F || c == '\\') return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Writes `bytes` to a fresh file beside `file` (created exclusively, never through a link) and
// renames it into place, so a half-written file never counts as present.
bool writeFileAtomically(const fs::path& file, const std::string& bytes) {
  std::random_device rd;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path tmp = file.string() + "." + std::to_string(rd()) + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, file, ec);
    if (!ok || ec) {
      fs::remove(tmp, ec);
      return false;
    }
    return true;
  }
  return false;
}

// One download per local file: a second ask for the same file waits for the first.
std::map<std::string, platform::SingleFlight<std::optional<std::string>>>& downloadsByPath() {
  static std::map<std::string, platform::SingleFlight<std::optional<std::string>>> flights;
  return flights;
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

double wallpaperSliderToOpacity(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return clampWallpaperOpacity(t <= 0.5 ? t / 0.5 * 0.3 : 0.3 + (t - 0.5) / 0.5 * 0.7);
}

double wallpaperOpacityToSlider(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  return opacity <= 0.3 ? opacity / 0.3 * 0.5 : 0.5 + (opacity - 0.3) / 0.7 * 0.5;
}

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
  // The parts come from the server: only plain relative segments make a file name, and the result
  // must still lie inside the wallpaper folder.
  if (!parts || !safeRelativePath(parts->first) || !safeRelativePath(parts->second)) return std::nullopt;
  const fs::path base = chatWallpapersDirectory().lexically_normal();
  const fs::path file = (base / parts->first / parts->second).lexically_normal();
  const auto rel = file.lexically_relative(base);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return file;
}

namespace {

platform::Task<std::optional<std::string>> downloadWallpaperFile(std::shared_ptr<ApiClient> api, fs::path file,
                                                                 std::pair<std::string, std::string> parts) {
  if (present(file)) co_return file.string();
  try {
    auto get = apiGet(*api, "/api/chat-backgrounds/file/" + platform::http::pathSegment(parts.first) + "/" +
                                platform::http::pathSegment(parts.second));
    const auto res = co_await std::move(get);
    if (res.body.empty()) co_return std::nullopt;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A link planted where a folder should be leads nowhere.
    const auto real = fs::weakly_canonical(file.parent_path(), ec);
    const auto base = fs::weakly_canonical(chatWallpapersDirectory(), ec);
    const auto rel = real.lexically_relative(base);
    if (ec || rel.empty() || *rel.begin() == "..") co_return std::nullopt;
    if (!writeFileAtomically(file, res.body)) co_return std::nullopt;
    co_return file.string();
  } catch (const std::exception& e) {
    g_debug("ChatWallpaper: download failed: %s", e.what());
    co_return std::nullopt;
  }
}

}  // namespace

platform::Task<std::optional<std::string>> ensureLocalWallpaperPath(std::shared_ptr<ApiClient> api, std::string id) {
  const auto file = localWallpaperFileFor(id);
  if (!file) co_return std::nullopt;
  if (present(*file)) co_return file->string();
  if (!api) co_return std::nullopt;
  auto parts = *parsePhotoWallpaperId(id);
  const std::string key = file->string();
  auto& flight = downloadsByPath()[key];
  auto run = flight.run([api, f = *file, parts]() { return downloadWallpaperFile(api, f, parts); });
  auto path = co_await std::move(run);
  if (auto it = downloadsByPath().find(key); it != downloadsByPath().end() && !it->second.inFlight())
    downloadsByPath().erase(it);
  co_return path;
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
