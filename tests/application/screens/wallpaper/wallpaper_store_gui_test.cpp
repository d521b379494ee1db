// The wallpaper store under Xvfb against the devserver: the catalog's rows, a tap that downloads
// and opens the sheet, "Use alone", "Add to rotation" and "Remove wallpaper" with what the server
// then holds, a hostile catalog that writes nothing outside the wallpaper folder, and an empty or
// failed catalog that removes no kept file. Screenshots in test-artifacts/wallpaper/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/screens/wallpaper/wallpaper_store_screen.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/widgets/appearance/chat_look_options_panel.h"
#include "application/core/appearance/appearance_feature.h"
#include "application/core/chat/bubbles/bubble_outline_settings.h"
#include "platform/prefs/preferences.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
namespace fs = std::filesystem;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// A fixture for the store page that works with real files in the wallpaper folder and with
// devserver answers a test can replace. Tests act through the page and then check three places:
// the tiles, the files on disk, and the conversation's state as the server reports it.
class WallpaperStoreGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The base goes first because it provides server_. The folder is emptied since a picture left in
  // it would count as downloaded, and then its tile wouldn't offer "Download". With the error_code
  // overload a folder that doesn't exist is no failure.
  void SetUp() override {
    HomeGuiFixture::SetUp();
    std::error_code ec;
    fs::remove_all(chatWallpapersDirectory(), ec);
    server_->call("POST", "/api/dev/chat-backgrounds", json::object());
  }
  // The canned answers are taken off before the base fixture is torn down, while server_ can still
  // be called.
  void TearDown() override {
    server_->call("POST", "/api/dev/chat-backgrounds", json::object());
    HomeGuiFixture::TearDown();
  }
  // Gives the id of the direct conversation between the signed-in user and demo2. The requests
  // carry token_, so it is called after signIn().
  std::string direct() {
    std::string other;
    const json users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    for (const auto& u : users)
      if (u["email"] == "demo2@example.com") other = u["id"];
    return server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  }
  // The conversation id travels as the route's argument. This waits only until the page is
  // visible, not until the catalog is in, because one test expects "rows" and the other "failed"
  // next.
  WallpaperStoreScreen* openStore(const std::string& conv) {
    pushAppPage(appNavigator(), AppPage{"WallpaperStoreScreen", conv}).detach();
    WallpaperStoreScreen* store = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (store = dynamic_cast<WallpaperStoreScreen*>(app_->visiblePage())) != nullptr; }));
    return store;
  }
  json meState(const std::string& conv) {
    return server_->call("GET", "/api/conversations/" + conv + "/me-state", nullptr, token_);
  }
  // A picture can have more than one tile, so tilesOf() returns a list; the last is used here, and
  // null stands for no tile at all.
  WallpaperStoreTile* tile(WallpaperStoreScreen& s, const std::string& id) {
    const auto tiles = s.tilesOf(id);
    return tiles.empty() ? nullptr : tiles.back();
  }
  void click(Gtk::Widget& w) { testsupport::clickWidget(GTK_WIDGET(w.gobj())); }
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// Follows one conversation through its wallpaper states: none, a single picture, a rotation of
// two, and none again. The pointers lake and night are kept throughout, so the test relies on the
// page updating its tiles in place as the state changes.
TEST_F(WallpaperStoreGuiTest, UseAloneAddToRotationAndRemoveSendWhatTheServerThenHolds) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  showHome();
  const std::string conv = direct();
  auto* store = openStore(conv);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return store->shownView() == "rows"; }));
  // The demo's last pictures were uploaded before this device's first catalog: nothing is new.
  EXPECT_EQ(store->rowTitles(), (std::vector<std::string>{"Nature", "City"}));
  auto* lake = tile(*store, "photo:nature/lake.png");
  ASSERT_NE(lake, nullptr);
  EXPECT_EQ(lake->labelText(), "Download");
  // Before its download a tile shows the store's thumbnail, which is no wallpaper file.
  ASSERT_TRUE(pumpUntilDone([&] { return lake->hasPicture(); }));
  // Having a picture to show isn't the same as being downloaded: the id has a local path only once
  // the full file is in the wallpaper folder.
  EXPECT_FALSE(localPathForWallpaperId("photo:nature/lake.png"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_light", "wallpaper");

  // Not downloaded: a tap downloads it and opens the sheet.
  click(*lake);
  // The sheet's buttons are clicked by position, so the test waits until the sheet has settled
  // before aiming at them.
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  EXPECT_EQ(store->sheetImage(), std::optional<std::string>("photo:nature/lake.png"));
  EXPECT_TRUE(localPathForWallpaperId("photo:nature/lake.png"));
  EXPECT_EQ(lake->labelText(), "Downloaded");
  EXPECT_TRUE(lake->downloading()) << "its spinner stays until the sheet that followed closes";
  EXPECT_FALSE(store->removeButton().get_visible()) << "not the current wallpaper yet";
  click(store->useAloneButton());
  // A closed sheet alone isn't enough; busy() has to be false too before the server is asked what
  // it holds.
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown() && !store->busy(); }));
  EXPECT_FALSE(lake->downloading());
  EXPECT_EQ(store->useAloneButton().get_label(), "Use alone");
  json me = meState(conv);
  EXPECT_EQ(me["wallpaperId"], "photo:nature/lake.png");
  // A single wallpaper is stored without a rotation list. A missing key and a null one mean the
  // same here.
  EXPECT_FALSE(me.contains("wallpaperIds") && !me["wallpaperIds"].is_null());
  // The sheet's look controls weren't touched, so these are its starting values: white at 0.3.
  EXPECT_EQ(me["wallpaperDimTint"], "white");
  EXPECT_DOUBLE_EQ(me["wallpaperOpacity"].get<double>(), 0.3);
  // The tile's mark follows the conversation's state, which can reach the page later than the end
  // of the write, so it is waited for.
  ASSERT_TRUE(pumpUntilDone([&] { return lake->current(); }));

  // A second picture joins the first in the rotation.
  auto* night = tile(*store, "photo:city/night_lights.png");
  ASSERT_NE(night, nullptr);
  click(*night);
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  click(store->addToRotationButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown() && !store->busy(); }));
  me = meState(conv);
  // The picture used alone becomes the first of the rotation and stays wallpaperId; the new one
  // goes behind it. With two plain strings in the braces json makes an array; it would make an
  // object only if both elements were pairs.
  EXPECT_EQ(me["wallpaperIds"], (json{"photo:nature/lake.png", "photo:city/night_lights.png"}));
  EXPECT_EQ(me["wallpaperId"], "photo:nature/lake.png");
  // No interval was chosen, so a new rotation starts at 60 seconds.
  EXPECT_EQ(me["wallpaperRotateSeconds"], 60);
  ASSERT_TRUE(pumpUntilDone([&] { return night->inRotation(); }));
  // Again: nothing new is added.
  click(*night);
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  click(store->addToRotationButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown() && !store->busy(); }));
  EXPECT_EQ(meState(conv)["wallpaperIds"].size(), 2u);

  // The current one's sheet offers the removal, which drops the rotation on the server too.
  click(*lake);
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  // The same button was hidden in this picture's first sheet. It shows now because lake.png is the
  // wallpaperId.
  EXPECT_TRUE(store->removeButton().get_visible());
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetSettled(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_sheet_light", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_sheet_dark", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
  click(store->removeButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown() && !store->busy(); }));
  me = meState(conv);
  EXPECT_TRUE(!me.contains("wallpaperId") || me["wallpaperId"].is_null()) << me.dump();
  EXPECT_TRUE(!me.contains("wallpaperIds") || me["wallpaperIds"].is_null()) << me.dump();
  // The removal was pressed in lake's sheet, yet night loses its mark too, as the whole list went
  // with it.
  ASSERT_TRUE(pumpUntilDone([&] { return !lake->current() && !night->inRotation(); }));

  // The chat look panel: device-wide choices, stored at once.
  auto& look = store->lookPanel();
  EXPECT_FALSE(look.belowHeaderSwitch().get_active()) << "edge to edge on a first start";
  look.belowHeaderSwitch().set_active(true);
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(wallpaperFitModeProvider) == WallpaperFitMode::belowHeader; }));
  // The provider changes first and the stored preference may follow later, so each has its own
  // wait. Comparing with an optional true also rules out a key that was never written.
  ASSERT_TRUE(pumpUntilDone([&] {
    return platform::prefs::Preferences::instance().getBool("chat_wallpaper_fit_below_header") == std::optional<bool>(true);
  }));
  EXPECT_FALSE(look.outlineControlsShown());
  // The width and colour buttons are shown only while the outline is on, so the switch has to come
  // before the clicks on them.
  look.outlineSwitch().set_active(true);
  ASSERT_TRUE(pumpUntilDone([&] { return look.outlineControlsShown(); }));
  click(look.widthButton(false));
  click(look.colourButton(BubbleOutlineColor::black));
  // Waits for the three values together, as each came from a separate control. The button for
  // false is the one that sets a width of 0.5.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& o = container_.read(bubbleOutlineSettingsProvider);
    return o.enabled && o.width == 0.5 && o.color == BubbleOutlineColor::black;
  }));
  look.outlineSwitch().set_active(false);
  ASSERT_TRUE(pumpUntilDone([&] { return !look.outlineControlsShown(); }));
}

// Runs one open page through three catalogs: a failed one, one without categories, and one with
// odd file names. The order matters, because the last removes the kept file that the first two
// must leave alone.
TEST_F(WallpaperStoreGuiTest, AHostileCatalogWritesNothingOutsideAndAnEmptyOrFailedOneRemovesNoFile) {
  // A kept file that no catalog lists.
  fs::create_directories(chatWallpapersDirectory() / "old");
  { std::ofstream(chatWallpapersDirectory() / "old" / "kept.png") << "x"; }
  // Three entries have names that aren't plain file names: an absolute path, one that climbs a
  // folder, and one with a backslash. Joining an absolute path with the filesystem "/" operator
  // drops everything before it, so the folder followed by "/etc/x" is just /etc/x. The fourth
  // entry is ordinary and shows that the rest of the catalog is still used.
  const json hostile = {{"categories",
                         {{{"id", "cats"},
                           {"images",
                            {{{"id", "photo:cats//etc/x"}, {"file", "/etc/x"}, {"url", "/api/chat-backgrounds/file/cats/x"}},
                             {{"id", "photo:cats/../x"}, {"file", "../x"}},
                             {{"id", "photo:cats/a\\b"}, {"file", "a\\b"}},
                             {{"id", "photo:cats/ok.png"}, {"file", "ok.png"}, {"url", "/api/chat-backgrounds/file/cats/ok.png"}}}}}}}};
  // Set before the page opens, so that its very first load is the one that fails.
  server_->call("POST", "/api/dev/chat-backgrounds", {{"status", 500}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  const std::string conv = direct();
  auto* store = openStore(conv);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return store->shownView() == "failed"; }));
  EXPECT_TRUE(fs::exists(chatWallpapersDirectory() / "old" / "kept.png")) << "a failed load removes nothing";

  server_->call("POST", "/api/dev/chat-backgrounds", {{"body", json::object()}});
  // A new answer on the server isn't noticed by itself; invalidating the provider makes the open
  // page load the catalog again.
  container_.invalidate(chatBackgroundCatalogProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return store->shownView() == "empty"; }));
  EXPECT_TRUE(fs::exists(chatWallpapersDirectory() / "old" / "kept.png")) << "an empty one neither";

  server_->call("POST", "/api/dev/chat-backgrounds", {{"body", hostile}});
  container_.invalidate(chatBackgroundCatalogProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return store->shownView() == "rows"; }));
  // The catalog gives only the id "cats", so the row's title is made from it with a capital
  // letter.
  EXPECT_EQ(store->rowTitles(), (std::vector<std::string>{"Cats"}));
  EXPECT_TRUE(store->tilesOf("photo:cats//etc/x").empty());
  EXPECT_TRUE(store->tilesOf("photo:cats/../x").empty());
  auto* ok = tile(*store, "photo:cats/ok.png");
  ASSERT_NE(ok, nullptr);
  click(*ok);
  // The sheet opens after the download, so by now the file has been written and the checks on the
  // disk below mean something.
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  EXPECT_FALSE(fs::exists("/etc/x"));
  EXPECT_FALSE(fs::exists(chatWallpapersDirectory().parent_path() / "x"));
  EXPECT_TRUE(fs::exists(chatWallpapersDirectory() / "cats" / "ok.png"));
  // This catalog has usable entries and doesn't list old/kept.png, so the file goes. That is the
  // difference from the two loads before, which gave nothing to compare the folder with.
  EXPECT_FALSE(fs::exists(chatWallpapersDirectory() / "old" / "kept.png")) << "a real catalog prunes what left it";
}

}  // namespace
