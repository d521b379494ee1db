/*
 * Chooses the reading by the JSON value's type; text passes through trimming, sign, prefix and
 * digits in that order.
 */
#include "application/models/journal/journal_ticket_date.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace vantrel {

std::optional<int64_t> parseJournalTicketDateMs(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    double d = value.get<double>();
    // Casting NaN, infinity or a value beyond int64_t (about 9.22e18) is undefined, so these stop
    // here.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(std::trunc(d));
  }
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return std::nullopt;
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    bool negative = false;
    // from_chars takes neither a '+' nor a 0x prefix, so both are consumed by hand: "-0x10" leaves
    // "10" in base 16 and gives -16.
    if (*first == '+' || *first == '-') negative = *first++ == '-';
    int base = 10;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
      base = 16;
      first += 2;
    }
    // from_chars would accept a '-' itself, so a second sign as in "--5" is refused here.
    if (first == last || *first == '+' || *first == '-') return std::nullopt;
    int64_t out = 0;
    auto [p, ec] = std::from_chars(first, last, out, base);
    if (negative) out = -out;
    // Digits must reach the end: "12a" gives none.
    if (ec != std::errc() || p != last) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

}  // namespace vantrel
