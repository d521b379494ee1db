/*
 * Chooses a picture address by precedence and finds the tracked cat by comparing normalised names;
 * neither function fetches anything.
 */
#include "application/core/pet_health/vetrane_image.h"

#include <glib.h>

#include "application/core/pets/kitten_tracking.h"
#include "application/core/transport/api_client.h"

namespace vantrel {

namespace {

// g_strstrip trims in place and returns the same pointer, so freeing `stripped` releases the
// duplicate; g_utf8_strdown allocates a second string. It lowers accented letters too.
std::string lowerTrim(const std::string& s) {
  gchar* stripped = g_strstrip(g_strdup(s.c_str()));
  gchar* lower = g_utf8_strdown(stripped, -1);
  std::string out = lower;
  g_free(lower);
  g_free(stripped);
  return out;
}

}  // namespace

KittenHealthImage resolveKittenHealthImage(const std::shared_ptr<ApiClient>& api, const VetraneKitten& kitten,
                                           const TractivePet* pet) {
  if (kitten.profileImageUrl && !kitten.profileImageUrl->empty()) return {false, kitten.profileImageUrl};
  if (!pet || !api || (!pet->customAvatarUrl && !pet->tractiveProfilePictureId)) return {false, std::nullopt};
  return {true, api->mediaUrl(KittenTrackingNotifier::petAvatarPath(pet->id))};
}

// The first match wins, and the result points into `pets`, so it is valid only while that vector
// is unchanged.
const TractivePet* kittenPetForName(const std::vector<TractivePet>& pets, const std::string& name) {
  const auto target = lowerTrim(name);
  for (const auto& p : pets)
    if (lowerTrim(p.name) == target || (p.displayName && lowerTrim(*p.displayName) == target)) return &p;
  return nullptr;
}

}  // namespace vantrel
