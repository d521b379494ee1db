/*
 * Trims and lowercases text byte by byte, independent of the locale.
 */
#include "application/core/common/text_trim.h"

namespace vantrel {

std::string trimmedText(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  // Empty or all white space: substr would throw if given npos as its start.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string asciiLowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace vantrel
