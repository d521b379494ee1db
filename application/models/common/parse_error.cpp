/*
 * Builds the two message forms of ParseError.
 */
#include "application/models/common/parse_error.h"

namespace vantrel {

// An empty key drops the dot, giving "record: reason". The base is initialised first, so the
// message copies both names before they are moved.
ParseError::ParseError(Kind kind, std::string record, std::string key, const std::string& reason)
    : std::runtime_error(record + (key.empty() ? "" : "." + key) + ": " + reason),
      kind_(kind),
      record_(std::move(record)),
      key_(std::move(key)) {}

ParseError::ParseError(std::string record, std::string key, const std::string& message, Kind kind)
    : std::runtime_error(message), kind_(kind), record_(std::move(record)), key_(std::move(key)) {}

}  // namespace vantrel
