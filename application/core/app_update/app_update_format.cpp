/*
 * Turns self-update values into display text and sorts change lines into tagged groups. Nothing is
 * kept between calls here except the compiled tag pattern. The error lookup and the tag parser
 * both trim and lower-case their input first, so the literals they compare against have to be
 * lower case.
 */
#include "application/core/app_update/app_update_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include <glib.h>

#include "application/core/errors/api_error_message.h"
#include "application/l10n/app_update_texts.h"

namespace vantrel {

namespace {

std::string fixed(double value, int decimals, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, value, unit);
  return buf;
}

std::string lower(std::string s) {
  // ASCII letters only, whatever the locale: the bytes of accented UTF-8 characters pass through
  // unchanged.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return s;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](const char* n) { return text.find(n) != std::string::npos; });
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  // All-blank input ends here; substr with npos as its start would throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

}  // namespace

std::string formatByteSize(std::int64_t bytes) {
  constexpr double kGiB = 1073741824.0, kMiB = 1048576.0;
  if (bytes >= 1073741824) return fixed(static_cast<double>(bytes) / kGiB, 2, " GB");
  if (bytes >= 1048576) return fixed(static_cast<double>(bytes) / kMiB, 1, " MB");
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // Whole kilobytes, rounded to nearest: 17408 gives "17 KB" and 1536 gives "2 KB".
  return std::to_string(std::llround(static_cast<double>(bytes) / 1024.0)) + " KB";
}

std::string formatByteSizeProgress(std::int64_t bytes) {
  std::string out;
  if (bytes < 1024) out = std::to_string(bytes) + " B";
  else if (bytes < 1048576) out = fixed(static_cast<double>(bytes) / 1024.0, 2, " KB");
  else if (bytes < 1073741824) out = fixed(static_cast<double>(bytes) / 1048576.0, 2, " MB");
  else out = fixed(static_cast<double>(bytes) / 1073741824.0, 2, " GB");
  // 1536 becomes "1.50 KB", 7 characters, and gets two spaces. Longer texts such as "1023.00 KB"
  // stay as they are.
  if (out.size() < 9) out.insert(0, 9 - out.size(), ' ');
  return out;
}

std::string formatEta(const std::optional<std::chrono::seconds>& eta) {
  if (!eta) return "\u2014";
  // A negative time shows as "0s". From one hour on the seconds are dropped: 4359 gives "1h 12m".
  const long long s = std::max<long long>(0, eta->count());
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string((s % 3600) / 60) + "m";
}

std::string formatAppUpdateErrorMessage(bool hu, const std::optional<std::string>& raw) {
  using T = AppUpdateText;
  auto say = [hu](T t) { return appUpdateText(t, hu); };
  if (!raw || trimmed(*raw).empty()) return say(T::errGeneric);
  const std::string t = lower(*raw);
  // The first match wins, so the order matters: specific wordings come before broad ones. The code
  // "previous_build_not_found" comes from AppUpdateNotifier::startDownload when a rollback target
  // is gone.
  if (containsAny(t, {"previous build not found", "previous_build_not_found"})) return say(T::errPreviousGone);
  if (containsAny(t, {"connection closed while receiving data", "connection reset"})) return say(T::errInterrupted);
  if (containsAny(t, {"software caused connection abort", "broken pipe"})) return say(T::errInterrupted);
  if (containsAny(t, {"no space", "disk full", "enospc", "not enough space"})) return say(T::errNoSpace);
  if (containsAny(t, {"checksum", "sha256", "integrity", "hash mismatch"})) return say(T::errVerification);
  if (containsAny(t, {"receive timeout", "connection timeout", "timed out", "took too long"})) return say(T::errTimedOut);
  // The transport's own words for a refused or failed connection stand for the socket error here.
  if (isTransientNetworkFailureMessage(*raw) ||
      containsAny(t, {"failed host lookup", "network is unreachable", "connection refused", "can't reach",
                      "connection error", "[connectionerror]"}))
    return say(T::errUnreachable);
  // Both parts are required; "not found" without 404 falls through to the generic sentence.
  if (t.find("not found") != std::string::npos && t.find("404") != std::string::npos) return say(T::errGone);
  if (containsAny(t, {"requestfailure", "error: null"})) return say(T::errInterrupted);
  return say(T::errGeneric);
}

std::vector<ChangelogGroup> parseChangelogGroups(const std::vector<std::string>& lines) {
  static const std::regex tag(R"(^\[(feature|bugfix|improvement)\]\s+(.+)$)", std::regex::icase);
  std::vector<std::string> by[4];
  for (const auto& raw : lines) {
    const std::string line = trimmed(raw);
    if (line.empty()) continue;
    std::smatch m;
    // The whole trimmed line must match, so a bare "[feature]" without text is kept as an ordinary
    // line under other.
    if (!std::regex_match(line, m, tag)) {
      by[3].push_back(line);
      continue;
    }
    const std::string name = lower(m[1].str());
    // Slots follow the order of ChangelogCategory, because the index is cast to it below.
    // "[BugFix] Crash" gives slot 2, bugfix; slot 3 collects untagged lines. Reordering the enum
    // means changing these numbers too.
    const int slot = name == "feature" ? 0 : name == "improvement" ? 1 : 2;
    by[slot].push_back(trimmed(m[2].str()));
  }
  std::vector<ChangelogGroup> out;
  for (int i = 0; i < 4; ++i)
    if (!by[i].empty()) out.push_back({static_cast<ChangelogCategory>(i), std::move(by[i])});
  return out;
}

int progressPercent(const AppUpdateSnapshot& s) {
  // Rounds before clamping: 0.996 shows as 100, and a progress above 1 stays at 100.
  return std::clamp(static_cast<int>(std::lround(s.progress() * 100)), 0, 100);
}

}  // namespace vantrel
