#pragma once
// Which pets share a marker on the pet map and the colour each pet keeps in trails and pills.
#include <cstdint>
#include <string>
#include <vector>

#include "application/models/pets/kitten_models.h"

namespace vantrel {

// Both coordinates within a millionth of a degree (false when any is missing or not finite).
bool kittenPetsSameLocation(const TractivePet& a, const TractivePet& b);
// Pets with a finite position, grouped by the first pet of each group, each group by name.
std::vector<std::vector<TractivePet>> groupKittenPetsByLocation(const std::vector<TractivePet>& pets);
// By the pet's place in name order: grey, orange, blue, green, again; grey when not found.
// One palette for the live trails, the walk pills and the history tracks.
std::uint32_t kittenTrailColorForPet(const std::vector<TractivePet>& pets, const std::string& petId);
int kittenNameSortIndex(const std::vector<TractivePet>& pets, const std::string& petId);
struct KittenWalkPillColours {
  std::uint32_t accent = 0, background = 0;
};
KittenWalkPillColours kittenWalkPillColours(std::uint32_t trailColour, int rowIndex);
// The sleep letters for a resting or sleeping pet, the cat for an active one; neither while live.
bool kittenMapShowSleepBadge(const TractivePet& pet);
bool kittenMapShowActiveBadge(const TractivePet& pet);

}  // namespace vantrel
