/*
 * Turns plain snapshots of module state into the pet card's state and the ordered list of home
 * cards. The result of kittenHomeCardFor goes into homeModuleCards as its `kitten` input, and
 * neither function reads a provider, so equal inputs give equal results.
 */
#include "application/core/home/home_module_cards_rules.h"

#include <algorithm>
#include <cstddef>


namespace vantrel {

KittenHomeCard kittenHomeCardFor(const KittenHomeCardInputs& in) {
  if (!in.trackerSlot) return KittenHomeCard::hidden;
  if (in.hasPets) return KittenHomeCard::card;
  // Without pets, a first load and a refresh both show the placeholder; only a settled, empty
  // tracker hides the card.
  return in.loaded && !in.refreshing ? KittenHomeCard::hidden : KittenHomeCard::loading;
}

std::vector<HomeModuleCard> homeModuleCards(const HomeModuleCardsInputs& in, bool expanded) {
  std::vector<HomeModuleCard> out;
  if (!expanded && in.updateOffered) out.push_back(HomeModuleCard::appUpdate);
  if (in.ticketPicked) out.push_back(HomeModuleCard::upcomingTicket);
  if (in.showWebAppsOnHome && in.webAppsPresent) out.push_back(HomeModuleCard::webApps);
  // The compact column places the pet card itself, after these.
  if (expanded && in.kitten != KittenHomeCard::hidden) out.push_back(HomeModuleCard::kittenTracking);
  if (expanded && in.kittenWeight) out.push_back(HomeModuleCard::kittenWeight);
  if (expanded && in.updateOffered) out.push_back(HomeModuleCard::appUpdate);
  return out;
}

}  // namespace vantrel
