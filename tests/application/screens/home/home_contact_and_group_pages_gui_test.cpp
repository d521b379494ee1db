// The home's contact and group pages against the devserver under Xvfb: a nickname kept on this
// device, the members and their admin actions, the chat header's title that opens either page,
// and the chat search field's focus.
#include "application/screens/chat/chat_screen.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

// Drives the contact, group, chat and chat search pages as a signed-in demo user would, and checks
// the results both on screen and by asking the server directly. The tests prepare people and
// conversations through the server, sign in, show the home, then open pages on top of it. Page
// pushes, dialogs and requests finish on the main loop, so a test pumps until a condition holds
// before it uses the next widget. Groups made by a direct server call are brought into the app's
// state with refreshList before their page opens. ASSERT guards the pointers and indexes that
// later lines rely on.
TEST_F(HomeGuiTest, ContactPageKeepsANicknameOnThisDeviceAndTellsTheServerAboutSeenStatus) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  std::string twoId;
  // The json(...) copy lives for the whole loop. Before C++23, indexing a returned temporary
  // directly here would leave a reference into an object already destroyed.
  for (const auto& u : json(server_->call("GET", "/api/users", nullptr, token_)["users"]))
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  auto& prefs = platform::prefs::Preferences::instance();
  // A nickname left from an earlier run would replace the display name and break the first checks,
  // so the key is cleared before the page opens.
  prefs.remove(ContactPrefs::nicknameKey(twoId));
  showHome();
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  ContactInfoScreen* page = nullptr;
  // The cast yields null while another page is on top, so the wait ends only once the contact page
  // is visible and `page` can be used.
  ASSERT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<ContactInfoScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  EXPECT_NE(mappedNamed(page, "ContactDeleteChatRow"), nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  shot("contact_info");

  // The nickname: trimmed, kept on this device, the page's title follows.
  auto* nick = find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "ContactNicknameRow"; });
  ASSERT_NE(nick, nullptr);
  nick->clicked();
  Gtk::Entry* field = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "ContactNicknameField"; });
    return field != nullptr;
  }));
  EXPECT_EQ(field->get_text(), "Demo Two") << "starts from the display name";
  field->set_text("  Twosie  ");
  ASSERT_TRUE(pressModal("Save"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Twosie"; }));
  // Comparing with an optional also covers a missing key: it compares as unequal and fails the
  // check instead of needing a separate test.
  EXPECT_EQ(prefs.getString(ContactPrefs::nicknameKey(twoId)), std::optional<std::string>("Twosie"));
  // Only spaces: no nickname, the display name again.
  nick->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    // `field` still holds the entry of the first dialog here; the predicate overwrites it with the
    // one in the newly opened dialog before it is used again.
    field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "ContactNicknameField"; });
    return field != nullptr;
  }));
  field->set_text("   ");
  ASSERT_TRUE(pressModal("Save"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Demo Two"; }));
  // Clearing has to remove the key itself; a stored empty string would still count as contained.
  EXPECT_FALSE(prefs.contains(ContactPrefs::nicknameKey(twoId)));

  // Hide seen status goes to the server.
  ASSERT_TRUE(pumpUntilDone([&] { return page->hideSeenSwitch().get_sensitive(); }));
  // The wait above lets the page enable the switch first, so the change is made in a state where a
  // user could make it too.
  page->hideSeenSwitch().set_active(true);
  // The switch's own state would not prove that anything was sent, so the server's privacy list is
  // asked again on each try until it holds the id.
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& id : json(server_->call("GET", "/api/users/me/privacy", nullptr, token_)["hideSeenFrom"]))
      if (id == twoId) return true;
    return false;
  }));
  EXPECT_TRUE(pumpUntilDone([&] { return page->hideSeenSwitch().get_active(); }));
}

TEST_F(HomeGuiTest, GroupPageListsMembersAndTheServerRefusesARemovalByANonAdmin) {
  server_->call("POST", "/api/dev/users", {{"email", "gus@example.com"}, {"displayName", "Gus"}});
  server_->call("POST", "/api/dev/users", {{"email", "ann@example.com"}, {"displayName", "ann"}});
  server_->call("POST", "/api/dev/users", {{"email", "gone@example.com"}, {"displayName", "Gone"}, {"isActive", false}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  // Demo Two runs the group; Demo One is a member only.
  const auto two = server_->login("demo2@example.com");
  const std::string twoToken = two["accessToken"];
  const std::string gus = userIdOf("gus@example.com");
  // Sent with Demo Two's token, so the signed-in user is a plain member. memberIds names three
  // people and the creator is the fourth, which gives the count of 4 below.
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "Walkers"}, {"memberIds", {me_, gus, userIdOf("ann@example.com")}}},
                                          twoToken)["conversation"]["id"];
  refreshUsers();
  showHome();
  // The group was created outside the app, by another account's call. Blocking on the refresh puts
  // it into the app's list before its page is opened.
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  auto* page = openGroupInfo(group);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 4; }));
  // The order is by character code, capitals before small letters: "Gus" comes before "ann"
  // because 'G' (0x47) is below 'a' (0x61). A sort that ignores case would put ann first.
  EXPECT_EQ(page->memberNames(), (std::vector<std::string>{"Demo One", "Demo Two", "Gus", "ann"}));
  EXPECT_EQ(page->memberCountText(), "4 members");
  EXPECT_EQ(page->shownName(), "Walkers");
  // A member sees no admin actions, but the wallpaper and leave rows.
  for (const char* name : {"GroupChangePhoto", "GroupRename", "GroupAddMembers"})
    EXPECT_EQ(mappedNamed(page, name), nullptr) << name;
  EXPECT_TRUE(removeButtons(page).empty());
  EXPECT_NE(mappedNamed(page, "GroupWallpaper"), nullptr);
  EXPECT_NE(mappedNamed(page, "GroupLeave"), nullptr);
  // The mark on the admin's row is visible to plain members as well; only the actions are
  // withheld.
  EXPECT_TRUE(showsLabel(page, "Group admin"));
  ASSERT_TRUE(pumpUntilIdle());
  shot("group_info_member");

  // Even a client that believes it runs the group is refused by the server.
  auto stale = serverConversation(group, token_);
  // Only this local copy names the signed-in user as admin. The server's record stays as it was,
  // so the app and the server now disagree about who runs the group.
  stale["admins"] = json::array({me_});
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).mergeConversation(stale));
  // Four members give three buttons, since one's own row has none. Waiting for them shows that the
  // page has taken in the merged admins.
  ASSERT_TRUE(pumpUntilDone([&] { return removeButtons(page).size() == 3; }));
  // The rows are sorted: Demo Two, Gus, ann (not my own).
  removeButtons(page)[1]->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  // The name in the question confirms that index 1 really was Gus's row.
  EXPECT_TRUE(showsLabel(topModal(), "Remove Gus?"));
  ASSERT_TRUE(pressModal("Remove"));
  // The toast appears only after the refusal has come back, so the member list read next reflects
  // the server's final answer, not a request still under way.
  ASSERT_TRUE(pumpUntilDone([] {
    return AppToast::current() && AppToast::current()->text() == "Only a group admin can remove members.";
  }));
  const auto members = serverMembers(group);
  EXPECT_NE(std::find(members.begin(), members.end(), gus), members.end()) << "still a member";
}

// Search opened from a chat page of the running app: typing goes straight into its field.
TEST_F(HomeGuiTest, TheChatSearchFieldHasTheFocusWhenSearchOpens) {
  signIn("demo1@example.com");
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "Searchers"}, {"memberIds", {userIdOf("demo2@example.com")}}},
                                          token_)["conversation"]["id"];
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  pushChatPage(appNavigator(), group).detach();
  ChatScreen* chat = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (chat = dynamic_cast<ChatScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // The chat page holds the focus, as when the user typed there before searching.
  chat->composer().field().textView().grab_focus();
  chat->openSearch();
  ChatSearchScreen* search = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (search = dynamic_cast<ChatSearchScreen*>(app_->visiblePage())) != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // Focus can still move while the new page settles, so the loop runs to idle before the check.
  ASSERT_TRUE(pumpUntilIdle());
  // is_focus asks whether the field is the focus widget within its own window; it does not depend
  // on the window itself being active on the display.
  EXPECT_TRUE(search->queryField().is_focus())
      << "focus on " << (window_->get_focus() ? std::string(window_->get_focus()->get_name()) : "nothing");
}

// One group goes through every admin action in turn, and each step starts from the state the one
// before left: two members, then three with Rita, then two again, then the signed-in user leaves.
// Reordering the steps changes the counts and button indexes expected further down.
TEST_F(HomeGuiTest, GroupAdminRenamesAddsRemovesAndLeavesToTheHome) {
  server_->call("POST", "/api/dev/users", {{"email", "rita@example.com"}, {"displayName", "Rita"}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string two = userIdOf("demo2@example.com");
  const std::string rita = userIdOf("rita@example.com");
  const std::string group =
      server_->call("POST", "/api/conversations/group", {{"name", "Hikers"}, {"memberIds", {two}}}, token_)["conversation"]["id"];
  refreshUsers();
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  // The chat is opened beneath the group page on purpose: leaving the group must close both, and
  // the empty stack at the end can show that only if a chat was there.
  pushChatPage(appNavigator(), group).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<ChatScreen*>(app_->visiblePage()) != nullptr; }));
  auto* page = openGroupInfo(group);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 2; }));
  EXPECT_NE(mappedNamed(page, "GroupChangePhoto"), nullptr);
  EXPECT_EQ(removeButtons(page).size(), 1u) << "every row but my own";

  // The picture: while it uploads the camera ignores taps; then the server has it and the page
  // offers its removal, which asks first.
  const auto png = dir_.path() / "group.png";
  {
    // An opaque 48 x 48 RGB square; fill takes its colour as 0xRRGGBBAA. The image is written to
    // disk before the upload reads it.
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 48, 48);
    pb->fill(0x3DDC84FF);
    pb->save(png.string(), "png");
  }
  // The task is kept, not awaited, so the two checks below see the page during the upload. blockOn
  // then takes the task over and runs it to its end.
  auto upload = page->changeAvatarFrom(png.string());
  EXPECT_TRUE(page->uploadingPicture());
  EXPECT_FALSE(find<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupChangePhoto"; })->get_sensitive());
  platform::blockOn(std::move(upload));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(page, "GroupRemovePhoto") != nullptr; }));
  EXPECT_FALSE(page->uploadingPicture());
  const json withPicture = serverConversation(group, token_)["avatarUrl"];
  // Asserted first because get<std::string>() throws on a JSON null.
  ASSERT_TRUE(withPicture.is_string());
  EXPECT_FALSE(withPicture.get<std::string>().empty());
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupRemovePhoto"; })->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  EXPECT_TRUE(showsLabel(topModal(), "Remove group photo?"));
  ASSERT_TRUE(pressModal("Delete"));
  ASSERT_TRUE(pumpUntilDone([&] { return mappedNamed(page, "GroupRemovePhoto") == nullptr; }));
  // Removal leaves null on the server, not an empty string.
  EXPECT_TRUE(serverConversation(group, token_)["avatarUrl"].is_null());

  // Rename: blanks send nothing; the trimmed name goes to the server and shows on the page.
  auto rename = [&](const std::string& text) {
    // Opens a fresh dialog each time, checks that it starts from the name the page shows, and
    // returns as soon as Save is pressed. The caller has to wait for the effect itself.
    findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupRename"; })->clicked();
    Gtk::Entry* field = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      field = find<Gtk::Entry>(topModal(), [](Gtk::Entry& e) { return e.get_name() == "GroupRenameField"; });
      return field != nullptr;
    }));
    EXPECT_EQ(field->get_text(), page->shownName());
    field->set_text(text);
    EXPECT_TRUE(pressModal("Save"));
  };
  rename("   ");
  // A blank name changes nothing that could be waited for, so the loop runs to idle before the
  // server is read.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverConversation(group, token_)["name"], "Hikers");
  rename("  Ramblers ");
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Ramblers"; }));
  EXPECT_EQ(serverConversation(group, token_)["name"], "Ramblers");
  // An over-long name shows cut to its start; saved unchanged, the server keeps it whole.
  const std::string longName(400, 'r');
  server_->call("PATCH", "/api/conversations/" + group, {{"name", longName}}, token_);
  // The long name is set past the dialog, by a direct call, and the page has to pick it up. More
  // than 100 bytes rules out the old "Ramblers" (8) without fixing where the cut falls; the next
  // check only demands fewer than 400.
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName().size() > 100; }));
  EXPECT_LT(page->shownName().size(), longName.size());
  // The dialog gets back exactly the cut text it started with. If that counted as a new name, the
  // server would lose the rest of the 400 characters.
  rename(page->shownName());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverConversation(group, token_)["name"], longName);
  rename("Ramblers");
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownName() == "Ramblers"; }));

  // Add Rita through the dialog.
  EXPECT_TRUE(showsLabel(page, "Add members"));
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupAddMembers"; })->clicked();
  Gtk::CheckButton* check = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    check = find<Gtk::CheckButton>(topModal(), [](Gtk::CheckButton& c) { return c.get_label() == "Rita"; });
    return check != nullptr;
  }));
  // Demo Two is already a member and so is not offered. This is checked after Rita's box was
  // found, because a dialog not yet open would pass it too.
  EXPECT_EQ(find<Gtk::CheckButton>(topModal(), [](Gtk::CheckButton& c) { return c.get_label() == "Demo Two"; }), nullptr);
  check->set_active(true);
  ASSERT_TRUE(pressModal("Add"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 3; }));
  auto members = serverMembers(group);
  EXPECT_NE(std::find(members.begin(), members.end(), rita), members.end());
  ASSERT_TRUE(pumpUntilIdle());
  shot("group_info_admin");

  // Remove Rita again (she sorts last).
  ASSERT_EQ(removeButtons(page).size(), 2u);
  removeButtons(page)[1]->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Remove"));
  ASSERT_TRUE(pumpUntilDone([&] { return page->memberNames().size() == 2; }));
  members = serverMembers(group);
  EXPECT_EQ(std::find(members.begin(), members.end(), rita), members.end());

  // Leave: back on the home, the group's chat closed too, the group gone from the list.
  findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "GroupLeave"; })->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topModal() != nullptr; }));
  ASSERT_TRUE(pressModal("Leave"));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  // An empty stack means that neither the group page nor the chat under it is left above the home.
  EXPECT_TRUE(appNavigationStackObserver().stack().empty());
  // Demo Two is still in the group; it is this account that can no longer find the conversation.
  EXPECT_TRUE(serverConversation(group, token_).is_null());
}

TEST_F(HomeGuiTest, ChatHeaderTitleOpensTheContactOrTheGroupPage) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  window_->set_default_size(420, 900);
  const std::string direct = directWith("demo2@example.com");
  const std::string two = userIdOf("demo2@example.com");
  const std::string group =
      server_->call("POST", "/api/conversations/group", {{"name", "Header Test"}, {"memberIds", {two}}}, token_)["conversation"]["id"];
  showHome();
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  // Pairs a conversation with a test for the page its header must open, so one loop covers both
  // kinds. The lambdas capture the local ids by reference, which outlive the loop.
  struct Case {
    std::string conversation;
    std::function<bool(Gtk::Widget*)> opened;
  } cases[] = {
      {direct,
       [&](Gtk::Widget* w) {
         // The right type is not enough: the page must also carry this person and this
         // conversation. With no visible page the cast gives null and the wait goes on.
         auto* c = dynamic_cast<ContactInfoScreen*>(w);
         return c && c->userId() == two && c->conversationId() == direct;
       }},
      {group,
       [&](Gtk::Widget* w) {
         auto* g = dynamic_cast<GroupInfoScreen*>(w);
         return g && g->conversationId() == group;
       }},
  };
  for (const auto& c : cases) {
    pushChatPage(appNavigator(), c.conversation).detach();
    ChatScreen* chat = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] { return (chat = dynamic_cast<ChatScreen*>(app_->visiblePage())) != nullptr; }));
    // The page can be visible before its title is filled in, so the click waits for the text.
    ASSERT_TRUE(pumpUntilDone([&] { return !chat->headerTitle().empty(); }));
    ASSERT_TRUE(pumpUntilIdle());
    shot(c.conversation == group ? "chat_header_group" : "chat_header_direct");
    chat->headerTitleButton().clicked();
    EXPECT_TRUE(pumpUntilDone([&] { return c.opened(app_->visiblePage()); })) << c.conversation;
    // Back to the home after each case, so the ChatScreen found in the next pass is the one just
    // pushed and not the previous one.
    popToHome(appNavigator());
    ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  }
}
