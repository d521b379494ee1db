#pragma once
// One update of a list's rows by key: the form a published state's change set takes (a chat's
// `MessageChanges` maps field for field: added, changed, removed), plus the list as it now is.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

struct ListChangeSet {
  std::vector<std::string> inserted;  // keys now in the list that were not before
  std::vector<std::string> changed;   // keys whose content changed: rebound and measured again
  std::vector<std::string> removed;   // keys no longer in the list
  bool empty() const { return inserted.empty() && changed.empty() && removed.empty(); }
};

// The caller's rows after the change, read in place (no copy of the whole list is made).
struct ListKeys {
  std::size_t size = 0;
  std::function<std::string_view(std::size_t)> keyAt;
  // The position of a key; when absent, the list scans with keyAt.
  std::function<std::optional<std::size_t>(const std::string&)> indexOf;
  // Runs of rows, (first, count) in ascending order, whose keys also stood together and in this
  // order before the update (a caller may know, as from a chunk both its lists share). The list
  // then checks a run by its two ends and only the rows between runs one by one; without them,
  // every update compares every row (rows may have moved without a change naming it).
  std::optional<std::vector<std::pair<std::size_t, std::size_t>>> keptRuns;

  static ListKeys of(const std::vector<std::string>& keys) {
    return {keys.size(), [&keys](std::size_t i) { return std::string_view(keys[i]); }, {}};
  }
};

// The kept runs of `count` rows listed from `head` when they kept their order, or when one of
// them moved first from `movedFrom` (the rows before and after its old place keep theirs); none
// known otherwise.
inline std::optional<std::vector<std::pair<std::size_t, std::size_t>>> keptRunsOf(
    std::size_t head, std::size_t count, bool sameOrder, std::optional<std::size_t> movedFrom) {
  std::optional<std::vector<std::pair<std::size_t, std::size_t>>> kept;
  if (sameOrder) {
    kept.emplace();
    if (count > 0) kept->emplace_back(head, count);
  } else if (movedFrom) {
    kept.emplace();
    if (*movedFrom > 0) kept->emplace_back(head + 1, *movedFrom);
    if (*movedFrom + 1 < count) kept->emplace_back(head + *movedFrom + 1, count - *movedFrom - 1);
  }
  return kept;
}

}  // namespace vantrel
