// The home against the devserver under Xvfb: avatars with the server's pictures, the people
// page and its bricks, the start-new-chat sheet, a direct row's presence while the people panel
// is hidden, and the new group page.
#include "application/core/home/home_prefs.h"
#include "application/l10n/app_localizations.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

// Follows one contact's avatar through four sources in turn: the initials, the server's picture, a
// picture chosen on this device, and the server's picture again. The colours are read from painted
// pixels, so a picture that is loaded but never drawn does not pass.
TEST_F(HomeGuiTest, AvatarsPaintTheServersPictureOfAUserInsteadOfTheInitials) {
  // A static call: the picture memory belongs to the class and not to this test's window, so it is
  // emptied before the first avatar is built.
  AvatarView::clearPictureMemoryForTesting();
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  directWith("demo2@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  // Looks the avatar up afresh on each call, so no pointer is kept across a rebuild of the list.
  // An avatar counts as in the strip when its nearest button ancestor is named PersonTile; one
  // with no button above it, or a button of another name, counts as in a conversation row.
  auto avatarOfDemoTwo = [&](bool inStrip) {
    return find<AvatarView>(home.homeList(), [&](AvatarView& a) {
      if (!a.get_mapped() || a.initials() != "DT") return false;
      const bool strip = a.get_ancestor(Gtk::Button::get_type()) &&
                         a.get_ancestor(Gtk::Button::get_type())->get_name() == "PersonTile";
      return strip == inStrip;
    });
  };
  // Both avatars must be there first, because the pixel read below dereferences the lookup without
  // a null check.
  ASSERT_TRUE(pumpUntilDone([&] { return avatarOfDemoTwo(false) && avatarOfDemoTwo(true); }));
  // Before: the initials on the name's colour, never the yellow of the picture below.
  auto before = pixelAtCentre(*avatarOfDemoTwo(false));
  // The same thresholds as the later check for yellow: pure yellow is 255, 255, 0, so above 230
  // twice and below 40 leaves room for small colour shifts. This proves that the later match comes
  // from the picture and not from the initials' background.
  EXPECT_FALSE(before[0] > 230 && before[1] > 230 && before[2] < 40);

  // The user's picture changes on the server; everyone hears of it.
  const std::string url = seedPicture(0xFFFF00FF);
  // No refresh of the users follows this call, so the new address can reach the avatars only
  // through what the server sends by itself.
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"avatarUrl", url}}}});
  for (const bool inStrip : {false, true}) {
    SCOPED_TRACE(inStrip ? "people strip" : "conversation row");
    AvatarView* avatar = nullptr;
    // Having the address and having the picture are two steps, so both are waited for. The avatar
    // is fetched again in each round, and the ASSERT keeps the code below from using a null
    // pointer.
    ASSERT_TRUE(pumpUntilDone([&] {
      avatar = avatarOfDemoTwo(inStrip);
      return avatar && avatar->pictureUrl() == url && avatar->showsPicture();
    })) << "the picture was not loaded";
    std::array<int, 3> px{};
    // The widget can hold its picture before the window has drawn it, so the pixel gets its own
    // wait. px lives outside the lambda so that a failure prints the last sample.
    EXPECT_TRUE(pumpUntilDone([&] {
      px = pixelAtCentre(*avatar);
      return px[0] > 230 && px[1] > 230 && px[2] < 40;
    })) << "centre pixel " << px[0] << "," << px[1] << "," << px[2];
  }
  shot("avatar_picture");

  // A picture chosen on this device for the contact comes first, in every view of the contact.
  std::string twoId;
  // The json(...) copy keeps the array alive for the whole loop. A bare ["users"] is only a
  // reference into the call's result, and if that is a temporary it is gone before the first pass
  // in standards before C++23.
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  const auto local = (dir_.path() / "contact.png").string();
  auto green = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
  // Pixbuf colours are packed as RGBA, so 0x00FF00FF is green at full opacity: the last byte is
  // the alpha.
  green->fill(0x00FF00FF);
  green->save(local, "png");
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setString(ContactPrefs::avatarKey(twoId), local);
  // The path is written straight to the preferences, past the provider, so the provider has to be
  // invalidated to read it again. The write must come first, or the provider could read the old
  // state.
  container_.invalidate(contactAvatarPathProvider(twoId));
  for (const bool inStrip : {false, true}) {
    SCOPED_TRACE(inStrip ? "people strip, local" : "conversation row, local");
    std::array<int, 3> px{};
    EXPECT_TRUE(pumpUntilDone([&] {
      auto* avatar = avatarOfDemoTwo(inStrip);
      // Until the avatar shows the local file no pixel is read, so 0,0,0 in the failure message
      // can mean that this line never let the sampling begin.
      if (!avatar || avatar->localPicturePath() != local || !avatar->showsPicture()) return false;
      px = pixelAtCentre(*avatar);
      return px[0] < 40 && px[1] > 230 && px[2] < 40;
    })) << "centre pixel " << px[0] << "," << px[1] << "," << px[2];
  }
  // Without it, the server's picture again.
  prefs.remove(ContactPrefs::avatarKey(twoId));
  // Removing the key goes past the provider just as setting it did, so it is invalidated once
  // more.
  container_.invalidate(contactAvatarPathProvider(twoId));
  EXPECT_TRUE(pumpUntilDone([&] {
    auto* avatar = avatarOfDemoTwo(false);
    // An empty local path is required as well as the colour, which ties the yellow to the server's
    // picture.
    if (!avatar || avatar->localPicturePath() || !avatar->showsPicture()) return false;
    const auto px = pixelAtCentre(*avatar);
    return px[0] > 230 && px[1] > 230 && px[2] < 40;
  }));
}

// Checks the grid's geometry with four people and then, on the same open page, with seven. Odd
// rows, counted from 0, start half a cell further right than even ones.
TEST_F(HomeGuiTest, PeoplePageLaysItsTilesInBricksWithEveryOtherRowShiftedByHalfACell) {
  onlyDemoTwoSeeded();
  // Three made here and Demo Two give the four tiles of the first layout.
  for (int i = 0; i < 3; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "b" + std::to_string(i) + "@example.com"}, {"displayName", "Brick " + std::to_string(i)}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  showHome();
  pushAppPage(appNavigator(), AppPage{"PeopleScreen", ""}).detach();
  PeopleScreen* page = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<PeopleScreen*>(app_->visiblePage())) != nullptr; }));
  // Tiles by row, each as its box relative to the page.
  auto rows = [&] {
    std::vector<std::vector<Gtk::Allocation>> out;
    auto* grid = find<Gtk::Box>(page, [](Gtk::Box& b) { return b.get_name() == "StaggeredPeopleGrid" && b.get_mapped(); });
    // No grid yet gives no rows, which the caller's size check takes as not settled.
    if (!grid) return out;
    // A row is added to the result even if none of its cells qualify, so an index here stays the
    // row's index in the grid. The cast below relies on the grid's children being boxes.
    for (auto* r : grid->get_children()) {
      std::vector<Gtk::Allocation> tiles;
      for (auto* cell : static_cast<Gtk::Box*>(r)->get_children()) {
        // Whatever else a row holds, such as a filler for an empty place, is left out, so the
        // sizes count people only.
        if (cell->get_name() != "PersonTile" || !cell->get_mapped()) continue;
        int x = 0, y = 0;
        // Allocations of cells in different rows are not directly comparable here, so positions
        // are converted to the page's coordinates.
        cell->translate_coordinates(*page, 0, 0, x, y);
        tiles.emplace_back(x, y, cell->get_allocated_width(), cell->get_allocated_height());
      }
      out.push_back(tiles);
    }
    return out;
  };
  // Takes the expected number of tiles in each row; no entry may be 0, since the first tile of a
  // row is read without a check. A failed ASSERT inside leaves only this lambda, and the test goes
  // on after the call.
  auto expectBricks = [&](const std::vector<std::size_t>& perRow) {
    std::vector<std::vector<Gtk::Allocation>> got;
    // Laid out at the page's own width (the grid follows it after an allocation).
    auto settled = [&] {
      got = rows();
      // A widget not yet laid out reports a tiny width, and the cell width worked out from it
      // would be meaningless, hence the lower bound of 100.
      if (got.size() != perRow.size() || page->get_allocated_width() < 100) return false;
      // The 40 is a margin of 20 on both sides. A page 420 wide gives (420 - 40) / 3, about 126.7
      // for a cell.
      const double cell = (page->get_allocated_width() - 40) / 3.0;
      for (std::size_t r = 0; r < got.size(); ++r) {
        if (got[r].size() != perRow[r]) return false;
        if (r % 2 == 0 && std::abs(got[r][0].get_width() - cell) > 1) return false;
      }
      return true;
    };
    ASSERT_TRUE(pumpUntilDone(settled)) << "rows: " << got.size();
    ASSERT_TRUE(pumpUntilIdle());
    // Checked again after the idle wait, because pending layout work may have moved the tiles. The
    // call also refills got, so the checks below use the final positions.
    ASSERT_TRUE(settled());
    const int width = page->get_allocated_width();
    const double cell = (width - 40) / 3.0;
    for (std::size_t r = 0; r < got.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      // On a page 420 wide an even row starts at 20 and an odd one at 20 + 63.3, about 83.3.
      // Allocations are whole pixels, so the comparisons with these fractions allow a difference
      // of 1.
      const double inset = r % 2 ? 20 + cell / 2 : 20;
      EXPECT_NEAR(got[r][0].get_x(), inset, 1);
      EXPECT_EQ(got[r][0].get_height(), 118);
      if (r > 0) {
        EXPECT_EQ(got[r][0].get_y() - got[r - 1][0].get_y(), 118 + 4) << "4 between rows";
      }
      for (std::size_t j = 0; j < got[r].size(); ++j) {
        if (r % 2 == 0) {
          EXPECT_NEAR(got[r][j].get_width(), cell, 1);
        }
        if (j > 0) {
          // Exact, unlike the width: rounding may make one tile a pixel wider than another, but it
          // must leave no gap or overlap between neighbours.
          EXPECT_EQ(got[r][j].get_x(), got[r][j - 1].get_x() + got[r][j - 1].get_width()) << "cells touch";
        }
        EXPECT_EQ(got[r][j].get_y(), got[r][0].get_y());
        EXPECT_LE(got[r][j].get_x() + got[r][j].get_width(), width) << "no tile leaves the page";
      }
      // A shifted row keeps three cells in the room right of its inset, the last one empty or not.
      if (r % 2) {
        // With a page 420 wide: (420 - 83.3 - 20) / 3, about 105.6, so tiles in a shifted row are
        // narrower than the 126.7 of a plain row.
        EXPECT_NEAR(got[r][0].get_width(), (width - inset - 20) / 3.0, 1);
      }
    }
  };
  // Four people: three tiles, then one shifted right by half a cell.
  expectBricks({3, 1});
  shot("people_page_four");
  for (int i = 3; i < 6; ++i)
    server_->call("POST", "/api/dev/users",
                  {{"email", "b" + std::to_string(i) + "@example.com"}, {"displayName", "Brick " + std::to_string(i)}});
  // The three new people were added while the page was open, so the users are loaded again; the
  // page itself is not reopened.
  refreshUsers();
  // Seven: the third row is back at the plain inset.
  expectBricks({3, 3, 1});
  shot("people_page_seven");
}

// Signs in as a new user, whose chat list is empty and so offers the start button. The sheet is
// then used twice: for a person, which ends in a connection request, and for a bot, which ends in
// an open chat.
TEST_F(HomeGuiTest, StartNewChatSheetListsPeopleAndRunsThePersonFlow) {
  server_->call("POST", "/api/dev/users", {{"email", "newbie@example.com"}, {"displayName", "Newbie"}});
  server_->call("POST", "/api/dev/users", {{"email", "helper@example.com"}, {"displayName", "Zed Helper"}, {"isBot", true}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  signIn("newbie@example.com");
  window_->set_default_size(420, 900);
  auto& home = showHome();
  auto startButton = [&] {
    return findWidget<Gtk::Button>(home.homeList(), [](Gtk::Button& b) {
      return b.get_mapped() && b.get_label() == "Start new chat";
    });
  };
  auto rowNames = [] {
    std::vector<std::string> names;
    // The search is used as a walk: the predicate notes the name of each matching row and always
    // answers false, so no button ends it. The names come out in the order the buttons are
    // visited, which the check for bots first depends on.
    findWidget<Gtk::Button>(topModal(), [&](Gtk::Button& b) {
      if (b.get_name() == "StartConversationRow")
        if (auto* l = findWidget<Gtk::Label>(&b, [](Gtk::Label&) { return true; })) names.push_back(l->get_text());
      return false;
    });
    return names;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return startButton() != nullptr; })) << "no empty-chats hint";
  startButton()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return rowNames().size() >= 3; }));
  EXPECT_TRUE(showsLabel(topModal(), "People"));
  const auto names = rowNames();
  // front() on an empty vector is undefined, so the test stops here if the rows have gone since
  // the wait.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Zed Helper") << "bots first";
  for (const auto& n : names) {
    EXPECT_NE(n, "Newbie") << "not the signed-in user";
    EXPECT_NE(n, "Gone") << "not an inactive user";
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Demo Two"), names.end());
  ASSERT_TRUE(pumpUntilIdle());
  shot("start_conversation_sheet");

  // Someone not connected: the request dialog, then the request.
  auto* two = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) {
    return b.get_name() == "StartConversationRow" && showsLabel(&b, "Demo Two");
  });
  ASSERT_NE(two, nullptr);
  two->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return buttonLabelled(topModal(), "Send request") != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Send a connection request to Demo Two? You can chat once they accept."));
  ASSERT_TRUE(pressModal("Send request"));
  ASSERT_TRUE(pumpUntilDone([] {
    return AppToast::current() && AppToast::current()->text() == "Connection request sent to Demo Two";
  }));
  std::string twoId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  // The toast shows only what the client believes; this asks the server whether the request really
  // exists, seen from the sender's side.
  const auto status = server_->call("GET", "/api/connections/status/" + twoId, nullptr, token_);
  EXPECT_EQ(status["status"], "pending_outgoing");

  // A bot: the chat opens as a page once the sheet has closed (the list is still empty).
  ASSERT_TRUE(pumpUntilDone([&] { return startButton() != nullptr && !ModalLayer::top(); }));
  startButton()->clicked();
  // The first sheet was seen closed above, so the rows found now belong to the newly opened one.
  ASSERT_TRUE(pumpUntilDone([&] { return !rowNames().empty(); }));
  auto* bot = findWidget<Gtk::Button>(topModal(), [](Gtk::Button& b) {
    return b.get_name() == "StartConversationRow" && showsLabel(&b, "Zed Helper");
  });
  ASSERT_NE(bot, nullptr);
  bot->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto stack = appNavigationStackObserver().stack();
    // rfind with position 0 tests for a prefix: it can match only at the start, so "chat/" further
    // inside a name does not count.
    return !stack.empty() && stack.back().rfind("chat/", 0) == 0 && !ModalLayer::top();
  })) << "the bot's chat did not open";
}

// Uses a second, real connection as the partner, and switches the people panel off and on around
// it to show that the row's presence label depends on the panel.
TEST_F(HomeGuiTest, WithThePeoplePanelHiddenADirectRowNamesThePartnersPresence) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(listShows(home, "Demo Two"));
  const auto presenceIn = [&](const std::string& text) {
    return findWidget<Gtk::Label>(home.homeList(), [&](Gtk::Label& l) {
      return l.get_style_context()->has_class("home-row-presence") && l.get_mapped() && l.get_text() == text;
    });
  };
  // Matches a presence label of whatever text, so a null result means that no row shows presence
  // at all, not merely that nobody is online.
  const auto anyPresence = [&] {
    return findWidget<Gtk::Label>(home.homeList(), [&](Gtk::Label& l) {
      return l.get_style_context()->has_class("home-row-presence") && l.get_mapped();
    });
  };
  EXPECT_EQ(anyPresence(), nullptr) << "the strip shows presence while it is there";

  // The partner comes online (their socket connects) while the panel is hidden.
  notifierOf(container_, hidePeoplePanelOnHomeProvider).setHidden(true);
  const auto peer = server_->login("demo2@example.com");
  // A second client in the same process, with the partner's own token. The partner counts as
  // online while it is connected, so it has to stay connected until the last check.
  SocketService peerSocket;
  peerSocket.setServerOrigin(server_->url());
  peerSocket.setClientLabelSource([] { return std::string("Vantrel peer"); });
  peerSocket.connect(peer["accessToken"].get<std::string>());
  ASSERT_TRUE(pumpUntilDone([&] { return presenceIn("Online") != nullptr; }));
  EXPECT_TRUE(presenceIn("Online")->get_style_context()->has_class("online"));
  shot("row_presence");

  notifierOf(container_, hidePeoplePanelOnHomeProvider).setHidden(false);
  // The partner is still connected here, so the label can go only because the panel is back.
  // Disconnecting first would leave that unproved.
  ASSERT_TRUE(pumpUntilDone([&] { return anyPresence() == nullptr; }));
  peerSocket.disconnect();
}

namespace home_new_group_gui {

using namespace vantrel;
using home_screen_gui::HomeGuiTest;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

constexpr const char* kNewGroupReference = "tests/application/screens/home/reference";

// Finds the tick box through its row: the first CandidateRow with a label of exactly this text.
// Returns null when there is no such row or it has no tick box, so it also serves to wait for the
// list and to prove that a person is absent.
Gtk::CheckButton* newGroupTickOf(Gtk::Widget* screen, const std::string& name) {
  auto* row = testsupport::findWidget<Gtk::Box>(screen, [&](Gtk::Box& b) {
    return b.get_name() == "CandidateRow" &&
           testsupport::findWidget<Gtk::Label>(&b, [&](Gtk::Label& l) { return l.get_text() == name; });
  });
  return row ? testsupport::findWidget<Gtk::CheckButton>(row, [](Gtk::CheckButton&) { return true; }) : nullptr;
}

// Clicks, typing and the create press go through the window as the user's own events.
TEST_F(HomeGuiTest, NewGroupKeepsTheTickingOrderShowsItsLoaderWhileCreatingAndReadsInBothThemes) {
  server_->call("POST", "/api/dev/users", {{"email", "helper.bot@example.com"}, {"displayName", "Helper Bot"}, {"isBot", true}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone Person"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 760);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  NewGroupScreen* screen = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return newGroupTickOf(screen, "Helper Bot") && newGroupTickOf(screen, "Demo Two"); }));
  // Means something only after the wait above: before the candidates are loaded, everyone would be
  // missing.
  EXPECT_EQ(newGroupTickOf(screen, "Gone Person"), nullptr) << "an inactive person is no candidate";
  auto* botRow = newGroupTickOf(screen, "Helper Bot")->get_parent();
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(botRow, [](Gtk::Label& l) { return l.get_text() == "AI Member"; }), nullptr);
  // The page is a settings page: its title in the settings bar, the form and the list on surfaces.
  EXPECT_NE(testsupport::findWidget<SettingsPageScaffold>(screen, [](SettingsPageScaffold&) { return true; }), nullptr);
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(screen, [](Gtk::Label& l) { return l.get_text() == "Group name"; }), nullptr)
      << "the field is labelled";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // Bot, then Demo Two, then the bot off and on again: Demo Two comes first.
  auto tick = [&](const std::string& name) {
    // Looked up before each click rather than kept, since ticking may rebuild the rows.
    auto* t = newGroupTickOf(screen, name);
    ASSERT_NE(t, nullptr) << name;
    testsupport::clickWidget(GTK_WIDGET(t->gobj()));
    ASSERT_TRUE(pumpUntilIdle());
  };
  // The selection goes from bot, to bot and Demo Two, to Demo Two alone, to Demo Two and bot. A
  // selection that merely followed the list or remembered the first tick would give another order.
  tick("Helper Bot");
  tick("Demo Two");
  tick("Helper Bot");
  tick("Helper Bot");
  ASSERT_EQ(screen->selection().size(), 2u);
  screen->nameField().grab_focus();
  testsupport::typeKeys(*window_, "Walkers");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen->nameField().get_text(), "Walkers");
  shot("new_group_light");
  // No caret blinks into the picture: the field lets the focus go first.
  window_->unset_focus();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
  EXPECT_TRUE(testsupport::looksLikeReference(*screen, kNewGroupReference, "home", "new_group_light"));
  // The request is held at the server: the button is off and shows its loader; a second press
  // sends nothing.
  server_->call("POST", "/api/dev/reset-log", json::object());
  // The log is emptied before the pause and the press, so the count further down covers this
  // creation only. The pause keeps the request unanswered long enough to look at the button in its
  // loading state.
  server_->call("POST", "/api/dev/pause", {{"on", true}});
  testsupport::clickWidget(GTK_WIDGET(screen->createButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->creating(); }));
  EXPECT_FALSE(screen->createButton().get_sensitive());
  testsupport::clickWidget(GTK_WIDGET(screen->createButton().gobj()));
  // Gives a wrongly accepted second press time to send its request before the server is released.
  ASSERT_TRUE(pumpUntilIdle());
  server_->call("POST", "/api/dev/pause", {{"on", false}});
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* top = appNavigator().top();
    return top && top->name && top->name->rfind("chat/", 0) == 0;
  }));
  int creates = 0;
  const json log = server_->call("GET", "/api/dev/requests", nullptr);
  // The comparison adds 1 for a matching request and 0 otherwise. The log is read after the chat
  // has opened, when the creation has been answered.
  for (const auto& r : log["requests"])
    creates += r["method"] == "POST" && r["path"] == "/api/conversations/group";
  EXPECT_EQ(creates, 1);
  std::string twoId, botId;
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"])) {
    if (u["displayName"] == "Demo Two") twoId = u["id"];
    if (u["displayName"] == "Helper Bot") botId = u["id"];
  }
  // Stays null if no conversation has this name, which the is_array check below turns into a
  // failure.
  json members;
  for (const auto& c : json(server_->call("GET", "/api/conversations", nullptr, token_)["conversations"]))
    if (c["name"] == "Walkers") members = c["members"];
  ASSERT_TRUE(members.is_array()) << "the group was made";
  std::vector<std::string> others;
  for (const auto& m : members) {
    // A member may be a plain id or an object with an id; an object without one gives an empty
    // string, which matches neither person.
    const std::string id = m.is_string() ? m.get<std::string>() : m.value("id", std::string());
    // Drops other members, such as the signed-in user, and keeps the server's order, so the
    // comparison below is about the two ticked people alone.
    if (id == twoId || id == botId) others.push_back(id);
  }
  EXPECT_EQ(others, (std::vector<std::string>{twoId, botId})) << "members in the order they were ticked";
  // The dark look of the form.
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  // The chat is on top at this point, so the cast gives null until the new form is visible and
  // cannot pick up the earlier one.
  ASSERT_TRUE(pumpUntilDone([&] { return (screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage())) != nullptr; }));
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  // Setting the mode and having the theme applied are separate steps; a picture taken between them
  // could still be light.
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return newGroupTickOf(screen, "Demo Two") != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("new_group_dark");
  window_->unset_focus();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen));
  EXPECT_TRUE(testsupport::looksLikeReference(*screen, kNewGroupReference, "home", "new_group_dark"));
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  // In Hungarian, the page opened anew.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  pushAppPage(appNavigator(), AppPage{"NewGroupScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* shown = dynamic_cast<NewGroupScreen*>(app_->visiblePage());
    // The dark form is of the same type and may still be visible, so the cast alone would succeed
    // at once. Comparing with the old pointer makes the wait last until the new page is there.
    return shown && shown != screen && newGroupTickOf(shown, "Demo Two");
  }));
  screen = dynamic_cast<NewGroupScreen*>(app_->visiblePage());
  EXPECT_NE(testsupport::buttonLabelled(screen, "Csoport létrehozása"), nullptr);
  EXPECT_NE(testsupport::findWidget<Gtk::Label>(screen, [](Gtk::Label& l) { return l.get_text() == "MI tag"; }), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  shot("new_group_hu");
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

}  // namespace home_new_group_gui
