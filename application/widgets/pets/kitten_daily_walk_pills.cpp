/*
 * Builds one pill per pet from a name-sorted copy of the list, each with its formatted distance or
 * a placeholder.
 */
#include "application/widgets/pets/kitten_daily_walk_pills.h"

#include <algorithm>

#include "application/core/pets/kitten_map_marker_rules.h"

namespace vantrel {

std::vector<KittenWalkPill> kittenDailyWalkPillsFor(const std::vector<TractivePet>& pets, const KittenDailyWalkState& walks) {
  auto sorted = pets;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<KittenWalkPill> pills;
  int i = 0;
  for (const auto& p : sorted) {
    const auto meters = kittenWalkMetersFor(p, walks);
    // The trail colour is looked up in the caller's unsorted list, while the index beside it
    // counts in name order.
    const auto colours = kittenWalkPillColours(kittenTrailColorForPet(pets, p.id), i++);
    pills.push_back({p.name, meters ? formatKittenWalkDistance(*meters) : (walks.loading && !walks.hasFetched ? "…" : "—"),
                     colours.accent, colours.background});
  }
  return pills;
}

}  // namespace vantrel
