#include "platform/json/bounded_json.h"

#include <string>

namespace platform::json {
namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at text[i] (the backslash), or -1.
int escapedUnit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// One linear pass, no recursion: checks the depth and repairs strings. `fixed` stays empty while
// nothing needed repair, so a clean text is parsed in place.
ParseOutcome scan(std::string_view text, std::string& fixed) {
  int depth = 0;
  bool inString = false;
  bool repaired = false;
  std::size_t copiedUpTo = 0;  // text before this offset is already in `fixed`
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    if (!repaired) {
      fixed.reserve(text.size() + 16);
      repaired = true;
    }
    fixed.append(text.substr(copiedUpTo, from - copiedUpTo));
    fixed.append(with);
    copiedUpTo = to;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!inString) {
      if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > kMaxDepth) return ParseOutcome::tooDeep;
      } else if (c == ']' || c == '}') {
        --depth;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      const int unit = escapedUnit(text, i);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const int next = escapedUnit(text, i + 6);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          i += 12;
        } else {
          replace(i, i + 6, kReplacementEscape);
          i += 6;
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        replace(i, i + 6, kReplacementEscape);
        i += 6;
      } else {
        i += 2;  // any other escape; the parser judges it
      }
    } else {
      ++i;
    }
  }
  if (repaired) fixed.append(text.substr(copiedUpTo));
  return ParseOutcome::ok;
}

template <class Json>
ParseOutcome parseBounded(std::string_view text, Json& out) {
  out = nullptr;
  std::string fixed;
  if (scan(text, fixed) == ParseOutcome::tooDeep) return ParseOutcome::tooDeep;
  const std::string_view input = fixed.empty() ? text : std::string_view(fixed);
  auto parsed = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return ParseOutcome::invalid;
  out = std::move(parsed);
  return ParseOutcome::ok;
}

}  // namespace

ParseOutcome parseInto(std::string_view text, nlohmann::json& out) { return parseBounded(text, out); }
ParseOutcome parseInto(std::string_view text, nlohmann::ordered_json& out) { return parseBounded(text, out); }

std::optional<nlohmann::json> tryParse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  nlohmann::json out;
  if (parseInto(text, out) != ParseOutcome::ok) return std::nullopt;
  return out;
}

}  // namespace platform::json
