// The chat page under a real display against the development server: selecting and deleting,
// forwarding, pinning through the banner, the typing bubble, effects, two signed-in sides
// exchanging a message, nudges, reply quotes, panels closed by taps and Escape, and motion.
#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "tests/application/screens/chat/chat_screen_gui_fixture.h"
#include "support/on_scope_exit.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using namespace chat_screen_gui;

namespace {

// The state lists messages newest first, so the three chosen ones are "four", "three" and "two".
// The one left over, "one", is therefore expected at the back of the list.
TEST_F(ChatScreenGuiTest, SelectThreeAndDeleteAsksWithTheScopeText) {
  signIn();
  const auto conv = newGroup("delete");
  auto& c = open(conv);
  // Each send is finished before the next one starts, which fixes the order that the choice by
  // index below depends on.
  for (const char* t : {"one", "two", "three", "four"}) ASSERT_TRUE(platform::blockOn(c.send({{"text", t}}, true), 10s));
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 4; }));
  using A = vantrel::ChatScreen::MessageAction;
  std::vector<std::string> chosen;
  // The ids are copied out because indexes into the list may no longer fit once messages are
  // deleted.
  for (std::size_t i = 0; i < 3; ++i) chosen.push_back(state(conv).messages[i].id);
  screen.runMessageAction(A::select, chosen[0]);
  EXPECT_TRUE(screen.selectionBarShown());
  // While selecting, a click on a bubble toggles it.
  for (std::size_t i = 1; i < 3; ++i) screen.controller().toggleSelect(chosen[i]);
  EXPECT_EQ(screen.selectionTitle(), "3 selected");
  shot("chat_selection");
  screen.selectionDeleteButton().clicked();
  Gtk::Button* confirm = nullptr;
  // The selection bar has a delete button of its own that the search may find first, so that one
  // does not count as the dialog's. The lambda also stores the match, which is clicked further
  // down.
  ASSERT_TRUE(pumpUntilDone([&] { return (confirm = findButton(*host_, "Delete")) != nullptr && confirm != &screen.selectionDeleteButton(); }));
  shot("chat_delete_dialog");
  // Not delivered to anyone yet: they go on this side only, and the dialog says so.
  EXPECT_TRUE(holdsLabel(*host_, "Delete 3 messages? They haven't been delivered yet, so they will be removed only on your side."));
  confirm->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& id : chosen) {
      // A message counts as deleted either when its id is gone from the list or when it is still
      // there but marked deleted, so the wait does not depend on which of the two happens.
      const auto i = state(conv).messages.indexOf(id);
      if (i && !state(conv).messages[*i].deleted) return false;
    }
    return true;
  }));
  EXPECT_FALSE(screen.selectionBarShown());
  ASSERT_FALSE(state(conv).messages.empty());
  EXPECT_EQ(state(conv).messages.back().text, "one");
  EXPECT_FALSE(state(conv).messages.back().deleted);
}

TEST_F(ChatScreenGuiTest, ForwardToAnotherChatReportsAndCloses) {
  signIn();
  const auto from = newGroup("from");
  const auto to = newGroup("to");
  peerSays(from, "forward me");
  open(from);
  auto& screen = openScreen(from);
  ASSERT_TRUE(pumpUntilDone([&] { return state(from).messages.size() == 1; }));
  const auto id = state(from).messages.front().id;
  // Gives the navigator a page beneath the forward screen, which is where it has to be again once
  // the forwarding is done.
  vantrel::appNavigator().setHomePage({"HomeScreen", ""});
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::forward, id);
  const auto* top = vantrel::appNavigator().top();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->page.type, "ForwardScreen");
  // The action only puts a page on the navigator's stack here. The test builds the widget from
  // that page's own data and shows it in the host in place of the chat.
  auto* forward = Gtk::make_managed<vantrel::ForwardScreen>(top->page);
  ASSERT_EQ(forward->messages().size(), 1u);
  EXPECT_EQ(forward->title(), "Forward to...");
  host_->remove();
  host_->add(*forward);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  bool listed = false;
  // Id and title have to match in the same entry; a chat listed under the wrong title does not
  // count.
  for (const auto& [cid, title] : forward->targets()) listed = listed || (cid == to && title == "to");
  ASSERT_TRUE(listed);
  shot("forward_screen");
  forward->forwardTo(to);
  ASSERT_TRUE(pumpUntilDone([&] { return !forward->forwarding(); }));
  ASSERT_NE(vantrel::AppToast::current(), nullptr);
  // Asks the server and not the local state, so a message that was only shown locally would not
  // pass.
  ASSERT_TRUE(pumpUntilDone([&] { return serverCountWithText(to, "forward me") == 1; }));
  EXPECT_EQ(vantrel::appNavigator().top()->page.type, "HomeScreen");
  host_->remove();
  // Neither page is in the host any more, so the test deletes both itself. screen_ is cleared so
  // that nothing later follows a pointer to the deleted page.
  delete forward;
  delete screen_;
  screen_ = nullptr;
}

TEST_F(ChatScreenGuiTest, PinThenUnpinThroughTheBanner) {
  signIn();
  const auto conv = newGroup("pins");
  const auto id = peerSays(conv, "pin me please");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  EXPECT_FALSE(screen.pinnedBannerShown());
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::pin, id);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.pinnedBannerShown(); }));
  EXPECT_NE(screen.pinnedBannerText().find("pin me please"), std::string::npos);
  shot("chat_pinned_banner");
  screen.pinnedDismissButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.pinnedBannerShown(); }));
  // The banner going away is not enough: the conversation itself must have lost its pinned
  // message, or the banner was merely hidden.
  EXPECT_FALSE(container_->read(vantrel::conversationByIdProvider(conv))->hasPinnedMessage());
}

TEST_F(ChatScreenGuiTest, SendingFromTheInputReachesTheOtherSide) {
  signIn();
  const auto conv = newGroup("two sides");
  connectOther();
  std::vector<json> seen;
  // The subscription is held in a variable for the whole test. The handler writes into seen by
  // reference, so seen is declared first and is destroyed after it.
  auto witness = other_->events("message:new").listen([&](const json& p) { seen.push_back(p); });
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.bodyPage() == "empty"; }));
  shot("chat_empty");
  // The blanks around the text are deliberate: the message is expected in the state as "hello from
  // the page", without them.
  screen.composer().field().setValue({"  hello from the page  ", 0, 0});
  screen.composer().controller().onEnter(vantrel::ComposerController::EnterKind::plain);
  ASSERT_TRUE(pumpUntilDone([&] {
    // Searches the whole payload as text, so the check does not depend on which field carries the
    // message.
    for (const auto& p : seen)
      if (p.dump().find("hello from the page") != std::string::npos) return true;
    return false;
  }));
  // The other side hearing the message does not mean that this side has settled it, so the own
  // copy is waited for until it is no longer pending.
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1 && !state(conv).messages.front().pending; }));
  EXPECT_EQ(state(conv).messages.front().text, "hello from the page");
  // The other side answers; the page shows it at the newest end.
  const auto reply = peerSays(conv, "hello back");
  ASSERT_TRUE(pumpUntilDone([&] { return rowText(reply) == "hello back"; }));
}

TEST_F(ChatScreenGuiTest, TypingShowsTheTypingBubbleAndTheHeaderSays) {
  signIn();
  const auto conv = newGroup("typing");
  peerSays(conv, "first");
  auto& chat = open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  push("typing", {{"conversationId", conv}, {"userId", peerId_}, {"typing", true}});
  ASSERT_TRUE(pumpUntilDone([&] {
    // The typing bubble is a list row under a fixed key. The height is checked too, since a row
    // that exists but has no real height yet is not visible.
    auto* w = screen.list().view().rowWidget(std::string(vantrel::ChatMessageList::kTypingKey));
    return w && w->get_allocated_height() > 10;
  }));
  EXPECT_TRUE(pumpUntilDone([&] { return screen.headerSubtitle().find("typing") != std::string::npos; }));
  shot("chat_typing");
  // The bubble continues the peer's newest message and follows the text size and outline.
  auto bubble = [&]() -> vantrel::TypingIndicatorBubble* {
    auto* box = dynamic_cast<Gtk::Box*>(screen.list().view().rowWidget(std::string(vantrel::ChatMessageList::kTypingKey)));
    if (!box) return nullptr;
    for (auto* child : box->get_children())
      if (auto* b = dynamic_cast<vantrel::TypingIndicatorBubble*>(child)) return b;
    return nullptr;
  };
  ASSERT_NE(bubble(), nullptr);
  // The second argument tells whether the bubble continues the peer's group. It is true here, with
  // the peer's "first" as the newest message, and false at the end of the test, after a message of
  // mine.
  EXPECT_DOUBLE_EQ(bubble()->rowHeight(), vantrel::chatIncomingOneLineSlotHeight(true, true, 15));
  auto& c = *container_;
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontSizeProvider).setSize(22));
  EXPECT_TRUE(pumpUntilDone([&] { return bubble() && bubble()->rowHeight() == vantrel::chatIncomingOneLineSlotHeight(true, true, 22); }));
  // Measured at text size 22, which stays in force while the outline is switched on, so that only
  // the outline can account for the growth.
  const double plain = bubble()->bubbleBox().h;
  platform::blockOn(platform::state::notifierOf(c, vantrel::bubbleOutlineSettingsProvider).setEnabled(true));
  EXPECT_TRUE(pumpUntilDone([&] { return bubble() && bubble()->bubbleBox().h > plain; })) << "the outline grows the box";
  // Both settings go back before the last check, which expects the row height for size 15.
  platform::blockOn(platform::state::notifierOf(c, vantrel::bubbleOutlineSettingsProvider).setEnabled(false));
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontSizeProvider).setSize(15));
  // A message of mine is newest: the bubble starts a group of its own.
  ASSERT_TRUE(platform::blockOn(chat.send({{"text", "mine"}}, true), 10s));
  EXPECT_TRUE(pumpUntilDone([&] { return bubble() && bubble()->rowHeight() == vantrel::chatIncomingOneLineSlotHeight(true, false, 15); }));
}

TEST_F(ChatScreenGuiTest, APartyWordPlaysTheConfettiOnceAndAHeartTheHearts) {
  signIn();
  const auto conv = newGroup("effects");
  peerSays(conv, "before");
  open(conv);
  auto& screen = openScreen(conv);
  // The first message has to be loaded before the party word is sent, so that the word reaches the
  // page as a new arrival and not as part of the history.
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  EXPECT_FALSE(screen.confettiLayer().running());
  peerSays(conv, "yaay");
  // Running alone is not enough for the screenshot: without particles the picture would show no
  // confetti.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.confettiLayer().running() && screen.confettiLayer().particleCount() > 0; }));
  EXPECT_FALSE(screen.heartsLayer().running());
  shot("chat_confetti");
  // The confetti has to end first, so that the hearts are seen to start on their own.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.confettiLayer().running(); }));
  peerSays(conv, "\u2764");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.heartsLayer().running(); }));
}

TEST_F(ChatScreenGuiTest, TheFloatingDateNamesTheTopmostMessageWhileScrollingBack) {
  signIn();
  // A message every 30 minutes over about four days.
  const auto conv = newGroup("days");
  // 200 messages at 30 minutes each cover 100 hours, the same span by which the start lies in the
  // past. The last one is therefore about half an hour old and none lies in the future.
  seed(conv, 200, std::chrono::system_clock::now() - std::chrono::hours(100), 30 * 60 * 1000);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !state(conv).messages.empty(); }));
  // The jump takes the page away from the newest end, where the date would be hidden. The wheel
  // event below then supplies the scroll by the user.
  screen.list().scroll().jumpTo(1500);
  ASSERT_TRUE(pumpUntilPainted(*window_));
  // A wheel notch toward older messages, as the user scrolls.
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own;
  // without it the list's window would lose a reference it still needs.
  e->scroll.window = GDK_WINDOW(g_object_ref(screen.list().view().get_window()->gobj()));
  e->scroll.direction = GDK_SCROLL_UP;
  gtk_widget_event(GTK_WIDGET(screen.list().view().gobj()), e);
  gdk_event_free(e);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.floatingDateShown(); }));
  const auto top = screen.list().messageIdsFromTop();
  ASSERT_FALSE(top.empty());
  const auto& messages = state(conv).messages;
  // The expected text comes from the same function with the topmost row's own time, so the test
  // holds on whatever day it runs.
  const auto expected = vantrel::chatDateChipText(messages[*messages.indexOf(top.front())].createdAt, false);
  EXPECT_EQ(screen.floatingDateText(), expected);
  shot("chat_floating_date");
  // It hides a while after the scroll ends, and at once near the newest end.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.floatingDateShown(); }));
}

TEST_F(ChatScreenGuiTest, TheDeployWarningOpensWideShrinksAndOpensAgainOnItsNextPhase) {
  signIn();
  const auto conv = newGroup("deploy");
  peerSays(conv, "hi");
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 1; }));
  EXPECT_FALSE(screen.deployWarning().get_visible());
  push("server:deploy-warning", {{"active", true}, {"phase", "pending"}});
  ASSERT_TRUE(pumpUntilDone([&] { return screen.deployWarning().get_visible(); }));
  EXPECT_EQ(screen.deployWarning().title(), "Scheduled Server deploy on the way..");
  EXPECT_TRUE(screen.deployWarning().subtitleShown());
  shot("chat_deploy_warning_open");
  // After five seconds only the badge is left.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.deployWarning().compactness() == 1; }));
  EXPECT_FALSE(screen.deployWarning().subtitleShown());
  shot("chat_deploy_warning_compact");
  push("server:deploy-warning", {{"active", true}, {"phase", "success"}});
  // The new phase arrives while the warning is a badge, so a return to 0 shows that it was opened
  // again and did not merely change its title.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.deployWarning().compactness() == 0; }));
  EXPECT_EQ(screen.deployWarning().title(), "Server deployment successfully finished");
  push("server:deploy-warning", {{"active", false}});
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.deployWarning().get_visible(); }));
}

TEST_F(ChatScreenGuiTest, TwoSignedInSidesChatWithAReplyAndAPictureThroughThePage) {
  signIn();
  const auto conv = newGroup("both pages");
  auto& peer = signInPeer();
  // The peer's app has a conversation list of its own. It is refreshed and waited for, so that the
  // peer's page does not open on a chat its container does not know.
  platform::blockOn(platform::state::notifierOf(peer.container, vantrel::conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntilDone([&] { return peer.container.read(vantrel::conversationByIdProvider(conv)).has_value(); }));
  open(conv);
  // Each page reads its own app's container: side by side in one window.
  auto* both = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 1);
  both->set_homogeneous(true);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, true);
  // The container is a process-wide setting, so it is swapped only while the peer's page is
  // constructed and put back right after. Building both pages under the same container would make
  // them show the same side.
  vantrel::setAppProviderContainerForTesting(&peer.container);
  auto* other = Gtk::make_managed<vantrel::ChatScreen>(conv, true);
  vantrel::setAppProviderContainerForTesting(container_.get());
  both->pack_start(*screen_);
  both->pack_start(*other);
  host_->add(*both);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  auto& mine = *screen_;
  // The return type is spelled out as a reference on purpose. findByText hands out a pointer into
  // the state, and with a plain auto return it would point into a temporary copy.
  const auto& peerState = [&]() -> const vantrel::ChatState& { return peer.container.read(vantrel::chatProvider(conv)); };

  // A writes; B's page shows it in an incoming bubble.
  mine.composer().field().setValue({"are you coming tonight?", 0, 0});
  mine.composer().controller().onEnter(vantrel::ComposerController::EnterKind::plain);
  const vantrel::Message* question = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (question = findByText(peerState(), "are you coming tonight?")) != nullptr; }));
  // The id is copied at once, because the pointer goes into a message list that changes as the
  // chat goes on.
  const std::string questionId = question->id;
  ASSERT_TRUE(pumpUntilDone([&] { return rowTextOf(*other, questionId) == "are you coming tonight?"; }));
  auto* incoming = other->list().rowOf(questionId);
  ASSERT_NE(incoming, nullptr);
  // Which side a bubble is on depends on the viewer: the message A has just written must not be
  // mine on B's page.
  EXPECT_FALSE(vantrel::chatMessageRowOf(*incoming)->bubble().input().isMine);

  // B answers with a reply through its composer; A's bubble quotes the question.
  other->runMessageAction(vantrel::ChatScreen::MessageAction::reply, questionId);
  ASSERT_NE(other->composer().replyBanner(), nullptr);
  other->composer().field().setValue({"yes, at eight", 0, 0});
  other->composer().controller().onEnter(vantrel::ComposerController::EnterKind::plain);
  const vantrel::Message* answer = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (answer = findByText(state(conv), "yes, at eight")) != nullptr; }));
  ASSERT_TRUE(answer->replyTo.has_value());
  EXPECT_EQ(answer->replyTo->messageId, questionId);
  const std::string answerId = answer->id;
  ASSERT_TRUE(pumpUntilDone([&] { return rowTextOf(mine, answerId) == "yes, at eight"; }));
  auto* quoted = mine.list().rowOf(answerId);
  ASSERT_NE(quoted, nullptr);
  auto& answerBubble = vantrel::chatMessageRowOf(*quoted)->bubble();
  const auto plan = answerBubble.layoutAt(answerBubble.get_allocated_width());
  ASSERT_NE(plan, nullptr);
  bool quote = false;
  // The quote is found through the bubble's tap targets: a reply target carrying the question's id
  // shows that the quote is there and also leads to the right message.
  for (const auto& h : plan->hits) quote = quote || (h.kind == vantrel::BubbleHit::reply && h.value == questionId);
  EXPECT_TRUE(quote);
  // The reply target is gone from B's composer once sent.
  EXPECT_FALSE(other->controller().replyTo().has_value());

  // A sends a picture through the composer's drop and preview; it arrives in B's bubble. The
  // app's own uploader sends it (it gives the picture's size), whichever suite installed what before.
  testsupport::TempDir files;
  testsupport::ScopedAppUploader uploader(files.path());
  const auto jpg = files.path() / "sunset.jpg";
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 200);
  pixels->fill(0xE0703CFF);
  pixels->save(jpg.string(), "jpeg");
  // The drop handler gets what a file manager would give: a file URI ended by CR LF. GLib
  // allocates the URI, so it is copied into the string and then released with g_free.
  gchar* uri = g_filename_to_uri(jpg.c_str(), nullptr, nullptr);
  const std::string list = std::string(uri) + "\r\n";
  g_free(uri);
  mine.composer().handleUriListDrop(list);
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::MediaCapturePreviewScreen::current() != nullptr; }));
  vantrel::MediaCapturePreviewScreen::current()->setCaption("the view from here");
  vantrel::MediaCapturePreviewScreen::current()->send();
  const vantrel::Message* picture = nullptr;
  // The picture has to be uploaded before B can receive the message, hence the longer limit.
  ASSERT_TRUE(pumpUntilDone([&] { return (picture = findByText(peerState(), "the view from here")) != nullptr; }, 30000));
  EXPECT_EQ(picture->type, "image");
  ASSERT_TRUE(picture->media.has_value());
  const std::string pictureId = picture->id;
  ASSERT_TRUE(pumpUntilDone([&] { return other->list().rowOf(pictureId) != nullptr; }));
  auto& pictureBubble = vantrel::chatMessageRowOf(*other->list().rowOf(pictureId))->bubble();
  // The incoming bubble asks for the uploaded picture, and B's store loads it from the server.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto p = pictureBubble.layoutAt(pictureBubble.get_allocated_width());
    return p && !p->images.empty() && !p->images.front().source.empty();
  }));
  EXPECT_FALSE(pictureBubble.input().isMine);
  const auto request = pictureBubble.layoutAt(pictureBubble.get_allocated_width())->images.front();
  // rfind with position 0 tests only for a prefix, so npos means that the source does not start
  // with A's file path. Otherwise B would be showing A's file from the shared disk and no download
  // would be tested.
  EXPECT_EQ(request.source.rfind(jpg.string(), 0), std::string::npos) << "B has no local copy: " << request.source;
  // The lookup uses the very request the bubble made, so a picture stored for some other request
  // would not count.
  ASSERT_TRUE(pumpUntilDone([&] { return other->bubbles().images->lookup(request) != nullptr; })) << request.source;
  ASSERT_TRUE(pumpUntilIdle());
  vantrel::AppTheme::light(false).apply();
  mine.list().refreshAll();
  other->list().refreshAll();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  // The reference picture can only match once all movement has ended; a half-finished animation
  // would differ from run to run.
  ASSERT_TRUE(pumpUntilStill(*window_));
  EXPECT_TRUE(testsupport::looksLikeReference(*window_, "tests/application/screens/chat/reference", "chat",
                                              "chat_two_sides_light"));
  vantrel::AppTheme::dark().apply();
  mine.list().refreshAll();
  other->list().refreshAll();
  shot("chat_two_sides_dark");
  // The theme is shared by the whole process, so the light one is put back for the tests that
  // follow.
  vantrel::AppTheme::light(false).apply();
  mine.list().refreshAll();
  other->list().refreshAll();
}

TEST_F(ChatScreenGuiTest, ALongPressOnTheTitleAsksThenNudgesAndTheCooldownIsShownNextTime) {
  vantrel::resetNudgeCooldownsForTesting();
  // The cooldown is the process's: a later test's nudge must not find this one's.
  testsupport::OnScopeExit restore([] { vantrel::resetNudgeCooldownsForTesting(); });
  signIn();
  const auto conv = newGroup("nudge");
  connectOther();
  int heard = 0;
  auto sub = other_->events("nudge:received").listen([&](const nlohmann::json& p) {
    // Counts only nudges for this conversation, so one from elsewhere cannot disturb the exact
    // counts below.
    if (p.value("conversationId", "") == conv) ++heard;
  });
  open(conv);
  auto& screen = openScreen(conv);
  // Looks at the topmost modal layer on each call and gives null when there is none or when it
  // holds something other than a dialog, so it serves for waiting both for opening and for
  // closing.
  auto sheet = [] {
    auto* layer = vantrel::ModalLayer::top();
    return layer ? dynamic_cast<vantrel::AppDialog*>(layer->child()) : nullptr;
  };
  // Declined: nothing goes out.
  screen.nudge();
  ASSERT_TRUE(pumpUntilDone([&] { return sheet() != nullptr; }));
  EXPECT_FALSE(sheet()->hasMessage()) << "no cooldown runs yet";
  vantrel::closeAppDialog(false);
  ASSERT_TRUE(pumpUntilDone([&] { return sheet() == nullptr; }));
  // Confirmed: the other member hears it, and the toast says so.
  screen.nudge();
  ASSERT_TRUE(pumpUntilDone([&] { return sheet() != nullptr; }));
  vantrel::closeAppDialog(true);
  ASSERT_TRUE(pumpUntilDone([&] { return heard == 1; }));
  // A toast from something else may be showing at first, so the text is part of the wait.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == "Nudge sent";
  }));
  // The next sheet tells how long the cooldown still runs, and counts it down.
  screen.nudge();
  ASSERT_TRUE(pumpUntilDone([&] { return sheet() != nullptr; }));
  EXPECT_TRUE(sheet()->hasMessage());
  const std::string first = sheet()->messageText();
  EXPECT_NE(first.find("You can nudge again in"), std::string::npos) << first;
  EXPECT_TRUE(pumpUntilDone([&] { return sheet()->messageText() != first; })) << "the countdown stood still";
  vantrel::closeAppDialog(false);
  ASSERT_TRUE(pumpUntilDone([&] { return sheet() == nullptr; }));
  // Three sheets were opened and one was confirmed, so exactly one nudge may have reached the
  // other member.
  EXPECT_EQ(heard, 1);
}

TEST_F(ChatScreenGuiTest, ATapOnAReplyQuoteOpensItsPopupAndGoesToTheMessage) {
  signIn();
  const auto conv = newGroup("quotes");
  const auto quoted = peerSays(conv, "the quoted words");
  for (int i = 0; i < 3; ++i) peerSays(conv, "later " + std::to_string(i));
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 4; }));
  screen.runMessageAction(vantrel::ChatScreen::MessageAction::reply, quoted);
  screen.composer().field().setValue({"answering", 0, 0});
  screen.composer().controller().onEnter(vantrel::ComposerController::EnterKind::plain);
  const vantrel::Message* answer = nullptr;
  // Waits until the answer is no longer pending before its id is taken, as the row is looked up by
  // that id from here on.
  ASSERT_TRUE(pumpUntilDone([&] { return (answer = findByText(state(conv), "answering")) != nullptr && !answer->pending; }));
  const std::string answerId = answer->id;
  ASSERT_TRUE(pumpUntilDone([&] { return rowTextOf(screen, answerId) == "answering"; }));
  auto& bubble = vantrel::chatMessageRowOf(*screen.list().rowOf(answerId))->bubble();
  // The layout is asked for at the allocated width, so the bubble must have been laid out and
  // painted first.
  ASSERT_TRUE(pumpUntilPainted(bubble));
  const auto plan = bubble.layoutAt(bubble.get_allocated_width());
  // Points into plan's list of hits, so plan has to be kept for as long as quote is used; both
  // taps below read its rectangle.
  const vantrel::BubbleHit* quote = nullptr;
  for (const auto& h : plan->hits)
    if (h.kind == vantrel::BubbleHit::reply) quote = &h;
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->value, quoted);
  // The quoted message is loaded: the popup shows its sender and text.
  ASSERT_TRUE(bubble.activateAt(quote->rect.x + 4, quote->rect.y + 4));
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::ChatReplyPreviewPopup::current() != nullptr; }));
  auto* popup = vantrel::ChatReplyPreviewPopup::current();
  EXPECT_EQ(popup->senderShown(), "Demo Two");
  EXPECT_TRUE(holdsLabel(*popup, "the quoted words"));
  EXPECT_EQ(popup->goToButton().get_tooltip_text(), "Go to message");
  // The popup fades in; the picture is taken only when it is practically opaque.
  ASSERT_TRUE(pumpUntilDone([&] { return popup->get_opacity() > 0.99; }));
  shot("chat_reply_preview");
  // A tap on the barrier closes it without a jump.
  vantrel::ModalLayer::top()->tapBarrier();
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::ChatReplyPreviewPopup::current() == nullptr; }));
  // This check gives the highlight at the end its meaning: the row is not highlighted yet, so only
  // the button can have caused it.
  EXPECT_FALSE(rowHighlighted(quoted));
  // Go to: the popup closes and the quoted message is revealed and highlighted.
  ASSERT_TRUE(bubble.activateAt(quote->rect.x + 4, quote->rect.y + 4));
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::ChatReplyPreviewPopup::current() != nullptr; }));
  vantrel::ChatReplyPreviewPopup::current()->goToButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return rowHighlighted(quoted); }));
  // The closed layer frees the popup on a later turn.
  EXPECT_TRUE(pumpUntilDone([&] { return vantrel::ChatReplyPreviewPopup::current() == nullptr; }));
}

// Escape as the window gets it from the keyboard: to the window, then down to its focus widget.
void pressEscape(Gtk::Window& window) {
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  // The event takes its own reference to the window because gdk_event_free gives one back.
  ev->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  ev->key.keyval = GDK_KEY_Escape;
  ev->key.send_event = TRUE;
  ev->key.time = GDK_CURRENT_TIME;
  // GTK expects an input event to name its device, and one made by hand has none until it is set
  // here.
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  // Goes through GTK's main dispatch and not straight to a widget, so the window's own key
  // handling gets its turn as it does with a real key.
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

TEST_F(ChatScreenGuiTest, ATapOnTheMessageListClosesTheOpenPanelAndAScrollOrDragDoesNot) {
  signIn();
  const auto conv = newGroup("list taps");
  for (int i = 0; i < 2; ++i) peerSays(conv, "line " + std::to_string(i));
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 2; }));
  auto& list = screen.list().view();
  ASSERT_TRUE(pumpUntilPainted(list));
  GdkWindow* input = list.get_window()->gobj();
  // Above the two messages at the newest end the list is empty.
  const double x = list.get_allocated_width() / 2.0, y = 40;
  using Panel = vantrel::ComposerView::Panel;
  struct Case {
    const char* name;
    std::function<void()> gesture;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"wheel scroll", [&] { testsupport::sendScroll(GTK_WIDGET(list.gobj()), GDK_SCROLL_UP); }, false},
      {"drag", [&] { testsupport::dragDown(input, x, y, 120); }, false},
      {"tap",
       [&] {
         testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
         // Released one pixel away from the press: such a small slip still has to count as a tap
         // and not as a drag.
         testsupport::sendButton(input, GDK_BUTTON_RELEASE, x + 1, y + 1);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scroll and the drag must leave the panel open, so the next case finds it already there.
    // The button is clicked only when the panel is closed, and the assertion below holds the
    // starting point for each case.
    if (screen.composer().openPanel() == Panel::none) screen.composer().emojiButton().clicked();
    ASSERT_EQ(screen.composer().openPanel(), Panel::emoji);
    c.gesture();
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(screen.composer().openPanel(), c.closes ? Panel::none : Panel::emoji);
  }
  // Closing the panel by a tap on the list must not move the focus into the text field.
  EXPECT_FALSE(screen.composer().field().textView().has_focus());
  // With no panel open a tap changes nothing.
  testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(screen.composer().openPanel(), Panel::none);
}

TEST_F(ChatScreenGuiTest, EscapeClosesTheOpenComposerPanelFirstAndThenLeavesTheChat) {
  signIn();
  const auto conv = newGroup("escape");
  peerSays(conv, "hello");
  open(conv);
  // Here the navigator creates the chat page itself, unlike in the tests that build the screen by
  // hand, so the features are registered before the page is pushed.
  vantrel::ensureFeaturesRegistered();
  testsupport::chatpage::NavigatorStack nav(*host_, "ChatEscapeHome");
  window_->show_all();
  // The push is not waited for; the test goes on and polls the navigator until the page is mapped.
  vantrel::pushChatPage(vantrel::appNavigator(), conv).detach();
  vantrel::ChatScreen* chat = nullptr;
  const auto chatOnTop = [&] {
    const auto* top = vantrel::appNavigator().top();
    return top && top->page.type == "ChatScreen";
  };
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* top = vantrel::appNavigator().top();
    chat = top ? dynamic_cast<vantrel::ChatScreen*>(top->widget) : nullptr;
    return chat && chat->get_mapped() && chat->composer().get_mapped();
  }));
  auto& composer = chat->composer();
  // Runs the same steps for two different panels by way of pointers to the button accessors.
  for (const auto button : {&vantrel::ComposerView::emojiButton, &vantrel::ComposerView::attachButton}) {
    (composer.*button)().clicked();
    ASSERT_NE(composer.openPanel(), vantrel::ComposerView::Panel::none);
    // The focus is put where a typing user would have it, so Escape has to close the panel even
    // though the text field is the focus widget.
    window_->set_focus(composer.field().textView());
    pressEscape(*window_);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(composer.openPanel(), vantrel::ComposerView::Panel::none);
    // One Escape may do only one thing: the panel is gone, but the chat must still be there.
    EXPECT_TRUE(chatOnTop());
  }
  // Nothing open: the next Escape leaves the chat.
  pressEscape(*window_);
  // Asks only the navigator, because the chat page may already be destroyed at this point and must
  // not be touched through chat or composer.
  EXPECT_TRUE(pumpUntilDone([&] { return !chatOnTop(); }));
}

}  // namespace

TEST_F(ChatScreenGuiTest, AnArrivingMessageEntersOnceAndADeletedOneFadesIntoItsPlaceholder) {
  signIn();
  const auto conv = newGroup("motion");
  const auto history = peerSays(conv, "said before the page opened");
  open(conv);
  auto& screen = openScreen(conv);
  // The first page is in: a message arriving while it loads belongs to it and does not enter.
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(history) != nullptr && !state(conv).loading; }));
  // The ledger keeps the motion by message id and apart from the row widgets, so a rebuilt row can
  // tell that its message has already entered.
  const auto& ledger = screen.bubbles().motion;
  EXPECT_FALSE(ledger.contains(history));  // history does not move
  // Two lines of text make this bubble taller than the one-line placeholder, which the height
  // comparison at the end relies on.
  const auto fresh = peerSays(conv, "just arrived\nwith a second line");
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(fresh) != nullptr && ledger.contains(fresh); }));
  EXPECT_NE(ledger.at(fresh).enterStartUs, 0);
  auto* bubble = bubbleOf(fresh);
  ASSERT_TRUE(bubble->motion().typingSlotHeight.has_value());  // the newest incoming takes the typing slot
  // At rest means that no motion is running, both progress values have reached 1, and the row's
  // real height is the laid-out height rounded up to whole pixels. A row stuck at an in-between
  // height therefore fails.
  auto restsAt = [&](vantrel::MessageBubbleRow* b) {
    return !b->moving() && b->enterProgress() == 1 && b->deleteProgress() == 1 &&
           b->get_allocated_height() == static_cast<int>(std::ceil(b->layoutAt(b->get_allocated_width())->height));
  };
  ASSERT_TRUE(pumpUntilDone([&] { return restsAt(bubbleOf(fresh)); }));
  const auto started = ledger.at(fresh).enterStartUs;
  // A rebuild of the rows binds it again without a second entrance.
  screen.list().refreshAll();
  ASSERT_TRUE(pumpUntilIdle());
  // The same start time as before the rebuild proves that the entrance was not started again; a
  // second one would have put in a later time.
  EXPECT_EQ(ledger.at(fresh).enterStartUs, started);
  EXPECT_FALSE(bubbleOf(fresh)->moving());
  // Deleted elsewhere while shown: the old bubble gives way to the placeholder, then rests.
  const int before = bubbleOf(fresh)->get_allocated_height();
  peerDeletes(fresh);
  ASSERT_TRUE(pumpUntilDone([&] { return ledger.at(fresh).deleteStartUs != 0; }));
  // The deleted flag is part of the wait because the old bubble was at rest too and would satisfy
  // restsAt by itself. The bubble is looked up each time, as its row may have been replaced.
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(fresh) && bubbleOf(fresh)->input().message->deleted && restsAt(bubbleOf(fresh)); }));
  EXPECT_LT(bubbleOf(fresh)->get_allocated_height(), before);
  EXPECT_EQ(rowText(fresh), "This message was deleted");
}
