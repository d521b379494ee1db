#pragma once
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A ticket date in milliseconds from any stored value: an integer as is, another number
// truncated, a text trimmed and read as a signed decimal or 0x-hexadecimal integer; anything
// else gives none.
std::optional<int64_t> parseJournalTicketDateMs(const nlohmann::json& value);

}  // namespace vantrel
