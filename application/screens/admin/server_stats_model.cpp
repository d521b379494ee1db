/*
 * Turns two loosely typed JSON maps into ready texts, colours and numbers for the statistics page.
 * Small readers check the type of a field before taking it and fall back to an empty object,
 * nothing or 0, so the card builders can chain them without checks of their own. The builders then
 * choose the language, the dash for missing values and the accent. Nothing is kept between calls.
 * Object references point into the caller's JSON, which must outlive their use.
 */
#include "application/screens/admin/server_stats_model.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace vantrel {

namespace server_stats_model {

using nlohmann::json;

// One shared empty object, so that statsObjectAt() can return a reference that stays valid when
// there is nothing to point at.
const json kStatsNothing = json::object();

std::string statsModelPick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The object at `key`, or an empty one when it is absent or of another type.
const json& statsObjectAt(const json& o, const char* key) {
  if (!o.is_object()) return kStatsNothing;
  const auto it = o.find(key);
  return it != o.end() && it->is_object() ? *it : kStatsNothing;
}

// A value in its plain text form as received: texts as they are, numbers and booleans as JSON
// writes them; none for absent, null, objects and lists.
std::optional<std::string> statsPlainText(const json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  const auto it = o.find(key);
  if (it == o.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // dump() writes 12.5 as "12.5" and true as "true". An empty string received as such is still a
  // value, so a caller's value_or() dash does not replace it.
  return it->dump();
}

// Adds no trace of a missing field: the caller cannot tell an absent count from a real 0. Booleans
// and numbers written as text also give 0.
double statsCountAt(const json& o, const char* key) {
  if (!o.is_object()) return 0;
  const auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : 0;
}

std::string statsCountText(double n) {
  // Whole numbers go through an integer to lose their decimals: 12.0 gives "12", where to_string
  // on the double would give "12.000000". Others, such as 12.5, are written by JSON with a point
  // in every locale.
  if (n == static_cast<double>(static_cast<long long>(n))) return std::to_string(static_cast<long long>(n));
  return json(n).dump();
}

constexpr std::uint32_t kStatsTeal = 0xFF5CCBB4, kStatsRed = 0xFFE57373, kStatsBlue = 0xFF6FB1F0, kStatsViolet = 0xFF7C6FF0,
                        kStatsAmber = 0xFFF6B964, kStatsPink = 0xFFF38FB6;
constexpr const char* kStatsDash = "\u2014";

}  // namespace server_stats_model

using namespace server_stats_model;

std::string compactTokenCount(double n) {
  char buf[64];
  // Millions are tested first, since they would pass the test for thousands too: 12345678 gives
  // "12.35M" and 2345 gives "2.3k".
  if (n >= 1000000) g_snprintf(buf, sizeof buf, "%.2fM", n / 1000000);
  else if (n >= 1000) g_snprintf(buf, sizeof buf, "%.1fk", n / 1000);
  else return statsCountText(n);
  // The C locale's decimal point whatever the process locale is.
  for (char* c = buf; *c; ++c)
    if (*c == ',') *c = '.';
  return buf;
}

std::vector<ServerStatCard> serverServiceCards(const json& status, bool hu) {
  const auto okIt = status.is_object() ? status.find("ok") : status.end();
  // Only a boolean true counts as online; a missing field, 1 or "true" shows the server as down.
  const bool online = status.is_object() && okIt != status.end() && okIt->is_boolean() && okIt->get<bool>();
  // contains() comes first because the const operator[] must not be used with an absent key.
  const auto db = status.is_object() && status.contains("db") && status["db"].is_string() ? status["db"].get<std::string>()
                                                                                          : std::string();
  const auto heap = statsPlainText(statsObjectAt(status, "memory"), "heapUsedMb");
  const auto version = statsPlainText(status, "version");
  // The list order is the order of the cells on the page. With an empty map all six cards still
  // appear, with a red status and dashes or marks in place of values.
  return {
      {statsModelPick(hu, "Status", "Állapot"), online ? statsModelPick(hu, "Online", "Elérhető") : statsModelPick(hu, "Down", "Leállt"),
       "API + WebSocket", online ? kStatsTeal : kStatsRed, "weather-storm-symbolic"},
      {statsModelPick(hu, "Uptime", "Üzemidő"), statsPlainText(status, "uptimeHuman").value_or(kStatsDash),
       statsModelPick(hu, "since restart", "újraindítás óta"), kStatsBlue, "preferences-system-time-symbolic"},
      {statsModelPick(hu, "Database", "Adatbázis"), db == "connected" ? statsModelPick(hu, "Connected", "Csatlakozva") : "Offline", "MongoDB",
       kStatsViolet, "drive-multidisk-symbolic"},
      {statsModelPick(hu, "Memory", "Memória"), heap.value_or(kStatsDash) + " MB", statsModelPick(hu, "heap in use", "heap használat"), kStatsAmber,
       "media-flash-symbolic"},
      {statsModelPick(hu, "Runtime", "Futási környezet"), statsPlainText(status, "nodeVersion").value_or(kStatsDash),
       "Node \u00b7 " + statsPlainText(status, "platform").value_or(""), kStatsPink, "utilities-terminal-symbolic"},
      {statsModelPick(hu, "Version", "Verzió"), "v" + version.value_or("?"), statsModelPick(hu, "Vantrel server", "Vantrel szerver"), kStatsViolet,
       "bookmark-new-symbolic"},
  };
}

std::vector<ServerStatCard> assistantUsageCards(const json& stats, bool hu) {
  const json& tokens = statsObjectAt(stats, "tokens");
  const json& today = statsObjectAt(tokens, "today");
  const json& total = statsObjectAt(tokens, "total");
  const std::string requests = statsModelPick(hu, " requests", " kérés");
  const json& balance = statsObjectAt(stats, "balance");
  // Tested apart from the reference above, which is an empty object both when the balance is
  // missing and when it really is empty.
  const bool hasBalance = stats.is_object() && stats.contains("balance") && stats["balance"].is_object();
  return {
      {statsModelPick(hu, "Tokens today", "Token ma"), compactTokenCount(statsCountAt(today, "totalTokens")),
       statsCountText(statsCountAt(today, "requests")) + requests, kStatsViolet, "power-profile-performance-symbolic"},
      {statsModelPick(hu, "Tokens all-time", "Token összesen"), compactTokenCount(statsCountAt(total, "totalTokens")),
       statsCountText(statsCountAt(total, "requests")) + requests, kStatsPink, "x-office-spreadsheet-symbolic"},
      {statsModelPick(hu, "Balance", "Egyenleg"),
       hasBalance ? statsPlainText(balance, "totalBalance").value_or("") + " " + statsPlainText(balance, "currency").value_or("")
                  : kStatsDash,
       hasBalance ? statsModelPick(hu, "DeepSeek credit", "DeepSeek kredit") : statsModelPick(hu, "unavailable", "nem elérhető"), kStatsTeal,
       "accessories-calculator-symbolic"},
      {statsModelPick(hu, "Model", "Modell"), statsPlainText(stats, "model").value_or(kStatsDash),
       "lite: " + statsPlainText(stats, "liteModel").value_or(kStatsDash), kStatsBlue, "starred-symbolic"},
  };
}

std::vector<ServerStatsBurnDay> assistantBurnDays(const json& stats) {
  std::vector<ServerStatsBurnDay> out;
  const json& tokens = statsObjectAt(stats, "tokens");
  // Safe to search without a type check, as statsObjectAt() returns an object in every case.
  const auto it = tokens.find("last7Days");
  if (it == tokens.end() || !it->is_array()) return out;
  for (const auto& d : *it) {
    ServerStatsBurnDay day;
    // The UTF-8 check must come first, since the length and offset functions assume valid text.
    // More than five characters means something is left after the cut: "2031-12-13" becomes
    // "12-13".
    if (const auto text = statsPlainText(d, "day"); text && g_utf8_validate(text->c_str(), -1, nullptr) &&
                                               g_utf8_strlen(text->c_str(), -1) > 5) {
      const char* from = g_utf8_offset_to_pointer(text->c_str(), 5);
      day.label = from;
    }
    // An entry of the wrong type still becomes a day, with no label and 0 tokens, so the number of
    // bars matches the list.
    day.tokens = statsCountAt(d, "totalTokens");
    out.push_back(std::move(day));
  }
  return out;
}

std::vector<double> burnBarHeights(const std::vector<ServerStatsBurnDay>& days) {
  // Starting at 1 keeps the division below defined when all days are 0; each bar is then 4 high.
  // For 500, 1000 and 0 the heights are 44, 84 and 4, and a negative count is drawn as 0.
  double scale = 1;
  for (const auto& d : days) scale = std::max(scale, d.tokens);
  std::vector<double> out;
  for (const auto& d : days) out.push_back(4 + 80 * (std::max(0.0, d.tokens) / scale));
  return out;
}

// The grid calls this both to measure and to place its cells, so the two agree: 560 gives two
// columns, 561 three.
int serverStatsGridColumns(double width) { return width > 560 ? 3 : 2; }

}  // namespace vantrel
