#pragma once
// One server crash report as the admin list reads it, the line of its details, and the payload
// that files it as a bug ticket in the shape of a device issue-log entry's report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

struct CrashReportEntry {
  std::string id, fingerprint, userId, userName = "Unknown", source = "unknown", message, stack;
  std::int64_t count = 1;
  Timestamp firstAt, lastAt;
  std::optional<std::string> appVersion, platform, deviceLabel, clientLabel, route;
  nlohmann::json context = nlohmann::json::object(), telemetry = nlohmann::json::object();

  // Throws on a value of the wrong JSON type; `now` stands in for a time that does not read.
  static CrashReportEntry fromJson(const nlohmann::json& o, Timestamp now);
  // userName, appVersion, platform, deviceLabel and route, those not empty, joined with " · ".
  std::string metaLine() const;
  nlohmann::ordered_json toReportPayload() const;
};

// The answer's reports in the server's order, without those lacking an id or a message. A report
// whose fields have the wrong types is left out, and the others still show.
std::vector<CrashReportEntry> parseCrashReports(const nlohmann::json& body, Timestamp now);

}  // namespace vantrel
