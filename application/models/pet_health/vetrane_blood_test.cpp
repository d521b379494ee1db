/*
 * Reads blood tests, their results and their interpretations from JSON, prepares parameter names
 * for display and writes a test back as cache JSON. Reading runs from the outside in: a detail
 * reads its results, and a result reads its parameter and borrows from it what it lacks. The cache
 * uses the same field names as the readers but holds only some of the fields; ocrMethod, `_count`
 * and a parameter's category, for example, are not written.
 */
#include "application/models/pet_health/vetrane_blood_test.h"

#include <algorithm>
#include <string_view>

#include "application/models/common/json_fields.h"

namespace vantrel {

namespace {

using detail::JsonFields;

// Returns a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// One leading marker (or blank) of a lab's sub-row, as UTF-8: its length, 0 when none.
std::size_t leadingMarker(std::string_view s) {
  // Several markers take more than one byte ("•" takes three), so they are compared as strings and
  // removed by their full length; dropping single bytes would leave a broken character.
  static constexpr std::string_view kMarkers[] = {"•", "→", "↳", "·", "–", "—", "-", " ", "\t", "\n", "\r", "\f", "\v"};
  for (const auto m : kMarkers)
    if (s.starts_with(m)) return m.size();
  return 0;
}

// An absent value becomes JSON null, so its key still appears in the cache.
nlohmann::json optionalJson(const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }
nlohmann::json optionalJson(const std::optional<double>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

}  // namespace

VetraneBloodTestParameter VetraneBloodTestParameter::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneBloodTestParameter", false);
  VetraneBloodTestParameter p;
  p.code = f.textOr("code", "");
  p.name = f.textOr("name", "");
  p.nameGr = f.optText("nameGr");
  p.category = f.optText("category");
  p.unit = f.optText("unit");
  p.catRefMin = f.optNumber("catRefMin");
  p.catRefMax = f.optNumber("catRefMax");
  p.cat2RefMin = f.optNumber("cat2RefMin");
  p.cat2RefMax = f.optNumber("cat2RefMax");
  p.sortOrder = static_cast<int>(f.optTruncated("sortOrder").value_or(0));
  return p;
}

VetraneTestResult VetraneTestResult::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneTestResult", false);
  VetraneTestResult r;
  r.flag = f.optText("flag");
  r.value = f.optNumber("value");
  r.valueText = f.optText("valueText");
  if (const auto* p = f.optObject("parameter")) r.parameter = VetraneBloodTestParameter::fromJson(*p);
  r.unit = f.optText("unit");
  // The result's own unit wins and the parameter's only fills the gap, so the parameter has to be
  // read first.
  if (!r.unit && r.parameter) r.unit = r.parameter->unit;
  // "Unknown" stands for a missing parameter only; a parameter without a name leaves paramName
  // empty.
  r.paramName = r.parameter ? r.parameter->name : "Unknown";
  return r;
}

// Looks past leading blanks, so "  - MCV" is a sub-parameter. The markers tested are fewer than
// those displayParamName strips.
bool VetraneTestResult::isSubParameter() const {
  std::string_view s = paramName;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  return s.starts_with("•") || s.starts_with("↳") || s.starts_with("→") || s.starts_with("-");
}

std::string VetraneTestResult::displayParamName() const {
  std::string_view s = trimmed(paramName);
  while (const auto n = leadingMarker(s)) s.remove_prefix(n);
  // A name made only of markers, such as "--", is shown as it came rather than as an empty label.
  if (s.empty()) return paramName;
  return std::string(s);
}

VetraneBloodTestDetail VetraneBloodTestDetail::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneBloodTestDetail", false);
  VetraneBloodTestDetail d;
  d.id = f.requireText("id");
  d.testDate = f.requireText("testDate");
  d.labName = f.optText("labName");
  d.results = f.nestedList<VetraneTestResult>("testResults");
  std::optional<std::int64_t> count;
  if (const auto* c = f.optObject("_count")) count = JsonFields(*c, "VetraneBloodTestDetail._count", false).optTruncated("testResults");
  // A count sent in `_count` wins over the list's size, so a detail with a count of 15 and no
  // results keeps 15; without a count, 12 results give 12.
  d.resultCount = static_cast<int>(count.value_or(static_cast<std::int64_t>(d.results.size())));
  d.notes = f.optText("notes");
  d.labNo = f.optText("labNo");
  d.ocrMethod = f.optText("ocrMethod");
  return d;
}

// Counts only the results held here, so it is 0 for an empty list even when resultCount is not.
int VetraneBloodTestDetail::abnormalCount() const {
  return static_cast<int>(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.isAbnormal(); }));
}

VetraneBloodTestInterpretation VetraneBloodTestInterpretation::fromJson(const nlohmann::json& j) {
  const JsonFields f(j, "VetraneBloodTestInterpretation", false);
  VetraneBloodTestInterpretation i;
  i.pending = f.boolOr("pending", false);
  i.en = f.optText("en");
  i.hu = f.optText("hu");
  // The values read here are dropped; none of the four is stored in the interpretation.
  for (const char* accepted : {"testDate", "generatedAt", "generatedBy", "scheduledFor"}) f.optText(accepted);
  return i;
}

// Any language code but "hu" prefers English. With "hu", an absent or empty `hu` gives way to
// `en`, which is returned as it is, so the outcome can still be none or empty.
std::optional<std::string> VetraneBloodTestInterpretation::textForLocale(const std::string& languageCode) const {
  const auto& first = languageCode == "hu" ? hu : en;
  const auto& second = languageCode == "hu" ? en : hu;
  if (first && !first->empty()) return first;
  return second;
}

// Stricter than textForLocale: text of blanks only does not count here, while that method passes
// over a first choice only when it is absent or empty.
bool VetraneBloodTestInterpretation::hasText() const {
  return (en && !trimmed(*en).empty()) || (hu && !trimmed(*hu).empty());
}

nlohmann::json bloodDetailToCacheJson(const VetraneBloodTestDetail& detail) {
  nlohmann::json results = nlohmann::json::array();
  for (const auto& r : detail.results) {
    // Starts as JSON null and stays so for a result without a parameter.
    nlohmann::json parameter;
    if (r.parameter)
      parameter = {{"code", r.parameter->code},
                   {"name", r.parameter->name},
                   {"unit", optionalJson(r.parameter->unit)},
                   {"catRefMin", optionalJson(r.parameter->catRefMin)},
                   {"catRefMax", optionalJson(r.parameter->catRefMax)}};
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array; keep that shape when adding a field.
    results.push_back({{"flag", optionalJson(r.flag)},
                       {"value", optionalJson(r.value)},
                       {"valueText", optionalJson(r.valueText)},
                       {"unit", optionalJson(r.unit)},
                       {"parameter", std::move(parameter)}});
  }
  return {{"id", detail.id},       {"testDate", detail.testDate}, {"labName", optionalJson(detail.labName)},
          {"labNo", optionalJson(detail.labNo)}, {"notes", optionalJson(detail.notes)}, {"testResults", std::move(results)}};
}

}  // namespace vantrel
