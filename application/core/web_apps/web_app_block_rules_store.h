#pragma once
// The block rules of each web app, on this device only, in one preference entry
// ("web_app_block_rules_v1": web-app id -> list of rule objects). Stateless: every operation
// reads the entry, changes its copy and writes it back (overlapping changes keep the last write).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/web_apps/web_app_block_rule.h"

namespace vantrel {

inline constexpr const char* kWebAppBlockRulesKey = "web_app_block_rules_v1";
inline constexpr std::size_t kWebAppBlockRulesMax = 50;

class WebAppBlockRulesStore {
 public:
  // The first 50 rules with an id and a value, in stored order.
  static std::vector<WebAppBlockRule> load(const std::string& webAppId);
  // The rules left; the list is written back from them (invalid ones and those past 50 go too).
  static std::vector<WebAppBlockRule> remove(const std::string& ruleId, const std::string& webAppId);
  // Writes only when the web app had an entry.
  static void clear(const std::string& webAppId);

 private:
  static nlohmann::json readAll();
  static void writeAll(const nlohmann::json& all);
};

}  // namespace vantrel
