#pragma once
// Positions of a list kept one row per element: each row holds a number and the list reads back
// in its order. Numbers leave gaps, so a row moved or added takes a number between its
// neighbours and the other rows keep theirs: a new message moves one conversation to the top and
// rewrites one row, not every row below it.
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

inline constexpr std::int64_t kRowPositionGap = 1 << 16;
// Numbers stay within ±this; past it the list is numbered again.
inline constexpr std::int64_t kRowPositionLimit = std::int64_t{1} << 61;

// `stored[i]` is the stored number of the list's i-th element, when it has a row. The answer
// numbers every element, strictly increasing: the longest run of stored numbers already in
// order keeps them, the others get numbers between; only when there is no room between is the
// whole list numbered again, kRowPositionGap apart.
std::vector<std::int64_t> placeRows(const std::vector<std::optional<std::int64_t>>& stored);

// A number for one row between the numbers of its neighbours (none: it is at that end of the
// list), or none when there is no room and the list must be numbered again.
std::optional<std::int64_t> positionBetween(std::optional<std::int64_t> before, std::optional<std::int64_t> after);

}  // namespace vantrel
