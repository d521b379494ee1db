#include "application/screens/admin/server_stats_model.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace vantrel {

namespace server_stats_model {

using nlohmann::json;

const json kNothing = json::object();

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The object at `key`, or an empty one when it is absent or of another type.
const json& objectAt(const json& o, const char* key) {
  if (!o.is_object()) return kNothing;
  const auto it = o.find(key);
  return it != o.end() && it->is_object() ? *it : kNothing;
}

// A value in its plain text form as received: texts as they are, numbers and booleans as JSON
// writes them; none for absent, null, objects and lists.
std::optional<std::string> plainText(const json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  const auto it = o.find(key);
  if (it == o.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

double countAt(const json& o, const char* key) {
  if (!o.is_object()) return 0;
  const auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : 0;
}

std::string countText(double n) {
  if (n == static_cast<double>(static_cast<long long>(n))) return std::to_string(static_cast<long long>(n));
  return json(n).dump();
}

constexpr std::uint32_t kTeal = 0xFF5CCBB4, kRed = 0xFFE57373, kBlue = 0xFF6FB1F0, kViolet = 0xFF7C6FF0,
                        kAmber = 0xFFF6B964, kPink = 0xFFF38FB6;
constexpr const char* kDash = "\u2014";

}  // namespace server_stats_model

using namespace server_stats_model;

std::string compactTokenCount(double n) {
  char buf[64];
  if (n >= 1000000) g_snprintf(buf, sizeof buf, "%.2fM", n / 1000000);
  else if (n >= 1000) g_snprintf(buf, sizeof buf, "%.1fk", n / 1000);
  else return countText(n);
  // The C locale's decimal point whatever the process locale is.
  for (char* c = buf; *c; ++c)
    if (*c == ',') *c = '.';
  return buf;
}

std::vector<ServerStatCard> serverServiceCards(const json& status, bool hu) {
  const auto okIt = status.is_object() ? status.find("ok") : status.end();
  const bool online = status.is_object() && okIt != status.end() && okIt->is_boolean() && okIt->get<bool>();
  const auto db = status.is_object() && status.contains("db") && status["db"].is_string() ? status["db"].get<std::string>()
                                                                                          : std::string();
  const auto heap = plainText(objectAt(status, "memory"), "heapUsedMb");
  const auto version = plainText(status, "version");
  return {
      {pick(hu, "Status", "Állapot"), online ? pick(hu, "Online", "Elérhető") : pick(hu, "Down", "Leállt"),
       "API + WebSocket", online ? kTeal : kRed, "weather-storm-symbolic"},
      {pick(hu, "Uptime", "Üzemidő"), plainText(status, "uptimeHuman").value_or(kDash),
       pick(hu, "since restart", "újraindítás óta"), kBlue, "preferences-system-time-symbolic"},
      {pick(hu, "Database", "Adatbázis"), db == "connected" ? pick(hu, "Connected", "Csatlakozva") : "Offline", "MongoDB",
       kViolet, "drive-multidisk-symbolic"},
      {pick(hu, "Memory", "Memória"), heap.value_or(kDash) + " MB", pick(hu, "heap in use", "heap használat"), kAmber,
       "media-flash-symbolic"},
      {pick(hu, "Runtime", "Futási környezet"), plainText(status, "nodeVersion").value_or(kDash),
       "Node \u00b7 " + plainText(status, "platform").value_or(""), kPink, "utilities-terminal-symbolic"},
      {pick(hu, "Version", "Verzió"), "v" + version.value_or("?"), pick(hu, "Vantrel server", "Vantrel szerver"), kViolet,
       "bookmark-new-symbolic"},
  };
}

std::vector<ServerStatCard> assistantUsageCards(const json& stats, bool hu) {
  const json& tokens = objectAt(stats, "tokens");
  const json& today = objectAt(tokens, "today");
  const json& total = objectAt(tokens, "total");
  const std::string requests = pick(hu, " requests", " kérés");
  const json& balance = objectAt(stats, "balance");
  const bool hasBalance = stats.is_object() && stats.contains("balance") && stats["balance"].is_object();
  return {
      {pick(hu, "Tokens today", "Token ma"), compactTokenCount(countAt(today, "totalTokens")),
       countText(countAt(today, "requests")) + requests, kViolet, "power-profile-performance-symbolic"},
      {pick(hu, "Tokens all-time", "Token összesen"), compactTokenCount(countAt(total, "totalTokens")),
       countText(countAt(total, "requests")) + requests, kPink, "x-office-spreadsheet-symbolic"},
      {pick(hu, "Balance", "Egyenleg"),
       hasBalance ? plainText(balance, "totalBalance").value_or("") + " " + plainText(balance, "currency").value_or("")
                  : kDash,
       hasBalance ? pick(hu, "DeepSeek credit", "DeepSeek kredit") : pick(hu, "unavailable", "nem elérhető"), kTeal,
       "accessories-calculator-symbolic"},
      {pick(hu, "Model", "Modell"), plainText(stats, "model").value_or(kDash),
       "lite: " + plainText(stats, "liteModel").value_or(kDash), kBlue, "starred-symbolic"},
  };
}

std::vector<ServerStatsBurnDay> assistantBurnDays(const json& stats) {
  std::vector<ServerStatsBurnDay> out;
  const json& tokens = objectAt(stats, "tokens");
  const auto it = tokens.find("last7Days");
  if (it == tokens.end() || !it->is_array()) return out;
  for (const auto& d : *it) {
    ServerStatsBurnDay day;
    if (const auto text = plainText(d, "day"); text && g_utf8_validate(text->c_str(), -1, nullptr) &&
                                               g_utf8_strlen(text->c_str(), -1) > 5) {
      const char* from = g_utf8_offset_to_pointer(text->c_str(), 5);
      day.label = from;
    }
    day.tokens = countAt(d, "totalTokens");
    out.push_back(std::move(day));
  }
  return out;
}

std::vector<double> burnBarHeights(const std::vector<ServerStatsBurnDay>& days) {
  double scale = 1;
  for (const auto& d : days) scale = std::max(scale, d.tokens);
  std::vector<double> out;
  for (const auto& d : days) out.push_back(4 + 80 * (std::max(0.0, d.tokens) / scale));
  return out;
}

int serverStatsGridColumns(double width) { return width > 560 ? 3 : 2; }

}  // namespace vantrel
