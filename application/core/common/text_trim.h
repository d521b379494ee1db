#pragma once
#include <string>
#include <string_view>

namespace vantrel {

// `s` without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
std::string trimmedText(const std::string& s);
// `s` with ASCII letters in lower case; other bytes as they are.
std::string asciiLowered(std::string_view s);

}  // namespace vantrel
