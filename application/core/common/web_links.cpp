/*
 * Scans plain text for web addresses from left to right and can strip punctuation from the end of
 * one. The scan leaves closing punctuation on, so a caller that wants it gone runs the second
 * function on each result.
 */
#include "application/core/common/web_links.h"

#include <glib.h>

namespace vantrel {

namespace web_links_scan {

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace web_links_scan

using web_links_scan::isSpace;

std::vector<std::string> findWebLinks(const std::string& text) {
  std::vector<std::string> out;
  // The scheme test ignores letter case: "HTTPS://EXAMPLE.COM" is a link as well.
  const std::string& probe = text;
  std::size_t i = 0;
  while (i < probe.size()) {
    std::size_t len = 0;
    auto startsWith = [&](const char* scheme, std::size_t n) {
      // The loop keeps i below the size, so this subtraction cannot wrap.
      if (probe.size() - i < n) return false;
      for (std::size_t k = 0; k < n; ++k)
        if (g_ascii_tolower(probe[i + k]) != scheme[k]) return false;
      return true;
    };
    if (startsWith("https://", 8)) len = 8;
    else if (startsWith("http://", 7)) len = 7;
    if (len == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + len;
    while (end < text.size() && !isSpace(static_cast<unsigned char>(text[end]))) ++end;
    // A scheme with nothing after it is no link.
    if (end > i + len) out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string trimTrailingUrlPunctuation(std::string url) {
  static const std::string kTrailing = ".,;:!?)]}>";
  while (!url.empty() && kTrailing.find(url.back()) != std::string::npos) url.pop_back();
  return url;
}

}  // namespace vantrel
