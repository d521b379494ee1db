// What the home shows of other modules: the pet card and the cards' order
// in each layout (the update card's own rule is the snapshot's, tested with it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/home/home_module_cards_rules.h"

using namespace vantrel;
using nlohmann::json;

TEST(HomeModuleCardsRules, ThePetCardShowsPetsItsPlaceholderWhileLoadingAndNothingWithoutTheSlot) {
  struct Case {
    bool slot, loaded, pets, refreshing;
    KittenHomeCard card;
  } cases[] = {
      {false, true, true, false, KittenHomeCard::hidden},
      {true, true, true, false, KittenHomeCard::card},
      {true, false, false, false, KittenHomeCard::loading},
      {true, true, false, false, KittenHomeCard::hidden},
      {true, false, true, false, KittenHomeCard::card},
      {true, true, false, true, KittenHomeCard::loading},  // refreshing without pets
      {true, true, true, true, KittenHomeCard::card},
      {false, true, false, true, KittenHomeCard::hidden},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kittenHomeCardFor({.trackerSlot = c.slot, .loaded = c.loaded, .hasPets = c.pets, .refreshing = c.refreshing}),
              c.card)
        << c.slot << c.loaded << c.pets << c.refreshing;
}

TEST(HomeModuleCardsRules, ModuleCardsFollowEachLayoutsOrderAndTheirOwnSwitches) {
  HomeModuleCardsInputs all{.updateOffered = true,
                            .ticketPicked = true,
                            .showWebAppsOnHome = true,
                            .webAppsPresent = true,
                            .kitten = KittenHomeCard::card};
  using C = HomeModuleCard;
  EXPECT_EQ(homeModuleCards(all, false), (std::vector<C>{C::appUpdate, C::upcomingTicket, C::webApps}));
  EXPECT_EQ(homeModuleCards(all, true), (std::vector<C>{C::upcomingTicket, C::webApps, C::kittenTracking, C::appUpdate}));
  auto off = all;
  off.showWebAppsOnHome = false;
  off.kitten = KittenHomeCard::hidden;
  EXPECT_EQ(homeModuleCards(off, true), (std::vector<C>{C::upcomingTicket, C::appUpdate}));
  auto loading = HomeModuleCardsInputs{.kitten = KittenHomeCard::loading};
  EXPECT_EQ(homeModuleCards(loading, true), (std::vector<C>{C::kittenTracking}));
  // The weight card follows the pet card in the expanded column only; compact places it itself.
  auto weight = all;
  weight.kittenWeight = true;
  EXPECT_EQ(homeModuleCards(weight, true),
            (std::vector<C>{C::upcomingTicket, C::webApps, C::kittenTracking, C::kittenWeight, C::appUpdate}));
  EXPECT_EQ(homeModuleCards(weight, false), (std::vector<C>{C::appUpdate, C::upcomingTicket, C::webApps}));
  EXPECT_TRUE(homeModuleCards(HomeModuleCardsInputs{}, false).empty());
}
