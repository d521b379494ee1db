// What the home shows of other modules: the update offer, the journal ticket of the moment and its
// relative time, the web-app catalog, the pet card and the cards' order in each layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/home/home_module_cards_rules.h"

using namespace vantrel;
using nlohmann::json;

namespace {

constexpr std::int64_t kMin = 60'000;
constexpr std::int64_t kHour = 60 * kMin;
constexpr std::int64_t kNow = 1'767'225'600'000;

JournalItemRow ticket(const std::string& id, std::optional<std::int64_t> at, const std::string& kind = "ticket") {
  JournalItemRow r;
  r.localId = id;
  r.kind = kind;
  r.title = id;
  r.ticketDateMs = at;
  return r;
}

std::string picked(const std::vector<JournalItemRow>& items, std::int64_t now = kNow) {
  const auto p = pickHomeTicket(items, now);
  return p ? p->item.localId + (p->isPast ? " past" : "") : "none";
}

}  // namespace

TEST(HomeModuleCardsRules, TheUpdateCardOffersOnlyANewerUnskippedBuild) {
  struct Case {
    std::optional<std::string> live;
    std::string current;
    std::optional<std::string> skipped;
    std::optional<std::string> offered;
  } cases[] = {
      {"2.9.0", "2.8.2", std::nullopt, "2.9.0"},
      {"2.8.10", "2.8.9", std::nullopt, "2.8.10"},  // numbers, not text
      {"2.8.2", "2.8.2", std::nullopt, std::nullopt},
      {"2.8.1", "2.8.2", std::nullopt, std::nullopt},
      {"2.9.0", "2.8.2", "2.9.0", std::nullopt},
      {"2.9.1", "2.8.2", "2.9.0", "2.9.1"},  // a newer build than the skipped one comes back
      {std::nullopt, "2.8.2", std::nullopt, std::nullopt},
      {"2.9", "2.8.2", std::nullopt, std::nullopt},
      {"v2.9.0", "2.8.2", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(homeUpdateOffer(c.live, c.current, c.skipped), c.offered) << c.live.value_or("-") << " over " << c.current;
}

TEST(HomeModuleCardsRules, TheTicketOfTheMomentLeavesWithinTwelveHoursOrLeftWithinTwo) {
  EXPECT_EQ(picked({ticket("a", kNow + 12 * kHour)}), "a") << "exactly 12 hours ahead";
  EXPECT_EQ(picked({ticket("a", kNow + 12 * kHour + 1)}), "none");
  EXPECT_EQ(picked({ticket("a", kNow)}), "a") << "its time now is upcoming";
  EXPECT_EQ(picked({ticket("a", kNow - 2 * kHour)}), "a past") << "exactly 2 hours ago";
  EXPECT_EQ(picked({ticket("a", kNow - 2 * kHour - 1)}), "none");
  EXPECT_EQ(picked({ticket("old", kNow - 30 * kMin), ticket("soon", kNow + 5 * kHour)}), "soon");
  EXPECT_EQ(picked({ticket("later", kNow + 3 * kHour), ticket("sooner", kNow + kHour)}), "sooner");
  EXPECT_EQ(picked({ticket("first", kNow - 90 * kMin), ticket("last", kNow - 10 * kMin)}), "last past");
  EXPECT_EQ(picked({ticket("note", kNow + kHour, "note"), ticket("list", kNow + kHour, "checklist"),
                    ticket("undated", std::nullopt)}),
            "none");
  auto gone = ticket("gone", kNow + kHour);
  gone.deleted = true;
  EXPECT_EQ(picked({gone}), "none");
}

TEST(HomeModuleCardsRules, TicketTimesReadRelativeToNow) {
  struct Case {
    std::int64_t offset;  // ticket minus now
    bool past;
    const char* text;
  } cases[] = {
      {59'000, false, "Now"},
      {0, false, "Now"},
      {59 * kMin + 59'000, false, "In 59m"},
      {60 * kMin, false, "In 1h"},
      {61 * kMin, false, "In 1h 1m"},
      {3 * kHour + 5 * kMin, false, "In 3h 5m"},
      {24 * kHour, false, "In 1d"},
      {23 * kHour + 59 * kMin, false, "In 23h 59m"},
      {-30'000, true, "Just now"},
      {-5 * kMin, true, "5m ago"},
      {-90 * kMin, true, "1h 30m ago"},
      {-2 * kHour, true, "2h ago"},
      {-50 * kHour, true, "2d ago"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(homeTicketRelativeText(kNow + c.offset, kNow, c.past), c.text) << c.offset;
}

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
