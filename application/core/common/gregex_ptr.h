#pragma once
// An owned GRegex, for the rules that match with GLib's PCRE (Unicode classes, caseless).
#include <glib.h>

#include <memory>
#include <string>

namespace vantrel {

struct GRegexUnref {
  void operator()(GRegex* r) const {
    if (r) g_regex_unref(r);
  }
};
using GRegexPtr = std::unique_ptr<GRegex, GRegexUnref>;

// Null when the pattern does not compile.
inline GRegexPtr compileRegex(const std::string& pattern, bool caseless) {
  return GRegexPtr(g_regex_new(pattern.c_str(), caseless ? G_REGEX_CASELESS : static_cast<GRegexCompileFlags>(0),
                               static_cast<GRegexMatchFlags>(0), nullptr));
}

}  // namespace vantrel
