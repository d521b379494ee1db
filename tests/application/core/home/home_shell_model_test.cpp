// The home shell's back rule, tab limits and bar visibility.
#include <gtest/gtest.h>

#include "application/core/home/home_shell_model.h"

using namespace vantrel;

// One back does one step, tried in this order: on the expanded layout clear the selection, then
// return to tab 0, and otherwise report it as not handled. That is why tab 1 with a selection
// stays on tab 1 after the first back.
TEST(HomeShellModel, BackRules) {
  struct Case {
    const char* what;
    bool expanded;
    int tab;
    std::optional<std::string> selection;
    bool handled;
    int tabAfter;
    bool selectionAfter;
  } cases[] = {
      {"expanded, chat selected", true, 0, "c1", true, 0, false},
      {"expanded, tab 1 with a kept selection", true, 1, "c1", true, 1, false},
      {"expanded, tab 1", true, 1, std::nullopt, true, 0, false},
      {"expanded root", true, 0, std::nullopt, false, 0, false},
      {"compact on Notes", false, 2, std::nullopt, true, 0, false},
      {"compact on Media Bank", false, 1, std::nullopt, true, 0, false},
      {"compact root", false, 0, std::nullopt, false, 0, false},
  };
  for (const auto& c : cases) {
    HomeShellModel m;
    // The layout is set before the tab because the tab is limited by the layout in force at that
    // moment: tab 2 exists only on the compact one.
    m.setExpanded(c.expanded);
    m.setTab(c.tab);
    m.select(c.selection);
    EXPECT_EQ(m.handleBack(), c.handled) << c.what;
    EXPECT_EQ(m.tab(), c.tabAfter) << c.what;
    EXPECT_EQ(m.selection().has_value(), c.selectionAfter) << c.what;
  }
}

// The bottom bar is hidden while a chat is selected on the expanded home. The first back clears
// the selection and brings the bar back; the second finds nothing to undo and returns false.
TEST(HomeShellModel, TwoBacksFromASelectedChatOnTheExpandedHome) {
  HomeShellModel m;
  m.setExpanded(true);
  m.select("c1");
  EXPECT_FALSE(m.bottomBarVisible());
  EXPECT_TRUE(m.handleBack());
  EXPECT_TRUE(m.bottomBarVisible());
  EXPECT_FALSE(m.handleBack()) << "the home route is never popped";
}

TEST(HomeShellModel, LayoutChangesKeepOrLimitTheTab) {
  HomeShellModel m;
  m.setTab(2);  // Notes
  m.setExpanded(true);
  EXPECT_EQ(m.tab(), 1) << "Notes becomes Server";
  m.setExpanded(false);
  // Tab 2 is not remembered: once the expanded layout has cut it to 1, returning to compact leaves
  // it at 1.
  EXPECT_EQ(m.tab(), 1) << "Server becomes Media Bank";
  m.setTab(7);
  EXPECT_EQ(m.tab(), 2);
  m.setTab(-1);
  EXPECT_EQ(m.tab(), 0);
  EXPECT_EQ(HomeShellModel::maxTabFor(true), 1);
  EXPECT_EQ(HomeShellModel::maxTabFor(false), 2);
}

TEST(HomeShellModel, PanelsRailAndSavedConversation) {
  EXPECT_EQ(homePanelFor(std::nullopt), HomePanel::emptyHome);
  EXPECT_EQ(homePanelFor(std::string("__mediabank__")), HomePanel::mediaBank);
  EXPECT_EQ(homePanelFor(std::string("__notes__")), HomePanel::notes);
  EXPECT_EQ(homePanelFor(std::string("__board__")), HomePanel::board);
  // Only the three known reserved words open their own panels. Any other text, even one in the
  // same underscore form, is taken as a conversation id.
  EXPECT_EQ(homePanelFor(std::string("__other__")), HomePanel::chat);
  HomeShellModel m;
  m.select("c1");
  EXPECT_FALSE(m.railVisible());
  EXPECT_EQ(m.savedConversation(), std::nullopt) << "compact: the chat screen records its own";
  EXPECT_TRUE(m.showingPlainHome());
  m.setExpanded(true);
  // The selection made on the compact layout is kept through the change, so the same model now
  // shows the chat and reports it as the conversation to save.
  EXPECT_TRUE(m.railVisible());
  EXPECT_FALSE(m.showingPlainHome());
  EXPECT_EQ(m.savedConversation(), "c1");
  m.select("__notes__");
  // A reserved word is a valid selection but no conversation, so it must not be saved as one.
  EXPECT_EQ(m.savedConversation(), std::nullopt);
  // An empty string is treated like no selection at all.
  m.select(std::string());
  EXPECT_FALSE(m.selection().has_value());
  m.setTab(1);
  // The rail needs both the expanded layout and tab 0, so moving to tab 1 hides it.
  EXPECT_FALSE(m.railVisible());
}
