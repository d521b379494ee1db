// What the home shows of other modules: the web-app catalog, the pet card and the cards' order
// in each layout (the update card's own rule is the snapshot's, tested with it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/home/home_module_cards_rules.h"

using namespace vantrel;
using nlohmann::json;

TEST(HomeModuleCardsRules, TheWebAppCatalogKeepsOrderClampsTilesPerRowAndSkipsAddresslessEntries) {
  const json catalog = {{"iconsPerRow", 5},
                        {"entries", json::array({{{"id", "b"}, {"name", " Beta "}, {"url", "https://b.example"}},
                                                 {{"id", "x"}, {"name", "No address"}},
                                                 "not an object",
                                                 {{"id", "a"}, {"name", "Alpha"}, {"url", "https://a.example"}}})}};
  const auto c = homeWebAppsCatalogFrom(catalog);
  EXPECT_EQ(c.iconsPerRow, 5);
  EXPECT_EQ(c.entries, (std::vector<HomeWebApp>{{"b", "Beta", "https://b.example"}, {"a", "Alpha", "https://a.example"}}));
  for (const auto& [per, read] : std::vector<std::pair<json, int>>{{2, 4}, {6, 4}, {3.9, 3}, {"5", 4}, {nullptr, 4}})
    EXPECT_EQ(homeWebAppsCatalogFrom({{"iconsPerRow", per}}).iconsPerRow, read) << per;
  json many = {{"entries", json::array()}};
  for (int i = 0; i < 30; ++i) many["entries"].push_back({{"id", std::to_string(i)}, {"url", "https://x.example"}});
  EXPECT_EQ(homeWebAppsCatalogFrom(many).entries.size(), 25u);
  EXPECT_TRUE(homeWebAppsCatalogFrom(json::array()).entries.empty());
}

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
