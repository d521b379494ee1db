// The home's ticket card under Xvfb over the devserver: departed tickets dismissed one after the
// other, the texts in Hungarian, and the journal synced when the card appears.
#include "application/core/journal/journal_home_ticket_prefs.h"
#include "application/core/journal/journal_providers.h"
#include "application/core/journal/journal_ticket_theme.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using namespace home_screen_gui;

namespace {

// Wall clock rather than a steady one, because ticket dates are stored as milliseconds since the
// epoch.
int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Writes the row straight into the local database, past the journal's provider. Returns void
// because ASSERT_NE can only be used in a function that does. The first test calls it twice with
// the id "ferry" to move that ticket's date.
void seedTicket(platform::state::ProviderContainer& c, const std::string& id, const std::string& title,
                const std::string& category, int64_t atMs) {
  auto db = c.read(localDbInputProvider);
  ASSERT_NE(db, nullptr);
  platform::blockOn(db->init());
  JournalItemRow row;
  row.localId = id;
  row.kind = "ticket";
  row.title = title;
  row.ticketCategory = category;
  row.ticketDateMs = atMs;
  // The update time follows the ticket's date, so moving a ticket to a later date also makes its
  // row the newer one.
  row.updatedAtMs = atMs;
  platform::blockOn(db->saveJournalItem(row));
}

}  // namespace

class HomeTicketCardGuiTest : public HomeGuiTest {
 protected:
  // The base fixture is built before this member, so its directory is already there to hold the
  // preferences.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};  // the dismissed tickets stay with the test
  // Waits for a mapped card with this title. The title is checked again after the wait, so a
  // timeout with another ticket's card on show gives null instead of the wrong card.
  HomeUpcomingTicketCard* card(HomeScreen& home, const std::string& title) {
    HomeUpcomingTicketCard* found = nullptr;
    pumpUntilDone([&] {
      found = find<HomeUpcomingTicketCard>(home.homeList());
      return found && found->get_mapped() && found->title() == title;
    });
    return found && found->title() == title ? found : nullptr;
  }
  // No ticket card on the home, and none among the module cards of the home's layout.
  bool cardGone(HomeScreen& home) {
    // Widget and module list are tested in one predicate, so both must be clear at the same
    // moment.
    return pumpUntilDone([&] {
      const auto now = homeModuleCardsNow(container_, false);
      return !find<HomeUpcomingTicketCard>(home.homeList(), [](auto& c) { return c.get_mapped(); }) &&
             std::find(now.begin(), now.end(), HomeModuleCard::upcomingTicket) == now.end();
    });
  }
};

// Dismisses the latest departure, then the earlier one, and checks what was stored. Fresh dates
// then show that a dismissal holds for a ticket that is upcoming again.
TEST_F(HomeTicketCardGuiTest, ADepartedTicketIsDismissedAndTheNextDepartedOneTakesItsPlace) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  const int64_t now = wallMs();
  seedTicket(container_, "ferry", "Ferry to Split", "ferry", now - 90 * 60'000 - 20'000);
  // The extra 20 seconds keep the expected text steady: at 10 min 20 s the full minutes stay at 10
  // for another 40 seconds, however slowly the home comes up.
  seedTicket(container_, "train", "Night train to Vienna", "train", now - 10 * 60'000 - 20'000);
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  auto* ticket = card(home, "Night train to Vienna");
  ASSERT_NE(ticket, nullptr) << container_.read(journalHomeDismissedTicketsProvider).size() << " "
                             << (container_.read(homeTicketProvider) ? container_.read(homeTicketProvider)->item.localId
                                                                     : "none");
  EXPECT_TRUE(showsLabel(home.homeList(), "Recent ticket"));
  EXPECT_EQ(ticket->line(), "Train \u00b7 10m ago");
  EXPECT_TRUE(ticket->dismissButton().get_mapped());
  EXPECT_EQ(ticket->dismissButton().get_tooltip_text(), "Dismiss");
  EXPECT_FALSE(ticket->chevronShown());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("ticket_card_recent_light");

  ticket->dismissButton().clicked();
  // The card is fetched again after each dismissal, as the old pointer need not be the widget that
  // shows the next ticket.
  ticket = card(home, "Ferry to Split");
  ASSERT_NE(ticket, nullptr) << "the one that left before takes its place";
  EXPECT_EQ(ticket->line(), "Ferry \u00b7 1h 30m ago");
  ticket->dismissButton().clicked();
  EXPECT_TRUE(cardGone(home)) << container_.read(journalHomeDismissedTicketsProvider).size() << " "
                              << (container_.read(homeTicketProvider) ? container_.read(homeTicketProvider)->item.localId
                                                                      : "none");
  // Read from the stored preferences, not the provider, and in the order of dismissal.
  EXPECT_EQ(platform::prefs::Preferences::instance().getStringList(kJournalHomeDismissedTicketIdsKey),
            (std::vector<std::string>{"train", "ferry"}));

  // A dismissed ticket moved into the next hours stays off the card; another upcoming one shows,
  // with the chevron and no dismiss button.
  seedTicket(container_, "ferry", "Ferry to Split", "ferry", now + 2 * 3'600'000);
  // The ferry at two hours is the sooner of the two, so the flight showing proves the dismissal
  // still counts. The spare 30 seconds keep the time left from dropping below five hours before
  // the line is read.
  seedTicket(container_, "flight", "Flight to Lisbon", "flight", now + 5 * 3'600'000 + 30'000);
  // The new rows were written past the provider, so a sync and then a refresh are run to their end
  // before the card is looked for.
  platform::blockOn(forceJournalSync(container_));
  platform::blockOn(container_.read(journalProvider)->refresh());
  ticket = card(home, "Flight to Lisbon");
  ASSERT_NE(ticket, nullptr);
  EXPECT_TRUE(showsLabel(home.homeList(), "Upcoming ticket"));
  EXPECT_EQ(ticket->line(), "Flight \u00b7 In 5h");
  // Checks the button's own visible flag, which is stricter than being unmapped because a parent
  // is hidden.
  EXPECT_FALSE(ticket->dismissButton().get_visible());
  EXPECT_TRUE(ticket->chevronShown());
}

TEST_F(HomeTicketCardGuiTest, HungarianTextsAndTheSameRelativeTimes) {
  // The language is set before the home is built, so its texts are Hungarian from the start.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  seedTicket(container_, "untitled", "", "other", wallMs() - 90 * 60'000 - 20'000);
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  auto* ticket = card(home, "Névtelen");
  ASSERT_NE(ticket, nullptr);
  EXPECT_TRUE(showsLabel(home.homeList(), "Friss jegy"));
  // Only the category label is translated; the relative time keeps the same form as in the English
  // test.
  EXPECT_EQ(ticket->line(), ticketCategoryLabel(TicketCategory::other, true) + " \u00b7 1h 30m ago");
  EXPECT_EQ(ticket->dismissButton().get_tooltip_text(), "Elrejtés");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("ticket_card_recent_hu");
}
