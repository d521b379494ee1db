#pragma once
// What the home shows of the modules that live elsewhere (the web-app tiles,
// the pet-tracking card): pure decisions over their state, so both layouts and the list's row
// keys agree.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

// The pet-tracking card: hidden, its placeholder while the tracker loads (or refreshes) without
// pets, or the card.
enum class KittenHomeCard { hidden, loading, card };
struct KittenHomeCardInputs {
  bool trackerSlot = false;  // the module slot (server flag, access, tracking and home card on)
  bool loaded = false;
  bool hasPets = false;
  bool refreshing = false;
};
KittenHomeCard kittenHomeCardFor(const KittenHomeCardInputs& in);

// The module cards of the home, in the layout's order: compact, the update offer, the ticket and
// the web apps (the compact cards column follows them with the pet cards); expanded, the ticket,
// the web apps, the pet card, the pet weight card and the update offer last.
enum class HomeModuleCard { appUpdate, upcomingTicket, webApps, kittenTracking, kittenWeight };
struct HomeModuleCardsInputs {
  bool updateOffered = false;
  bool ticketPicked = false;
  bool showWebAppsOnHome = true;
  bool webAppsPresent = false;
  KittenHomeCard kitten = KittenHomeCard::hidden;
  // The pet weight card's place: the pet-health slot with the classic pet-card layout.
  bool kittenWeight = false;
  bool operator==(const HomeModuleCardsInputs&) const = default;
};
std::vector<HomeModuleCard> homeModuleCards(const HomeModuleCardsInputs& in, bool expanded);

}  // namespace vantrel
