#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A shared contact card. A plain value: see README.md.
struct ContactInfo {
  std::string name;
  std::vector<std::string> phones;
  std::vector<std::string> emails;

  static ContactInfo fromJson(const nlohmann::json& j);
  static ContactInfo fromJson(nlohmann::json&& j);
  nlohmann::ordered_json toJson() const;  // name, phones, emails: always all three
};

}  // namespace vantrel
