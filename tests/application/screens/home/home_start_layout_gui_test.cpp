// How the home builds its layout: at once when it comes into a window that is laid out already
// (its first frame is the built layout, not an empty page, and its rows' style sheets are in
// before it), and the pages of the tabs that do not show (the compact Media Bank and Notes, the
// expanded Server page) only when their tab first shows.
#include "tests/application/screens/home/home_screen_gui_fixture.h"

#include "application/screens/admin/stats_screen.h"
#include "application/screens/journal/notes_screen.h"
#include "application/screens/media/media_bank_hub_screen.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/weather_ui/home_weather_chip.h"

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

// Its own process (not a shared-process suite): the sheets are installed once a process.
class HomeFirstFrameStylesGuiTest : public HomeGuiTest {};

TEST_F(HomeFirstFrameStylesGuiTest, TheHomesFirstLayoutInstallsNoStyleSheet) {
  // A sheet installed while a frame lays out the rows resets the style of every widget in the
  // window, and the next frame styles and lays out all of it again.
  layout(AppLayoutPreference::desktop);
  mountApp();
  int atRealize = -1, atFirstFrame = -1;
  const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      realize, 0,
      +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
        auto* widget = Glib::wrap(GTK_WIDGET(g_value_get_object(&params[0])));
        if (dynamic_cast<HomeScreen*>(widget)) *static_cast<int*>(data) = styleSheetsInstalled();
        return TRUE;
      },
      &atRealize, nullptr);
  bool chipInFirstFrame = false;
  auto watch = window_->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
        if (home && home->get_mapped() && atFirstFrame < 0) {
          atFirstFrame = styleSheetsInstalled();
          chipInFirstFrame = testsupport::findWidget<HomeWeatherChip>(home, [](HomeWeatherChip&) { return true; }) != nullptr;
        }
        return false;
      },
      false);
  signIn("demo1@example.com");
  ASSERT_TRUE(pumpUntilDone([&] { return atFirstFrame >= 0; }));
  watch.disconnect();
  g_signal_remove_emission_hook(realize, hook);
  ASSERT_GE(atRealize, 0) << "the home was never realized";
  ASSERT_TRUE(chipInFirstFrame) << "the first frame should hold the greeting's weather chip";
  EXPECT_EQ(atFirstFrame, atRealize) << "sheets installed while the home's first frame laid it out";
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
