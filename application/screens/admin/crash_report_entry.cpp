/*
 * Turns the server's crash reports into records, and a record into the payload that files it.
 * parseCrashReports() walks the answer and calls CrashReportEntry::fromJson() on each object,
 * whose helpers throw on a wrong type so that only that report is lost. The records are then plain
 * data from which metaLine() and toReportPayload() derive their output without changing them.
 */
#include "application/screens/admin/crash_report_entry.h"

#include <glib.h>

#include <stdexcept>

namespace vantrel {

namespace {

using nlohmann::json;

std::optional<std::string> optText(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  // The explicit check puts the field's name into the message that parseCrashReports() logs.
  if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not a text");
  return it->get<std::string>();
}

Timestamp timeOf(const json& o, const char* key, Timestamp now) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return now;
  // A time of another type does not throw, unlike the other fields: its JSON text goes to the
  // parser, and what does not parse becomes now.
  const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
  const auto t = parseIsoTimeInRange(text);
  return t ? *t : now;
}

json mapOf(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return json::object();
  if (!it->is_object()) throw std::runtime_error(std::string(key) + " is not a map");
  return *it;
}

}  // namespace

CrashReportEntry CrashReportEntry::fromJson(const json& o, Timestamp now) {
  CrashReportEntry e;
  e.id = optText(o, "id").value_or("");
  e.fingerprint = optText(o, "fingerprint").value_or("");
  e.userId = optText(o, "userId").value_or("");
  e.userName = optText(o, "userName").value_or("Unknown");
  e.source = optText(o, "source").value_or("unknown");
  e.message = optText(o, "message").value_or("");
  e.stack = optText(o, "stack").value_or("");
  // Absent or null keeps the default of 1; a fraction is cut toward zero, so 3.7 becomes 3.
  if (const auto it = o.find("count"); it != o.end() && !it->is_null()) {
    if (!it->is_number()) throw std::runtime_error("count is not a number");
    e.count = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
  }
  e.firstAt = timeOf(o, "firstAt", now);
  e.lastAt = timeOf(o, "lastAt", now);
  e.appVersion = optText(o, "appVersion");
  e.platform = optText(o, "platform");
  e.deviceLabel = optText(o, "deviceLabel");
  e.clientLabel = optText(o, "clientLabel");
  e.route = optText(o, "route");
  e.context = mapOf(o, "context");
  e.telemetry = mapOf(o, "telemetry");
  return e;
}

std::string CrashReportEntry::metaLine() const {
  std::string out;
  // Pointers let unset fields stand as null among the set ones. With the name "Unknown", platform
  // "linux" and an empty route the line is "Unknown · linux".
  for (const auto* v : {&userName, appVersion ? &*appVersion : nullptr, platform ? &*platform : nullptr,
                        deviceLabel ? &*deviceLabel : nullptr, route ? &*route : nullptr}) {
    if (!v || v->empty()) continue;
    if (!out.empty()) out += " \u00b7 ";
    out += *v;
  }
  return out;
}

nlohmann::ordered_json CrashReportEntry::toReportPayload() const {
  nlohmann::ordered_json p;
  // The fingerprint serves as the payload's id; the report's own id travels in the context as
  // crashReportId.
  p["id"] = fingerprint;
  p["source"] = source;
  p["message"] = message;
  p["stack"] = stack;
  p["count"] = count;
  p["firstAt"] = formatIsoTime(firstAt);
  p["lastAt"] = formatIsoTime(lastAt);
  // Going through text turns the sorted json object into an ordered one. Keys set afterwards are
  // appended, or replace an equal key in place.
  nlohmann::ordered_json ctx = nlohmann::ordered_json::parse(context.dump());
  ctx["crashReportId"] = id;
  ctx["userId"] = userId;
  ctx["userName"] = userName;
  p["context"] = std::move(ctx);
  nlohmann::ordered_json tel = nlohmann::ordered_json::parse(telemetry.dump());
  // A set field overrides the telemetry's own entry of that name; an unset one leaves it as sent.
  for (const auto& [key, value] : {std::pair{"appVersion", &appVersion}, std::pair{"platform", &platform},
                                   std::pair{"deviceLabel", &deviceLabel}, std::pair{"clientLabel", &clientLabel},
                                   std::pair{"route", &route}})
    if (*value) tel[key] = **value;
  p["telemetry"] = std::move(tel);
  return p;
}

std::vector<CrashReportEntry> parseCrashReports(const json& body, Timestamp now) {
  std::vector<CrashReportEntry> out;
  if (!body.is_object()) return out;
  const auto it = body.find("reports");
  if (it == body.end() || !it->is_array()) return out;
  for (const auto& o : *it) {
    if (!o.is_object()) continue;
    try {
      auto e = CrashReportEntry::fromJson(o, now);
      if (!e.id.empty() && !e.message.empty()) out.push_back(std::move(e));
    } catch (const std::exception& err) {
      g_message("CrashReports: a report was skipped: %s", err.what());
    }
  }
  return out;
}

}  // namespace vantrel
