/*
 * Reads a release manifest entry into a checked record and works out what the update screens show
 * from a snapshot. fromJson rejects wrongly typed fields, usable then tells whether the entry can
 * be offered, and downloadUrl builds its address. Snapshots are changed by copying: copyWith
 * applies a set of changes to a copy, and the remaining methods derive progress and visibility
 * from the fields without storing anything.
 */
#include "application/models/app_update/remote_release_info.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

// A missing or null key counts as 0, while text such as "12" throws. Fractions are cut toward
// zero: 12.7 gives 12 and -3.9 gives -3.
std::int64_t integerPart(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return 0;
  if (!it->is_number()) throw std::invalid_argument(std::string("RemoteReleaseInfo: ") + key + " is not a number");
  if (it->is_number_integer()) return it->get<std::int64_t>();
  const double d = it->get<double>();
  // The bound lies just under the 64-bit limit of about 9.22e18, because casting a larger or
  // non-finite double to an integer is undefined.
  if (!std::isfinite(d) || std::fabs(d) > 9.0e18) throw std::invalid_argument(std::string("RemoteReleaseInfo: bad ") + key);
  return static_cast<std::int64_t>(std::trunc(d));
}

std::string text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string("RemoteReleaseInfo: ") + key + " is not text");
  return it->get<std::string>();
}

}  // namespace

std::string_view updatePlatformName(UpdatePlatform p) {
  switch (p) {
    case UpdatePlatform::android: return "android";
    case UpdatePlatform::windows: return "windows";
    case UpdatePlatform::ios: return "ios";
    case UpdatePlatform::linux: return "linux";
    case UpdatePlatform::ubuntuTouch: return "ubuntuTouch";
  }
  // Covers a value outside the enumerators, which the switch lets through.
  return "linux";
}

bool updatePlatformAllowsInAppDownload(UpdatePlatform p) {
  // Written as an exclusion, so a platform added to the enum is allowed unless it is named here
  // too.
  return p != UpdatePlatform::android && p != UpdatePlatform::ios;
}

RemoteReleaseInfo RemoteReleaseInfo::fromJson(const nlohmann::json& j) {
  // Needed first, because find() on an array or a number just reports the key as absent and the
  // result would be an empty release.
  if (!j.is_object()) throw std::invalid_argument("RemoteReleaseInfo: not an object");
  RemoteReleaseInfo r;
  r.buildNumber = integerPart(j, "buildNumber");
  r.label = text(j, "label");
  r.file = text(j, "file");
  r.sizeBytes = integerPart(j, "sizeBytes");
  r.sha256 = text(j, "sha256");
  // Lower case lets digests be compared as plain strings; the GLib function ignores the locale.
  std::transform(r.sha256.begin(), r.sha256.end(), r.sha256.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  // The results are dropped on purpose: these two calls only make a wrongly typed version or
  // publishedAt throw.
  text(j, "version");
  text(j, "publishedAt");
  if (auto it = j.find("changelog"); it != j.end() && it->is_array()) {
    // Entries that aren't strings are kept as their JSON text, so 3 becomes "3". A changelog that
    // isn't an array is ignored, not rejected.
    for (const auto& line : *it) r.changelog.push_back(line.is_string() ? line.get<std::string>() : line.dump());
  }
  return r;
}

bool RemoteReleaseInfo::usable() const {
  return buildNumber > 0 && !file.empty() && file != "." && file != ".." && file.find('/') == std::string::npos &&
         file.find('\\') == std::string::npos;
}

std::string RemoteReleaseInfo::downloadUrl(const std::string& base) const {
  // With no extra characters allowed and UTF-8 not let through, "app 1.deb" becomes "app%201.deb".
  // The result belongs to the caller, hence g_free after the copy.
  char* escaped = g_uri_escape_string(file.c_str(), nullptr, FALSE);
  std::string out = base + escaped;
  g_free(escaped);
  return out;
}

AppUpdateSnapshot AppUpdateSnapshot::copyWith(const Changes& c) const {
  AppUpdateSnapshot s = *this;
  if (c.phase) s.phase = *c.phase;
  if (c.installedBuildNumber) s.installedBuildNumber = *c.installedBuildNumber;
  if (c.installedLabel) s.installedLabel = *c.installedLabel;
  // The change is an optional inside an optional: an unset outer one keeps the release, while a
  // set outer one holding nothing clears it. previousRelease works the same way, so neither needs
  // a clear flag.
  if (c.installedRelease) s.installedRelease = *c.installedRelease;
  if (c.remote) s.remote = *c.remote;
  // Must stay after the assignment above; that order is what makes the clear flag win when both
  // are given. The other clear flags rely on it too.
  if (c.clearRemote) s.remote.reset();
  if (c.previousRelease) s.previousRelease = *c.previousRelease;
  if (c.rollbackMode) s.rollbackMode = *c.rollbackMode;
  if (c.errorMessage) s.errorMessage = *c.errorMessage;
  if (c.clearError) s.errorMessage.reset();
  if (c.bytesReceived) s.bytesReceived = *c.bytesReceived;
  if (c.totalBytes) s.totalBytes = *c.totalBytes;
  if (c.eta) s.eta = *c.eta;
  if (c.clearEta) s.eta.reset();
  if (c.localFilePath) s.localFilePath = *c.localFilePath;
  if (c.clearLocalFile) s.localFilePath.reset();
  if (c.lastCheckedAt) s.lastCheckedAt = *c.lastCheckedAt;
  if (c.skippedBuildNumber) s.skippedBuildNumber = *c.skippedBuildNumber;
  return s;
}

double AppUpdateSnapshot::progress() const {
  // An unknown size gives 0 and avoids dividing by zero. Otherwise 50 of 200 bytes gives 0.25, and
  // the clamp holds 250 of 200 at 1.
  if (totalBytes < 1) return 0;
  return std::clamp(static_cast<double>(bytesReceived) / static_cast<double>(totalBytes), 0.0, 1.0);
}

bool AppUpdateSnapshot::offeredBuildSkipped() const {
  // Skipping a build also skips older ones: with 120 skipped, an offer of 118 or 120 is hidden and
  // 121 is shown. Zero means nothing was skipped, and testing remote first guards the dereference.
  return remote && skippedBuildNumber >= 1 && skippedBuildNumber >= remote->buildNumber;
}

bool AppUpdateSnapshot::showHomeCard() const {
  switch (phase) {
    case AppUpdatePhase::downloading:
    // A download under way or finished shows the card even for a skipped build; the skip matters
    // only while the update is merely offered.
    case AppUpdatePhase::downloadComplete: return true;
    case AppUpdatePhase::updateAvailable: return !offeredBuildSkipped();
    default: return false;
  }
}

bool AppUpdateSnapshot::showHomeUpdateBanner(UpdatePlatform platform) const {
  return platform != UpdatePlatform::android && showHomeCard();
}

}  // namespace vantrel
