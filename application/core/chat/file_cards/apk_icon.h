#pragma once
// The launcher icon of an Android package, found by the names Android's build tools give it.
// The package is another person's archive: only ZIP, traversal names ignored, and the icon is
// read with a cap on its decompressed bytes.
#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

struct ApkLauncherIcon {
  std::string bytes;
  std::string extension;  // "png" or "webp"
};

inline constexpr std::size_t kApkIconMaxBytes = 2u * 1024 * 1024;

// -1 for an entry that is no launcher icon; otherwise higher is better (density, mipmap, name).
int scoreApkLauncherEntry(const std::string& entryName);
std::optional<ApkLauncherIcon> extractApkLauncherIcon(const std::string& packageBytes);
// The same, streaming the package from disk (blocking: run it on a worker).
std::optional<ApkLauncherIcon> extractApkLauncherIconFromFile(const std::string& packagePath);
// Streams the package from disk and writes the icon to "<package>.launcher.<ext>"; its path.
std::optional<std::string> extractApkLauncherIconToPath(const std::string& packagePath);

// The media URL trimmed, else the name trimmed, else "apk".
std::string apkDownloadKey(const std::optional<std::string>& url, const std::optional<std::string>& name);
// The fraction clamped to 0..1 and rounded to hundredths.
double quantizeApkProgress(double fraction);

}  // namespace vantrel
