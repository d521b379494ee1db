#include "application/core/chat/file_cards/apk_icon.h"

#include <archive.h>
#include <archive_entry.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace vantrel {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = c == '\\' ? '/' : static_cast<char>(g_ascii_tolower(c));
  return s;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isTraversalName(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  return name == ".." || startsWith(name, "../") || name.find("/../") != std::string::npos || endsWith(name, "/..");
}

struct ArchiveDeleter {
  void operator()(archive* a) const {
    if (a) archive_read_free(a);
  }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

std::optional<std::string> readCapped(archive* a, std::size_t cap) {
  std::string out;
  char buf[16 * 1024];
  while (true) {
    const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > cap) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Two passes over the same source: the first scores the names, the second reads the winner.
std::optional<ApkLauncherIcon> extractWith(const std::function<ArchivePtr()>& open) {
  std::optional<std::pair<int, std::size_t>> best;  // score, index
  {
    auto a = open();
    if (!a) return std::nullopt;
    archive_entry* e = nullptr;
    for (std::size_t i = 0; archive_read_next_header(a.get(), &e) == ARCHIVE_OK; ++i) {
      const char* p = archive_entry_pathname(e);
      if (archive_entry_filetype(e) == AE_IFREG && p) {
        const int score = scoreApkLauncherEntry(p);
        if (score >= 0 && (!best || score > best->first)) best = std::make_pair(score, i);
      }
      archive_read_data_skip(a.get());
    }
  }
  if (!best) return std::nullopt;
  auto a = open();
  if (!a) return std::nullopt;
  archive_entry* e = nullptr;
  for (std::size_t i = 0; archive_read_next_header(a.get(), &e) == ARCHIVE_OK; ++i) {
    if (i != best->second) {
      archive_read_data_skip(a.get());
      continue;
    }
    auto bytes = readCapped(a.get(), kApkIconMaxBytes);
    if (!bytes || bytes->empty()) return std::nullopt;
    const char* p = archive_entry_pathname(e);
    return ApkLauncherIcon{std::move(*bytes), endsWith(lower(p ? p : ""), ".webp") ? "webp" : "png"};
  }
  return std::nullopt;
}

}  // namespace

int scoreApkLauncherEntry(const std::string& entryName) {
  const std::string path = lower(entryName);
  if (isTraversalName(path)) return -1;
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (path.find("res/mipmap") == std::string::npos && path.find("res/drawable") == std::string::npos) return -1;
  if (!endsWith(path, ".png") && !endsWith(path, ".webp")) return -1;
  if (!startsWith(base, "ic_launcher") && !startsWith(base, "ic_app") && !startsWith(base, "launcher_icon") &&
      !startsWith(base, "app_icon")) {
    return -1;
  }
  if (base.find("monochrome") != std::string::npos || base.find("background") != std::string::npos) return -1;
  int score = 10;
  const std::pair<const char*, int> densities[] = {{"xxxhdpi", 60}, {"xxhdpi", 50}, {"xhdpi", 40}, {"hdpi", 30}, {"mdpi", 20}};
  for (const auto& [d, s] : densities) {
    if (path.find(d) != std::string::npos) {
      score = s;
      break;
    }
  }
  if (path.find("mipmap") != std::string::npos) score += 8;
  if (base == "ic_launcher.png" || base == "ic_launcher.webp") score += 20;
  // "foreground" holds "round"; it is looked for first so a foreground image gets its own bonus.
  else if (base.find("foreground") != std::string::npos) score += 12;
  else if (base.find("round") != std::string::npos) score += 8;
  return score;
}

std::optional<ApkLauncherIcon> extractApkLauncherIcon(const std::string& packageBytes) {
  if (packageBytes.empty()) return std::nullopt;
  return extractWith([&]() -> ArchivePtr {
    ArchivePtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), packageBytes.data(), packageBytes.size()) != ARCHIVE_OK) return nullptr;
    return a;
  });
}

std::optional<std::string> extractApkLauncherIconToPath(const std::string& packagePath) {
  if (!g_file_test(packagePath.c_str(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  auto icon = extractWith([&]() -> ArchivePtr {
    ArchivePtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), packagePath.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
    return a;
  });
  if (!icon) return std::nullopt;
  const std::string target = packagePath + ".launcher." + icon->extension;
  // Written under a temporary name and renamed, so a reader never sees half an icon.
  if (!g_file_set_contents(target.c_str(), icon->bytes.data(), static_cast<gssize>(icon->bytes.size()), nullptr)) {
    return std::nullopt;
  }
  return target;
}

std::string apkDownloadKey(const std::optional<std::string>& url, const std::optional<std::string>& name) {
  auto trimmed = [](const std::optional<std::string>& s) {
    if (!s) return std::string();
    const auto b = s->find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return std::string();
    return s->substr(b, s->find_last_not_of(" \t\r\n\f\v") - b + 1);
  };
  if (auto u = trimmed(url); !u.empty()) return u;
  if (auto n = trimmed(name); !n.empty()) return n;
  return "apk";
}

double quantizeApkProgress(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  return std::round(std::clamp(fraction, 0.0, 1.0) * 100.0) / 100.0;
}

}  // namespace vantrel
