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

// Whether the path of `url` (an absolute URL, or a path with its query) has a "." or ".."
// segment, written out or escaped ("%2e", any case). The URL parser resolves them, so
// "/api/media/files/../../auth/logout" would be fetched as "/api/auth/logout"; the client refuses
// such a request before it is sent.
bool hasDotSegment(std::string_view url);

}  // namespace platform::http
