// The assistant's debug log under Xvfb against the devserver, reached from the admin menu's
// "Orlaine raw responses": the cards in the server's order with their titles, dots and expanded
// rows, at most 80 asked for, an answer that does not read as the error text, clearing after the
// question (cancelling sends nothing, a refusal shows the server's text), and someone who is no
// admin seeing "—" without a request. Pictures in test-artifacts/admin/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/shell/time_format.h"
#include "application/screens/assistant/orlaine_debug_screen.h"
#include "support/modal_queries.h"
#include "tests/application/screens/admin/admin_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

// A fixed UTC instant with a one-digit hour, so the padding differs by language: "09:05" in the
// English subtitle, "9:05" in the Hungarian one.
const char* const kDebugAt = "2026-12-13T09:05:03Z";

// Starts from the four keys the tests treat as the least an entry needs, then lays `extra` over
// them. A key in `extra` replaces the default, so {"at", "yesterday"} turns a good entry into a
// bad one. It can't take a key away, which is why the missing-key cases write their entry out by
// hand.
json debugEntry(json extra) {
  json e = {{"id", "e1"}, {"at", kDebugAt}, {"conversationId", "c1"}, {"triggerMessageId", "m1"}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

class OrlaineDebugScreenGuiTest : public testsupport::AdminGuiFixture {
 protected:
  void SetUp() override {
    AdminGuiFixture::SetUp();
    // The tests compare the whole list of logged requests and its size, so each one has to start
    // from a devserver with no earlier requests, entries or pending failure.
    server_->call("POST", "/api/dev/orlaine-debug", {{"reset", true}});
  }
  void TearDown() override {
    // Goes before the base teardown, while `server_` is still there to take the call.
    server_->call("POST", "/api/dev/orlaine-debug", {{"reset", true}});
    AdminGuiFixture::TearDown();
  }
  json debugRequests() { return server_->call("GET", "/api/dev/orlaine-debug")["requests"]; }
  // The predicate accepts the first label it is offered and copies its text on the way, so the
  // search ends there. A head without a label gives an empty string, which matches none of the
  // expected titles.
  static std::string titleOf(Gtk::Widget* head) {
    std::string first;
    testsupport::findWidget<Gtk::Label>(head, [&](Gtk::Label& l) {
      first = l.get_text();
      return true;
    });
    return first;
  }
};

}  // namespace

TEST(OrlaineDebugLogRules, EntriesReadAsThePageShowsThem) {
  // The subtitles and phase times are printed in local time, so the zone has to be pinned before
  // any of them is formatted.
  setLocalTimeZoneForTesting("UTC");
  // Three entries, each adding to the last: only the required keys, then a skip with a duration
  // but no reason, then a skip with a reason, tools and one phase.
  const auto logs = parseOrlaineDebugLogs(
      {{"logs", json::array({debugEntry({}),
                             debugEntry({{"id", "e2"}, {"status", "skipped"}, {"durationMs", 12000}}),
                             debugEntry({{"id", "e3"}, {"status", "skipped"}, {"skipReason", "quiet hours"},
                                         {"toolsUsed", json::array({"weather", 3, json::object()})},
                                         {"phases", json::array({{{"at", kDebugAt}, {"label", "received"}}})}})})}});
  ASSERT_EQ(logs.size(), 3u);
  // An entry without a status still reads: the status shows as "unknown" in grey, and the trigger
  // type falls back to "text".
  EXPECT_EQ(orlaineDebugStatusTitle(logs[0], false), "unknown");
  EXPECT_EQ(orlaineDebugStatusColor(logs[0].status), 0xFF8E8E93u);
  EXPECT_EQ(logs[0].triggerType, "text");
  // With no duration the middle part is a dash. In the second entry 12000 ms gives "12.0s". The
  // last part ends after its colon because these entries carry no trigger text.
  EXPECT_EQ(orlaineDebugSubtitle(logs[0], false), "Dec 13 09:05 \u00b7 \u2014 \u00b7 trigger: ");
  EXPECT_EQ(orlaineDebugStatusTitle(logs[1], false), "Skipped (?)");
  EXPECT_EQ(orlaineDebugSubtitle(logs[1], true), "dec. 13. 9:05 \u00b7 12.0s \u00b7 kiváltó: ");
  EXPECT_EQ(orlaineDebugStatusTitle(logs[2], true), "Kihagyva (quiet hours)");
  // An item that is not a string neither fails the answer nor gets dropped: the number 3 becomes
  // "3" and the empty object "{}".
  EXPECT_EQ(logs[2].toolsUsed, (std::vector<std::string>{"weather", "3", "{}"})) << "items by their text form";
  ASSERT_EQ(logs[2].phases.size(), 1u);
  EXPECT_EQ(formatDatePattern(logs[2].phases[0].at, "Hms", "en"), "09:05:03");
  // A required key missing or of the wrong type fails the whole answer; so does a missing list.
  for (const json& bad : {json{{"logs", json::array({debugEntry({}), json{{"id", "x"}}})}},
                          json{{"logs", json::array({debugEntry({{"at", "yesterday"}})})}},
                          json{{"logs", json::array({debugEntry({{"triggerMessageId", 7}})})}},
                          json{{"logs", json::array({debugEntry({{"phases", json::array({{{"label", "x"}}})}})})}},
                          json{{"entries", json::array()}}, json::array()})
    EXPECT_ANY_THROW(parseOrlaineDebugLogs(bad)) << bad.dump();
  setLocalTimeZoneForTesting("");
}

TEST_F(OrlaineDebugScreenGuiTest, AnAdminReadsTheAssistantsTriggersAndClearsThem) {
  showHome();
  auto* page = openFromAdminMenu<OrlaineDebugScreen>("Orlaine raw responses");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "logs"; })) << page->state();
  // Comparing the whole array proves two things at once: the limit is 80, and opening the page
  // asks only once.
  EXPECT_EQ(debugRequests(), json::parse(R"([{"method":"GET","limit":80}])"));
  const std::pair<const char*, const char*> titles[] = {
      {"dbg-5", "OK"}, {"dbg-4", "Skipped (sticker only)"}, {"dbg-3", "Failed"}, {"dbg-2", "In progress\u2026"}};
  for (const auto& [id, title] : titles) {
    ASSERT_NE(page->cardOf(id), nullptr) << id;
    EXPECT_EQ(titleOf(page->cardOf(id)), title) << id;
    EXPECT_FALSE(page->expanded(id)) << "cards open collapsed";
  }
  // A click on a card's head opens it.
  clickFresh([&]() -> Gtk::Widget* { return page->cardOf("dbg-5"); });
  ASSERT_TRUE(pumpUntilDone([&] { return page->expanded("dbg-5"); }));
  // `cardOf` gives the clickable head. The expanded rows are not inside it but under the same
  // parent, so their labels are searched for from there.
  auto* ok = page->cardOf("dbg-5")->get_parent();
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(ok, "Sent to chat"); }));
  EXPECT_TRUE(testsupport::showsLabel(ok, "Raw response")) << "the raw output differs from the reply";
  EXPECT_TRUE(testsupport::showsLabel(ok, "LLM rounds: 2"));
  EXPECT_TRUE(testsupport::showsLabel(ok, "Tools: vetrane_walks, weather_now"));
  EXPECT_TRUE(testsupport::showsLabel(ok, "Phases"));
  clickFresh([&]() -> Gtk::Widget* { return page->cardOf("dbg-3"); });
  auto* failed = page->cardOf("dbg-3")->get_parent();
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(failed, "Error: Model request timed out after 30 s"); }));
  EXPECT_TRUE(testsupport::showsLabel(failed, "Concurrent \u2014 another reply was already running"));
  picture("orlaine_debug_light_en");
  // The theme changes while the page is open, so the second picture shows the same page restyled,
  // not one built again in dark.
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("orlaine_debug_dark_en");

  // Cancelling the question sends nothing; a refusal keeps the list and shows the server's text.
  click(*page->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Removes Orlaine debug history on the server."));
  picture("orlaine_debug_clear_dark_en");
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Cancel"));
  // The old dialog must be gone before the next click on clear. Otherwise the next wait for a
  // dialog would be met at once by this one, and the click would land on the wrong question.
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  // Only one request is refused: the clear further down succeeds without the devserver being told
  // anything more.
  server_->call("POST", "/api/dev/orlaine-debug", {{"fail", 1}});
  click(*page->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Clear"));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Could not clear the debug log."; }));
  EXPECT_EQ(page->state(), "logs");
  // A cancelled question that still sent its request would make this three.
  EXPECT_EQ(debugRequests().size(), 2u) << "one read, one refused clear";
  click(*page->clearButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  click(*testsupport::buttonLabelled(testsupport::topModal(), "Clear"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "empty"; }));
  EXPECT_TRUE(testsupport::showsLabel(page, "No Orlaine activity logged yet.\nSend Orlaine a message, then refresh."));
  // The full order is GET on opening, the refused DELETE, the accepted DELETE, then the GET that
  // reads the list again. Index 2 is therefore the clear that worked.
  const json asked = debugRequests();
  ASSERT_EQ(asked.size(), 4u) << asked.dump();
  EXPECT_EQ(asked[2]["method"], "DELETE");
  EXPECT_EQ(asked[3]["method"], "GET") << "read again after the clear";
}

TEST_F(OrlaineDebugScreenGuiTest, AnAnswerThatDoesNotReadShowsItsErrorUntilTheRefreshReadsOne) {
  // The first entry is good and the second has only an id. One bad entry is enough to fail the
  // whole answer, so the page shows no partial list.
  server_->call("POST", "/api/dev/orlaine-debug", {{"logs", json::array({debugEntry({}), {{"id", "no-time"}}})}});
  // The language is set before the home is built, because the menu entry is then looked up by its
  // Hungarian title.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  auto* page = openFromAdminMenu<OrlaineDebugScreen>("Orlaine nyers válaszok");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "failed"; })) << page->state();
  EXPECT_FALSE(page->failureText().empty());
  picture("orlaine_debug_failed_light_hu");
  // The devserver has a readable answer from here on, but the page stays in its failed state until
  // the refresh button makes it ask again.
  server_->call("POST", "/api/dev/orlaine-debug",
                {{"logs", json::array({debugEntry({{"status", "success"}, {"replySent", "Szia!"}, {"rawAssistant", "Szia!"}})})}});
  click(*page->refreshButton());
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "logs"; })) << page->state();
  clickFresh([&]() -> Gtk::Widget* { return page->cardOf("e1"); });
  auto* card = page->cardOf("e1")->get_parent();
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(card, "Elküldve a csevegésbe"); }));
  EXPECT_FALSE(testsupport::showsLabel(card, "Nyers válasz")) << "a raw output equal to the reply shows once";
  EXPECT_TRUE(testsupport::showsLabel(card, "Kiváltó típus: text"));
  picture("orlaine_debug_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("orlaine_debug_dark_hu");
}

TEST_F(OrlaineDebugScreenGuiTest, SomeoneWhoIsNoAdminSeesTheDashAndTheServerRefusesThem) {
  signIn("demo2@example.com");
  showHome();
  // Pushed through the navigator instead of the admin menu, so it is the page itself that has to
  // hold back for someone who is no admin.
  pushAppPage(appNavigator(), AppPage{"OrlaineDebugScreen", {}}).detach();
  auto* page = waitFor<OrlaineDebugScreen>();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->showsDash());
  // Pending work has to run out before the requests are counted, or one sent late would be missed.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(debugRequests().empty()) << "nothing asked of the server";
  // A separate login gives this user's own token, so the next two calls test the server's refusal
  // apart from what the page chooses to show.
  const std::string twoToken = server_->login("demo2@example.com")["accessToken"];
  EXPECT_ANY_THROW(server_->call("GET", "/api/orlaine/debug/logs", nullptr, twoToken));
  EXPECT_ANY_THROW(server_->call("DELETE", "/api/orlaine/debug/logs", nullptr, twoToken));
  EXPECT_ANY_THROW(server_->call("GET", "/api/orlaine/debug/logs?limit=9999", nullptr, token_)) << "the limit is checked";
}
