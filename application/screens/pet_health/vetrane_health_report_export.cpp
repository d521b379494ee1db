/*
 * Produces the health report PDF and looks after the folder it lives in. An export asks the server
 * first unless the app is offline, falls back to a PDF built from the local cache, then writes the
 * bytes under a dated name and clears out older reports. Sharing hands the file to a recorder when
 * one is set, else to the desktop's default application. The folder override and the share hook
 * are process-wide statics. Writing and removal both ask the same function for the folder, so they
 * agree on the place.
 */
#include "application/screens/pet_health/vetrane_health_report_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <regex>
#include <system_error>

#include <gio/gio.h>
#include <glib.h>

#include "application/core/common/posix_file.h"
#include "application/core/local_db/local_db.h"
#include "application/core/pet_health/vetrane_health_cache.h"
#include "application/core/pet_health/vetrane_health_report_payload.h"
#include "application/core/pet_health/vetrane_service.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_provider.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

fs::path& folderOverride() {
  static fs::path p;
  return p;
}

VetraneHealthReportShare& shareHook() {
  static VetraneHealthReportShare s;
  return s;
}

// Has to stay in step with vetraneHealthReportFilename: if the prefix or the ending changed there
// alone, the clean-up after a write and at sign-out would pass the reports by.
bool isReportName(const std::string& n) { return n.starts_with("vantrel-") && n.ends_with(".pdf"); }

// Written under a fresh exclusive name in the private folder, then renamed over the final one
// (a link planted there is replaced, never followed); the other reports in the folder go.
fs::path writeReport(const std::string& bytes, const std::string& name) {
  const fs::path dir = vetraneHealthReportsFolder();
  ensureOwnPrivateDir(dir, "health report folder");
  char suffix[16];
  g_snprintf(suffix, sizeof suffix, "%08x", g_random_int());
  const fs::path part = dir / (".part-" + std::string(suffix));
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Thrown ahead of the try block, because at this point there is no part file of this call to
  // unlink.
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "health report file");
  try {
    UniqueFd file(fd);
    writeFully(file.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The bytes are flushed before the rename, so that after a crash the final name does not stand
    // for a half-written report.
    if (::fsync(file.get()) != 0) throw std::system_error(errno, std::generic_category(), "health report flush");
    file.closeChecked();
    const fs::path final = dir / name;
    if (::rename(part.c_str(), final.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "health report name");
    // An older report that cannot be deleted does not fail the export: its error goes into ec,
    // which is not looked at.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const auto n = e.path().filename().string();
      // The new report is spared by its path. The part-file prefix is matched too, which sweeps up
      // what an interrupted run left.
      if (e.path() != final && (isReportName(n) || n.starts_with(".part-"))) fs::remove(e.path(), ec);
    }
    return final;
  } catch (...) {
    ::unlink(part.c_str());
    throw;
  }
}

}  // namespace

fs::path vetraneHealthReportsFolder() {
  if (!folderOverride().empty()) return folderOverride();
  return fs::path(LocalDb::applicationSupportDirectory()) / "health_reports";
}

void setVetraneHealthReportsFolderForTests(fs::path folder) { folderOverride() = std::move(folder); }

// A name of " Mr. Cat! " first becomes "-Mr-Cat-" and then "Mr-Cat". A dash already in the name is
// not part of a run, so "a - b" gives "a---b". Accented letters lie outside the set as well:
// "Cirmó" ends up as "Cirm".
std::string vetraneHealthReportFilename(const std::string& name, std::chrono::system_clock::time_point at) {
  static const std::regex runs("[^a-zA-Z0-9_-]+"), ends("^-+|-+$");
  std::string clean = std::regex_replace(std::regex_replace(name, runs, "-"), ends, "");
  if (clean.empty()) clean = "kitten";
  const auto d = vetraneLocalDate(at);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return "vantrel-" + clean + "-health-" + date + ".pdf";
}

// The id is taken by value because the coroutine still needs it after it has been suspended. The
// container is a reference and must outlive the task.
platform::Task<std::optional<VetraneHealthReportExportResult>> exportVetraneHealthReport(
    platform::state::ProviderContainer& container, std::string kittenId) {
  const std::string language = container.read(appLocaleProvider).starts_with("hu") ? "hu" : "en";
  VetraneHealthCache cache(container.read(localDbProvider));
  std::string bytes;
  auto source = VetraneHealthReportSource::server;
  if (!container.read(isOfflineProvider)) {
    try {
      VetraneService service(container.read(apiProvider));
      auto download = service.downloadHealthReportPdf(kittenId, language);
      bytes = co_await std::move(download);
    } catch (const std::exception& e) {
      // Any failure of the server's report: the device builds its own.
      g_debug("exportVetraneHealthReport: server report failed: %s", e.what());
      bytes.clear();
    }
  }
  // Empty bytes stand for three cases: offline, a failed download, and a server reply with nothing
  // in it. Each leads to the report built from the cache.
  if (bytes.empty()) {
    source = VetraneHealthReportSource::localCache;
    auto build = buildVetraneHealthReportPayloadFromCache(cache, kittenId, language,
                                                          container.read(kittenTrackingProvider).pets);
    auto payload = co_await std::move(build);
    // Left before anything is written, so the reports already in the folder stay as they are.
    if (!payload) co_return std::nullopt;
    bytes = generateVetraneHealthReportPdfBytes(*payload);
  }
  // The file name comes from the cached pet even when the server made the PDF; a pet that is not
  // cached gives "kitten".
  auto readKitten = cache.readKitten(kittenId);
  const auto cached = co_await std::move(readKitten);
  const auto name = vetraneHealthReportFilename(cached ? cached->name : "kitten", platform::clock().wallNow());
  // A failed write leaves as an exception from writeReport. An empty result is kept for having no
  // report to give.
  co_return VetraneHealthReportExportResult{writeReport(bytes, name), source};
}

void removeVetraneHealthReports() {
  std::error_code ec;
  const fs::path dir = vetraneHealthReportsFolder();
  // A folder that is really a link is left alone, so the deletion cannot reach into the place it
  // points to.
  if (fs::is_symlink(dir, ec) || !fs::is_directory(dir, ec)) return;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const auto n = e.path().filename().string();
    if (isReportName(n) || n.starts_with(".part-")) fs::remove(e.path(), ec);
  }
}

void setVetraneHealthReportShare(VetraneHealthReportShare share) { shareHook() = std::move(share); }

// The hand-off asks this first and skips its dialog when a recorder is set.
bool vetraneHealthReportShareRecorded() { return static_cast<bool>(shareHook()); }

void shareVetraneHealthReportFile(const fs::path& file, const std::string& subject) {
  if (shareHook()) {
    shareHook()(file, subject);
    return;
  }
  // No share sheet on a desktop: the default PDF viewer opens the file.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  // The conversion gives null for a path it cannot turn into a URI, a relative one for instance;
  // nothing is opened then.
  if (!uri) return;
  // The launch is asynchronous and has no callback, so the caller does not learn how it went.
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
  g_free(uri);
}

}  // namespace vantrel
