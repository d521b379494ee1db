#pragma once
// Code-point text for the composer's editing rules. GTK's text buffer counts offsets in
// characters (code points), so every rule here takes and gives code-point offsets.
#include <string>
#include <string_view>

namespace vantrel::composer_text {

std::u32string toU32(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
std::string toUtf8(char32_t c);

// Trimming reduces it to nothing (tab to carriage return, space, NEL, NBSP, the Unicode spaces).
bool isChatWhitespace(char32_t c);
// A letter or a number of any script (general categories L and N).
bool isLetterOrDigit(char32_t c);

std::u32string trimmed(std::u32string_view text);
std::string trimmed(std::string_view utf8);
std::string trimmedRight(std::string_view utf8);

}  // namespace vantrel::composer_text
