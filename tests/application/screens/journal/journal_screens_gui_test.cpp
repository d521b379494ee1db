// The journal screen and the note editor against the development server: "Notes and more" opens
// the journal, a new note autosaves into the local store and to the server and reads the same
// after reopening, a deletion asks first, the sections list and order what the view holds, and
// the sync banner says what the health means.
#include "application/core/journal/journal_repository.h"
#include "application/models/journal/journal_item_wire.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "application/screens/journal/settings_journal_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/journal/journal_quick_ref.h"
#include "application/widgets/journal/journal_sync_health_banner.h"
#include "application/widgets/journal/journal_tile_rules.h"
#include "platform/prefs/preferences.h"
#include "support/key_events.h"
#include "support/label_contrast.h"
#include "support/on_scope_exit.h"
#include "tests/application/screens/journal/journal_screens_fixture.h"

namespace {

using namespace testsupport::journalpage;
// Drives the journal page and its note editor through their real widgets, against a local store
// and a development server. Items get in by typing, through the repository, from a second device
// or straight onto the server; the test then pumps the main loop until tiles, store or server show
// the result. Sections are addressed by index: 0 notes, 1 checklists, 2 tickets. Tests share the
// fixture's screen_, and two of them remove it from the navigator's stack. A pointer from top<> is
// good only while that page is open, so take it again after back().
class JournalScreensGuiTest : public JournalPageTest {};

TEST_F(JournalScreensGuiTest, ANewNoteAutosavesReachesTheServerAndReadsTheSameWhenOpenedAgain) {
  EXPECT_EQ(screen_->emptyText(0), "No notes yet — tap + to create one.");
  testsupport::chatpage::screenshot(*window_, "journal", "journal_empty");

  screen_->addButton().clicked();
  // Wait for the editor to become the top page before taking a pointer to it; until then top<>
  // gives null.
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  auto* editor = top<vantrel::JournalNoteEditorScreen>();
  EXPECT_TRUE(editor->editing()) << "a blank note opens in edit mode";
  EXPECT_FALSE(editor->editButton().get_visible());
  ASSERT_TRUE(pumpUntilDone([&] { return editor->bodyField().is_focus(); })) << "the body takes the focus";
  // The id exists before anything is typed. It is the key for the store lookups below and must
  // come back as the clientId on the server.
  const std::string id = editor->currentItem().localId;

  // The title carries spaces at both ends to show that it is trimmed, while the body ends in a
  // newline that has to survive.
  type(editor->titleField(), "  Trip plan  ");
  type(editor->bodyField(), "Pack the tent\nsee https://example.com/map\n");
  // 500 ms after the last change the note is stored: title trimmed, body as typed.
  ASSERT_TRUE(pumpUntilDone([&] {
    // The lookup result is tested before it is read, because it may be empty until the first save.
    auto s = stored(id);
    return s && s->title == "Trip plan";
  }));
  EXPECT_EQ(stored(id)->body, "Pack the tent\nsee https://example.com/map\n");
  EXPECT_TRUE(looksLikeJournalReference("note_editor"));
  // The sync pushes it: the server holds one sealed item for it, without the text.
  nlohmann::json items;
  // The last answer is kept outside the lambda so that a timeout can print it. The size is checked
  // first, so items[0] is read only when there is exactly one item.
  ASSERT_TRUE(pumpUntilDone([&] {
    items = server_->call("GET", "/api/journal/sync?sinceSeq=0", nullptr, token_)["items"];
    return items.size() == 1 && items[0]["clientId"] == id;
  })) << "the server holds " << items.dump() << "; the sync is " << (syncBusy() ? "busy" : "idle");
  // The whole answer is searched as text, so the body word would be found in whichever field it
  // turned up.
  EXPECT_EQ(server_->call("GET", "/api/journal/sync?sinceSeq=0", nullptr, token_).dump().find("tent"), std::string::npos);

  back();
  ASSERT_TRUE(pumpUntilDone([&] { return titles(0) == std::vector<std::string>{"Trip plan"}; }));
  // The card drops the newline at the end of the body but keeps the one between its two lines.
  EXPECT_EQ(screen_->tiles(0)[0]->subtitleText(), "Pack the tent\nsee https://example.com/map");
  EXPECT_TRUE(looksLikeJournalReference("journal_notes"));

  // Opened again it shows the note read-only; leaving without editing saves nothing.
  const int64_t at = stored(id)->updatedAtMs;
  auto open = screen_->openItem(*stored(id));
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  // The earlier pointer belonged to the page that back() closed, so the reopened editor is fetched
  // anew.
  editor = top<vantrel::JournalNoteEditorScreen>();
  EXPECT_FALSE(editor->editing());
  EXPECT_EQ(editor->viewTitle(), "Trip plan");
  EXPECT_EQ(editor->shownBody(), "Pack the tent\nsee https://example.com/map\n");
  back();
  // A save on leaving would show as a changed timestamp, even with the same title and body.
  EXPECT_EQ(stored(id)->updatedAtMs, at);
}

// Nothing here waits for the autosave delay between the typing and back(), so the page has to
// store the pending text as it closes.
TEST_F(JournalScreensGuiTest, TypingAndLeavingAtOnceSavesOnceOnTheWayOut) {
  auto create = journal()->createItem(JournalKind::note);
  const JournalItem item = platform::blockOn(std::move(create));
  auto open = screen_->openItem(item);
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  // The newlines at both ends show that saving on the way out keeps the body as typed too.
  type(top<vantrel::JournalNoteEditorScreen>()->bodyField(), "\nquick line\n");
  back();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto s = stored(item.localId);
    return s && s->body == "\nquick line\n";
  }));
}

TEST_F(JournalScreensGuiTest, AnOpenNoteTakesOverTheOtherDevicesNewerCopyAndSavesOnTopOfIt) {
  auto create = journal()->createItem(JournalKind::note);
  const JournalItem item = saved(platform::blockOn(std::move(create)).copyWith({.title = "Shared", .body = "one"}));
  ASSERT_TRUE(pumpUntilDone([&] {
    // The note has to be on the server before the second device pulls, because that device's
    // lookup of it is dereferenced below.
    return server_->call("GET", "/api/journal/sync?sinceSeq=0", nullptr, token_)["items"].size() == 1;
  }));
  auto open = screen_->openItem(item);
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  auto* editor = top<vantrel::JournalNoteEditorScreen>();
  // The editor is in edit mode but nothing has been typed yet, so taking over a newer copy loses
  // no input.
  editor->enterEditMode();

  // The account's other device (same identity) edits the note and pushes it.
  testsupport::JournalDevice other(server_->signedInClient(), testsupport::testSeed(7));
  // This first sync brings the note to the second device. The one after its saveItem sends the
  // edit back, so the order pull, edit, push matters.
  other.run(other.sync->sync(true));
  JournalItem copy = *other.view().find(item.localId);
  copy.body = "two from the other device";
  other.run(other.repo->saveItem(copy));
  other.run(other.sync->sync(true));
  // Wait for the editor itself to hold the new body, not just the store. Typing before that would
  // build on "one" and not test the takeover.
  ASSERT_TRUE(pumpUntilDone([&] { return editor->currentItem().body == "two from the other device"; }));
  // Typing on the newer copy saves on top of it, and the other device gets that.
  type(editor->bodyField(), "three");
  // The body alone would only prove the local save. Waiting for dirty to clear as well makes sure
  // the change has been pushed before the other device pulls.
  ASSERT_TRUE(pumpUntilDone([&] { return stored(item.localId)->body == "three" && !stored(item.localId)->dirty; }));
  other.run(other.sync->sync(true));
  EXPECT_EQ(other.view().find(item.localId)->body, "three");
}

// A note of 10 MB on the server (far more than an editor writes) is left out of the journal. One
// at the cap, a single paragraph with a link, opens with its whole body and its link, and the
// editor takes no more than the cap, typed or pasted.
TEST_F(JournalScreensGuiTest, AHugeNoteIsLeftOutAndOneAtTheCapOpensWholeAndTakesNoMore) {
  // The test seals its own notes, so it derives the content key here from the 32-byte seed. With
  // any other key the journal could not open "long".
  const auto key = vantrel::journal_cipher::hmacSha256(vantrel::JournalBytes(32, 7), vantrel::kJournalContentLabel);
  const int64_t now = vantrel::journalNowMs();
  // Builds one item as the sync carries it: title and body sealed together into the ciphertext,
  // with id, kind and time left readable beside it.
  const auto note = [&](const std::string& id, const std::string& title, const std::string& body) {
    const auto s = vantrel::JournalCrypto::sealJsonWithKey(key, {{"title", title}, {"body", body}});
    return nlohmann::json{{"clientId", id}, {"kind", "note"}, {"ciphertext", s.ciphertext}, {"nonce", s.nonce},
                          {"updatedAtMs", now}};
  };
  std::string longBody = "Start at https://example.com/long then";
  while (longBody.size() < vantrel::kJournalMaxBodyBytes) longBody += " words";
  // The loop adds six bytes at a time and can overshoot by up to five, so this cuts to exactly the
  // cap. The text is plain ASCII, so the cut cannot split a character, and bytes and characters
  // count the same.
  longBody.resize(vantrel::kJournalMaxBodyBytes);
  // The notes are posted past the editor, whose own cap would keep it from producing the 10 MB
  // one.
  server_->call("POST", "/api/dev/journal",
                {{"email", "demo1@example.com"},
                 {"items", {note("huge", "Huge", std::string(10 * 1024 * 1024, 'h')), note("long", "Long", longBody)}}});
  platform::blockOn(journal()->refresh());
  ASSERT_TRUE(pumpUntilDone([&] { return titles(0) == std::vector<std::string>{"Long"}; }))
      << ::testing::PrintToString(titles(0));
  // The missing tile could be a matter of display alone; this shows that the view behind the tiles
  // does not hold the note either.
  EXPECT_EQ(journal()->state().view->find("huge"), nullptr);

  auto open = screen_->openItem(*stored("long"));
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  auto* editor = top<vantrel::JournalNoteEditorScreen>();
  EXPECT_FALSE(editor->editing());
  ASSERT_TRUE(pumpUntilPainted(*editor));
  EXPECT_EQ(editor->shownBody(), longBody);
  EXPECT_EQ(editor->shownLinks(), std::vector<std::string>{"https://example.com/long"});

  editor->enterEditMode();
  auto buffer = editor->bodyField().get_buffer();
  editor->bodyField().grab_focus();
  // Keys go in at the cursor. The note is already at the cap, so not even the first letter of
  // "more" may be taken.
  buffer->place_cursor(buffer->end());
  testsupport::typeKeys(*window_, "more");
  buffer->insert_at_cursor(std::string(1000, 'p'));  // as a paste inserts
  // All four typed letters and the 1000 inserted ones must be gone, with nothing of the old text
  // pushed out to make room.
  EXPECT_EQ(editor->currentItem().body, longBody);
  // Made shorter, it takes what fits again.
  buffer->erase(buffer->get_iter_at_offset(buffer->get_char_count() - 3), buffer->end());
  testsupport::typeKeys(*window_, "abcd");
  // Erasing three characters leaves room for three, so of "abcd" the "abc" goes in and the "d" is
  // dropped. Input that is too long is cut to fit when typed key by key, not refused as a whole.
  EXPECT_EQ(editor->currentItem().body, longBody.substr(0, longBody.size() - 3) + "abc");
  // A body at exactly the cap must still pass through the autosave.
  ASSERT_TRUE(pumpUntilDone([&] { return stored("long")->body == editor->currentItem().body; }));
}

TEST_F(JournalScreensGuiTest, DeletingFromTheMenuAsksFirstAndCancelDeletesNothing) {
  auto create = journal()->createItem(JournalKind::note);
  const JournalItem item = saved(platform::blockOn(std::move(create)).copyWith({.title = "Old idea"}));
  ASSERT_TRUE(pumpUntilDone([&] { return titles(0) == std::vector<std::string>{"Old idea"}; }));
  // Cancel has to come first: the confirmed round deletes the only note, and both rounds need its
  // tile to open the menu.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    ASSERT_EQ(screen_->tiles(0).size(), 1u);
    ASSERT_TRUE(pumpUntilPainted(*screen_->tiles(0)[0]));
    screen_->showItemMenu(*screen_->tiles(0)[0], 10, 10);
    ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
    // The fourth row: "Delete".
    auto* overlay = vantrel::MessageActionOverlay::current();
    std::vector<Gtk::Button*> buttons;
    // Collects the buttons depth first in child order, so buttons[3] is the fourth row. It is a
    // std::function because a plain lambda cannot call itself by name.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* b = dynamic_cast<Gtk::Button*>(&w)) buttons.push_back(b);
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children()) walk(*child);
    };
    walk(*overlay);
    ASSERT_EQ(buttons.size(), 4u);
    buttons[3]->clicked();
    // Choosing the row only opens the question; the deletion hangs on the answer given to
    // closeAppDialog below.
    ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->messageText(), "This cannot be undone.");
    vantrel::closeAppDialog(confirm);
    ASSERT_TRUE(pumpUntilDone([] { return dialog() == nullptr; }));
    // Let any work left by the closed dialog finish. Without this, a deletion wrongly started by
    // Cancel could still be under way when the checks below find the note.
    ASSERT_TRUE(pumpUntilIdle());
    if (!confirm) {
      EXPECT_TRUE(stored(item.localId).has_value());
      EXPECT_EQ(titles(0), std::vector<std::string>{"Old idea"});
    }
  }
  // After the confirmed round, both the store and the tiles must lose the note. This waits because
  // the deletion may end later than the dialog.
  ASSERT_TRUE(pumpUntilDone([&] { return !stored(item.localId).has_value() && titles(0).empty(); }));
}

TEST_F(JournalScreensGuiTest, AMenuChosenAfterItsPageWentDoesNothing) {
  auto create = journal()->createItem(JournalKind::note);
  const JournalItem item = saved(platform::blockOn(std::move(create)).copyWith({.title = "Kept"}));
  auto open = screen_->openItem(item);
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  ASSERT_TRUE(pumpUntilPainted(*top<vantrel::JournalNoteEditorScreen>()));
  top<vantrel::JournalNoteEditorScreen>()->openMenu();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
  std::vector<Gtk::Button*> buttons;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w)) buttons.push_back(b);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) walk(*child);
  };
  // The buttons are collected while the editor is still there, since they are clicked only after
  // it has gone.
  walk(*vantrel::MessageActionOverlay::current());
  ASSERT_EQ(buttons.size(), 4u);
  // The editor goes (as at a sign-out) while its menu is still open; "Delete" then asks nothing.
  back();
  // Make sure the page is really gone before the click; otherwise this would be an ordinary
  // deletion from an open editor.
  ASSERT_EQ(top<vantrel::JournalNoteEditorScreen>(), nullptr);
  buttons[3]->clicked();
  // A dialog would open a little later than the click, so its absence means something only once
  // the loop is idle.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(stored(item.localId).has_value());

  // Likewise the journal screen's own menu, chosen after the screen went.
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(0).size() == 1; }));
  ASSERT_TRUE(pumpUntilPainted(*screen_->tiles(0)[0]));
  screen_->showItemMenu(*screen_->tiles(0)[0], 10, 10);
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::MessageActionOverlay::current() != nullptr; }));
  // The walk appends. Without clearing, the list would hold eight entries and buttons[3] would
  // still point into the first menu.
  buttons.clear();
  walk(*vantrel::MessageActionOverlay::current());
  ASSERT_EQ(buttons.size(), 4u);
  nav_->stack().remove(*screen_);
  // The exchange sets screen_ to null before the delete runs, so no dangling pointer to the screen
  // is left in the fixture.
  delete std::exchange(screen_, nullptr);
  buttons[3]->clicked();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(stored(item.localId).has_value());
}

TEST_F(JournalScreensGuiTest, SectionsListChecklistsProgressAndTicketsByTime) {
  const int64_t now = vantrel::journalNowMs();
  // Each item is created first, which gives it its id, and then saved again as a copy with the
  // wanted fields.
  auto make = [&](JournalKind kind, JournalItem::Changes changes) {
    auto create = journal()->createItem(kind);
    return saved(platform::blockOn(std::move(create)).copyWith(changes));
  };
  make(JournalKind::checklist, {.title = "Groceries",
                                .checklistItems = std::vector<vantrel::JournalChecklistEntry>{
                                    {"a", "milk", true}, {"b", "eggs", true}, {"c", "tea", false}}});
  make(JournalKind::checklist, {.title = ""});
  // One hour ago, so this ticket is past; the flight below is 24 hours ahead, and the train pass
  // has no date at all.
  make(JournalKind::ticket, {.title = "Ferry home", .ticketCategory = vantrel::TicketCategory::ferry,
                             .ticketDateMs = now - 3'600'000});
  make(JournalKind::ticket, {.title = "Flight out", .ticketCategory = vantrel::TicketCategory::flight,
                             .ticketDateMs = now + 86'400'000});
  make(JournalKind::ticket, {.title = "Open train pass", .ticketCategory = vantrel::TicketCategory::train});

  screen_->selectSection(1);
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(1).size() == 2; }));
  // The checklist made last comes first, and a blank title reads "Untitled".
  EXPECT_EQ(titles(1), (std::vector<std::string>{"Untitled", "Groceries"}));
  // Two of the three entries are ticked. A list without entries gets a phrase of its own, not "0 /
  // 0".
  EXPECT_EQ(screen_->tiles(1)[1]->subtitleText(), "2 / 3");
  EXPECT_EQ(screen_->tiles(1)[0]->subtitleText(), "No items yet");
  testsupport::chatpage::screenshot(*window_, "journal", "journal_checklists");

  // A section makes its rows once it is shown.
  screen_->selectSection(2);
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(2).size() == 3; }));
  // The undated ticket comes after the dated upcoming one and before the past one, and it gets no
  // header of its own.
  EXPECT_EQ(titles(2), (std::vector<std::string>{"Flight out", "Open train pass", "Ferry home"}));
  EXPECT_EQ(screen_->ticketHeaders(), (std::vector<std::string>{"UPCOMING", "PAST"}));
  EXPECT_EQ(screen_->tiles(2)[1]->subtitleText(), "Train");
  // With a date, the category is followed by a separator and more text. Only the start is
  // compared, because the rest depends on when the test runs.
  EXPECT_EQ(screen_->tiles(2)[2]->subtitleText().rfind("Ferry · ", 0), 0u);
  testsupport::chatpage::screenshot(*window_, "journal", "journal_tickets");
}

TEST_F(JournalScreensGuiTest, AChangeRebuildsOnlyTheSectionOfTheItemItChanged) {
  auto create = [&](JournalKind kind, JournalItem::Changes changes) {
    auto made = journal()->createItem(kind);
    return saved(platform::blockOn(std::move(made)).copyWith(changes));
  };
  const JournalItem note = create(JournalKind::note, {.title = "Trip", .body = "tent"});
  const JournalItem list = create(JournalKind::checklist, {.title = "Packing",
                                                           .checklistItems = std::vector<vantrel::JournalChecklistEntry>{
                                                               {"a", "socks", false}}});
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(0).size() == 1; }));
  // Both sections shown once, so both have their tiles.
  screen_->selectSection(1);
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(1).size() == 1; }));
  // These addresses are the measure of the test: a section that was rebuilt would hold other tile
  // objects, even with the same text on them.
  auto* noteTile = screen_->tiles(0)[0];
  auto* quickRef = screen_->quickRef();

  auto ticked = list.checklistItems;
  ticked[0].checked = true;
  saved(list.copyWith({.checklistItems = ticked}));
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(1)[0]->subtitleText() == "1 / 1"; }));
  // Compares pointers, not contents. Ticking "socks" must leave the note's tile and the quick
  // reference as the very same widgets.
  EXPECT_EQ(screen_->tiles(0), std::vector<vantrel::JournalTile*>{noteTile});
  EXPECT_EQ(screen_->quickRef(), quickRef);

  // Taken only now, because the change to the checklist was allowed to replace its tile.
  auto* listTile = screen_->tiles(1)[0];
  saved(note.copyWith({.body = "tent and stove"}));
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(0)[0]->subtitleText() == "tent and stove"; }));
  EXPECT_EQ(screen_->tiles(1), std::vector<vantrel::JournalTile*>{listTile});
  EXPECT_EQ(screen_->tiles(0)[0]->item().body, "tent and stove");
}

TEST_F(JournalScreensGuiTest, ALongJournalHasTilesOnlyNearTheScreenAndEachShowsTheNoteItOpens) {
  // 600 notes as a pull leaves them, one minute apart, newest first.
  const int64_t now = vantrel::journalNowMs();
  std::vector<vantrel::JournalRepository::RemoteItem> rows;
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    // Every third note (0, 3, 6 and so on) has a blank title, so the fallback title is covered
    // too. Times fall by 60,000 ms per step, so index order is also the view's newest-first order.
    rows.push_back({false, JournalKind::note, "long-" + n,
                    {.title = i % 3 ? "Note " + n : "", .body = "First line " + n + "\nsecond line " + n},
                    std::nullopt, now - int64_t(i) * 60'000});
  }
  platform::blockOn(container_->read(vantrel::journalRepositoryProvider)->applyRemoteItems(std::move(rows)));
  platform::blockOn(journal()->refresh());
  // itemCount covers all the notes, while tiles holds just those with a widget; the test needs the
  // full count and at least one tile.
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->itemCount(0) == 600 && !screen_->tiles(0).empty(); }));
  ASSERT_TRUE(pumpUntilIdle());
  // Every tile with a widget shows its own note, and they follow each other as the view orders them.
  auto tilesShowTheirNotes = [&](int firstIndex) {
    const auto tiles = screen_->tiles(0);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      const JournalItem& note = tiles[k]->item();
      // The tiles must run on without gaps: if firstIndex is 580, tile 0 has to be "long-580" and
      // tile 19 "long-599".
      if (note.localId != "long-" + std::to_string(firstIndex + static_cast<int>(k)))
        return ::testing::AssertionFailure() << "tile " << k << " shows " << note.localId;
      // The id alone would not catch a tile that kept the text of an earlier note, so title and
      // subtitle are compared with what the card rules give for this note.
      if (tiles[k]->titleText() != vantrel::noteCardTitle(note, "Untitled") ||
          tiles[k]->subtitleText() != vantrel::noteCardSubtitle(note))
        return ::testing::AssertionFailure() << note.localId << " reads " << tiles[k]->titleText();
    }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(tilesShowTheirNotes(0));
  EXPECT_LT(screen_->builtTileCount(0), 80u) << "tiles for the screen and its margin, not for every note";

  // At the far end the same few tiles show the oldest notes, and a tap opens the note it shows.
  auto& scroll = screen_->scroll(0);
  scroll.jumpTo(scroll.maxExtent());
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto tiles = screen_->tiles(0);
    return !tiles.empty() && tiles.back()->item().localId == "long-599";
  }));
  const auto tiles = screen_->tiles(0);
  // The last tile is note 599, so the first of n tiles must be note 600 - n; with 20 tiles that is
  // "long-580".
  EXPECT_TRUE(tilesShowTheirNotes(600 - static_cast<int>(tiles.size())));
  testsupport::chatpage::screenshot(*window_, "journal", "journal_long_end");
  EXPECT_LT(screen_->builtTileCount(0), 80u);
  tiles.back()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::JournalNoteEditorScreen>() != nullptr; }));
  EXPECT_EQ(top<vantrel::JournalNoteEditorScreen>()->currentItem().localId, "long-599");
  back();

  // From 720 px on the grid has three columns: its lines are made again with three tiles each.
  scroll.jumpTo(0);
  window_->resize(760, 800);
  // Gives the tile's top edge in the screen's coordinates, or -1 when the two widgets have no
  // common place to measure from.
  auto topOf = [&](Gtk::Widget& tile) {
    int x = 0, y = 0;
    return tile.translate_coordinates(*screen_, 0, 0, x, y) ? y : -1;
  };
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto t = screen_->tiles(0);
    // Tiles 0 and 2 on one line and tile 3 below it means exactly three columns. The size test
    // comes first, so t[3] exists when it is read.
    return t.size() >= 4 && t[0]->item().localId == "long-0" && topOf(*t[0]) == topOf(*t[2]) && topOf(*t[3]) > topOf(*t[0]);
  }));
  EXPECT_TRUE(tilesShowTheirNotes(0));
  // The limit is higher than for the narrow window because each line now brings three tiles.
  EXPECT_LT(screen_->builtTileCount(0), 120u);
  testsupport::chatpage::screenshot(*window_, "journal", "journal_long_wide");
}

TEST_F(JournalScreensGuiTest, TheSyncBannerShowsOnlyForItemsThisDeviceCannotOpen) {
  struct Case {
    vantrel::JournalSyncHealth health;
    bool shown;
    std::string text;
  };
  const std::string partial =
      "Some Notes on the server could not be decrypted on this device. Open Notes on your other device, then tap Retry.";
  const std::string reseal =
      "Your Notes are on this device, but the server copy uses an old key. Tap Retry sync to re-upload them with your "
      "shared encryption key — then Retry on your other devices.";
  // The cycle the journal started on opening publishes its own health when it ends: it ends
  // before the table sets any.
  auto sync = container_->read(vantrel::journalSyncServiceProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return !sync->busy(); }));
  // Case one has four items that cannot be opened but was not probed, so nothing shows. Case two
  // opened 3 of 5 and gets the partial text, even though needsReseal is set. Case three opened
  // none of 2, and there needsReseal gives the re-upload text.
  for (const auto& c : std::vector<Case>{
           {{.remoteCount = 4, .decryptedCount = 0, .undecryptableCount = 4, .probed = false}, false, ""},
           {{.remoteCount = 5, .decryptedCount = 3, .undecryptableCount = 2, .probed = true, .needsReseal = true},
            true, partial},
           {{.remoteCount = 2, .decryptedCount = 0, .undecryptableCount = 2, .probed = true, .needsReseal = true},
            true, reseal},
       }) {
    platform::state::notifierOf(*container_, vantrel::journalSyncHealthProvider).setHealth(c.health);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(screen_->banner().shown(), c.shown);
    if (c.shown) { EXPECT_EQ(screen_->banner().explanationText(), c.text); }
  }
  // A retry on a server that holds nothing unopenable: the pull clears the banner.
  auto retry = screen_->banner().retrySync();
  // The banner is busy as soon as the retry starts, before the loop is pumped, and its button is
  // off so that a second press cannot start another.
  EXPECT_TRUE(screen_->banner().busy());
  EXPECT_FALSE(screen_->banner().retryButton().get_sensitive());
  ASSERT_TRUE(pumpUntilDone([&] { return !screen_->banner().busy(); }));
  // A cycle already running takes the retry as its rerun: the banner goes when that pull ends.
  EXPECT_TRUE(pumpUntilDone([&] { return !screen_->banner().shown(); }));
}

TEST_F(JournalScreensGuiTest, TheQuickReferenceEditsTheProfileAndTheSettingsSwitchesHideItsLines) {
  using vantrel::QuickRefField;
  ASSERT_NE(screen_->quickRef(), nullptr);
  EXPECT_EQ(screen_->quickRef()->lineText(QuickRefField::phone), "Add phone number");
  EXPECT_EQ(screen_->quickRef()->lineText(QuickRefField::address), "Add address");

  // A blank value opens the edit dialog at once; Save stores the trimmed text.
  auto edit = screen_->quickRef()->showOverlay(QuickRefField::phone);
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  // Runs the search at once and keeps its result: the first text entry found depth first in the
  // dialog, or null if there is none.
  auto* entry = [&]() -> Gtk::Entry* {
    std::function<Gtk::Entry*(Gtk::Widget&)> find = [&](Gtk::Widget& w) -> Gtk::Entry* {
      if (auto* e = dynamic_cast<Gtk::Entry*>(&w)) return e;
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children())
          if (auto* e = find(*child)) return e;
      return nullptr;
    };
    return find(*dialog());
  }();
  ASSERT_NE(entry, nullptr);
  entry->set_text("  +36 1 234 5678 ");
  // The word "Save" sits in a label somewhere inside the button, so this looks through the
  // children for it.
  std::function<bool(Gtk::Widget&)> saysSave = [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) return l->get_text() == "Save";
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (saysSave(*child)) return true;
    return false;
  };
  // Finds the button by its caption and not by its position, so the order of the dialog's buttons
  // does not matter.
  std::function<Gtk::Button*(Gtk::Widget&)> saveButton = [&](Gtk::Widget& w) -> Gtk::Button* {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && saysSave(*b)) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (auto* b = saveButton(*child)) return b;
    return nullptr;
  };
  auto* save = saveButton(*dialog());
  ASSERT_NE(save, nullptr);
  save->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    // Reads the repository afresh, which proves that the trimmed number was stored; the wait after
    // this one covers what the screen shows.
    const auto view = platform::blockOn(container_->read(vantrel::journalRepositoryProvider)->loadView());
    return view.profile.phone == "+36 1 234 5678";
  }));
  ASSERT_TRUE(pumpUntilDone([&] {
    // The quick reference is fetched and checked for null on each try, since a changed profile may
    // replace the widget.
    return screen_->quickRef() && screen_->quickRef()->lineText(QuickRefField::phone) == "+36 1 234 5678";
  }));
  testsupport::chatpage::screenshot(*window_, "journal", "journal_quick_reference");

  // The settings page: the reminder row promises no alerts; the two switches hide the lines at once.
  auto push = vantrel::pushAppPage(vantrel::appNavigator(), {"SettingsJournalScreen", ""});
  ASSERT_TRUE(pumpUntilDone([&] { return top<vantrel::SettingsJournalScreen>() != nullptr; }));
  auto* settings = top<vantrel::SettingsJournalScreen>();
  EXPECT_EQ(settings->pageTitle(), "Notes and what not");
  EXPECT_TRUE(settings->remindersSwitch().value());
  // Nothing is scheduled on these platforms: the row must not promise alerts before a ticket.
  const std::string subtitle = settings->remindersSwitch().subtitleLabel()->get_text();
  EXPECT_EQ(subtitle, "Kept for your account; this device schedules no ticket alerts");
  EXPECT_EQ(subtitle.find("hour"), std::string::npos);
  // Only the switches are touched. The journal screen below the settings page is still alive, so
  // its lines can be checked without going back.
  for (auto* sw : {&settings->phoneSwitch(), &settings->addressSwitch()}) sw->toggle().set_active(false);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen_->quickRef()->lineShown(QuickRefField::phone));
  EXPECT_FALSE(screen_->quickRef()->lineShown(QuickRefField::address));
  auto& prefs = platform::prefs::Preferences::instance();
  EXPECT_EQ(prefs.getBool("journal_show_phone_quick_ref"), false);
  EXPECT_EQ(prefs.getBool("journal_show_address_quick_ref"), false);
  // Preferences is one shared instance, so both lines are switched on again before the test ends,
  // which also shows that they come back at once.
  for (auto* sw : {&settings->phoneSwitch(), &settings->addressSwitch()}) sw->toggle().set_active(true);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(screen_->quickRef()->lineShown(QuickRefField::address));
  back();
}

}  // namespace

// In the dark theme every section's cards write in ink that reads on them, and the cards are
// dark panels, not light ones.
TEST_F(JournalScreensGuiTest, InTheDarkThemeTheCardsOfEverySectionRead) {
  const int64_t now = vantrel::journalNowMs();
  auto make = [&](JournalKind kind, JournalItem::Changes changes) {
    auto create = journal()->createItem(kind);
    // One item per section, so each section has exactly one card to judge in the loop below.
    saved(platform::blockOn(std::move(create)).copyWith(changes));
  };
  make(JournalKind::note, {.title = "Shopping", .body = "Bread\nCheese"});
  make(JournalKind::checklist, {.title = "Groceries",
                                .checklistItems = std::vector<vantrel::JournalChecklistEntry>{{"a", "milk", true}}});
  make(JournalKind::ticket, {.title = "Flight out", .ticketCategory = vantrel::TicketCategory::flight,
                             .ticketDateMs = now + 86'400'000});
  vantrel::AppTheme::dark().apply();
  // Goes back to the light theme on every way out, including the early return of a failed ASSERT,
  // so that later tests do not run in the dark one.
  const testsupport::OnScopeExit light([] { vantrel::AppTheme::light(false).apply(); });
  // A fresh screen in the theme now applied.
  nav_->stack().remove(*screen_);
  screen_ = dynamic_cast<NotesScreen*>(vantrel::buildPageWidget({"NotesScreen", ""}));
  ASSERT_NE(screen_, nullptr);
  nav_->stack().add(*screen_, "chat");
  // GTK widgets start out hidden, so the new screen has to be shown after it is added to the
  // stack.
  window_->show_all();
  const char* names[] = {"journal_notes_dark", "journal_checklists_dark", "journal_tickets_dark"};
  for (int section = 0; section < 3; ++section) {
    SCOPED_TRACE(names[section]);
    screen_->selectSection(section);
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->tiles(section).size() == 1; }));
    ASSERT_TRUE(pumpUntilPainted(*window_));
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // labels that cannot be read.
    EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{});
    testsupport::chatpage::screenshot(*window_, "journal", names[section]);
  }
}
