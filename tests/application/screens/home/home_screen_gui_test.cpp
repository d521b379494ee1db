// The home screen against the devserver under Xvfb: the compact list and the expanded layout
// with its rail (screenshots light and dark at 1280 × 720), opening a chat, row updates by
// change set, a connection request accepted from the incoming sheet, delete-for-me, the shell's
// back rule, and the way back from the journal in the expanded panel.
#include "tests/application/screens/home/home_screen_gui_fixture.h"

#include "application/core/home/home_shell_model.h"
#include "application/core/home/people_rules.h"
#include "application/core/journal/journal_providers.h"
#include "application/screens/journal/notes_screen.h"
#include "application/screens/media/media_bank_hub_screen.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

// Follows one direct chat through the compact list: it is drawn in both themes, gets a message
// from the other side and is opened by a click. The bind counters tell a targeted row update from
// a rebuild of the list.
TEST_F(HomeGuiTest, CompactListOpensAChatAndRebindsOnlyTheChangedRow) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_FALSE(home.model().expanded());
  ASSERT_TRUE(pumpUntilIdle());
  shot("compact_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  // The theme reaches the widgets some time after the provider changes, so the dark picture waits
  // for the app to report it applied.
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  shot("compact_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Another conversation changes: only its row is bound again.
  const std::string direct = directWith("demo2@example.com");
  const auto& keys = home.homeList()->keys();
  ASSERT_NE(std::find(keys.begin(), keys.end(), direct), keys.end());
  // Both counters are read before the message is sent; taken later they might already include the
  // bind under test.
  const int before = home.homeList()->bindCount(direct);
  const int footerBefore = home.homeList()->bindCount("#footer");
  // Demo Two sends with a token of their own, so the app under test has to learn of the message
  // from the server and not from its own send.
  auto peer = server_->login("demo2@example.com");
  server_->call("POST", "/api/conversations/" + direct + "/messages", {{"type", "text"}, {"text", "ping from two"}},
                peer["accessToken"]);
  ASSERT_TRUE(listShows(home, "ping from two"));
  // More than before rather than exactly one more: a single message may bind its row several
  // times.
  EXPECT_GT(home.homeList()->bindCount(direct), before);
  // The footer is a row of the same list under a fixed key, so its unchanged counter stands for
  // the rows that the message did not concern.
  EXPECT_EQ(home.homeList()->bindCount("#footer"), footerBefore) << "an unchanged row was bound again";

  // A tap opens the chat page on the shell's navigator.
  auto* row = findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
    return w.get_name() == "ConversationRow" && w.get_mapped();
  });
  ASSERT_NE(row, nullptr);
  // The zeroed event sets just its type and button; the row gets a release of the first button
  // without a press before it.
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  e.button = 1;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    // The stack holds route names, so the id in the last one proves that this very chat was opened
    // and not merely some chat.
    return !stack.empty() && stack.back() == "chat/" + direct;
  }));
}

// Covers the expanded layout in three parts: the panel opens a chat without a page, both ways back
// clear the selection, and the rail reorders as messages come in.
TEST_F(HomeGuiTest, ExpandedLayoutRailSelectsChatsAndBackClearsTheSelection) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr && home.model().expanded(); }));
  // Keys count every rail row, not just chats: modules at 0 to 2, the divider at 3 and the first
  // chat at 4, hence at least 5.
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->keys().size() >= 5; })) << "three modules, a divider, a chat";
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(showsLabel(&home, "No chats yet.\nTap someone above to start talking."))
      << "the empty-chats hint shows only without chats";
  shot("expanded_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  shot("expanded_dark");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  const std::string direct = directWith("demo2@example.com");
  // Selects through the screen's own method instead of a click on the rail, so this part does not
  // depend on which row the chat sits in.
  home.selectWindowsConversation(direct);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(home.model().selection(), direct);
  EXPECT_TRUE(appNavigationStackObserver().stack().empty()) << "the chat opens in the panel, not as a page";
  // The panel's chat is built embedded: its back arrow is the panel's close and pops no page.
  std::function<ChatScreen*(Gtk::Widget&)> chatIn = [&](Gtk::Widget& w) -> ChatScreen* {
    // Searches depth first and tests the widget itself before its children. The lambda is held in
    // a std::function with its type spelled out because it calls itself by name.
    if (auto* chat = dynamic_cast<ChatScreen*>(&w)) return chat;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (auto* found = chatIn(*child)) return found;
    return nullptr;
  };
  auto* panelChat = chatIn(home);
  ASSERT_NE(panelChat, nullptr);
  // Embedded is what makes the header's arrow close the panel; the empty stack after the click
  // shows that no page was involved.
  EXPECT_TRUE(panelChat->embedded());
  ASSERT_TRUE(panelChat->headerBackShown());
  panelChat->headerBackButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !home.model().selection().has_value(); }));
  EXPECT_TRUE(appNavigationStackObserver().stack().empty());
  // Selected again, since the arrow has just cleared it and the shell's back rule needs something
  // to close.
  home.selectWindowsConversation(direct);
  ASSERT_TRUE(pumpUntilIdle());
  // The first back is consumed by clearing the selection, which the next line sees without any
  // pumping. With nothing left to clear, the second returns false and so leaves the back to the
  // shell.
  EXPECT_TRUE(home.handleShellBack());
  EXPECT_FALSE(home.model().selection().has_value());
  EXPECT_FALSE(home.handleShellBack());

  // The rail's order follows new messages live: a new group with a message goes on top, then a
  // message in the direct chat brings that one back above it, and no chat leaves the rail.
  auto railRow = [&](std::size_t i) { return std::string(home.rail()->list().layout().keyAt(i)); };
  // A count of all rail rows including modules and divider, despite its name, taken before the
  // group exists. With 5 rows now, the new group makes 6.
  const std::size_t chats = home.rail()->keys().size();
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "rail order"}, {"memberIds", {userIdOf("demo2@example.com")}}},
                                          token_)["conversation"]["id"];
  server_->call("POST", "/api/conversations/" + group + "/messages", {{"type", "text"}, {"text", "first"}}, token_);
  // Both conditions are needed: the size shows that no chat was dropped for the group, and index
  // 4, the first place below the divider, shows that it went on top.
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail()->keys().size() == chats + 1 && railRow(4) == group; }));
  // The push that merges the direct chat in place lands first, the refreshed list (the new order
  // alone) after it.
  server_->call("POST", "/api/dev/delays", {{"responseMs", 800}});
  // Sends as Demo Two through the server's chat event and not over the message route, so the app
  // hears of it by push while ordinary answers are still held back by the delay.
  server_->call("POST", "/api/dev/chat/as-user",
                {{"email", "demo2@example.com"}, {"event", "message:send"},
                 {"payload", {{"conversationId", direct}, {"type", "text"}, {"text", "to the top"}}}});
  // The outcome is kept instead of asserted here, so that the delay is taken off again even when
  // the order never changes.
  const bool moved = pumpUntilDone([&] { return railRow(4) == direct; });
  server_->call("POST", "/api/dev/delays", {{"responseMs", 0}});
  ASSERT_TRUE(moved) << "the rail kept its old order";
  // The two have swapped: the direct chat moved from below the group to index 4 and pushed the
  // group to 5.
  EXPECT_EQ(railRow(5), group);
  // Still one more than at the start, so the move neither lost a row nor left a second copy
  // behind.
  EXPECT_EQ(home.rail()->list().layout().size(), chats + 1);
}

// A rail built over a list loaded already (the window grown to the expanded layout, or stored
// rows read before the layout came) shows the chats, not the loader, and its first frame counts
// as home's frame with the list drawn.
TEST_F(HomeGuiTest, ARailBuiltOverALoadedListShowsItsChats) {
  // Starting in the compact layout lets the conversations load while no rail is there to watch
  // them.
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  // Data in the provider and a built list are separate events that can come in either order, so
  // both are awaited.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(conversationsProvider).hasData() && home.homeList(); }));
  // Waits for the rows to be drawn as well, so the rail built next starts from a list that has
  // been through a full frame.
  ASSERT_TRUE(pumpUntilDone([&] { return home.conversationsDrawn(); }));
  // Switches the layout under the running home; the rail has to take its first state from data
  // that is already there, since no new load announces it.
  layout(AppLayoutPreference::desktop);
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr; }));
  ASSERT_TRUE(pumpUntilIdle());
  // A rail that only listened for later changes would still report its loading state here.
  EXPECT_EQ(home.rail()->bodyState(), "data");
  EXPECT_GE(home.rail()->keys().size(), 5u) << "three modules, a divider, a chat";
}

// Runs the same steps for two module pages: select, wait for the page's back control, press it and
// see the panel empty. Each round ends with no selection, which is what the next one starts from.
TEST_F(HomeGuiTest, TheJournalAndTheMediaBankInTheExpandedPanelHaveABackArrowThatClosesThePanel) {
  layout(AppLayoutPreference::desktop);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr && home.model().expanded(); }));
  // Generic because it serves as the match for two different page types. A page that is built but
  // not mapped is not the one in the panel.
  auto mapped = [](auto& w) { return w.get_mapped(); };
  // The control is looked up by a function and not stored, because the page does not exist until
  // its selection is made and goes away once the panel closes.
  struct Case {
    const char* selection;
    std::function<Gtk::Button*()> back;  // the panel page's back control, once it is shown
  } cases[] = {
      {kHomeSelectionNotes,
       [&]() -> Gtk::Button* {
         auto* notes = findWidget<NotesScreen>(&home, mapped);
         // Null stands for both no page yet and a page without a control, so the waits below can
         // treat the two alike.
         return notes ? notes->backButton() : nullptr;
       }},
      {kHomeSelectionMediaBank, [&]() -> Gtk::Button* {
         auto* hub = findWidget<MediaBankHubScreen>(&home, mapped);
         // The hub hands out its button by reference whether or not it is shown, so backShown has
         // to be asked first.
         return hub && hub->backShown() ? &hub->backButton() : nullptr;
       }},
  };
  for (const auto& c : cases) {
    home.selectWindowsConversation(std::string(c.selection));
    Gtk::Button* back = nullptr;
    // The assignment comes first and the null test guards get_mapped; back keeps its value for the
    // click after the wait.
    ASSERT_TRUE(pumpUntilDone([&] { return (back = c.back()) && back->get_mapped(); }))
        << c.selection << ": the panel's page offers a way back";
    back->clicked();
    // Back closes the panel; no page was pushed or popped.
    ASSERT_TRUE(pumpUntilDone([&] { return !home.model().selection().has_value() && c.back() == nullptr; })) << c.selection;
    // Checked in each round, so a page pushed by the first case cannot be mistaken for one pushed
    // by the second.
    EXPECT_TRUE(appNavigationStackObserver().stack().empty()) << c.selection;
  }
  // A cycle the journal started ends before this test's keyring and client go.
  auto sync = container_.read(journalSyncServiceProvider);
  // Waits for the sync service to fall idle while the fixture's objects are still alive; the
  // service is read from the container, which is torn down after the test body.
  EXPECT_TRUE(pumpUntilDone([&] { return !sync->busy(); }));
}

// A person made for this test asks to connect, so no seeded chat or connection with them can make
// the result true beforehand.
TEST_F(HomeGuiTest, AnAcceptedRequestFromTheIncomingSheetOpensTheChat) {
  server_->call("POST", "/api/dev/users", {{"email", "newcomer@example.com"}, {"displayName", "New Comer"}});
  auto newcomer = server_->login("newcomer@example.com");
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  // Sent after signIn because me_, the receiver, is known from then on, and before showHome, so
  // the request is waiting when the home is first built.
  server_->call("POST", "/api/connections/request", {{"userId", me_}}, newcomer["accessToken"]);
  auto& home = showHome();
  // The lambda is called on the spot and returns null if the banner never comes. The assertion
  // stands outside because a gtest ASSERT returns without a value and cannot be used in a lambda
  // that returns a pointer.
  auto* banner = [&]() -> Gtk::Button* {
    Gtk::Button* b = nullptr;
    pumpUntilDone([&] {
      b = buttonLabelled(&home, "New Comer wants to connect");
      return b != nullptr;
    });
    return b;
  }();
  ASSERT_NE(banner, nullptr);
  // The banner opens the sheet of requests; nothing is accepted until the button inside that sheet
  // is pressed.
  banner->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  // Found by widget name within the top modal, so neither its wording nor a button on the home
  // beneath matters.
  auto* accept = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) { return b.get_name() == "request-accept"; });
  ASSERT_NE(accept, nullptr);
  accept->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    // rfind with position 0 is a prefix test: "chat/7" passes and "settings" does not. The id is
    // left open, as the test has not been told it.
    return !stack.empty() && stack.back().rfind("chat/", 0) == 0;
  })) << "the chat with the newcomer did not open";
  // Asks the server as the receiver, so the connection is shown to exist there and not just in the
  // app's own state.
  const auto status =
      server_->call("GET", "/api/connections/status/" + std::string(newcomer["user"]["id"]), nullptr, token_);
  EXPECT_TRUE(status["connected"].get<bool>());
}

// Goes through the delete dialogs twice, first stopping at the last question and then confirming
// it, and reads the server's flag after each.
TEST_F(HomeGuiTest, DeleteForMeAsksTwiceTellsTheServerFirstThenLeavesTheList) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  // A group of our own to delete.
  std::string other;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") other = u["id"];
  // Made over the API before the home is shown, so the group is part of the first list and the
  // seeded chats stay untouched.
  const std::string gid = server_->call("POST", "/api/conversations/group",
                                        {{"name", "Doomed group"}, {"memberIds", {other}}}, token_)["conversation"]["id"];
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Doomed group"));
  // Matches the row by the label inside it, because every conversation row carries the same widget
  // name.
  auto* row = findWidget<Gtk::Widget>(home.homeList(), [](Gtk::Widget& w) {
    return w.get_name() == "ConversationRow" && w.get_mapped() &&
           showsLabel(&w, "Doomed group");
  });
  ASSERT_NE(row, nullptr);
  GdkEventButton e{};
  e.type = GDK_BUTTON_RELEASE;
  // Button 3 is the secondary button, which brings up the row's menu; a release of button 1 would
  // open the chat.
  e.button = 3;
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete chat"));
  // "Delete chat" labels both the entry in the menu and the button of the last question. Waiting
  // for plain "Delete" in between makes sure the menu has given way to the first question.
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete") != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  // The second question has appeared once "Delete chat" is back in the top modal.
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete chat") != nullptr; }));
  // Cancelling the second question changes nothing.
  ASSERT_TRUE(pressModal("Cancel"));
  // Starts as false and is overwritten when the group is found in the server's list.
  bool hidden = false;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["id"] == gid) hidden = c["hiddenFromChats"];
  EXPECT_FALSE(hidden);

  // Uses the same row pointer and event again, which relies on the cancelled run having left the
  // row's widget in place.
  row->event(reinterpret_cast<GdkEvent*>(&e));
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Delete chat"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete") != nullptr; }));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Delete chat") != nullptr; }));
  // The only press in the test that confirms the last question; everything before it can still be
  // called off.
  ASSERT_TRUE(pressModal("Delete chat"));
  ASSERT_TRUE(pumpUntilDone([&] { return !showsLabel(home.homeList(), "Doomed group"); }));
  // The server is read once, without a wait, after the row has gone: by then it must already have
  // been told.
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["id"] == gid) hidden = c["hiddenFromChats"];
  // The variable was false after the cancelled run, so true means that the server still lists the
  // group and flags it as hidden for this user, not that the group was deleted.
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(pumpUntilDone([] { return AppToast::current() != nullptr; }));
}

// Tries the form once with a blank name and once with a proper one, then checks the navigator and
// both members' lists.
TEST_F(HomeGuiTest, NewGroupValidatesThenReplacesItselfWithTheGroupsChat) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  // Pushed by type name, the way any page of the app is; the cast below then proves that the
  // navigator built the right screen.
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  NewGroupScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  // A candidate's row: the picture, the name in bold and the tick.
  auto candidate = [&](const std::string& name) -> Gtk::CheckButton* {
    // The inner search takes the name label as the proof of whose row it is; the tick by itself
    // carries no name.
    auto* row = findWidget<Gtk::Box>(screen, [&](Gtk::Box& b) {
      return b.get_name() == "CandidateRow" && findWidget<Gtk::Label>(&b, [&](Gtk::Label& l) { return l.get_text() == name; });
    });
    return row ? findWidget<Gtk::CheckButton>(row, [](Gtk::CheckButton&) { return true; }) : nullptr;
  };
  // The candidates arrive after the page is up, so the first lookups may well find no row.
  ASSERT_TRUE(pumpUntilDone([&] { return candidate("Demo Two") != nullptr; }));
  auto* two = candidate("Demo Two");
  // Asserted after Demo Two has appeared: earlier, the absence would only mean that nobody was
  // listed yet.
  EXPECT_EQ(candidate("Demo One"), nullptr) << "the signed-in user is no candidate";
  auto* twoRow = two->get_parent();
  // Searched from the tick's parent, so a picture from another candidate's row cannot satisfy the
  // check.
  auto* picture = findWidget<AvatarView>(twoRow, [](AvatarView&) { return true; });
  ASSERT_NE(picture, nullptr) << "every row shows the person's picture";
  // One letter from each word: "Demo Two" gives "DT".
  EXPECT_EQ(picture->initials(), "DT");
  EXPECT_EQ(picture->mark(), PresenceMark::none);
  // Three spaces, with a member ticked, isolate the name rule: the text is not empty, and the one
  // thing wrong is that it is blank.
  screen->nameField().set_text("   ");
  two->set_active(true);
  screen->createButton().clicked();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_NE(AppToast::current(), nullptr);
  // One message covers both missing parts, so it also mentions the member although one is picked.
  EXPECT_EQ(AppToast::current()->text(), "Give the group a name and pick at least one member");
  screen->nameField().set_text("Walkers");
  // The tick is still set from the first try, so the name alone turns the refusal into a group.
  screen->createButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    // There may be no top page, and a page may have no name; both are checked before the prefix is
    // read.
    const auto* top = appNavigator().top();
    return top && top->name && top->name->rfind("chat/", 0) == 0;
  }));
  // Goes through the whole stack and not just the top, since a form left under the chat would
  // reappear on back.
  for (const auto& r : appNavigator().routes()) {
    EXPECT_NE(r->page.type, "NewGroupScreen") << "replaced, not stacked";
  }
  // The group shows in both lists.
  bool mine = false, theirs = false;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    mine = mine || c["name"] == "Walkers";
  // The second list is read with the other member's token, which proves that the group was made
  // for them too.
  auto peer = server_->login("demo2@example.com");
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, peer["accessToken"])["conversations"]))
    theirs = theirs || c["name"] == "Walkers";
  EXPECT_TRUE(mine);
  EXPECT_TRUE(theirs);
}

// Seeds far more people than fit on screen, then checks that the strip starts with a part of them
// and completes itself while scrolled.
TEST_F(HomeGuiTest, PeopleStripMakesTilesInBatchesAsItScrolls) {
  onlyDemoTwoSeeded();
  for (int i = 0; i < 70; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "strip" + std::to_string(i) + "@example.com"}, {"displayName", "Strip " + std::to_string(i)}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  // Counts afresh on each call, because the list may replace the strip between two passes. Tiles
  // count even when scrolled out of view, as the question is whether they were made.
  auto tiles = [&] {
    std::size_t n = 0;
    auto* strip = findWidget<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip"; });
    findWidget<Gtk::Button>(strip, [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile") ++n;
      return false;
    });
    return n;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return tiles() > 0; }));
  EXPECT_LT(tiles(), 71u);  // Demo Two and the 70: not all made at once
  // Recognised by its parent, since other scrolled windows may exist in the home list.
  auto* scroller = findWidget<Gtk::ScrolledWindow>(home.homeList(), [](Gtk::ScrolledWindow& s) {
    auto* parent = s.get_parent();
    return parent && parent->get_name() == "PeopleStrip";
  });
  ASSERT_NE(scroller, nullptr);
  // Scrolling to the end keeps making tiles until every person has one.
  EXPECT_TRUE(pumpUntilDone([&] {
    // The end moves as tiles are added, so it is worked out again on each pass. With an upper
    // bound of 1000 and a page of 400 the value is 600; when the bound grows to 1600 it becomes
    // 1200.
    auto adj = scroller->get_hadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    // An exact count, so tiles made twice would fail the wait just as missing ones would.
    return tiles() == 71u;
  }));
}

// Compares tile pointers across refreshes: the same address under the same name means that the
// tile was kept and not made anew.
TEST_F(HomeGuiTest, PeopleStripRemakesOnlyTheTilesThatChanged) {
  onlyDemoTwoSeeded();
  for (int i = 0; i < 6; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "keep" + std::to_string(i) + "@example.com"}, {"displayName", "Keep " + std::to_string(i)}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  auto tiles = [&] {
    std::map<std::string, Gtk::Widget*> byName;
    auto* strip = findWidget<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip"; });
    findWidget<Gtk::Button>(strip, [&](Gtk::Button& b) {
      // The tooltip holds the full name and serves as the key, so the people seeded here need
      // distinct names; two alike would share one entry.
      if (b.get_name() == "PersonTile") byName[b.get_tooltip_text()] = &b;
      return false;
    });
    return byName;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return tiles().size() == 7u; }));  // Demo Two and the six
  // Once the connections are in, Demo Two's presence may show: its tile is then remade, rightly.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(connectionsProvider).hasValue(); }));
  // Lets any remake caused by the connections finish before the snapshot, or it would look like
  // one caused by the refresh.
  ASSERT_TRUE(pumpUntilIdle());
  const auto before = tiles();
  // The same people again (a refresh, a fixed row changing): every tile stays as it was.
  refreshUsers();
  ASSERT_TRUE(pumpUntilIdle());
  // Equal maps mean equal names and equal widget addresses, so a tile rebuilt with identical
  // content would still fail.
  EXPECT_EQ(tiles(), before);
  // One more person and one gone: only those tiles change, the others are the same widgets.
  server_->call("POST", "/api/dev/users", {{"email", "late@example.com"}, {"displayName", "Late"}});
  // Deactivated together with the newcomer's arrival, before a single refresh, so the strip has to
  // handle an addition and a removal in one update.
  server_->call("POST", "/api/dev/users/active", {{"email", "keep0@example.com"}, {"isActive", false}});
  refreshUsers();
  ASSERT_TRUE(pumpUntilDone([&] { return tiles().count("Late") == 1; }));
  auto after = tiles();
  // Seven before, one added and one gone: 7 + 1 - 1 = 7.
  EXPECT_EQ(after.size(), 7u);
  EXPECT_EQ(after.count("Keep 0"), 0u);
  // The old pointers are only compared and never followed, since the tile of the person who left
  // may be destroyed by now.
  for (const auto& [name, tile] : before) {
    if (name != "Keep 0") {
      // For a name that has vanished, operator[] inserts a null pointer, which differs from the
      // old tile and fails the check. This is why after is not const.
      EXPECT_EQ(after[name], tile) << name;
    }
  }
  // Shown in the sorted order, the new tile among the others.
  std::vector<std::string> shown;
  auto* strip = findWidget<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip"; });
  findWidget<Gtk::Button>(strip, [&](Gtk::Button& b) {
    // Collected in the order the search meets the tiles, which is what makes the comparison below
    // one of order.
    if (b.get_name() == "PersonTile") shown.push_back(b.get_tooltip_text());
    return false;
  });
  std::vector<std::string> expected;
  // The expected order comes from the same rule the app has for people, so the test need not spell
  // out the sorting itself.
  for (const auto& u : sortedActivePeople(*container_.read(usersProvider).valueOrNull(), me_))
    expected.push_back(u.displayName);
  EXPECT_EQ(shown, expected);
}

// Walks the whole compact home from top to bottom, with an empty issue log and capture protection
// at its default, and ends by opening the settings from the footer.
TEST_F(HomeGuiTest, CompactHomeShowsActivityNewGroupAndTheFooterLightAndDark) {
  // The log is one instance for the whole process, so issues recorded by an earlier test would
  // otherwise bring up the banner that is expected to be absent.
  DeviceIssueLog::instance().clear();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  // Tall enough to bring the lower cards and the footer into view along with the rows.
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  HomeStatsBar* stats = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    stats = find<HomeStatsBar>(home.homeList());
    // The bar can exist before its figures do; five chips mean that they have arrived.
    return stats && stats->chipLabels().size() == 5;
  }));
  const auto labels = stats->chipLabels();
  // The unit is searched for without its ending, so "1 message" and "12 messages" both pass and
  // the seeded amounts may change.
  EXPECT_NE(labels[0].find(" message"), std::string::npos);
  EXPECT_NE(labels[1].find(" today"), std::string::npos);
  EXPECT_NE(labels[2].find(" chat"), std::string::npos);
  EXPECT_NE(labels[3].find(" member"), std::string::npos);
  EXPECT_NE(labels[4].find(" media"), std::string::npos);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "NewGroupAction") != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Start a group chat"));
  // The footer with capture protection on (the default): four buttons, the one-screenshot button
  // after feedback; left, centre, centre, right.
  auto* footer = find<MobileHomeFooterActions>(home.homeList());
  ASSERT_NE(footer, nullptr);
  std::vector<HomeFooterIconButton*> buttons;
  auto children = footer->get_children();
  for (auto* child : children) {
    // The one-screenshot entry is a wrapper around its button, so it is unwrapped to put four
    // alike in the vector. A child of any other type becomes null, which the check below catches.
    auto* one = dynamic_cast<AllowOneScreenshotFooterButton*>(child);
    buttons.push_back(one ? one->button() : dynamic_cast<HomeFooterIconButton*>(child));
  }
  // Fatal on purpose: the lines after it index up to 3.
  ASSERT_EQ(buttons.size(), 4u);
  ASSERT_TRUE(std::all_of(buttons.begin(), buttons.end(), [](auto* b) { return b != nullptr; }));
  EXPECT_EQ(buttons[0]->label(), "Bugs & feature requests");
  // The alignment belongs to the footer's child, not to the button inside it, so it is read from
  // children and not from buttons.
  EXPECT_EQ(children[0]->get_halign(), Gtk::ALIGN_START);
  EXPECT_EQ(buttons[1]->label(), "Allow one screenshot");
  EXPECT_EQ(children[1]->get_halign(), Gtk::ALIGN_CENTER);
  EXPECT_EQ(buttons[2]->label(), "Settings");
  EXPECT_EQ(children[2]->get_halign(), Gtk::ALIGN_CENTER);
  EXPECT_EQ(buttons[3]->label(), "Board");
  EXPECT_EQ(children[3]->get_halign(), Gtk::ALIGN_END);
  // No issues banner without actionable issues; no no-internet mark while online.
  EXPECT_EQ(mappedNamed(home.homeList(), "IssuesHomeBanner"), nullptr);
  auto* mark = find<HomeNoInternetIcon>(home.homeList());
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->showing());
  ASSERT_TRUE(pumpUntilDone([&] {
    // The cards fade in, so a picture taken sooner would show them half transparent.
    auto* fade = find<HomeContentFadeIn>(home.homeList(), [](HomeContentFadeIn& f) { return f.get_mapped(); });
    return fade && fade->faded();
  }));
  ASSERT_TRUE(pumpUntilIdle());
  shot("compact_cards_light");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  // The theme being applied does not mean the window has been drawn with it; the picture needs a
  // painted frame.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("compact_cards_dark");
  // The people tiles' first names write in the dark table's ink, not the system's dim button text.
  auto* firstName = find<Gtk::Label>(home.homeList(), [](Gtk::Label& l) {
    // Bots are passed over because their names carry a class of their own; an unmapped label might
    // belong to a strip that is not shown.
    auto style = l.get_style_context();
    return l.get_mapped() && style->has_class("person-tile-name") && !style->has_class("bot");
  });
  ASSERT_NE(firstName, nullptr);
  // The colour is asked for with the label's current state flags, so it is the one actually in
  // use.
  const auto ink = firstName->get_style_context()->get_color(firstName->get_state_flags());
  // Channels run from 0 to 1, so above 0.9 is 230 or more out of 255: nearly white on all three.
  EXPECT_GT(ink.get_red(), 0.9);
  EXPECT_GT(ink.get_green(), 0.9);
  EXPECT_GT(ink.get_blue(), 0.9);
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // Settings opens after the frame.
  buttons[2]->button().clicked();
  // The click does not push at once, so the test waits for the stack to fill before it reads the
  // last entry.
  ASSERT_TRUE(pumpUntilDone([&] { return !appNavigationStackObserver().stack().empty(); }));
  EXPECT_EQ(appNavigationStackObserver().stack().back(), "settings");
}

// Drives the banners by setting the providers directly, so no real network has to change, and
// checks which one wins when several are due.
TEST_F(HomeGuiTest, AirplaneModeIssuesAndNoInternetShowTheirBanners) {
  DeviceIssueLog::instance().clear();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_EQ(mappedNamed(home.homeList(), "AirplaneModeBanner"), nullptr);
  platform::state::notifierOf(container_, airplaneModeProvider).setState(true);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") != nullptr; }));
  EXPECT_TRUE(showsLabel(home.homeList(), "Airplane mode is on — turn it off to reconnect"));
  // Airplane mode means no internet: the header's mark shows.
  auto* mark = find<HomeNoInternetIcon>(home.homeList());
  ASSERT_NE(mark, nullptr);
  // The mark follows the network state by a path of its own, so it gets its own wait after the
  // banner.
  EXPECT_TRUE(pumpUntilDone([&] { return mark->showing(); }));
  EXPECT_EQ(mark->get_tooltip_text(), "No internet connection");
  // Even with the offline banner due, only the airplane banner shows.
  platform::state::notifierOf(container_, showOfflineBannerProvider).setState(true);
  ASSERT_TRUE(pumpUntilIdle());
  // Searched for without asking whether it is mapped: the offline banner must not exist at all
  // while airplane mode is on.
  EXPECT_EQ(find<OfflineReconnectBanner>(home.homeList()), nullptr);
  platform::state::notifierOf(container_, airplaneModeProvider).setState(false);
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(home.homeList(), "AirplaneModeBanner") == nullptr; }));

  // Noise in the issue log shows no banner; one real issue does.
  DeviceIssueLog::instance().record("slow_frame", "frame took 90 ms", json::object(), "slow");
  // There is no event to wait for when nothing should happen, so the app is run until idle and the
  // absence is checked then.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(mappedNamed(home.homeList(), "IssuesHomeBanner"), nullptr);
  DeviceIssueLog::instance().record("api_error", "500 on /api/x", json::object(), "x");
  // "1 issue" although two entries were recorded: the slow frame is not counted.
  ASSERT_TRUE(pumpUntilDone([&] { return showsLabel(home.homeList(), "Discovered 1 issue"); }));
  // The server's switch takes it away.
  auto flags = container_.read(appFeatureFlagsProvider);
  // The flags are copied, changed in one field and put back whole, so the other switches keep
  // their values.
  flags.issuesUiEnabled = false;
  platform::state::notifierOf(container_, appFeatureFlagsProvider).setState(flags);
  ASSERT_TRUE(pumpUntilDone([&] { return !showsLabel(home.homeList(), "Discovered 1 issue"); }));
  // Leaves the shared log empty for the tests that follow in the same process.
  DeviceIssueLog::instance().clear();
}

// Holds the server's answers to keep the home in its loading state, looks at the placeholders,
// then lets go and checks that the rows take over and the count is saved.
TEST_F(HomeGuiTest, SkeletonsShowWhileTheListLoadsThenTheRowsReplaceThem) {
  // Set before the home is built, because the placeholder takes its number of rows from this
  // count.
  preloadLastVisibleChatCount(-1);  // never counted: two rows
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 1000);
  // Paused after signIn, which needs answers from the server, and before showHome, so the first
  // load of the list is the one held.
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  auto& home = showHome();
  HomeConversationListPlaceholder* rows = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // Mapped is part of the match, as a placeholder could be built without being on screen.
    rows = find<HomeConversationListPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); });
    return rows != nullptr;
  }));
  EXPECT_EQ(rows->rows(), 2);
  EXPECT_NE(find<HomeStatsBarPlaceholder>(home.homeList()), nullptr) << "the figures load as well";
  EXPECT_NE(find<HomeNewGroupActionPlaceholder>(home.homeList()), nullptr);
  shot("compact_loading");
  // Releases the held requests; without this the list would stay in its loading state and the
  // waits below would run out.
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(listShows(home, "Demo Two"));
  EXPECT_TRUE(pumpUntilDone([&] {
    return find<HomeConversationListPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); }) == nullptr;
  }));
  EXPECT_TRUE(pumpUntilDone([&] {
    return find<HomeNewGroupActionPlaceholder>(home.homeList(), [](auto& p) { return p.get_mapped(); }) == nullptr;
  }));
  // The count is kept for the next start.
  EXPECT_EQ(preloadedLastVisibleChatCount(), static_cast<int>(home.homeList()->keys().size()) -
                                                 static_cast<int>(std::count_if(home.homeList()->keys().begin(),
                                                                                home.homeList()->keys().end(),
                                                                                [](const std::string& k) {
                                                                                  return k.rfind("#", 0) == 0;
                                                                                })));
  // The value in memory and the stored one must agree, since the next start can read only the
  // stored one.
  EXPECT_EQ(loadSavedLastVisibleChatCount(), preloadedLastVisibleChatCount());
}

// Grows the strip from one person to four and then to five, and measures the tiles at each size to
// tell its three layouts apart.
TEST_F(HomeGuiTest, PeopleRowCentresOneSharesUpToFourAndScrollsFromFive) {
  onlyDemoTwoSeeded();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  // Looked up on every use, because a refresh may replace the strip and a kept pointer would go
  // stale.
  auto strip = [&]() -> Gtk::Box* {
    return find<Gtk::Box>(home.homeList(), [](Gtk::Box& b) { return b.get_name() == "PeopleStrip" && b.get_mapped(); });
  };
  auto mappedTiles = [&] {
    int n = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile" && b.get_mapped()) ++n;
      return false;
    });
    return n;
  };
  auto scrolling = [&] {
    auto* s = find<Gtk::ScrolledWindow>(strip());
    // The scroller may be there but hidden in the layouts that do not scroll, so being found is
    // not enough.
    return s && s->get_visible();
  };
  // Demo Two alone: one tile of 76, centred.
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && mappedTiles() == 1; }));
  EXPECT_FALSE(scrolling());
  auto* tile = find<Gtk::Button>(strip(), [](Gtk::Button& b) { return b.get_name() == "PersonTile" && b.get_mapped(); });
  EXPECT_EQ(tile->get_allocated_width(), 76);
  const int stripWidth = strip()->get_allocated_width();
  Gtk::Allocation a = tile->get_allocation();
  Gtk::Allocation row = strip()->get_allocation();
  // Allocations share the parent window's origin, so the strip's x is taken off first. In a strip
  // 400 wide, a tile of 76 at offset 162 has its centre at 162 + 38 = 200, half of 400.
  EXPECT_NEAR(a.get_x() - row.get_x() + a.get_width() / 2.0, stripWidth / 2.0, 2) << "centred";
  shot("people_one");
  for (int i = 0; i < 3; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "p" + std::to_string(i) + "@example.com"}, {"displayName", "Pal " + std::to_string(i)}});
  refreshUsers();
  // Demo Two and the three new ones make four, the most that fit without scrolling.
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && mappedTiles() == 4; }));
  EXPECT_FALSE(scrolling());
  int widths[4] = {0, 0, 0, 0};
  EXPECT_TRUE(pumpUntilDone([&] {
    int i = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      // The check on i comes before the write and keeps a fifth tile from running past the array.
      if (b.get_name() == "PersonTile" && b.get_mapped() && i < 4) widths[i++] = b.get_allocated_width();
      return false;
    });
    // The tiles are mapped before their final width is set, so the wait goes on until the first is
    // wider than the fixed 76. A strip 400 wide gives each of four about 100, less any spacing.
    return widths[0] > 76;
  })) << "four share the width";
  // One pixel of difference is allowed, since a width that four does not divide leaves a remainder
  // to hand out.
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(widths[k], widths[0], 1);
  shot("people_four");
  // The fifth person is the first one too many for sharing the width.
  server_->call("POST", "/api/dev/users", {{"email", "p9@example.com"}, {"displayName", "Pal 9"}});
  refreshUsers();
  ASSERT_TRUE(pumpUntilDone([&] { return strip() && scrolling(); }));
  EXPECT_TRUE(pumpUntilDone([&] {
    int wide = 0, all = 0;
    findWidget<Gtk::Button>(strip(), [&](Gtk::Button& b) {
      if (b.get_name() == "PersonTile" && b.get_mapped()) {
        ++all;
        wide += b.get_allocated_width() == 76;
      }
      return false;
    });
    // Every mapped tile must be 76 wide. The minimum of four keeps the wait from passing on an
    // empty strip, where 0 of 0 would match.
    return all >= 4 && wide == all;
  })) << "scrolling tiles are 76 wide";
}
