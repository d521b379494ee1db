/*
 * Prepares a blood test's results for display without keeping any state. Results are first
 * gathered into category groups, then the groups and the rows inside them are put in order with
 * stable sorts, so ties stay as the server sent them. Values and reference bounds share one number
 * format, so a result and its range read alike. Missing data becomes a dash or an empty optional.
 */
#include "application/core/pet_health/vetrane_blood_test_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glib.h>

namespace vantrel {

std::vector<VetraneBloodTestSection> vetraneBloodTestSections(const VetraneBloodTestDetail& detail) {
  std::vector<VetraneBloodTestSection> groups;
  for (const auto& r : detail.results) {
    const std::string category = r.parameter && r.parameter->category ? *r.parameter->category : "OTHER";
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.category == category; });
    // insert may move the vector's storage, so the iterator is taken from its result before it is
    // used below.
    if (it == groups.end()) it = groups.insert(groups.end(), {category, {}});
    it->results.push_back(r);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    // All other categories share rank 2, which leaves them in order of first appearance.
    const auto rank = [](const std::string& c) { return c == "HEMATOLOGY" ? 0 : c == "CHEMISTRY" ? 1 : 2; };
    return rank(a.category) < rank(b.category);
  });
  for (auto& g : groups)
    std::stable_sort(g.results.begin(), g.results.end(), [](const auto& a, const auto& b) {
      // A result without a parameter counts as order 0.
      return (a.parameter ? a.parameter->sortOrder : 0) < (b.parameter ? b.parameter->sortOrder : 0);
    });
  return groups;
}

std::string vetraneBloodCategoryTitle(const std::string& category, bool hungarian) {
  if (category == "HEMATOLOGY") return hungarian ? "Hematológia" : "Hematology";
  if (category == "CHEMISTRY") return hungarian ? "Kémia" : "Chemistry";
  std::string text = category;
  std::replace(text.begin(), text.end(), '_', ' ');
  // GLib returns a new string that must be released with g_free once it is copied. Lowering the
  // whole text first turns "LIVER_PANEL" into "liver panel", and the loop then raises the first
  // letter of each word to give "Liver Panel". Only a to z are raised, so a word starting with an
  // accented letter stays lower case.
  gchar* lower = g_utf8_strdown(text.c_str(), -1);
  std::string out = lower;
  g_free(lower);
  bool start = true;
  for (auto& c : out) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    start = c == ' ';
  }
  return out;
}

std::string vetraneFormatBloodNumber(double v) {
  if (std::isfinite(v) && v == std::trunc(v)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // Without this check, trailing zeros of a text that has no decimal part could be cut.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A small negative such as -0.001 prints as "-0.00" and is stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string vetraneFormatBloodValue(const VetraneTestResult& r) {
  if (r.valueText) {
    const auto a = r.valueText->find_first_not_of(" \t\r\n");
    // A text of blanks only falls through to the numeric value.
    if (a != std::string::npos) {
      const auto b = r.valueText->find_last_not_of(" \t\r\n");
      return r.valueText->substr(a, b - a + 1);
    }
  }
  if (!r.value) return "—";
  return vetraneFormatBloodNumber(*r.value);
}

std::string vetraneFormatBloodReference(const VetraneTestResult& r, const std::string& species) {
  if (!r.parameter) return "—";
  std::string upper = species;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const bool second = upper.find("CAT2") != std::string::npos;
  const auto& lo = second ? r.parameter->cat2RefMin : r.parameter->catRefMin;
  const auto& hi = second ? r.parameter->cat2RefMax : r.parameter->catRefMax;
  // Half a range is not shown: one missing bound gives the dash.
  if (!lo || !hi) return "—";
  return vetraneFormatBloodNumber(*lo) + " - " + vetraneFormatBloodNumber(*hi);
}

std::optional<std::string> vetraneAgeAtBloodTest(const std::optional<std::string>& birthDate,
                                                 const std::string& testDate, bool hungarian) {
  if (!birthDate || birthDate->empty() || testDate.empty()) return std::nullopt;
  const auto birth = vetraneParseIsoDate(*birthDate);
  const auto test = vetraneParseIsoDate(testDate);
  if (!birth || !test) return std::nullopt;
  const int by = static_cast<int>(birth->year()), bm = static_cast<int>(static_cast<unsigned>(birth->month())),
            bd = static_cast<int>(static_cast<unsigned>(birth->day()));
  const int ty = static_cast<int>(test->year()), tm = static_cast<int>(static_cast<unsigned>(test->month())),
            td = static_cast<int>(static_cast<unsigned>(test->day()));
  int years = ty - by;
  // The birthday has not come yet in the test's year. Born 2020-06-15 and tested 2021-06-14, the
  // cat is 0 years here and 11 months below, which reads "11m old".
  if (tm < bm || (tm == bm && td < bd)) --years;
  if (years >= 1) {
    if (years == 1) return hungarian ? "1 éves" : "1 year old";
    return std::to_string(years) + (hungarian ? " éves" : " years old");
  }
  int months = (ty - by) * 12 + tm - bm;
  if (td < bd) --months;
  // A test within the first month would count 0 months and is shown as 1.
  months = std::max(1, months);
  return std::to_string(months) + (hungarian ? " hó" : "m old");
}

bool vetraneLooksReadable(const std::optional<std::string>& name) {
  if (!name || name->empty() || name->find("I?") != std::string::npos) return false;
  // U+0080..U+009F in UTF-8: C2 80 .. C2 9F.
  for (std::size_t i = 0; i + 1 < name->size(); ++i)
    if (static_cast<unsigned char>((*name)[i]) == 0xC2) {
      const auto next = static_cast<unsigned char>((*name)[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  return true;
}

}  // namespace vantrel
