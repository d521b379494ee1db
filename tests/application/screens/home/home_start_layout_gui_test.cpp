// How the home builds its layout: at once when it comes into a window that is laid out already
// (its first frame is the built layout, not an empty page), and the pages of the tabs that do
// not show (the compact Media Bank and Notes, the expanded Server page) only when their tab
// first shows.
#include "tests/application/screens/home/home_screen_gui_fixture.h"

#include "application/screens/admin/stats_screen.h"
#include "application/screens/journal/notes_screen.h"
#include "application/screens/media/media_bank_hub_screen.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
using namespace home_screen_gui;

TEST_F(HomeGuiTest, HomeComingIntoALaidOutWindowDrawsItsBuiltLayoutInItsFirstFrame) {
  layout(AppLayoutPreference::desktop);
  mountApp();  // the splash, painted: the window has its size
  // What each frame of the window shows once the home is the page.
  int homeFrames = 0;
  bool firstHadLayout = false;
  auto watch = window_->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
        if (home && home->get_mapped() && homeFrames++ == 0) firstHadLayout = home->rail() && home->homeList();
        return false;
      },
      false);
  // Each realize of a home: the built layout is realized once, not taken out of the window and
  // realized again when the signed-out chrome goes.
  int homeRealized = 0;
  const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      realize, 0,
      +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
        auto* widget = Glib::wrap(GTK_WIDGET(g_value_get_object(&params[0])));
        if (dynamic_cast<HomeScreen*>(widget)) ++*static_cast<int*>(data);
        return TRUE;
      },
      &homeRealized, nullptr);
  signIn("demo1@example.com");
  ASSERT_TRUE(pumpUntilDone([&] { return homeFrames > 0; }));
  EXPECT_TRUE(firstHadLayout) << "the home's first frame showed the page without its layout";
  auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->model().expanded());
  EXPECT_TRUE(pumpUntilDone([&] { return home->conversationsDrawn(); }));
  g_signal_remove_emission_hook(realize, hook);
  EXPECT_EQ(homeRealized, 1);
  watch.disconnect();
}

TEST_F(HomeGuiTest, ATabsPageIsMadeWhenTheTabFirstShowsAndKeptAfter) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  auto& home = showHome();
  ASSERT_TRUE(pumpUntilDone([&] { return home.homeList() != nullptr; }));
  ASSERT_TRUE(pumpUntilIdle());
  auto any = [](auto&) { return true; };
  auto mapped = [](auto& w) { return w.get_mapped(); };
  EXPECT_EQ(findWidget<MediaBankHubScreen>(&home, any), nullptr) << "made before its tab showed";
  EXPECT_EQ(findWidget<NotesScreen>(&home, any), nullptr) << "made before its tab showed";

  home.selectTab(1);
  MediaBankHubScreen* hub = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (hub = findWidget<MediaBankHubScreen>(&home, mapped)) != nullptr; }));
  EXPECT_EQ(findWidget<NotesScreen>(&home, any), nullptr);
  home.selectTab(2);
  ASSERT_TRUE(pumpUntilDone([&] { return findWidget<NotesScreen>(&home, mapped) != nullptr; }));
  home.selectTab(1);
  ASSERT_TRUE(pumpUntilDone([&] { return findWidget<MediaBankHubScreen>(&home, mapped) != nullptr; }));
  EXPECT_EQ(findWidget<MediaBankHubScreen>(&home, mapped), hub) << "the tab's page was made again";
  home.selectTab(0);

  // The expanded layout's Server tab.
  layout(AppLayoutPreference::desktop);
  ASSERT_TRUE(pumpUntilDone([&] { return home.rail() != nullptr && home.model().expanded(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(findWidget<StatsScreen>(&home, any), nullptr) << "the Server page was made before its tab showed";
  home.selectTab(1);
  StatsScreen* stats = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (stats = findWidget<StatsScreen>(&home, mapped)) != nullptr; }));
  EXPECT_TRUE(stats->embedded()) << "inside the home: no back button of its own";
  home.selectTab(0);
}
