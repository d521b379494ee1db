#pragma once
#include <string>

namespace vantrel {

// `s` without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
std::string trimmedText(const std::string& s);

}  // namespace vantrel
