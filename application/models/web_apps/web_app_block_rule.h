#pragma once
// One block rule of a web app, kept on this device only: a web domain whose requests are blocked,
// or a page element (by selector) that is hidden.
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

enum class WebAppBlockRuleType { domain, selector };

struct WebAppBlockRule {
  std::string id;
  WebAppBlockRuleType type = WebAppBlockRuleType::selector;
  std::string value;
  std::string label;
  Timestamp createdAt{};

  // Exactly "domain" is a domain rule; anything else a selector. A missing or damaged time is the epoch.
  static WebAppBlockRule fromJson(const nlohmann::json& object);
  nlohmann::ordered_json toJson() const;
  bool operator==(const WebAppBlockRule&) const = default;
};

}  // namespace vantrel
