#pragma once
// The device issue log: failures worth a look, kept in memory with a fingerprint and a count, so a
// repeating fault is one entry. Only the recording side lives here for now; reporting and upload
// come with the diagnostics screens.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/request.h"

namespace vantrel {

struct IssueLogEntry {
  std::string fingerprint;
  std::string source;   // "api_error", "zone_error", "framework_error"
  std::string message;
  nlohmann::json context = nlohmann::json::object();
  int count = 1;
  std::chrono::system_clock::time_point firstAt;
  std::chrono::system_clock::time_point lastAt;
};

// What a framework (toolkit) error hook hands over.
struct FrameworkErrorDetails {
  std::string exceptionText;
  std::string library;
  std::string context;
  std::string stack;
};

class DeviceIssueLog {
 public:
  static constexpr std::size_t kMaxEntries = 200;

  // The process-wide log (main loop only).
  static DeviceIssueLog& instance();

  // Error step of the REST client: records server-side failures (status 500 and above) that are
  // not refused by the pause gate, silenced by the caller, quiet or transient. Never throws.
  static void recordApiError(const platform::http::RequestFailure& failure);
  // An error that escaped to the top of a task or the main loop.
  static void recordZoneError(const std::exception_ptr& error, const std::string& stack = {});
  // The toolkit's error hook.
  static void recordFrameworkError(const FrameworkErrorDetails& details);

  // Hints the session keeps current; they are attached to API error records.
  void setSessionOffline(bool v) { sessionOffline_ = v; }
  void setAirplaneMode(bool v) { airplaneMode_ = v; }
  void setVisibleChatId(std::string id) { visibleChatId_ = std::move(id); }
  // The name of the route on top of the root navigator (empty: unnamed or the first page).
  void setCurrentRoute(std::string name) { currentRoute_ = std::move(name); }
  const std::string& currentRoute() const { return currentRoute_; }
  // Paths (prefixes) whose failures are never recorded, beyond the built-in ones.
  void addQuietPathPrefix(std::string prefix) { quietPrefixes_.push_back(std::move(prefix)); }

  const std::vector<IssueLogEntry>& entries() const { return entries_; }
  void clear();

  // Told after every change of the entries (main loop); the id removes the listener again.
  int addChangeListener(std::function<void()> listener);
  void removeChangeListener(int id);

  // Adds an entry, or bumps the count of the entry with the same fingerprint.
  void record(const std::string& source, const std::string& message, nlohmann::json context,
              const std::string& fingerprintKey);

 private:
  DeviceIssueLog();
  bool isQuietPath(const std::string& path) const;

  void changed();

  std::vector<IssueLogEntry> entries_;
  std::vector<std::string> quietPrefixes_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 0;
  bool sessionOffline_ = false;
  bool airplaneMode_ = false;
  std::string visibleChatId_;
  std::string currentRoute_;
};

}  // namespace vantrel
