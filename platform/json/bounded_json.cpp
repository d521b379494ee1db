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

// The offset of the bracket that closes the one at `open`, or npos when the text ends first.
// Brackets are only counted (the parser judges the rest); strings and their escapes are skipped.
std::size_t matchingClose(std::string_view text, std::size_t open) {
  std::size_t nesting = 0;
  bool inString = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++nesting;
    } else if ((c == ']' || c == '}') && --nesting == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// One linear pass, no recursion: checks the depth and repairs strings. `fixed` stays empty while
// nothing needed repair, so a clean text is parsed in place.
ParseOutcome scan(std::string_view text, std::string& fixed, DeepValues deep) {
  int depth = 0;
  // Which containers are open (true: an object), and how many of them are objects.
  bool isObject[kMaxDepth + 1] = {};
  int objectsOpen = 0;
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
        if (depth == kMaxDepth) {
          if (deep == DeepValues::refuse || objectsOpen == 0) return ParseOutcome::tooDeep;
          // The value that goes too deep is read as null, unread.
          const std::size_t close = matchingClose(text, i);
          if (close == std::string_view::npos) return ParseOutcome::invalid;
          replace(i, close + 1, "null");
          i = close + 1;
          continue;
        }
        ++depth;
        isObject[depth] = c == '{';
        if (isObject[depth]) ++objectsOpen;
      } else if (c == ']' || c == '}') {
        if (depth > 0 && isObject[depth]) --objectsOpen;
        if (depth > 0) --depth;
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
ParseOutcome parseBounded(std::string_view text, Json& out, DeepValues deep) {
  out = nullptr;
  std::string fixed;
  if (const ParseOutcome scanned = scan(text, fixed, deep); scanned != ParseOutcome::ok) return scanned;
  const std::string_view input = fixed.empty() ? text : std::string_view(fixed);
  auto parsed = Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return ParseOutcome::invalid;
  out = std::move(parsed);
  return ParseOutcome::ok;
}

}  // namespace

ParseOutcome parseInto(std::string_view text, nlohmann::json& out, DeepValues deep) {
  return parseBounded(text, out, deep);
}
ParseOutcome parseInto(std::string_view text, nlohmann::ordered_json& out, DeepValues deep) {
  return parseBounded(text, out, deep);
}

std::optional<nlohmann::json> tryParse(std::string_view text, DeepValues deep) {
  if (text.empty()) return std::nullopt;
  nlohmann::json out;
  if (parseInto(text, out, deep) != ParseOutcome::ok) return std::nullopt;
  return out;
}

}  // namespace platform::json
