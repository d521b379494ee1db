/*
 * Turns the build's version and date stamp into labels, a build number, a next release version and
 * listing links. The parsing helpers split and read the version, and the label functions join it
 * with a stamp. Malformed version text raises no error: it falls back to 0 or comes back as given.
 */
#include "application/core/transport/app_version.h"

#include <glib.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "application/core/common/text_trim.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build"
#endif
// The build date; the build may pass its own.
#ifndef VANTREL_BUILD_STAMP
#define VANTREL_BUILD_STAMP "260930"
#endif
#ifndef VANTREL_KESSORY_WEB_HOST
#define VANTREL_KESSORY_WEB_HOST "kessory.app"
#endif

namespace vantrel {

namespace {

std::vector<std::string> splitDots(const std::string& v) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : v) {
    if (c == '.') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last part is pushed even when empty, so "2.8." gives three parts and an empty text gives
  // one.
  parts.push_back(cur);
  return parts;
}

int partValue(const std::string& s) {
  // More than nine digits count as 0, which keeps the value atoi reads within int.
  if (s.empty() || s.size() > 9) return 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  }
  return std::atoi(s.c_str());
}


}  // namespace

std::string appVersion() { return VANTREL_VERSION; }
std::string appBuildStamp() { return VANTREL_BUILD_STAMP; }

std::string appVersionLabel() {
  const std::string stamp = appBuildStamp();
  return stamp.empty() ? "v" + appVersion() : versionLabelForBuildStamp(stamp);
}

const std::string& cachedAppVersionLabel() {
  static const std::string label = appVersionLabel();
  return label;
}

platform::Task<std::string> resolveAppVersionLabel() { return platform::readyTask(std::string(cachedAppVersionLabel())); }

// 2.8.2 gives 20802. Numbers sort like versions only while minor and patch stay below 100.
int appBuildNumberFromSemver(const std::string& version) {
  auto parts = splitDots(version);
  if (parts.size() != 3) return 0;
  return partValue(parts[0]) * 10000 + partValue(parts[1]) * 100 + partValue(parts[2]);
}

int appBuildNumber() { return appBuildNumberFromSemver(appVersion()); }

std::string versionLabelForBuildStamp(const std::string& stamp) { return "v" + appVersion() + "-" + stamp; }

// A finished label such as "v2.8.2-260930" and unrecognised text come back merely trimmed; a bare
// six-digit stamp gets this build's version in front.
std::string formatResolvedVersionLabel(const std::string& text) {
  const std::string t = trimmedText(text);
  if (!t.empty() && t[0] == 'v' && t.find('-') != std::string::npos) return t;
  if (t.size() == 6 && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return versionLabelForBuildStamp(t);
  }
  return t;
}

// Minor and patch roll over after 9: 2.8.2 gives 2.8.3, 2.8.9 gives 2.9.0 and 2.9.9 gives 3.0.0.
// Text without exactly three parts is returned unchanged.
std::string bumpSemver(const std::string& version) {
  auto parts = splitDots(version);
  if (parts.size() != 3) return version;
  int major = partValue(parts[0]), minor = partValue(parts[1]), patch = partValue(parts[2]);
  if (patch < 9) {
    ++patch;
  } else if (minor + 1 < 10) {
    ++minor;
    patch = 0;
  } else {
    ++major;
    minor = patch = 0;
  }
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string bumpSemver() { return bumpSemver(appVersion()); }

std::string todayBuildStamp(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, so September 2026 is held as 126 and 8 and prints
  // as 2609.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string todayBuildStamp() { return todayBuildStamp(std::time(nullptr)); }

std::string nextReleaseVersionLabel() { return "v" + bumpSemver() + "-" + todayBuildStamp(); }

std::string kessoryNativeListingUri() { return "kessory://app/vantrel"; }

std::string kessoryHttpsListingUri() {
  const char* env = g_getenv("VANTREL_KESSORY_WEB_HOST");
  // A variable that is set but empty counts as unset. The value is a bare host, since the scheme
  // is added below.
  std::string host = env && *env ? env : VANTREL_KESSORY_WEB_HOST;
  return "https://" + host + "/app/vantrel";
}

}  // namespace vantrel
