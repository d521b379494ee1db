// The fixed rules of the home screen: greeting, numbers, badges, banners, placeholder counts,
// row derivations and the action card's placement.
#include <gtest/gtest.h>

#include "application/core/home/chat_list_menu_geometry.h"
#include "application/core/home/conversation_list_changes.h"
#include "application/core/home/home_module_slots.h"
#include "application/core/home/home_texts.h"

using namespace vantrel;

// The rows sit on both sides of each boundary: morning runs from 5 to 11, afternoon from 12 to 17,
// evening from 18 to 21, and night from 22 over midnight to 4.
TEST(HomeRules, GreetingFollowsTheLocalHour) {
  struct Case {
    int hour;
    const char* en;
    const char* hu;
  } cases[] = {
      {4, "Good night", "Jó éjszakát"},       {5, "Good morning", "Jó reggelt"},
      {11, "Good morning", "Jó reggelt"},     {12, "Good afternoon", "Jó napot"},
      {17, "Good afternoon", "Jó napot"},     {18, "Good evening", "Jó estét"},
      {21, "Good evening", "Jó estét"},       {22, "Good night", "Jó éjszakát"},
      {0, "Good night", "Jó éjszakát"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeOfDayGreeting(c.hour, false), c.en) << c.hour;
    EXPECT_EQ(timeOfDayGreeting(c.hour, true), c.hu) << c.hour;
  }
}

TEST(HomeRules, CompactNumbersNeverShowAThousandThousands) {
  struct Case {
    std::int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},           {999, "999"},         {1000, "1.0k"},         {1500, "1.5k"},
      {1049, "1.0k"},     {1050, "1.1k"},       {999949, "999.9k"},     {999950, "1.0M"},
      {999999, "1.0M"},   {1000000, "1.0M"},    {2500000, "2.5M"},      {-5, "-5"},
      {1234567890, "1234.6M"},
  };
  for (const auto& c : cases) EXPECT_EQ(compactStatNumber(c.n), c.text) << c.n;
}

// Both badges vanish at zero and below, but only the rail badge is capped: 99 is shown as it is
// and 100 becomes 99+.
TEST(HomeRules, BadgeTexts) {
  EXPECT_EQ(railBadgeText(0), std::nullopt);
  EXPECT_EQ(railBadgeText(-3), std::nullopt);
  EXPECT_EQ(railBadgeText(1), "1");
  EXPECT_EQ(railBadgeText(99), "99");
  EXPECT_EQ(railBadgeText(100), "99+");
  EXPECT_EQ(unreadBadgeText(0), std::nullopt);
  EXPECT_EQ(unreadBadgeText(-1), std::nullopt);
  EXPECT_EQ(unreadBadgeText(1), "1");
  EXPECT_EQ(unreadBadgeText(250), "250");  // no cap on the home row
}

// The status is compared exactly, letter case included, so a bug marked Open counts nowhere.
// Resolved tickets are left out of both counts.
TEST(HomeRules, RailTicketCountsTakeOpenBugsAndOpenRequestsAndLeaveNoneAtZero) {
  auto ticket = [](const char* kind, const char* status) {
    FeedbackTicket t;
    t.kind = kind;
    t.status = status;
    return t;
  };
  struct Case {
    std::vector<FeedbackTicket> tickets;
    RailTicketCounts counts;
  } cases[] = {
      {{}, {}},
      {{ticket("bug", "resolved"), ticket("feature", "resolved")}, {}},
      {{ticket("bug", "open"), ticket("feature", "open"), ticket("feature", "open"), ticket("bug", "resolved")},
       {.openBugs = 1, .openFeatureRequests = 2}},
      // Every kind but "bug" counts as a request.
      {{ticket("idea", "open"), ticket("bug", "open")}, {.openBugs = 1, .openFeatureRequests = 1}},
      {{ticket("bug", "Open")}, {}},
  };
  // The cases have no names, so the index is printed to tell which one failed.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(railTicketCounts(cases[i].tickets), cases[i].counts) << i;
}

TEST(HomeRules, BannerTexts) {
  auto conn = [](const char* direction, const char* status, const char* name) {
    UserConnection c;
    c.id = std::string("k-") + name;
    c.direction = direction;
    c.status = status;
    c.otherUser.displayName = name;
    return c;
  };
  // A request counts only when it is both incoming and pending. None gives no banner, one names
  // the other user, and two or more give just the number.
  EXPECT_EQ(connectionRequestsBannerText({}), std::nullopt);
  EXPECT_EQ(connectionRequestsBannerText({conn("outgoing", "pending", "A"), conn("incoming", "accepted", "B")}),
            std::nullopt);
  // The outgoing request beside it is not counted, so the text keeps the single form with the name
  // instead of saying 2 connection requests.
  EXPECT_EQ(connectionRequestsBannerText({conn("incoming", "pending", "Demo Two"), conn("outgoing", "pending", "X")}),
            "Demo Two wants to connect");
  EXPECT_EQ(connectionRequestsBannerText({conn("incoming", "pending", "A"), conn("incoming", "pending", "B")}),
            "2 connection requests");

  EXPECT_EQ(issuesBannerText(1, false), "Discovered 1 issue");
  EXPECT_EQ(issuesBannerText(4, false), "Discovered 4 issues");
  // The Hungarian noun keeps its singular form after any number, so only the English texts need a
  // plural branch.
  EXPECT_EQ(issuesBannerText(1, true), "1 felfedezett hiba");
  EXPECT_EQ(issuesBannerText(4, true), "4 felfedezett hiba");
  EXPECT_EQ(mediaBankUploadBannerText(1, false), "1 upload to Media Bank");
  EXPECT_EQ(mediaBankUploadBannerText(3, false), "3 uploads to Media Bank");
  EXPECT_EQ(mediaBankUploadBannerText(1, true), "1 feltöltés a média bankba");
  EXPECT_EQ(mediaBankUploadBannerText(3, true), "3 feltöltés a média bankba");
}

TEST(HomeRules, CacheSizes) {
  EXPECT_EQ(formatCacheBytes(0), "0 B");
  EXPECT_EQ(formatCacheBytes(1023), "1023 B");
  EXPECT_EQ(formatCacheBytes(1024), "1.0 KB");
  EXPECT_EQ(formatCacheBytes(1536), "1.5 KB");
  // The unit follows from the byte count before rounding: 1048575 is still below 1024 times 1024,
  // so it stays in KB, and 1023.999 rounds to 1024.0.
  EXPECT_EQ(formatCacheBytes(1048575), "1024.0 KB");
  EXPECT_EQ(formatCacheBytes(1048576), "1.0 MB");
}

// Rows are limited to the range 0 to 3. The initial variant differs only for a negative count,
// which means unknown and gives 2 rows, while a counted 0 gives none.
TEST(HomeRules, PlaceholderRowCounts) {
  struct Case {
    std::int64_t n;
    int rows;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (const auto& c : cases) EXPECT_EQ(homeChatLoadingSlotCount(c.n), c.rows) << c.n;
  EXPECT_EQ(initialHomeChatLoadingSlotCount(-1), 2);  // never counted
  EXPECT_EQ(initialHomeChatLoadingSlotCount(0), 0);
  EXPECT_EQ(initialHomeChatLoadingSlotCount(7), 3);
}

// The search skips entries equal to my own id and keeps member order. If nothing is left, because
// all entries are mine or the list is empty, my own id is returned, so callers always get an id.
TEST(HomeRules, DirectPartnerIsTheFirstOtherMemberOrMe) {
  Conversation c;
  c.members = {"me", "b", "c"};
  EXPECT_EQ(directPartnerId(c, "me"), "b");
  c.members = {"me", "me"};
  EXPECT_EQ(directPartnerId(c, "me"), "me");
  c.members = {};
  EXPECT_EQ(directPartnerId(c, "me"), "me");
}

TEST(HomeRules, ActionCardPlacement) {
  // The arguments are value, minimum, maximum. Here the minimum 12 exceeds the maximum 3, a range
  // for which std::clamp has undefined behaviour; this function lets the minimum win.
  EXPECT_EQ(chatListMenuClamp(5, 12, 3), 12);  // an empty range gives the minimum
  EXPECT_EQ(chatListMenuClamp(5, 1, 3), 3);
  // The expected numbers follow from a card 300 wide and 210 high with a margin of 12. Left is the
  // anchor minus 150, held between 12 and width - 312. The top is the anchor minus 222; if that is
  // above the top inset plus 12, the card goes 12 below the anchor instead, and is then held above
  // the bottom limit.
  struct Case {
    std::optional<MenuPoint> anchor;
    double w, h, top, bottom;
    double left, y;
  } cases[] = {
      // No anchor: centred, 222 above 40 % of the height.
      {std::nullopt, 1000, 800, 0, 0, 350, 320 - 222},
      // No anchor on a short screen: below that point, held above the bottom limit.
      {std::nullopt, 1000, 300, 0, 0, 350, 78},
      // Near the top: below the anchor.
      {MenuPoint{500, 50}, 1000, 800, 0, 0, 350, 62},
      // Near the bottom: above, never lower than height - 210 - bottom - 12.
      {MenuPoint{500, 790}, 1000, 800, 0, 20, 350, 558},
      // Near the edges: 12 from them.
      {MenuPoint{10, 400}, 1000, 800, 0, 0, 12, 178},
      {MenuPoint{995, 400}, 1000, 800, 0, 0, 688, 178},
      // Narrower than 324: the minimum wins.
      {MenuPoint{100, 400}, 300, 800, 0, 0, 12, 178},
      // Too short for the assumed height: the top inset + 12.
      {MenuPoint{100, 100}, 1000, 200, 30, 0, 12, 42},
  };
  for (const auto& c : cases) {
    // Two rows traced: an anchor at 790 gives 568 above it, cut to 800 - 210 - 20 - 12 = 558.
    // Without an anchor on a height of 300, the point is 120, above it would be -102, below it
    // 132, and the bottom limit cuts that to 78.
    const auto p = chatListMenuOrigin(c.anchor, c.w, c.h, c.top, c.bottom);
    EXPECT_DOUBLE_EQ(p.x, c.left) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.w << "x" << c.h;
  }
}

TEST(HomeRules, ListChangesNameOnlyTheRowsThatChanged) {
  auto conv = [](const char* id, std::int64_t unread) {
    Conversation c;
    c.id = id;
    c.type = "direct";
    c.members = {"me", "x"};
    c.unreadCount = unread;
    return c;
  };
  // The two lists cover every kind of change at once: a gets a new record with 2 unread, b is
  // carried over with the same shared record, c is dropped and d is added.
  const auto before = ConversationList::of({conv("a", 0), conv("b", 0), conv("c", 1)});
  // b keeps its record (it moved but did not change); a is replaced; d is new.
  const ConversationList after({before.entries()[1],
                                {std::make_shared<const Conversation>(conv("a", 2)), 0},
                                {std::make_shared<const Conversation>(conv("d", 0)), 0}});
  const auto changes = conversationListChanges(before, after);
  EXPECT_EQ(changes.inserted, std::vector<std::string>{"d"});
  EXPECT_EQ(changes.changed, std::vector<std::string>{"a"});  // b moved but did not change
  EXPECT_EQ(changes.removed, std::vector<std::string>{"c"});
  // A list compared with itself must report nothing, otherwise an unchanged refresh would touch
  // rows.
  EXPECT_TRUE(conversationListChanges(after, after).empty());
}

// The expected slots are written by position: people panel, tracker card, pet health, activity,
// new group. A fresh install shows the first and the last two. Switching the pet module off clears
// the middle three, whatever the tracker flags say.
TEST(HomeRules, ModuleSlots) {
  const HomeModuleSlotInputs tracker{.trackerServerEnabled = true, .trackerHasAccess = true, .trackingEnabled = true,
                                     .trackerHomeCardEnabled = true, .vetraneShowHealth = true};
  struct Case {
    const char* what;
    HomeModuleSlotInputs in;
    HomeModuleSlots slots;
  } cases[] = {
      {"fresh install", {}, {true, false, false, true, true}},
      {"tracker and health on", tracker, {true, true, true, true, true}},
      {"pet module off", [&] { auto i = tracker; i.kittenModuleEnabled = false; return i; }(),
       {true, false, false, false, true}},  // the statistics go with the module
      {"activity card hidden", HomeModuleSlotInputs{.hideActivityCard = true}, {true, false, false, false, true}},
      {"people and group card hidden", HomeModuleSlotInputs{.hidePeoplePanelOnHome = true, .hideGroupChatCardOnHome = true},
       {false, false, false, true, false}},
      {"pet module off, nothing else on", HomeModuleSlotInputs{.kittenModuleEnabled = false},
       {true, false, false, false, true}},
      {"tracker without its home card", [&] { auto i = tracker; i.trackerHomeCardEnabled = false; return i; }(),
       {true, false, true, true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(homeModuleSlotsFor(c.in), c.slots) << c.what;
}
