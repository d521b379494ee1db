// The journal's date and relative-time texts as the screens show them, in English and in
// Hungarian: the tickets list's lines, the ticket screen's date row, the preview's time line, the
// note tiles' time chips and the home card's relative texts. One table holds both languages; the
// names of days and months stay English in both, the category labels follow the language.
#include <cstdlib>
#include <ctime>
#include <map>

#include "application/core/journal/journal_home_ticket.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/journal/journal_pages.h"
#include "application/screens/journal/journal_ticket_detail_screen.h"
#include "application/screens/journal/journal_ticket_preview_screen.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;

// Times in this test are in milliseconds, as the journal stores them.
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;
// 14:05 on Monday 5 January 2026 and 09:05 on Sunday 1 February 2026, Budapest time.
constexpr int64_t kJan5At1405 = 1767618300000;
// Budapest is one hour ahead of UTC in winter, so this is 08:05 UTC. The one-digit day and hour
// show that the day is not padded while the hour is: "1 Feb" but "09:05".
constexpr int64_t kFeb1At0905 = 1769933100000;

// The expected texts depend on the time zone and the language, both of which are process-wide, so
// the fixture pins them for the test and puts them back afterwards.
class JournalTextsGuiTest : public JournalPageTest {
 protected:
  void SetUp() override {
    // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    setenv("TZ", "Europe/Budapest", 1);
    // Makes the C library take up the changed TZ for local time conversions.
    tzset();
    // Set before the base class builds its part, so that nothing there starts in the machine's own
    // language.
    vantrel::setDeviceLanguageForTesting("en");
    JournalPageTest::SetUp();
  }
  void TearDown() override {
    // The language is reset through container_, so this has to come before the base class tears
    // down.
    platform::blockOn(
        platform::state::notifierOf(*container_, vantrel::appLanguageProvider).setLanguage(vantrel::AppLanguage::system));
    JournalPageTest::TearDown();
    vantrel::setDeviceLanguageForTesting("");
    if (oldTz_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", oldTz_.c_str(), 1);
    tzset();
  }
  // A clean row as a pull leaves it, with the time the other device gave it.
  void seed(const std::string& id, JournalKind kind, nlohmann::json payload, int64_t updatedAtMs) {
    // Written through the repository and not the notifier, so that the caller decides the update
    // time. The test calls refresh() afterwards to bring the rows into the view.
    platform::blockOn(container_->read(vantrel::journalRepositoryProvider)
                          ->applyRemoteItems({{false, kind, id, vantrel::JournalItemContent::fromJson(payload), std::nullopt,
                                                               updatedAtMs}}));
  }
  // Null while the section has not made the row yet, which lets a wait poll it.
  vantrel::JournalTile* tile(int section, const std::string& id) {
    for (auto* t : screen_->tiles(section))
      if (t->item().localId == id) return t;
    return nullptr;
  }
  // Depth-first search for the first label with the chip's style class that has text. A tile
  // without one gives an empty string.
  static std::string chipText(Gtk::Widget& w) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && w.get_style_context()->has_class("journal-tile-chip"))
      return label->get_text();
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (auto text = chipText(*child); !text.empty()) return text;
    return {};
  }
  template <class W>
  W* opened(const char* type, const std::string& id) {
    vantrel::pushAppPage(vantrel::appNavigator(), {type, id}).detach();
    // EXPECT is used because the function returns a value. If the page never came, the result is
    // null and the caller's ASSERT_NE ends the test.
    EXPECT_TRUE(pumpUntilDone([&] { return top<W>() != nullptr && top<W>()->get_mapped(); })) << type;
    return top<W>();
  }

  std::string oldTz_;
};

TEST_F(JournalTextsGuiTest, DatesAndRelativeTimesReadTheSameAsTheirTableInBothLanguages) {
  // The note chips are measured against the real clock, so the notes' times are set relative to it
  // and not to a fixed date.
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  seed("t-flight", JournalKind::ticket, {{"title", "BUD-LIS"}, {"ticketCategory", "flight"}, {"ticketDateMs", kJan5At1405}}, now);
  seed("t-ferry", JournalKind::ticket, {{"title", "Split"}, {"ticketCategory", "ferry"}, {"ticketDateMs", kFeb1At0905}}, now);
  seed("t-train", JournalKind::ticket, {{"title", "Railjet"}, {"ticketCategory", "train"}}, now);
  seed("n-now", JournalKind::note, {{"title", "Fresh"}, {"body", ""}}, now);
  // The extra 10 seconds put the age at 5 min 10 s, so it still reads "5m" for another 50 seconds
  // while the test runs.
  seed("n-5m", JournalKind::note, {{"title", "Older"}, {"body", ""}}, now - 5 * kMinute - 10'000);

  // "what" is both the key into the collected texts and the message of a failed row.
  struct Row {
    const char* what;
    const char* en;
    const char* hu;
  };
  const Row table[] = {
      {"tickets list, dated flight", "Flight \u00b7 Mon, 5 Jan 2026 \u00b7 14:05", "Rep\u00fcl\u0151 \u00b7 Mon, 5 Jan 2026 \u00b7 14:05"},
      {"tickets list, first of the month", "Ferry \u00b7 Sun, 1 Feb 2026 \u00b7 09:05", "Komp \u00b7 Sun, 1 Feb 2026 \u00b7 09:05"},
      {"tickets list, undated train", "Train", "Vonat"},
      {"ticket screen, dated", "Mon, 5 Jan 2026 \u00b7 14:05", "Mon, 5 Jan 2026 \u00b7 14:05"},
      {"ticket screen, undated", "No date set", "Nincs d\u00e1tum"},
      {"preview, dated", "Sun, 1 Feb 2026 \u00b7 09:05", "Sun, 1 Feb 2026 \u00b7 09:05"},
      {"preview, undated (no time line)", "", ""},
      {"note tile, saved just now", "Now", "Now"},
      {"note tile, saved 5 minutes ago", "5m", "5m"},
      {"home card, 2 h 59 min ahead", "In 2h 59m", "In 2h 59m"},
      {"home card, 3 h 5 min ahead", "In 3h 5m", "In 3h 5m"},
      {"home card, 59 min 59 s ahead", "In 59m", "In 59m"},
      {"home card, 60 min ahead", "In 1h", "In 1h"},
      {"home card, 61 min ahead", "In 1h 1m", "In 1h 1m"},
      {"home card, 59 s ahead", "Now", "Now"},
      {"home card, at its time", "Now", "Now"},
      {"home card, left 59 s ago", "Just now", "Just now"},
      {"home card, left 90 min ago", "1h 30m ago", "1h 30m ago"},
      {"home card, left 2 h ago", "2h ago", "2h ago"},
      {"home card, 25 h ahead", "In 1d", "In 1d"},
  };

  for (const bool hungarian : {false, true}) {
    SCOPED_TRACE(hungarian ? "Hungarian" : "English");
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::appLanguageProvider)
                          .setLanguage(hungarian ? vantrel::AppLanguage::hu : vantrel::AppLanguage::en));
    // Checks that the switch took effect, since many rows are the same in both languages and would
    // not reveal it.
    ASSERT_EQ(vantrel::AppLocalizations::of().isHungarian(), hungarian);
    // A fresh journal screen in the language now active.
    nav_->stack().remove(*screen_);
    // The old screen is already out of the stack, so tile() and the waits below can only find rows
    // built in the new language.
    screen_ = dynamic_cast<NotesScreen*>(vantrel::buildPageWidget({"NotesScreen", ""}));
    ASSERT_NE(screen_, nullptr);
    nav_->stack().add(*screen_, "chat");
    screen_->show_all();
    nav_->stack().set_visible_child(*screen_);
    platform::blockOn(journal()->refresh());
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->body() == NotesScreen::Body::data && tile(0, "n-5m"); }));
    // A section makes its rows once it is shown.
    screen_->selectSection(2);
    ASSERT_TRUE(pumpUntilDone([&] { return tile(2, "t-train") != nullptr; }));

    std::map<std::string, std::string> shown;
    shown["tickets list, dated flight"] = tile(2, "t-flight")->subtitleText();
    shown["tickets list, first of the month"] = tile(2, "t-ferry")->subtitleText();
    shown["tickets list, undated train"] = tile(2, "t-train")->subtitleText();
    shown["note tile, saved just now"] = chipText(*tile(0, "n-now"));
    shown["note tile, saved 5 minutes ago"] = chipText(*tile(0, "n-5m"));
    auto* detail = opened<vantrel::JournalTicketDetailScreen>(vantrel::kJournalTicketDetailType, "t-flight");
    ASSERT_NE(detail, nullptr);
    shown["ticket screen, dated"] = detail->dateText();
    // Leaves the page before the next of the same type is opened. Otherwise opened() would find
    // the earlier ticket's screen on top and return it straight away.
    back();
    detail = opened<vantrel::JournalTicketDetailScreen>(vantrel::kJournalTicketDetailType, "t-train");
    ASSERT_NE(detail, nullptr);
    shown["ticket screen, undated"] = detail->dateText();
    back();
    auto* preview = opened<vantrel::JournalTicketPreviewScreen>("JournalTicketPreviewScreen", "t-ferry");
    ASSERT_NE(preview, nullptr);
    shown["preview, dated"] = preview->timeText();
    back();
    preview = opened<vantrel::JournalTicketPreviewScreen>("JournalTicketPreviewScreen", "t-train");
    ASSERT_NE(preview, nullptr);
    shown["preview, undated (no time line)"] = preview->timeText();
    back();
    const int64_t t = kJan5At1405;
    // The ticket's time stays fixed and "now" is moved around it, so these rows do not depend on
    // the real clock. For 2 h 59 min ahead of 14:05, "now" is 11:06.
    const auto rel = [t](int64_t span, bool past) {
      return vantrel::formatJournalHomeTicketRelative(t, past ? t + span : t - span, past);
    };
    shown["home card, 2 h 59 min ahead"] = rel(2 * kHour + 59 * kMinute, false);
    shown["home card, 3 h 5 min ahead"] = rel(3 * kHour + 5 * kMinute, false);
    // One second short of the hour: 3,599 seconds hold 59 whole minutes, so the text rounds down
    // and does not yet say "1h".
    shown["home card, 59 min 59 s ahead"] = rel(60 * kMinute - 1000, false);
    shown["home card, 60 min ahead"] = rel(kHour, false);
    shown["home card, 61 min ahead"] = rel(kHour + kMinute, false);
    shown["home card, 59 s ahead"] = rel(59'000, false);
    shown["home card, at its time"] = rel(0, false);
    shown["home card, left 59 s ago"] = rel(59'000, true);
    shown["home card, left 90 min ago"] = rel(90 * kMinute, true);
    shown["home card, left 2 h ago"] = rel(2 * kHour, true);
    // From a full day on only the days are shown, so the 25th hour is dropped.
    shown["home card, 25 h ahead"] = rel(25 * kHour, false);

    // at() throws for a name that was not collected, so a misspelt or forgotten row cannot pass,
    // not even the one that expects an empty text. EXPECT lets the remaining rows be compared
    // after a mismatch.
    for (const Row& row : table) EXPECT_EQ(shown.at(row.what), hungarian ? row.hu : row.en) << row.what;
  }
}

}  // namespace
