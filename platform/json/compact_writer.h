#pragma once
// Writing a JSON value in its compact form, byte for byte what nlohmann::json::dump() gives (keys
// in the object's order, no spaces, non-ASCII text as UTF-8, invalid UTF-8 refused with the same
// type_error), but several times faster for the common case: keys and texts of plain printable
// ASCII are copied in runs instead of byte by byte through a UTF-8 decoder.
#include <string>

#include <nlohmann/json.hpp>

namespace platform::json {

// Appends the compact text of `value` to `out`.
void appendCompact(const nlohmann::json& value, std::string& out);

}  // namespace platform::json
