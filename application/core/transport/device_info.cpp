/*
 * Works out how this process describes itself: platform, device label and client label, plus
 * window resolution and memory texts. Detection reads the session type, host name and first
 * realized window, then passes them to pure formatting rules that can be called with any input.
 * Each missing input has a fallback, such as a generic device name or a label without resolution.
 * The one piece of shared state is the replaceable Ubuntu Touch test.
 */
#include "application/core/transport/device_info.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "application/core/transport/app_version.h"

namespace vantrel {

namespace {

// Holds the installed session test. An empty function means none is installed, and isUbuntuTouch
// then looks at the environment instead.
std::function<bool()>& ubuntuTouchTest() {
  static std::function<bool()> test;
  return test;
}

std::string lowerTrimEnv(const char* name) {
  const char* v = g_getenv(name);
  std::string s = v ? v : "";
  // g_strstrip edits its argument in place and returns a pointer into it, so it works on a copy.
  // The lowered text is a separate allocation, which is why both are freed.
  gchar* copy = g_strdup(s.c_str());
  gchar* t = g_ascii_strdown(g_strstrip(copy), -1);
  std::string out = t;
  g_free(t);
  g_free(copy);
  return out;
}

// Fallback until the shell installs the full session test: a Lomiri shell in the environment.
bool hasLomiriShell() {
  const std::string desktop = lowerTrimEnv("XDG_CURRENT_DESKTOP");
  const std::string session = lowerTrimEnv("XDG_SESSION_DESKTOP");
  return desktop.find("lomiri") != std::string::npos || desktop.find("unity") != std::string::npos ||
         session.find("lomiri") != std::string::npos || session.find("ubuntu-touch") != std::string::npos;
}

bool isUbuntuTouch() {
  auto& t = ubuntuTouchTest();
  return t ? t() : hasLomiriShell();
}

std::optional<std::string> hostName() {
  char buf[256] = {};
  // The zeroed buffer and the length one short of its size keep the name terminated even if it is
  // cut. An empty name counts as no name.
  if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return std::nullopt;
  return std::string(buf);
}

// Searches from the start after each removal, so a match formed by joining the two sides goes too.
// The part must not be empty: an empty one would be found forever.
std::string removeAll(std::string s, const std::string& part) {
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part)) s.erase(at, part.size());
  return s;
}

// Utf-8 aware length: the middle dot counts as one character.
std::size_t charCount(const std::string& s) { return g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())); }

struct WindowSize {
  double width = 0, height = 0, dpr = 1;
};

// The first toplevel window of the interface, in physical pixels.
std::optional<WindowSize> firstWindowSize() {
  // Without a display there are no windows to ask, and callers then get an empty resolution.
  if (!gdk_display_get_default()) return std::nullopt;
  GList* list = gtk_window_list_toplevels();
  std::optional<WindowSize> out;
  for (GList* l = list; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    // A window that is not realized yet is passed over for the next one.
    if (!gtk_widget_get_realized(w)) continue;
    const double dpr = gtk_widget_get_scale_factor(w);
    // GTK reports logical sizes, so they are multiplied by the scale: 400 by 800 at scale 2
    // becomes 800 by 1600.
    out = WindowSize{gtk_widget_get_allocated_width(w) * dpr, gtk_widget_get_allocated_height(w) * dpr, dpr};
    break;
  }
  // Frees the list cells only; the windows still belong to GTK.
  g_list_free(list);
  return out;
}

std::string roundedText(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

}  // namespace

void DeviceInfo::setUbuntuTouchSessionTest(std::function<bool()> test) { ubuntuTouchTest() = std::move(test); }

std::string DeviceInfo::labelFor(const std::string& platform, const std::optional<std::string>& host,
                                 const std::optional<std::string>& computerName) {
  const bool haveHost = host && !host->empty();
  // Only the Linux and Ubuntu Touch labels use the shortened name, so "desk.local" becomes "desk
  // (Linux)". The Windows and Mac labels keep the host as given.
  const std::string name = haveHost ? removeAll(*host, ".local") : std::string();
  if (platform == "linux") return haveHost ? name + " (Linux)" : "Linux PC";
  if (platform == "ubuntouch") return haveHost ? name + " (Ubuntu Touch)" : "Ubuntu Touch";
  if (platform == "windows") {
    if (computerName && !computerName->empty()) return *computerName + " (Windows)";
    return haveHost ? *host + " (Windows)" : "Windows PC";
  }
  if (platform == "macos") return haveHost ? *host + " (Mac)" : "Mac";
  if (platform == "android") return "Android phone";
  if (platform == "ios") return "iPhone";
  return "Unknown device";
}

// Joins version, platform and resolution, as in "v2.8.2-260930-linux · 1920×1080@1", which is 33
// characters. Above 64 characters the whole resolution is dropped rather than cut; the base itself
// is not shortened. Ubuntu Touch is written "ubitouch" here, unlike in the platform field.
std::string DeviceInfo::buildClientLabel(const std::string& versionLabel, const std::string& platform,
                                         const std::string& resolution) {
  const std::string base = versionLabel + "-" + (platform == "ubuntouch" ? std::string("ubitouch") : platform);
  if (resolution.empty()) return base;
  const std::string full = base + " · " + resolution;
  return charCount(full) <= 64 ? full : base;
}

std::string DeviceInfo::formatDpr(double ratio) {
  if (std::floor(ratio) == ratio) return std::to_string(static_cast<long long>(ratio));
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  // Uses a point as the decimal sign in every locale. The trailing zeros then go, so 1.5 passes
  // through "1.50" to "1.5", and 1.001 through "1.00" and "1." to "1".
  g_ascii_formatd(buf, sizeof buf, "%.2f", ratio);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string DeviceInfo::screenResolution(double w, double h, double dpr) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return "";
  return roundedText(w) + "×" + roundedText(h) + "@" + formatDpr(dpr);
}

std::string DeviceInfo::screenResolutionDetail(double w, double h, double dpr) {
  // The ratio is checked too because the logical size divides by it: 800 by 1600 at 2 gives
  // "800×1600 (400×800 @2×)".
  if (!(w > 0) || !(h > 0) || !(dpr > 0)) return "";
  return roundedText(w) + "×" + roundedText(h) + " (" + roundedText(w / dpr) + "×" + roundedText(h / dpr) + " @" +
         formatDpr(dpr) + "×)";
}

std::string DeviceInfo::screenResolutionSync() {
  auto s = firstWindowSize();
  return s ? screenResolution(s->width, s->height, s->dpr) : "";
}

std::string DeviceInfo::screenResolutionDetailSync() {
  auto s = firstWindowSize();
  return s ? screenResolutionDetail(s->width, s->height, s->dpr) : "";
}

std::string DeviceInfo::clientLabelSync() {
  return buildClientLabel(appVersionLabel(), platformName(isUbuntuTouch()), screenResolutionSync());
}

platform::Task<DeviceInfo> DeviceInfo::detect() { return platform::readyTask(detectSync()); }

DeviceInfo DeviceInfo::detectSync() {
  const std::string platform = platformName(isUbuntuTouch());
  return DeviceInfo(platform, labelFor(platform, hostName()),
                    buildClientLabel(cachedAppVersionLabel(), platform, screenResolutionSync()));
}

std::string DeviceInfo::formatByteCount(std::int64_t n) {
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  if (n < 1024) return std::to_string(n) + " B";
  // 1048576 bytes give "1.0 MB" and 1536 give "1.5 KB", with a decimal point in every locale.
  if (n >= 1048576) return std::string(g_ascii_formatd(buf, sizeof buf, "%.1f", static_cast<double>(n) / 1048576.0)) + " MB";
  return std::string(g_ascii_formatd(buf, sizeof buf, "%.1f", static_cast<double>(n) / 1024.0)) + " KB";
}

std::optional<std::int64_t> DeviceInfo::processMemoryRssBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  // The first two fields of statm are the total and resident sizes, counted in pages. If either
  // cannot be read, there is no result.
  if (!(statm >> size >> resident)) return std::nullopt;
  const long page = sysconf(_SC_PAGESIZE);
  // 5000 resident pages of 4096 bytes give 20480000. The fixed page size is used only when sysconf
  // reports none.
  const std::int64_t bytes = static_cast<std::int64_t>(resident) * (page > 0 ? page : 4096);
  if (bytes < 1) return std::nullopt;
  return bytes;
}

}  // namespace vantrel
