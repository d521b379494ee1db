#pragma once
// A pet's health report as a PDF file: the server's when it has one, else built on the device
// from the offline cache. The file goes into the app's private reports folder (0700, the file
// 0600, created exclusively, never through a link) and the folder's older reports go.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class VetraneHealthReportSource { localCache, server };

struct VetraneHealthReportExportResult {
  std::filesystem::path file;
  VetraneHealthReportSource source;
};

// None when there is no report to give: offline (or the server failed) and nothing cached.
platform::Task<std::optional<VetraneHealthReportExportResult>> exportVetraneHealthReport(
    platform::state::ProviderContainer& container, std::string kittenId);

// "vantrel-<name>-health-<yyyy-mm-dd>.pdf": runs outside A-Z a-z 0-9 _ - become one dash, dashes
// at the ends go, nothing left gives "kitten"; the date is the local date of `at`.
std::string vetraneHealthReportFilename(const std::string& name, std::chrono::system_clock::time_point at);

// The folder the reports are written to (tests point it elsewhere; empty: the default).
std::filesystem::path vetraneHealthReportsFolder();
void setVetraneHealthReportsFolderForTests(std::filesystem::path folder);

// Removes every report of the folder (at sign-out: a report holds the account's health data).
void removeVetraneHealthReports();

// Hands the file on: on a desktop it opens in the default viewer. Tests put a recorder here.
using VetraneHealthReportShare = std::function<void(const std::filesystem::path& file, const std::string& subject)>;
void setVetraneHealthReportShare(VetraneHealthReportShare share);
void shareVetraneHealthReportFile(const std::filesystem::path& file, const std::string& subject);
// Whether a recorder took the place of the desktop's hand-off.
bool vetraneHealthReportShareRecorded();

}  // namespace vantrel
