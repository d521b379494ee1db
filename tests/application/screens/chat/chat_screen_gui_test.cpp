// The chat page under a real display against the development server: opening a seeded chat at
// its newest end, an incoming message while there and while reading history, older pages at the
// top, a jump far back with its highlight, and search.
#include "tests/application/screens/chat/chat_screen_gui_fixture.h"

#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "application/core/chat/prefs/chat_prefs.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
using namespace chat_screen_gui;

namespace {

TEST_F(ChatScreenGuiTest, OpensAtTheNewestEndAndFollowsOrCountsIncomingMessages) {
  signIn();
  const auto conv = seededChat(120);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.bodyPage() == "list" && !state(conv).messages.empty(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !rowText(state(conv).messages.front().id).empty(); }));
  EXPECT_EQ(rowText(state(conv).messages.front().id), "seed 119");
  EXPECT_FALSE(screen.scrollDownShown());
  EXPECT_EQ(screen.headerTitle(), "seeded");
  // The conversation's notification goes after the first frame.
  EXPECT_TRUE(pumpUntilDone([&] { return vantrel::NotificationService::instance().dismissalsOf(conv) > 0; }));
  shot("chat_open_1280x720");
  // The compact layout, light and dark.
  window_->resize(390, 760);
  ASSERT_TRUE(pumpUntilDone([&] { return window_->get_allocated_width() <= 400; }));
  shot("chat_open_compact_light");
  vantrel::AppTheme::dark().apply();
  screen.list().refreshAll();
  shot("chat_open_compact_dark");
  vantrel::AppTheme::light(false).apply();
  screen.list().refreshAll();
  window_->resize(1280, 720);
  ASSERT_TRUE(pumpUntilDone([&] { return window_->get_allocated_width() > 1000; }));
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd(); }));

  // At the newest end an incoming message sticks there.
  const auto first = peerSays(conv, "hello at the bottom");
  ASSERT_TRUE(pumpUntilDone([&] { return !rowText(first).empty(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd(); }));
  EXPECT_FALSE(screen.scrollDownShown());

  // Reading history: the badge counts what came in below (once the first message's handling ran).
  ASSERT_TRUE(pumpUntilIdle());
  screen.list().scroll().jumpTo(std::min(800.0, screen.list().metrics()->maxExtent / 2));
  ASSERT_TRUE(pumpUntilDone([&] { return screen.scrollDownShown(); }));
  const auto second = peerSays(conv, "while you read");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.scrollDownBadge() == "1"; }));
  EXPECT_GT(screen.list().metrics()->offset, 400);
  shot("chat_scroll_down_badge");
  screen.scrollDownButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !screen.scrollDownShown(); }));
  EXPECT_EQ(rowText(second), "while you read");
}

// The outline, the text size and weight and the compact thumbnails each reach an open chat at
// once, and a change of one keeps the others (a refresh once dropped all but the theme).
TEST_F(ChatScreenGuiTest, TheBubblesFollowTheOutlineTextAndThumbnailPreferencesTogether) {
  signIn();
  const auto conv = seededChat(3);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !rowText(state(conv).messages.front().id).empty(); }));
  const std::string id = state(conv).messages.front().id;
  auto rowHeight = [&] {
    auto* w = screen.list().rowOf(id);
    int minimum = 0, natural = 0;
    if (w) w->get_preferred_height_for_width(std::max(1, w->get_allocated_width()), minimum, natural);
    return natural;
  };
  const int before = rowHeight();
  auto& c = *container_;
  const auto& style = screen.bubbles().style;
  platform::blockOn(platform::state::notifierOf(c, vantrel::bubbleOutlineSettingsProvider).setEnabled(true));
  ASSERT_TRUE(pumpUntilDone([&] { return style.outline.enabled; }));
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontSizeProvider).setSize(22));
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontWeightProvider).setWeight(700));
  ASSERT_TRUE(pumpUntilDone([&] { return style.fontSize == 22 && style.fontWeight == 700; }));
  EXPECT_TRUE(style.outline.enabled) << "the text change kept the outline";
  ASSERT_TRUE(pumpUntilDone([&] { return rowHeight() > before; })) << "the row is planned in the larger text";
  platform::blockOn(platform::state::notifierOf(c, vantrel::compactChatMediaThumbnailsProvider).setCompact(true));
  ASSERT_TRUE(pumpUntilDone([&] { return style.compactThumbs; }));
  auto screenSize = Gdk::Screen::get_default();
  EXPECT_EQ(style.compactCap, std::min(screenSize->get_width(), screenSize->get_height()) >= 600 ? 128 : 120);
  EXPECT_TRUE(style.outline.enabled);
  EXPECT_EQ(style.fontSize, 22);
  platform::blockOn(platform::state::notifierOf(c, vantrel::bubbleOutlineSettingsProvider).setEnabled(false));
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontSizeProvider).setSize(15));
  platform::blockOn(platform::state::notifierOf(c, vantrel::chatBubbleFontWeightProvider).setWeight(500));
  platform::blockOn(platform::state::notifierOf(c, vantrel::compactChatMediaThumbnailsProvider).setCompact(false));
  ASSERT_TRUE(pumpUntilDone([&] { return !style.compactThumbs && style.fontSize == 15 && !style.outline.enabled; }));
}

TEST_F(ChatScreenGuiTest, OlderPagesLoadAtTheTopAndKeepTheVisibleMessageInPlace) {
  signIn();
  const auto conv = seededChat(400);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !state(conv).messages.empty(); }));
  const std::size_t firstPage = state(conv).messages.size();
  ASSERT_LT(firstPage, 400u);
  // Up to the oldest loaded row: the next page loads, and the row that was in view stays put.
  screen.list().scroll().jumpToEnd();
  // The list places its rows for the jump on the next frame, which an idle main loop may precede.
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(pumpUntilPainted(*window_));
  const auto keys = screen.list().scroll().visibleKeys();
  ASSERT_FALSE(keys.empty());
  const std::string anchor = keys.front();
  auto* w = screen.list().rowOf(anchor);
  ASSERT_NE(w, nullptr);
  int xBefore = 0, yBefore = 0;
  w->translate_coordinates(*window_, 0, 0, xBefore, yBefore);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() > firstPage && !state(conv).loadingMore; }));
  ASSERT_TRUE(pumpUntilPainted(*window_));
  w = screen.list().rowOf(anchor);
  ASSERT_NE(w, nullptr);
  int xAfter = 0, yAfter = 0;
  w->translate_coordinates(*window_, 0, 0, xAfter, yAfter);
  EXPECT_NEAR(yAfter, yBefore, 1);
}

TEST_F(ChatScreenGuiTest, JumpToAMessageThreeThousandBackLoadsAndHighlightsIt) {
  signIn();
  const auto conv = seededChat(3200);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd() && !state(conv).messages.empty(); }));
  const auto all = serverMessages(conv);
  std::string target;
  std::optional<vantrel::Timestamp> at;
  for (const auto& m : all)
    if (m["text"] == "seed 150") {
      target = m["id"];
      at = vantrel::Message::fromJson(m).createdAt;
    }
  ASSERT_FALSE(target.empty());
  bool done = false;
  // With its time, as a search result or a reply quote knows it.
  auto jump = [&]() -> platform::Task<void> {
    co_await screen.controller().scrollToMessage(target, at);
    done = true;
  };
  platform::TaskScope scope;
  scope.spawn(jump);
  // The highlight starts as the jump lands and is timed: on a loaded machine it can be over by
  // the time the jump's task reports back, so it is watched for while waiting.
  bool highlighted = false;
  const bool finished = pumpUntilDone([&] {
    highlighted = highlighted || rowHighlighted(target);
    return done;
  }, 60000);
  ASSERT_TRUE(finished);
  ASSERT_TRUE(pumpUntilDone([&] { return highlighted = highlighted || rowHighlighted(target); }));
  EXPECT_EQ(rowText(target), "seed 150");
  auto visible = screen.list().scroll().visibleKeys();
  EXPECT_NE(std::find(visible.begin(), visible.end(), target), visible.end());
  shot("chat_jump_highlight");
  // The highlight goes after its time.
  ASSERT_TRUE(pumpUntilDone([&] { return !rowHighlighted(target); }));
}

TEST_F(ChatScreenGuiTest, SearchPageFindsMarksAndHandsTheMessageBackToJumpTo) {
  signIn();
  const auto conv = newGroup("search");
  peerSays(conv, "the blue Heron flew over another heron");
  for (int i = 0; i < 5; ++i) peerSays(conv, "filler " + std::to_string(i));
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 6; }));
  vantrel::appNavigator().setHomePage({"HomeScreen", ""});
  screen.openSearch();
  const auto* top = vantrel::appNavigator().top();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->page.type, "ChatSearchScreen");
  auto* search = Gtk::make_managed<vantrel::ChatSearchScreen>(top->page);
  host_->remove();
  host_->add(*search);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_EQ(search->bodyState(), "start");
  // The window's focus widget: whether the window itself is active depends on the tests beside this one.
  EXPECT_TRUE(pumpUntilDone([&] { return search->queryField().is_focus(); })) << "the field takes the focus";

  // A filter change before any search, with an empty field, does not search.
  search->chip(vantrel::ChatSearchFilter::text).clicked();
  EXPECT_EQ(search->filter(), vantrel::ChatSearchFilter::text);
  EXPECT_EQ(search->bodyState(), "start");

  // Capitals and spaces around the query find the small letters; both occurrences are marked.
  search->queryField().set_text("  HERON ");
  search->queryField().activate();
  ASSERT_TRUE(pumpUntilDone([&] { return search->bodyState() == "results"; }));
  ASSERT_EQ(search->results().size(), 1u);
  EXPECT_EQ(search->countText(), "1");
  const auto markup = search->cardMarkup(0);
  EXPECT_NE(markup.find(">Heron</span>"), std::string::npos) << markup;
  EXPECT_NE(markup.find(">heron</span>"), std::string::npos) << markup;
  shot("chat_search");

  // Nothing found, then the clear button brings the start view back with the focus.
  search->queryField().set_text("osprey");
  search->queryField().activate();
  ASSERT_TRUE(pumpUntilDone([&] { return search->bodyState() == "none"; }));
  search->clearQuery();
  EXPECT_EQ(search->bodyState(), "start");
  EXPECT_EQ(search->queryField().get_text(), "");
  EXPECT_TRUE(search->queryField().is_focus());

  // A tapped card closes the page with its message, and the chat jumps to it.
  search->queryField().set_text("heron");
  search->searchButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return search->bodyState() == "results" && !search->results().empty(); }));
  const auto target = search->results().front().id;
  auto* row = search->resultList().get_row_at_index(0);
  ASSERT_NE(row, nullptr);
  row->activate();
  host_->remove();
  delete search;
  host_->add(screen);
  window_->show_all();
  EXPECT_NE(vantrel::appNavigator().top() ? vantrel::appNavigator().top()->page.type : "", "ChatSearchScreen");
  ASSERT_TRUE(pumpUntilDone([&] { return rowHighlighted(target); }));
}

}  // namespace
