/*
 * Numbers the rows of an ordered list while changing as few stored numbers as possible. placeRows
 * finds the longest run already in order, keeps it, and fills the gaps around it; if a gap is too
 * tight or a kept number is out of range, it discards that work and renumbers everything.
 * positionBetween handles the single-row case and returns nothing where a renumbering is needed.
 */
#include "application/core/local_db/row_positions.h"

#include <algorithm>

namespace vantrel {

namespace {

// Indices (into `stored`) of a longest strictly increasing run of the stored numbers.
std::vector<std::size_t> longestRunInOrder(const std::vector<std::optional<std::int64_t>>& stored) {
  // For stored 5, 1, 2, none, 9 the tails go {0}, {1}, {1,2}, {1,2,4}, and walking `before` back
  // from index 4 gives the run 1, 2, 4. SIZE_MAX marks the start of a run.
  std::vector<std::size_t> tails;  // tails[k]: index ending the best run of length k + 1
  std::vector<std::size_t> before(stored.size(), SIZE_MAX);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!stored[i]) continue;
    // lower_bound makes an equal number replace a tail instead of extending the run, so duplicates
    // are never both kept.
    const auto at = std::lower_bound(tails.begin(), tails.end(), *stored[i],
                                     [&](std::size_t t, std::int64_t v) { return *stored[t] < v; });
    if (at != tails.begin()) before[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  std::vector<std::size_t> run;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i]) run.push_back(i);
  std::reverse(run.begin(), run.end());
  return run;
}

}  // namespace

std::vector<std::int64_t> placeRows(const std::vector<std::optional<std::int64_t>>& stored) {
  const std::size_t n = stored.size();
  std::vector<std::int64_t> out(n);
  const auto kept = longestRunInOrder(stored);
  bool room = true;
  // The elements between two kept ones (or an end) take numbers spread over the gap.
  auto fill = [&](std::size_t from, std::size_t to, std::optional<std::int64_t> lo, std::optional<std::int64_t> hi) {
    const std::size_t k = to - from;
    if (k == 0) return;
    if (lo && hi) {
      // Both within the limit (checked first), so the span and its steps fit.
      const std::int64_t span = *hi - *lo;
      // k distinct numbers strictly between need a span of at least k + 1, which also makes the
      // step at least 1. Between 0 and 10, two rows get step 3 and the numbers 3 and 6.
      if (span <= static_cast<std::int64_t>(k)) {
        room = false;
        return;
      }
      const std::int64_t step = span / static_cast<std::int64_t>(k + 1);
      for (std::size_t j = 0; j < k; ++j) out[from + j] = *lo + step * static_cast<std::int64_t>(j + 1);
    } else if (hi) {
      if (*hi + kRowPositionLimit > static_cast<std::int64_t>(k) * kRowPositionGap) {
        for (std::size_t j = 0; j < k; ++j) out[from + j] = *hi - static_cast<std::int64_t>(k - j) * kRowPositionGap;
      } else {
        room = false;
      }
    } else if (lo) {
      if (kRowPositionLimit - *lo > static_cast<std::int64_t>(k) * kRowPositionGap) {
        for (std::size_t j = 0; j < k; ++j) out[from + j] = *lo + static_cast<std::int64_t>(j + 1) * kRowPositionGap;
      } else {
        room = false;
      }
    } else {
      room = false;  // nothing kept: numbered from the start
    }
  };
  // Checked before any subtraction: two numbers within the limit differ by less than 2^62, which
  // fits in 64 bits.
  const bool inRange = std::all_of(kept.begin(), kept.end(), [&](std::size_t i) {
    return *stored[i] > -kRowPositionLimit && *stored[i] < kRowPositionLimit;
  });
  std::size_t next = 0;
  std::optional<std::int64_t> lo;
  for (const std::size_t i : kept) {
    if (!inRange) break;
    fill(next, i, lo, stored[i]);
    out[i] = *stored[i];
    lo = stored[i];
    next = i + 1;
  }
  if (inRange) fill(next, n, lo, std::nullopt);
  // Overwrites whatever was filled in so far, giving 0, 65536, 131072 and so on.
  if (!room || !inRange)
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int64_t>(i) * kRowPositionGap;
  return out;
}

std::optional<std::int64_t> positionBetween(std::optional<std::int64_t> before, std::optional<std::int64_t> after) {
  const auto inRange = [](std::optional<std::int64_t> n) { return !n || (*n > -kRowPositionLimit && *n < kRowPositionLimit); };
  if (!inRange(before) || !inRange(after)) return std::nullopt;
  if (before && after) {
    // A difference below 2 leaves no whole number between, and also covers equal or reversed
    // neighbours. Neighbours 10 and 13 give 11.
    if (*after - *before < 2) return std::nullopt;
    return *before + (*after - *before) / 2;
  }
  if (before) return kRowPositionLimit - *before > kRowPositionGap ? std::optional(*before + kRowPositionGap) : std::nullopt;
  if (after) return *after + kRowPositionLimit > kRowPositionGap ? std::optional(*after - kRowPositionGap) : std::nullopt;
  return 0;
}

}  // namespace vantrel
