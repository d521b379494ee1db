#pragma once
// What the server statistics page shows of the two polled maps (the server's status and the
// assistant's usage): the cards in their order, the token burn's days and bar heights, and the
// grid's column count. Fields of another JSON type count as missing.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

struct ServerStatCard {
  std::string title, value, note;
  std::uint32_t accent;  // 0xAARRGGBB
  std::string icon;
};

struct ServerStatsBurnDay {
  std::string label;  // month and day ("12-13"), empty for a short day text
  double tokens = 0;
};

// 999 -> "999", 1500 -> "1.5k", 1000000 -> "1.00M".
std::string compactTokenCount(double n);
std::vector<ServerStatCard> serverServiceCards(const nlohmann::json& status, bool hu);
std::vector<ServerStatCard> assistantUsageCards(const nlohmann::json& stats, bool hu);
std::vector<ServerStatsBurnDay> assistantBurnDays(const nlohmann::json& stats);
// One bar a day: 4 + 80 x its share of the largest day (at least 1).
std::vector<double> burnBarHeights(const std::vector<ServerStatsBurnDay>& days);
// Three columns above 560 px, else two.
int serverStatsGridColumns(double width);

}  // namespace vantrel
