#pragma once
// Today's walk of each cat as the maps' pills: in name order, each in its trail colour, "…" while
// the first fetch runs and "—" for a cat with no distance.
#include <vector>

#include "application/core/pets/kitten_daily_walk.h"
#include "application/widgets/pets/kitten_map_marker_painter.h"

namespace vantrel {

std::vector<KittenWalkPill> kittenDailyWalkPillsFor(const std::vector<TractivePet>& pets, const KittenDailyWalkState& walks);

}  // namespace vantrel
