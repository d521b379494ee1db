#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Every time a record holds: UTC, microsecond precision (what the server and the wire carry).
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// Reads an ISO-8601 date-time as the server and older clients write it:
//   2024-05-01T12:30:00Z, 2024-05-01T12:30:00.123456+02:00, 2024-05-01 12:30:00.5-0130,
//   20240501T123000Z, 2024-05-01 (midnight), 2024-05-01T12:30 (seconds optional).
// Fractions beyond microseconds are truncated; ',' is accepted as the decimal mark; 24:00:00 is the
// next midnight. A text without an offset is local time. Out-of-range fields (month 13, Feb 30)
// years beyond -271820..275759 and trailing garbage give none.
std::optional<Timestamp> parseIsoTime(std::string_view text);

// The times the client keeps from outside input: 1700-01-01 to 2200-12-31 (UTC). Every later
// conversion holds them with decades to spare, the nanosecond system clock (1677..2262) included.
Timestamp earliestTime();
Timestamp latestTime();
bool inTimeRange(Timestamp t);

// parseIsoTime for every text from a server, a peer or a stored row: none outside the range above.
std::optional<Timestamp> parseIsoTimeInRange(std::string_view text);

// The time `seconds` after the epoch (a JWT `exp`, a signed link's `exp`), clamped into the
// range above; none when it is not a finite number.
std::optional<Timestamp> timeFromEpochSeconds(double seconds);
std::chrono::system_clock::time_point toSystemTime(Timestamp t);

// UTC form "2024-05-01T10:30:00.123Z"; microseconds appear only when not zero
// ("2024-05-01T10:30:00.123456Z"). parseIsoTime reads it back exactly.
std::string formatIsoTime(Timestamp t);

Timestamp nowTimestamp();

// Milliseconds since the epoch, rounded towards minus infinity.
std::int64_t toEpochMs(Timestamp t);

}  // namespace vantrel
