#include "application/core/home/desktop_share_handoff.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "platform/async/clock.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShareFile = "--share-file=";
constexpr std::string_view kShareHandoff = "--share-handoff=";

std::optional<std::string> argValue(const std::string& arg, std::string_view prefix) {
  const std::string t = trimmedText(arg);
  if (t.rfind(prefix, 0) != 0) return std::nullopt;
  return trimmedText(t.substr(prefix.size()));
}

bool staleHandoff(const nlohmann::json& doc) {
  if (!doc.contains("createdAt") || !doc["createdAt"].is_string()) return false;
  const std::string text = doc["createdAt"].get<std::string>();
  if (text.empty()) return false;
  GTimeZone* local = g_time_zone_new_local();
  GDateTime* created = g_date_time_new_from_iso8601(text.c_str(), local);
  g_time_zone_unref(local);
  if (!created) return false;
  const auto createdUs = g_date_time_to_unix(created) * 1000000LL + g_date_time_get_microsecond(created);
  g_date_time_unref(created);
  const auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                         platform::clock().wallNow().time_since_epoch())
                         .count();
  return nowUs - createdUs > kDesktopShareHandoffMaxAgeSeconds * 1000000LL;
}

std::string normalisedPath(const std::string& path) {
  std::string n = fs::path(path).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

}  // namespace

bool desktopSharePendingRequested(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--share-pending") return true;
  }
  return !parseDesktopShareFileArgs(args).empty() || parseDesktopShareHandoffArg(args).has_value();
}

std::vector<std::string> parseDesktopShareFileArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    if (auto v = argValue(a, kShareFile); v && !v->empty()) out.push_back(*v);
  }
  return out;
}

std::optional<std::string> parseDesktopShareHandoffArg(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (auto v = argValue(a, kShareHandoff); v && !v->empty()) return v;
  }
  return std::nullopt;
}

std::optional<std::string> desktopShareHandoffFolder() {
  const char* home = g_getenv("HOME");
  const std::string h = trimmedText(home ? home : "");
  if (h.empty()) return std::nullopt;
  return (fs::path(h) / ".local/share/brindlo").string();
}

std::optional<std::string> defaultDesktopShareHandoffPath() {
  auto folder = desktopShareHandoffFolder();
  if (!folder) return std::nullopt;
  return (fs::path(*folder) / "vantrel-share.json").string();
}

bool isInsideDesktopShareHandoffFolder(const std::string& path) {
  const auto folder = desktopShareHandoffFolder();
  if (!folder || path.empty()) return false;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(*folder, ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  // Directly or deeper inside the folder, never the folder itself.
  const auto rel = target.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::vector<std::string> readDesktopShareHandoffPaths(const std::string& path) {
  std::error_code ec;
  if (!isInsideDesktopShareHandoffFolder(path)) {
    g_message("desktop share handoff refused: %s is not inside the hand-off folder", path.c_str());
    return {};
  }
  if (!fs::is_regular_file(path, ec)) return {};
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the hand-off file");
    std::stringstream buf;
    buf << in.rdbuf();
    in.close();
    // Deleted before its content is looked at: a hand-off is used at most once, even when broken.
    if (!fs::remove(path, ec) || ec) throw std::runtime_error("cannot delete the hand-off file");
    const auto doc = platform::json::parseOrThrow(buf.str());
    if (!doc.is_object()) return {};
    if (staleHandoff(doc)) return {};
    if (!doc.contains("files") || !doc["files"].is_array()) return {};
    std::vector<std::string> out;
    for (const auto& f : doc["files"]) {
      std::string text = f.is_string() ? f.get<std::string>() : f.dump();
      text = trimmedText(text);
      if (!text.empty()) out.push_back(text);
    }
    return out;
  } catch (const std::exception& e) {
    g_message("desktop share handoff read failed: %s", e.what());
    fs::remove(path, ec);
    return {};
  }
}

std::string messageTypeForLocalSharePath(const std::string& path) {
  if (isImagePath(path)) return "image";
  if (isVideoPath(path)) return "video";
  if (isAudioPath(path)) return "audio";
  return "file";
}

std::optional<IncomingShareFile> incomingShareFileFromLocalPath(const std::string& path) {
  const std::string trimmed = trimmedText(path);
  if (trimmed.empty()) return std::nullopt;
  const std::string p = normalisedPath(trimmed);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  IncomingShareFile item;
  item.path = p;
  item.type = messageTypeForLocalSharePath(p);
  item.name = fs::path(p).filename().string();
  return item;
}

std::vector<IncomingShareFile> consumeDesktopShareHandoff(const std::vector<std::string>& args) {
  const bool requested = desktopSharePendingRequested(args);
  const auto defaultPath = defaultDesktopShareHandoffPath();
  std::error_code ec;
  const bool defaultExists = defaultPath && fs::exists(*defaultPath, ec);
  if (!requested && !defaultExists) return {};
  std::vector<std::string> paths = parseDesktopShareFileArgs(args);
  const auto explicitHandoff = parseDesktopShareHandoffArg(args);
  const auto handoff = explicitHandoff ? explicitHandoff : defaultPath;
  if (handoff) {
    for (auto& p : readDesktopShareHandoffPaths(*handoff)) paths.push_back(std::move(p));
  }
  std::set<std::string> seen;
  std::vector<IncomingShareFile> out;
  for (const auto& p : paths) {
    const std::string n = normalisedPath(trimmedText(p));
    if (n.empty() || !seen.insert(n).second) continue;
    if (auto item = incomingShareFileFromLocalPath(n)) out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace vantrel
