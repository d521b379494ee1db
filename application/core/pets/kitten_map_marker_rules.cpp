/*
 * Groups pets that stand on the same spot and derives each pet's colours from its place in name
 * order. byName() provides that order for the groups, the sort index and the trail colour alike.
 * The trail colour in turn selects the walk pill's colours, so the two palettes belong together.
 */
#include "application/core/pets/kitten_map_marker_rules.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Sorts a copy, and stably: pets with equal names keep their order from the list, which then
// decides their index and colour.
std::vector<TractivePet> byName(const std::vector<TractivePet>& pets) {
  auto sorted = pets;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TractivePet& a, const TractivePet& b) { return a.name < b.name; });
  return sorted;
}

bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

}  // namespace

bool kittenPetsSameLocation(const TractivePet& a, const TractivePet& b) {
  if (!finite(a.lat) || !finite(a.lng) || !finite(b.lat) || !finite(b.lng)) return false;
  return std::abs(*a.lat - *b.lat) < 0.000001 && std::abs(*a.lng - *b.lng) < 0.000001;
}

std::vector<std::vector<TractivePet>> groupKittenPetsByLocation(const std::vector<TractivePet>& pets) {
  std::vector<TractivePet> kept;
  for (const auto& p : pets)
    if (finite(p.lat) && finite(p.lng)) kept.push_back(p);
  std::vector<bool> used(kept.size(), false);
  std::vector<std::vector<TractivePet>> groups;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    std::vector<TractivePet> g{kept[i]};
    // Candidates are compared with the group's first pet, not with each other. With latitudes 0,
    // 0.0000008 and 0.0000016 the second joins the first, while the third, too far from the first,
    // starts its own group.
    for (std::size_t j = i + 1; j < kept.size(); ++j)
      if (!used[j] && kittenPetsSameLocation(kept[i], kept[j])) {
        used[j] = true;
        g.push_back(kept[j]);
      }
    groups.push_back(byName(g));
  }
  return groups;
}

int kittenNameSortIndex(const std::vector<TractivePet>& pets, const std::string& petId) {
  const auto sorted = byName(pets);
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i].id == petId) return static_cast<int>(i);
  // An unknown id gets the same index as the first pet in name order.
  return 0;
}

// The colour depends on the whole list: a new pet earlier in name order shifts those after it.
// Callers need to pass the same set of pets for a pet to look the same everywhere. The fifth pet
// is grey again.
std::uint32_t kittenTrailColorForPet(const std::vector<TractivePet>& pets, const std::string& petId) {
  static constexpr std::uint32_t kColours[] = {0xFF9E9E9E, 0xFFFF8C42, 0xFF2196F3, 0xFF4CAF50};
  const auto sorted = byName(pets);
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i].id == petId) return kColours[i % 4];
  return kColours[0];
}

KittenWalkPillColours kittenWalkPillColours(std::uint32_t trail, int rowIndex) {
  // The cases repeat the values of kColours in kittenTrailColorForPet(); a colour changed there
  // without its case here falls through to the row backgrounds.
  switch (trail) {
    case 0xFF9E9E9E: return {0xFF2E7D32, 0xFFE8F5E9};
    case 0xFFFF8C42: return {0xFF7B1FA2, 0xFFF3E5F5};
    case 0xFF2196F3: return {0xFFE65100, 0xFFFFF3E0};
    case 0xFF4CAF50: return {0xFF1565C0, 0xFFE3F2FD};
    default: break;
  }
  static constexpr std::uint32_t kBackgrounds[] = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  // The double remainder keeps the index in 0 … 4 for negative rows too: -1 gives -1, then 4, the
  // last background.
  return {trail, kBackgrounds[((rowIndex % 5) + 5) % 5]};
}

// An activity word other than these two and "active" shows neither badge, though
// kittenActivityLabel() would still call it "Active".
bool kittenMapShowSleepBadge(const TractivePet& pet) {
  return !pet.liveActive && (pet.activityState == "sleeping" || pet.activityState == "resting");
}
bool kittenMapShowActiveBadge(const TractivePet& pet) { return !pet.liveActive && pet.activityState == "active"; }

}  // namespace vantrel
