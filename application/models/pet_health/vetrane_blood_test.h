#pragma once
// One blood test with its measured values and reference ranges, and the assistant's reading of
// it. The cache writes the detail back in a reduced form (no count, no OCR method, parameters
// without their second range and order), which reads back as a detail of the same results.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

struct VetraneBloodTestParameter {
  std::string code;
  std::string name;
  std::optional<std::string> nameGr, category, unit;
  std::optional<double> catRefMin, catRefMax, cat2RefMin, cat2RefMax;
  int sortOrder = 0;
  bool operator==(const VetraneBloodTestParameter&) const = default;
  static VetraneBloodTestParameter fromJson(const nlohmann::json& j);
};

struct VetraneTestResult {
  std::optional<std::string> flag;
  std::optional<double> value;
  std::optional<std::string> valueText;
  std::optional<std::string> unit;
  std::string paramName;
  std::optional<VetraneBloodTestParameter> parameter;
  bool operator==(const VetraneTestResult&) const = default;
  static VetraneTestResult fromJson(const nlohmann::json& j);
  // "HIGH" or "LOW", exactly.
  bool isAbnormal() const { return flag == "HIGH" || flag == "LOW"; }
  // A row the lab printed under the one above it ("• ...", "↳ ...", "→ ...", "- ...").
  bool isSubParameter() const;
  // The name without its leading markers; the name as is when nothing else is left.
  std::string displayParamName() const;
};

struct VetraneBloodTestDetail {
  std::string id;
  std::string testDate;
  std::optional<std::string> labName;
  int resultCount = 0;
  std::vector<VetraneTestResult> results;
  std::optional<std::string> notes, labNo, ocrMethod;
  bool operator==(const VetraneBloodTestDetail&) const = default;
  static VetraneBloodTestDetail fromJson(const nlohmann::json& j);
  int abnormalCount() const;
};

struct VetraneBloodTestInterpretation {
  bool pending = false;
  std::optional<std::string> en, hu;
  bool operator==(const VetraneBloodTestInterpretation&) const = default;
  static VetraneBloodTestInterpretation fromJson(const nlohmann::json& j);
  std::optional<std::string> textForLocale(const std::string& languageCode) const;
  bool hasText() const;
};

// The object the offline cache keeps for a detail.
nlohmann::json bloodDetailToCacheJson(const VetraneBloodTestDetail& detail);

}  // namespace vantrel
