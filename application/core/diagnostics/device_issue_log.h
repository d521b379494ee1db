#pragma once
// The device issue log: failures worth a look, merged by a fingerprint of source, message (its
// numbers folded) and first stack line, so a repeating fault is one entry with a count. The most
// recently active entries come first; at most kMaxEntries stay. Once `load` has read the stored
// entries the log is kept in the preferences and every new occurrence is uploaded to the server
// a few seconds after the last error, in batches. Records made before the load wait in a queue
// and are merged into the stored entries when it runs. Main loop only.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/http/request.h"

namespace vantrel {

inline constexpr const char* kDeviceIssueLogKey = "device_issue_log_v1";
inline constexpr const char* kDeviceIssueUploadedKey = "device_issue_uploaded_v1";
inline constexpr const char* kCrashReportsPath = "/api/crash-reports";

// What the telemetry of an entry says about this build and device, given by the composition root.
struct DeviceFacts {
  std::string appVersion;   // the build's version label
  std::string platform;     // "linux" or "ubuntouch"
  std::string deviceLabel;  // empty: the platform text
  std::function<std::string()> clientLabel;
};

// Sends one upload body (JSON text) to the crash-report endpoint; fails like the REST client.
using CrashReportSend = std::function<platform::Task<void>(std::string body)>;

struct IssueLogEntry {
  std::string id;  // the first 16 hex characters of the fingerprint
  Timestamp at;
  Timestamp lastAt;
  int count = 1;
  std::string source;   // "api_error", "zone_error", "toolkit_error", "media_cache", ...
  std::string message;  // trimmed, never empty, secrets masked
  std::string stack;
  nlohmann::ordered_json context = nlohmann::ordered_json::object();
  nlohmann::ordered_json telemetry = nlohmann::ordered_json::object();
  std::optional<Timestamp> reportedAt;

  nlohmann::ordered_json toJson() const;
  // None for a value that is no object, lacks `at` or holds a value of the wrong type.
  static std::optional<IssueLogEntry> fromJson(const nlohmann::json& j);
  // The item of an upload and of a bug report: the entry without `reportedAt`, `at` as `firstAt`.
  nlohmann::ordered_json toReportPayload() const;
};
using DeviceIssueLogEntry = IssueLogEntry;

// What a framework (toolkit) error hook hands over.
struct FrameworkErrorDetails {
  std::string exceptionText;
  std::string library;
  std::string context;
  std::string stack;
};

class DeviceIssueLog {
 public:
  static constexpr std::size_t kMaxEntries = 80;
  static constexpr std::size_t kUploadBatch = 25;
  static constexpr std::chrono::milliseconds kUploadDelay{8000};
  static constexpr std::chrono::milliseconds kUploadTimeout{20000};
  static constexpr std::size_t kMaxStackChars = 6000;

  // The process-wide log (main loop only).
  static DeviceIssueLog& instance();

  // Error step of the REST client: records server-side failures (status 500 and above) that are
  // not refused by the pause gate, silenced by the caller, quiet or transient. Never throws.
  static void recordApiError(const platform::http::RequestFailure& failure);
  // An error that escaped to the top of a task or the main loop.
  static void recordZoneError(const std::exception_ptr& error, const std::string& stack = {});
  // The toolkit's log hook (GTK, GDK, GLib, Pango, libsoup warnings and criticals).
  static void recordFrameworkError(const FrameworkErrorDetails& details);
  // A component that caught an error itself ("media_cache" and the like).
  void record(const std::string& source, const std::string& message,
              nlohmann::json context = nlohmann::json::object(), const std::string& stack = {});

  // Hints the session keeps current; they are attached to API error records and the telemetry.
  void setSessionOffline(bool v) { sessionOffline_ = v; }
  void setAirplaneMode(bool v) { airplaneMode_ = v; }
  // The conversation open on screen (empty: none); the chat's visibility record keeps it.
  void setVisibleChatId(std::string id) { visibleChatId_ = std::move(id); }
  void setDeviceFacts(DeviceFacts facts) { facts_ = std::move(facts); }
  // The name of the route on top of the root navigator (empty: unnamed or the first page).
  void setCurrentRoute(std::string name) { currentRoute_ = std::move(name); }
  const std::string& currentRoute() const { return currentRoute_; }

  // Reads the stored entries and upload counts, merges the queued records in and arms the upload.
  void load();
  bool loaded() const { return loaded_; }
  // Merges the stored entries into the held ones (the same entry: the later or higher-counted).
  void reloadFromStorage();
  // Marks the entries of `ids` as sent in a bug report; other ids change nothing.
  void markReported(const std::set<std::string>& ids);

  const std::vector<IssueLogEntry>& entries() const { return entries_; }
  // Empties the log and forgets what was uploaded (both preferences go); queued records stay.
  void clear();

  // The sender the upload may use now: none unless a user is signed in, online, with a token.
  // The composition root installs it; an empty function stops uploads.
  void setUploadSender(std::function<CrashReportSend()> source);
  bool uploadTimerArmed() const { return uploadTimer_.isActive(); }
  bool uploading() const { return uploading_; }
  const std::map<std::string, int>& uploadedCounts() const { return uploadedCounts_; }

  // Tests: back to the state of a fresh process (unbound, unloaded, empty, no timer).
  void resetForTesting();

  // Told after every change of the entries (main loop); the id removes the listener again.
  int addChangeListener(std::function<void()> listener);
  void removeChangeListener(int id);

  // The stack text entries keep: at most kMaxStackChars, then a line "… (truncated)".
  static std::string formatStack(const std::string& stack);
  // The 64 hex characters of the SHA-256 of source, message (digit runs folded to "#", trimmed)
  // and the first non-blank stack line, joined with "|".
  static std::string fingerprint(const std::string& source, const std::string& message, const std::string& stack);

 private:
  struct Pending {
    std::string source, message, stack;
    nlohmann::ordered_json context;
  };
  DeviceIssueLog();
  bool isQuietPath(const std::string& path) const;
  void scheduleRecord(Pending record);
  void recordInternal(const Pending& record);
  nlohmann::ordered_json telemetrySnapshot() const;
  std::vector<IssueLogEntry> readStoredEntries() const;
  void persist();
  void scheduleUploadFlush();
  platform::Task<void> flushUploads();
  bool needsUpload(const IssueLogEntry& e) const;
  void persistUploadedCounts();
  void changed();

  std::vector<IssueLogEntry> entries_;
  std::vector<Pending> pending_;
  bool loaded_ = false;
  std::map<std::string, int> uploadedCounts_;
  platform::Timer uploadTimer_;
  bool uploading_ = false;
  std::function<CrashReportSend()> uploadSender_;
  DeviceFacts facts_;
  std::string visibleChatId_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 0;
  bool sessionOffline_ = false;
  bool airplaneMode_ = false;
  std::string currentRoute_;
};

}  // namespace vantrel
