#pragma once
// The refusal of pathSegment (request.h): an id that names no single resource.
#include <stdexcept>
#include <string_view>

namespace platform::http {

// Thrown by pathSegment for an empty id, "." or "..": escaping would not help, since the URL
// parser decodes "%2E" and removes dot segments, so such an id from a server could reach another
// path with the bearer. Thrown before any request is made.
class InvalidPathSegment : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Whether pathSegment takes `value` (for callers that cannot throw, such as a widget's build).
bool isPathSegmentValue(std::string_view value);

}  // namespace platform::http
