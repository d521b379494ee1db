/*
 * Keeps the block rules of all web apps in one JSON object, where each change rewrites the whole
 * entry. Removal builds on load(), so it writes back only what loading accepts, while the lists of
 * other web apps are carried over as they were read.
 */
#include "application/core/web_apps/web_app_block_rules_store.h"

#include "application/core/common/pref_reads.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

using nlohmann::json;

json WebAppBlockRulesStore::readAll() {
  auto raw = storedJsonCache(kWebAppBlockRulesKey, nullptr);
  // An entry that is not an object counts as empty, and the next remove() then replaces it.
  if (!raw || !raw->is_object()) return json::object();
  return *raw;
}

void WebAppBlockRulesStore::writeAll(const json& all) {
  platform::prefs::Preferences::instance().setString(kWebAppBlockRulesKey, all.dump());
}

std::vector<WebAppBlockRule> WebAppBlockRulesStore::load(const std::string& webAppId) {
  const json all = readAll();
  std::vector<WebAppBlockRule> out;
  const auto it = all.find(webAppId);
  if (it == all.end() || !it->is_array()) return out;
  for (const auto& item : *it) {
    if (!item.is_object()) continue;
    auto rule = WebAppBlockRule::fromJson(item);
    // Tested before the rule is counted, so invalid rules do not use up the limit of 50.
    if (rule.id.empty() || rule.value.empty()) continue;
    out.push_back(std::move(rule));
    if (out.size() == kWebAppBlockRulesMax) break;
  }
  return out;
}

std::vector<WebAppBlockRule> WebAppBlockRulesStore::remove(const std::string& ruleId, const std::string& webAppId) {
  json all = readAll();
  std::vector<WebAppBlockRule> left;
  for (auto& r : load(webAppId))
    if (r.id != ruleId) left.push_back(std::move(r));
  // A web app without rules loses its key, so no empty lists pile up.
  if (left.empty()) {
    all.erase(webAppId);
  } else {
    json list = json::array();
    for (const auto& r : left) list.push_back(json::parse(r.toJson().dump()));
    all[webAppId] = std::move(list);
  }
  writeAll(all);
  return left;
}

void WebAppBlockRulesStore::clear(const std::string& webAppId) {
  json all = readAll();
  if (all.erase(webAppId) == 0) return;
  writeAll(all);
}

}  // namespace vantrel
