#pragma once
// What the home's pet weight card shows: which changes (the first two by name), the change's
// text and colour, the tracked pet it belongs to, the tiny age of that pet's vitals, the letter
// picture, and the pets' vital lines.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/models/pet_health/vetrane_models.h"
#include "application/models/pets/kitten_models.h"

namespace vantrel {

// The changes sorted by lower-cased name (plain character order); the card shows the first two.
std::vector<VetraneWeightDiff> orderedWeightDiffs(const std::vector<VetraneWeightDiff>& diffs);
// diffGrams, else diffKg x 1000 rounded (halves away from zero), else none.
std::optional<int> weightDiffGrams(const VetraneWeightDiff& d);
// "+35 g", "-20 g", "0 g"; without a change the last weight ("4100 g"); else "—".
std::string weightDiffLabel(const VetraneWeightDiff& d);
// Grey without a change or at 0, red below 0, green above (0xAARRGGBB).
std::uint32_t weightDiffColour(const VetraneWeightDiff& d);
// The tracked pet whose trimmed lower-cased name (else display name) equals the change's name.
const TractivePet* trackedPetForWeightDiff(const std::vector<TractivePet>& pets, const VetraneWeightDiff& d);
// "Age: 90m" up to 119 minutes, then half hours: "Age: 2h", "Age: 2.5h" (English in both languages).
std::string formatVitalsDataAgeLabel(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now);
// The letter placeholder: the first character upper-cased ("?" for an empty name) and one of
// five pastel colours by the name's hash.
std::string weightDiffInitial(const std::string& name);
std::uint32_t petPastelColour(const std::string& name);

// Corners (top-left, top-right, bottom-right, bottom-left) of the home pet card: small bottom
// corners when the weight card sits right under it.
std::array<double, 4> homeKittenCardCorners(bool classic);
// Corners of one of the two weight chips: large outer corners, small inner ones; both top
// corners small when the chips hang under the pet card.
std::array<double, 4> homeKittenHealthChipCorners(bool attached, bool isLeft);
inline constexpr std::uint32_t kHomeKittenCardBorder = 0xFFEDEAF6;

// One vital reading line of a pet: "72 bpm" / "18 rpm", or the status's label without a reading.
enum class KittenVitalKind { heart, respiratory };
struct KittenVitalLine {
  KittenVitalKind kind;
  std::string text;
  std::optional<std::string> status;
  bool operator==(const KittenVitalLine&) const = default;
};
std::vector<KittenVitalLine> kittenVitalLinesForPet(const TractivePet& pet, bool hungarian);
// "Normal", "Elevated", "Lower", "Building baseline…", … (empty for no status).
std::string kittenVitalsStatusLabel(const std::optional<std::string>& status, bool hungarian);
std::uint32_t kittenVitalsStatusColour(const std::optional<std::string>& status,
                                       std::uint32_t normalColour = 0xFF1F2937);
bool kittenVitalsIsRangeStatus(const std::optional<std::string>& status);
// The colour a line is drawn in: a reading whose status says nothing of the range is dark.
std::uint32_t kittenVitalLineColour(const KittenVitalLine& line);

}  // namespace vantrel
