// What the home's banners, cards, footer and greeting header show, by the rules of their state.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/home/home_cards_rules.h"
#include "application/core/home/home_feature.h"

using namespace vantrel;
using nlohmann::json;

// With both flags set the expected banner is the airplane one, so the airplane flag has to be
// tested before the offline flag. The fourth row is the one that fails if the two checks are
// swapped; the other three pass in either order.
TEST(HomeCardsRules, AirplaneModeWinsOverTheOfflineBanner) {
  struct Case {
    bool airplane, offline;
    HomeStatusBanner shown;
  } cases[] = {
      {false, false, HomeStatusBanner::none},
      {false, true, HomeStatusBanner::offline},
      {true, false, HomeStatusBanner::airplane},
      {true, true, HomeStatusBanner::airplane},
  };
  // The two flags are streamed as digits, so a failure marked 10 is the row with airplane mode on
  // and the connection present.
  for (const auto& c : cases) EXPECT_EQ(homeStatusBannerFor(c.airplane, c.offline), c.shown) << c.airplane << c.offline;
}

TEST(HomeCardsRules, ActivityFiguresInTableOrderWithTheirNumberForms) {
  // The extra users key is a decoy: the members figure must come from activeUsers, giving 3 and
  // not 7. Total messages and shared media go through the shortened form, while today's count of
  // 1500 stays written out.
  const json stats = {{"totalMessages", 999999}, {"messagesToday", 1500}, {"conversations", 12},
                      {"activeUsers", 3}, {"mediaShared", 1500}, {"users", 7}};
  const auto en = activityFigures(stats, false);
  // The size is asserted, not just expected, because the indexing below would read past the end of
  // a shorter list.
  ASSERT_EQ(en.size(), 5u);
  const char* keys[] = {"totalMessages", "messagesToday", "conversations", "activeUsers", "mediaShared"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(en[i].key, keys[i]);
  // 999999 divided by 1000 would round to 1000.0, so the text moves up a unit: 0.999999 million
  // rounds to 1.0M.
  EXPECT_EQ(en[0].label, "1.0M messages") << "never 1000.0k";
  EXPECT_EQ(en[1].label, "1500 today") << "plain numbers are never shortened";
  EXPECT_EQ(en[2].label, "12 chats");
  EXPECT_EQ(en[3].label, "3 members");
  EXPECT_EQ(en[4].label, "1.5k media");
  EXPECT_EQ(en[0].colour, 0xFF7C6FF0u);
  EXPECT_EQ(en[4].colour, 0xFFF38FB6u);

  const auto hu = activityFigures(stats, true);
  EXPECT_EQ(hu[0].label, "1.0M üzenet");
  EXPECT_EQ(hu[1].label, "1500 ma");
  EXPECT_EQ(hu[2].label, "12 csevegés");
  EXPECT_EQ(hu[3].label, "3 tag");
  EXPECT_EQ(hu[4].label, "1.5k média");

  // One of a thing reads in the singular in English; Hungarian is singular after any number.
  const auto one = activityFigures(json{{"totalMessages", 1}, {"conversations", 1}, {"activeUsers", 1}}, false);
  EXPECT_EQ(one[0].label, "1 message");
  // The conversations figure is still at index 2 although messagesToday is absent from this input.
  // A missing key keeps its place with a zero, so positions never shift.
  EXPECT_EQ(one[2].label, "1 chat");
  EXPECT_EQ(one[3].label, "1 member");
  EXPECT_EQ(activityFigures(json{{"conversations", 1}}, true)[2].label, "1 csevegés");
}

// The input may be an empty object, null, an array, or an object whose values are a string and a
// null. Key access on a non-object or a numeric conversion of a string throws in nlohmann::json,
// so types must be checked before reading. All four inputs still give five figures.
TEST(HomeCardsRules, MissingOrMalformedFiguresCountAsZero) {
  for (const json& stats : {json::object(), json(nullptr), json::array(),
                            json{{"totalMessages", "many"}, {"messagesToday", nullptr}}}) {
    const auto figures = activityFigures(stats, false);
    ASSERT_EQ(figures.size(), 5u) << stats.dump();
    EXPECT_EQ(figures[0].label, "0 messages") << stats.dump();
    EXPECT_EQ(figures[1].label, "0 today") << stats.dump();
    EXPECT_EQ(figures[4].label, "0 media") << stats.dump();
  }
  EXPECT_EQ(plainStatNumber(json(42)), "42");
  // A whole number stored as floating point prints without a fraction, so 42 and 42.0 look the
  // same; only a real fraction such as 2.5 keeps its decimals.
  EXPECT_EQ(plainStatNumber(json(42.0)), "42");
  EXPECT_EQ(plainStatNumber(json(2.5)), "2.5");
}

// Having figures decides first, whatever the other two flags say. Without figures, only loading
// while online gives the placeholder; offline or finished loading gives the empty frame.
TEST(HomeCardsRules, StatsSlotFollowsLoadingAndOffline) {
  struct Case {
    bool loading, hasValue, offline;
    StatsSlot slot;
  } cases[] = {
      {true, false, false, StatsSlot::placeholder},
      {true, false, true, StatsSlot::emptyCard},   // offline, never loaded: the empty frame
      {false, false, false, StatsSlot::emptyCard}, // failed
      {false, true, false, StatsSlot::figures},
      {true, true, false, StatsSlot::figures},     // a reload keeps the figures
      {false, true, true, StatsSlot::figures},
  };
  for (const auto& c : cases)
    EXPECT_EQ(statsSlotFor(c.loading, c.hasValue, c.offline), c.slot) << c.loading << c.hasValue << c.offline;
}

TEST(HomeCardsRules, MobileCardsFollowTheSlotsInOrder) {
  // The activity and new group slots are on by default: this block never sets them, yet both cards
  // are expected, and the last block has to switch them off by hand.
  HomeCardsInputs all;
  all.modulesPresent = true;
  all.trackerSlotVisible = true;
  all.slots.petHealth = true;
  all.classicPetLayout = true;
  all.stats = StatsSlot::figures;
  EXPECT_EQ(mobileHomeCards(all), (std::vector<HomeCard>{HomeCard::modules, HomeCard::kittenTracking,
                                                         HomeCard::kittenWeight, HomeCard::stats, HomeCard::newGroup}));
  // While conversations load, the new group card is swapped for its own placeholder at the same
  // place, independently of the statistics placeholder before it.
  HomeCardsInputs loading;
  loading.stats = StatsSlot::placeholder;
  loading.conversationsLoading = true;
  EXPECT_EQ(mobileHomeCards(loading), (std::vector<HomeCard>{HomeCard::statsPlaceholder, HomeCard::newGroupPlaceholder}));
  HomeCardsInputs emptyCard;
  emptyCard.stats = StatsSlot::emptyCard;
  // Only the first card is compared, because the empty frame uses the same stats card as real
  // figures; what differs is the slot state, not the card.
  EXPECT_EQ(mobileHomeCards(emptyCard).front(), HomeCard::stats) << "the frame shows without figures";
  HomeCardsInputs none;
  none.slots.activity = false;
  none.slots.newGroup = false;
  none.slots.petHealth = true;  // without the classic layout: no weight card
  EXPECT_TRUE(mobileHomeCards(none).empty());
}

TEST(HomeCardsRules, FooterButtonsAlignLeftCentreRight) {
  using B = FooterButton;
  using A = FooterAlign;
  EXPECT_EQ(homeFooterButtons(false),
            (std::vector<FooterEntry>{{B::feedback, A::start}, {B::settings, A::centre}, {B::board, A::end}}));
  // The extra button goes between feedback and settings and shares the centre alignment with
  // settings, so the outer two buttons keep their sides.
  EXPECT_EQ(homeFooterButtons(true), (std::vector<FooterEntry>{{B::feedback, A::start}, {B::oneScreenshot, A::centre},
                                                               {B::settings, A::centre}, {B::board, A::end}}));
}

TEST(HomeCardsRules, GreetingStylePerMode) {
  const auto normal = homeGreetingStyleFor(HomeGreetingMode::normal, false);
  EXPECT_EQ(normal.dateSize, 13);
  EXPECT_EQ(normal.greetingSize, 15);
  EXPECT_EQ(normal.nameSize, 26);
  EXPECT_EQ(normal.dateGap, 2);
  EXPECT_EQ(normal.insetLeft, 20);
  EXPECT_EQ(normal.insetTop, 16);
  EXPECT_EQ(normal.insetRight, 16);
  EXPECT_EQ(normal.insetBottom, 6);
  // A block height of 0 comes with end alignment in the normal mode, while the small mode has a
  // real height of 68.2 and aligns to the top.
  EXPECT_EQ(normal.blockHeight, 0);
  EXPECT_TRUE(normal.alignEnd);

  const auto small = homeGreetingStyleFor(HomeGreetingMode::small, false);
  EXPECT_EQ(small.nameSize, 18);
  EXPECT_DOUBLE_EQ(small.blockHeight, 68.2);
  EXPECT_FALSE(small.alignEnd) << "small sits top-aligned in its block";

  const auto compact = homeGreetingStyleFor(HomeGreetingMode::compact, false);
  EXPECT_EQ(compact.dateGap, 1);
  EXPECT_EQ(compact.insetTop, 8);
  EXPECT_EQ(compact.insetBottom, 4);
  EXPECT_TRUE(compact.alignEnd);

  // The weather chip beside it: full sizes with the felt temperature by default, the small set
  // without it in the small and compact modes.
  const std::vector<double> full{28, 23, 22, 10, 12, 10, 8, 3}, reduced{20, 16, 16, 9, 10, 9, 6, 2};
  // Every mode runs with the wide flag on, so the reduced chip sizes must come from the mode and
  // not from the window width.
  for (const auto& [mode, sizes, feels] : {std::tuple{HomeGreetingMode::normal, full, true},
                                           std::tuple{HomeGreetingMode::hidden, full, true},
                                           std::tuple{HomeGreetingMode::small, reduced, false},
                                           std::tuple{HomeGreetingMode::compact, reduced, false}}) {
    const auto w = homeGreetingStyleFor(mode, true);
    // The order of this list has to match the order of the full and reduced vectors above, since
    // values are compared by position only.
    EXPECT_EQ(std::vector<double>({w.weatherIconSize, w.weatherIconBoxHeight, w.temperatureSize, w.feelsLikeSize,
                                   w.citySize, w.weatherLabelSize, w.weatherGap, w.weatherBobAmplitude}),
              sizes);
    EXPECT_EQ(w.showsFeelsLike, feels);
  }

  // The wide flag raises all four insets in the normal mode: left 20 to 28, top 16 to 24, right 16
  // to 28, bottom 6 to 8. In the compact mode the top goes from 8 to 12 and the bottom stays 4.
  const auto wide = homeGreetingStyleFor(HomeGreetingMode::normal, true);
  EXPECT_EQ(wide.insetLeft, 28);
  EXPECT_EQ(wide.insetTop, 24);
  EXPECT_EQ(wide.insetRight, 28);
  EXPECT_EQ(wide.insetBottom, 8);
  const auto wideTight = homeGreetingStyleFor(HomeGreetingMode::compact, true);
  EXPECT_EQ(wideTight.insetTop, 12);
  EXPECT_EQ(wideTight.insetBottom, 4);
  EXPECT_EQ(homeGreetingStyleFor(HomeGreetingMode::hidden, false), normal) << "hidden takes the default sizes";
}
