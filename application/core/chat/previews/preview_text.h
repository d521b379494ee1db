#pragma once
// Text steps shared by the one-line message previews: white space as the previews define it
// (Unicode white space, not just ASCII), and the cut to a number of UTF-16 code units, which is
// how the previews were always measured.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// Previews are cut to this many UTF-16 code units.
inline constexpr std::size_t kPreviewMaxUnits = 120;

// True for the Unicode white-space code points (tab .. carriage return, space, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF).
bool isPreviewSpace(char32_t c);

// The number of bytes of white space at the start of `s`.
std::size_t leadingPreviewSpaceBytes(std::string_view s);
// `s` without white space at either end.
std::string previewTrim(std::string_view s);
// Every run of white space replaced by one space (ends not trimmed).
std::string collapsePreviewSpace(std::string_view s);
// The first `maxUnits` UTF-16 code units of `s` when it is longer; a character that would be
// split (the first half of a surrogate pair at the limit) is dropped whole.
std::string cutToUtf16Units(std::string_view s, std::size_t maxUnits = kPreviewMaxUnits);

bool endsWithNoCase(std::string_view s, std::string_view asciiSuffix);

}  // namespace vantrel
