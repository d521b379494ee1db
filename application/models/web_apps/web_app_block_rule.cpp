/*
 * Reads a web app block rule leniently from JSON and writes it back with all five keys, even those
 * with empty texts. Bad fields become defaults one by one, so a caller that needs an id or value
 * must check for an empty text.
 */
#include "application/models/web_apps/web_app_block_rule.h"

namespace vantrel {

namespace {

std::string trimmedTextAt(const nlohmann::json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return {};
  const auto& s = it->get_ref<const std::string&>();
  const char* ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  // A text of white space alone counts as empty, like a missing one.
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

WebAppBlockRule WebAppBlockRule::fromJson(const nlohmann::json& o) {
  WebAppBlockRule r;
  if (!o.is_object()) return r;
  r.id = trimmedTextAt(o, "id");
  const auto type = o.find("type");
  // The match is exact and untrimmed: "Domain" or " domain" reads as a selector, as does a missing
  // type.
  r.type = type != o.end() && type->is_string() && type->get<std::string>() == "domain" ? WebAppBlockRuleType::domain
                                                                                         : WebAppBlockRuleType::selector;
  r.value = trimmedTextAt(o, "value");
  r.label = trimmedTextAt(o, "label");
  const auto at = o.find("createdAt");
  std::optional<Timestamp> t;
  if (at != o.end() && at->is_string()) t = parseIsoTimeInRange(at->get<std::string>());
  // A fixed default rather than the present time, so the same input gives the same rule on each
  // read.
  r.createdAt = t.value_or(Timestamp{});
  return r;
}

nlohmann::ordered_json WebAppBlockRule::toJson() const {
  nlohmann::ordered_json o;
  o["id"] = id;
  o["type"] = type == WebAppBlockRuleType::domain ? "domain" : "selector";
  o["value"] = value;
  o["label"] = label;
  o["createdAt"] = formatIsoTime(createdAt);
  return o;
}

}  // namespace vantrel
