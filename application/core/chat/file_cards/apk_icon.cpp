/*
 * Finds an Android package's launcher icon by scoring entry names and then reading just the best
 * one, with a size cap. Memory and file sources share one search, which gets a function that opens
 * a fresh reader for each pass. The download key and the progress rounding used by download
 * tracking live here as well.
 */
#include "application/core/chat/file_cards/apk_icon.h"
#include "application/core/chat/file_cards/zip_reader.h"
#include "application/core/common/text_trim.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vantrel {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Two passes over the same source: the first scores the names, the second reads the winner.
std::optional<ApkLauncherIcon> extractWith(const std::function<std::optional<ZipReader>()>& open) {
  std::optional<std::pair<int, std::size_t>> best;  // score, index among the files
  {
    // The block closes the first reader before the second is opened.
    auto zip = open();
    if (!zip) return std::nullopt;
    std::size_t i = 0;
    for (auto name = zip->nextFile(); name; name = zip->nextFile(), ++i) {
      const int score = scoreApkLauncherEntry(*name);
      // Strictly greater, so among equal scores the earliest entry wins.
      if (score >= 0 && (!best || score > best->first)) best = std::make_pair(score, i);
    }
  }
  if (!best) return std::nullopt;
  auto zip = open();
  if (!zip) return std::nullopt;
  std::size_t i = 0;
  for (auto name = zip->nextFile(); name; name = zip->nextFile(), ++i) {
    // The winner is found again by position, which still singles out one entry if names repeat.
    // Both passes must therefore count in the same way.
    if (i != best->second) continue;
    auto bytes = zip->readCapped(kApkIconMaxBytes);
    // An unreadable, oversized or empty winner ends the search; the runner-up is not tried.
    if (!bytes || bytes->empty()) return std::nullopt;
    return ApkLauncherIcon{std::move(*bytes), endsWith(*name, ".webp") ? "webp" : "png"};
  }
  return std::nullopt;
}

}  // namespace

int scoreApkLauncherEntry(const std::string& entryName) {
  // All tests below look at the normalised name, so the traversal check and the matching see the
  // same text.
  const std::string path = normalisedZipEntryName(entryName);
  if (isTraversalZipEntryName(path)) return -1;
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (path.find("res/mipmap") == std::string::npos && path.find("res/drawable") == std::string::npos) return -1;
  if (!endsWith(path, ".png") && !endsWith(path, ".webp")) return -1;
  if (!startsWith(base, "ic_launcher") && !startsWith(base, "ic_app") && !startsWith(base, "launcher_icon") &&
      !startsWith(base, "app_icon")) {
    return -1;
  }
  // These are single layers of an adaptive icon and would not look like the app's icon on their
  // own.
  if (base.find("monochrome") != std::string::npos || base.find("background") != std::string::npos) return -1;
  // The score of an icon whose path names none of the densities, still above the -1 of a rejected
  // entry.
  int score = 10;
  // Densest first, because the match is by substring: "xxxhdpi" also contains "xxhdpi", "xhdpi"
  // and "hdpi".
  const std::pair<const char*, int> densities[] = {{"xxxhdpi", 60}, {"xxhdpi", 50}, {"xhdpi", 40}, {"hdpi", 30}, {"mdpi", 20}};
  for (const auto& [d, s] : densities) {
    if (path.find(d) != std::string::npos) {
      score = s;
      break;
    }
  }
  // "res/mipmap-xxhdpi/ic_launcher.png" scores 50 + 8 + 20 = 78 and beats
  // "res/mipmap-xxxhdpi/ic_launcher_round.png" with 60 + 8 + 8 = 76: the plain name can outweigh
  // one density step.
  if (path.find("mipmap") != std::string::npos) score += 8;
  if (base == "ic_launcher.png" || base == "ic_launcher.webp") score += 20;
  // "foreground" holds "round"; it is looked for first so a foreground image gets its own bonus.
  else if (base.find("foreground") != std::string::npos) score += 12;
  else if (base.find("round") != std::string::npos) score += 8;
  return score;
}

std::optional<ApkLauncherIcon> extractApkLauncherIcon(const std::string& packageBytes) {
  // Captures by reference, which holds because the search calls it only before returning.
  return extractWith([&] { return ZipReader::openMemory(packageBytes); });
}

std::optional<ApkLauncherIcon> extractApkLauncherIconFromFile(const std::string& packagePath) {
  if (!g_file_test(packagePath.c_str(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  return extractWith([&] { return ZipReader::openFile(packagePath); });
}

std::optional<std::string> extractApkLauncherIconToPath(const std::string& packagePath) {
  auto icon = extractApkLauncherIconFromFile(packagePath);
  if (!icon) return std::nullopt;
  const std::string target = packagePath + ".launcher." + icon->extension;
  // Written under a temporary name and renamed, so a reader never sees half an icon.
  if (!g_file_set_contents(target.c_str(), icon->bytes.data(), static_cast<gssize>(icon->bytes.size()), nullptr)) {
    return std::nullopt;
  }
  return target;
}

std::string apkDownloadKey(const std::optional<std::string>& url, const std::optional<std::string>& name) {
  if (auto u = trimmedText(url.value_or("")); !u.empty()) return u;
  if (auto n = trimmedText(name.value_or("")); !n.empty()) return n;
  // Downloads with neither URL nor name share this key, so they count as one.
  return "apk";
}

double quantizeApkProgress(double fraction) {
  // Must precede the clamp, which lets NaN through. Infinity also becomes 0, not 1; a plain 0.426
  // gives 0.43.
  if (!std::isfinite(fraction)) fraction = 0;
  return std::round(std::clamp(fraction, 0.0, 1.0) * 100.0) / 100.0;
}

}  // namespace vantrel
