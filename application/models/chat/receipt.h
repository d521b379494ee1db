#pragma once
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

// One user's delivery or read receipt. A plain value: see README.md.
struct Receipt {
  std::string userId;
  Timestamp at;

  // Requires text `userId` and `at`; `at` must parse as an ISO-8601 time (format error otherwise).
  static Receipt fromJson(const nlohmann::json& j);
  static Receipt fromJson(nlohmann::json&& j);
  nlohmann::ordered_json toJson() const;  // userId, at
};

// Whether `receipts` holds one of `userId`.
inline bool hasReceiptOf(const std::vector<Receipt>& receipts, std::string_view userId) {
  return std::any_of(receipts.begin(), receipts.end(), [&](const Receipt& r) { return r.userId == userId; });
}

}  // namespace vantrel
