// The panels above the wallpaper store's rows and its select mode, driven by pointer events under
// Xvfb against the devserver: the current-wallpaper card's dimmer and dim colour, the rotation
// panel's interval, shuffle and removal (each one write, one at a time), the sheet's look
// controls, and select mode with its long press and multi-add. Screenshots in
// test-artifacts/wallpaper/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/data/conversations_notifier.h"
#include "application/l10n/app_localizations.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/screens/wallpaper/wallpaper_category_row.h"
#include "application/screens/wallpaper/wallpaper_dim_controls.h"
#include "application/screens/wallpaper/wallpaper_settings_panels.h"
#include "application/screens/wallpaper/wallpaper_store_screen.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/widgets/appearance/chat_look_options_panel.h"
#include "support/gui_helpers.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
namespace fs = std::filesystem;
using testsupport::pumpUntilDone;

namespace {

// A fixture that starts with a signed-in user and a direct conversation in conv_. Tests set the
// conversation's state through patch(), act on the page with pointer events, and read the result
// back with me(), so what they check is what the server stored and not only what the page shows.
class WallpaperPanelsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The order matters: the base fixture provides the server, the folder and the devserver's
  // switches are reset before the app shows anything, and signing in comes before the requests
  // that send token_.
  void SetUp() override {
    HomeGuiFixture::SetUp();
    std::error_code ec;
    fs::remove_all(chatWallpapersDirectory(), ec);
    server_->call("POST", "/api/dev/chat-backgrounds", json::object());
    server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 1000);
    signIn("demo1@example.com");
    showHome();
    std::string other;
    const json users = server_->call("GET", "/api/users", nullptr, token_)["users"];
    for (const auto& u : users)
      if (u["email"] == "demo2@example.com") other = u["id"];
    conv_ = server_->call("POST", "/api/conversations/direct", {{"userId", other}}, token_)["conversation"]["id"];
  }
  // Both devserver switches go back to normal before the base fixture is torn down, also after a
  // test that left one of them changed.
  void TearDown() override {
    server_->call("POST", "/api/dev/chat-backgrounds", json::object());
    server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
    HomeGuiFixture::TearDown();
  }
  // Writes to the server without going through the page, so the app's copy of the conversation
  // state has to be invalidated to be read again. Before open() this prepares the state; while the
  // page is open it acts like a change from elsewhere.
  void patch(const json& body) {
    server_->call("PATCH", "/api/conversations/" + conv_ + "/prefs", body, token_);
    container_.invalidate(conversationMeStateProvider(conv_));
  }
  json me() { return server_->call("GET", "/api/conversations/" + conv_ + "/me-state", nullptr, token_); }
  // Waits for the rows as well as the page, so tiles can be looked up straight away. After a
  // time-out the result is null only if the store isn't the visible page; it may also be a store
  // whose rows haven't come.
  WallpaperStoreScreen* open() {
    pushAppPage(appNavigator(), AppPage{"WallpaperStoreScreen", conv_}).detach();
    WallpaperStoreScreen* store = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      store = dynamic_cast<WallpaperStoreScreen*>(app_->visiblePage());
      return store && store->shownView() == "rows";
    }));
    return store;
  }
  void click(Gtk::Widget& w) { testsupport::clickWidget(GTK_WIDGET(w.gobj())); }
  // A press and release at fraction t of the slider's track.
  void slideTo(WallpaperDimmerSlider& s, double t) {
    auto [window, x, y] = testsupport::middleOf(GTK_WIDGET(s.gobj()));
    const double w = s.get_allocated_width();
    // The track is inset by 18 px at both ends. On a slider 336 px wide, t = 0.75 gives 18 + 0.75
    // * 300 = 243. There is no motion event: the press alone moves the thumb and the release ends
    // the drag.
    const double at = 18 + t * (w - 36);
    testsupport::sendButton(window, GDK_BUTTON_PRESS, at, y);
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, at, y);
  }
  // A press held until the tile reports its long press, then released.
  void longPress(WallpaperStoreTile& tile, const std::function<bool()>& until) {
    auto [window, x, y] = testsupport::middleOf(GTK_WIDGET(tile.gobj()));
    testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
    // The button is held while the loop runs, until the caller's condition is true. That condition
    // must still be false when the press begins, or the release would follow at once and make it a
    // tap.
    EXPECT_TRUE(pumpUntilDone(until));
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  }
  // Takes the last of the picture's tiles without a check, so the id must be one that the page is
  // showing.
  WallpaperStoreTile& tileOf(WallpaperStoreScreen& s, const std::string& id) { return *s.tilesOf(id).back(); }
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  std::string conv_;
};

TEST(WallpaperSliderMapping, TheTrackSpendsItsFirstHalfOnThirtyPercent) {
  // The last two cases lie outside the track and are held to its ends.
  const struct {
    double t, opacity;
  } cases[] = {{0, 0.01}, {0.25, 0.15}, {0.5, 0.3}, {0.75, 0.65}, {1, 1.0}, {-1, 0.01}, {2, 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(wallpaperSliderToOpacity(c.t), c.opacity) << c.t;
  // The way back: 0.65 is 0.35 above the bend, and 0.35 / 1.4 = 0.25 past the middle gives 0.75.
  // An opacity above 1 is held to the right end.
  EXPECT_DOUBLE_EQ(wallpaperOpacityToSlider(0.65), 0.75);
  EXPECT_DOUBLE_EQ(wallpaperOpacityToSlider(0.3), 0.5);
  EXPECT_DOUBLE_EQ(wallpaperOpacityToSlider(1.7), 1.0);
  EXPECT_EQ(wallpaperOpacityPercent(0.01), "1%");
  EXPECT_EQ(wallpaperOpacityPercent(0.3), "30%");
}

// Takes one conversation from a single wallpaper to a rotation of three and back to a single one.
// The page shows the card for the first and the panel for the second, never both in the states
// checked here, so a reference to either is good only until the state switches.
TEST_F(WallpaperPanelsGuiTest, TheCurrentCardSavesItsDimmerAndTintAndTheRotationPanelItsInterval) {
  patch({{"wallpaperId", "photo:nature/lake.png"}, {"wallpaperOpacity", 0.65}, {"wallpaperDimTint", "gray"}});
  auto* store = open();
  ASSERT_NE(store, nullptr);
  // The card depends on the conversation's state, which may arrive after the catalog's rows that
  // open() waited for.
  ASSERT_TRUE(pumpUntilDone([&] { return store->currentCard() != nullptr; }));
  auto& card = *store->currentCard();
  EXPECT_EQ(store->rotationPanel(), nullptr);
  EXPECT_EQ(card.imageId(), "photo:nature/lake.png");
  EXPECT_DOUBLE_EQ(card.slider().position(), 0.75) << "a stored 0.65 sits at three quarters";
  EXPECT_EQ(card.percentText(), "65%");
  EXPECT_EQ(card.tints().value(), WallpaperDimTint::gray);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));

  // Middle, quarter, far left: each drag end is one write.
  const struct {
    double t, opacity;
    const char* shown;
  } drags[] = {{0.5, 0.3, "30%"}, {0.25, 0.15, "15%"}, {0.0, 0.01, "1%"}};
  for (const auto& d : drags) {
    slideTo(card.slider(), d.t);
    // The text follows the thumb at once, so it is checked without a wait; the write is waited for
    // on the next line.
    EXPECT_EQ(card.percentText(), d.shown);
    // saving() is false before a write starts as well as after it ends, so the server's value is
    // what proves that it happened. The server is asked again on each turn of the wait.
    ASSERT_TRUE(pumpUntilDone([&] { return !card.saving() && me()["wallpaperOpacity"] == d.opacity; })) << d.t;
  }
  // A tint: while its write runs every control is off, so a second tap does nothing.
  click(card.tints().chip(WallpaperDimTint::black));
  // Checked straight after the click and before any wait, while the write is still on its way.
  EXPECT_TRUE(card.saving());
  EXPECT_FALSE(card.tints().is_sensitive());
  click(card.tints().chip(WallpaperDimTint::white));
  ASSERT_TRUE(pumpUntilDone([&] { return !card.saving(); }));
  // Had the second tap counted, white would be stored here.
  EXPECT_EQ(me()["wallpaperDimTint"], "black");
  ASSERT_TRUE(pumpUntilDone([&] { return card.tints().value() == WallpaperDimTint::black; }));
  // Its preview opens the photo's sheet, at the chat's look.
  click(card.previewButton());
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  EXPECT_EQ(store->sheetImage(), std::optional<std::string>("photo:nature/lake.png"));
  // The current photo's sheet opens with the stored look, which is the last drag's 0.01 and the
  // tint just saved, and not with the 30 % and white that other photos start from.
  EXPECT_EQ(store->sheetPercentText(), "1%");
  EXPECT_EQ(store->sheetTints().value(), WallpaperDimTint::black);
  click(store->sheetCloseButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown(); }));

  // A rotation of three, one of which the catalog no longer lists, at 45 s: no chip selected.
  patch({{"wallpaperIds", {"photo:nature/lake.png", "photo:city/night_lights.png", "photo:gone/old.png"}},
         {"wallpaperRotateSeconds", 45}});
  // The list arrived while the page was open, so the card gives way to the panel. The reference
  // card must not be used from here on.
  ASSERT_TRUE(pumpUntilDone([&] { return store->rotationPanel() != nullptr && store->currentCard() == nullptr; }));
  auto& panel = *store->rotationPanel();
  // The photo missing from the catalog still counts and keeps its place, since the ids come from
  // the conversation and not from the catalog.
  EXPECT_EQ(panel.thumbIds().size(), 3u);
  EXPECT_EQ(panel.countText(), "3");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(panel.rotateChipSelected(i)) << i;
  EXPECT_TRUE(panel.shuffleSwitch().get_active()) << "shuffle is on unless switched off";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_rotation_panel_light", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_rotation_panel_dark", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // A known photo opens its sheet; the unknown one does nothing.
  click(*panel.thumbButton("photo:gone/old.png"));
  // Checked at once, with the sheet still closed after the click on the photo that the catalog
  // doesn't know.
  EXPECT_FALSE(store->sheetShown());
  click(*panel.thumbButton("photo:city/night_lights.png"));
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  EXPECT_EQ(store->sheetImage(), std::optional<std::string>("photo:city/night_lights.png"));
  click(store->sheetCloseButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown(); }));

  click(panel.rotateChip(2));
  // Chips are counted from 0, so chip 2 is the third, and it stands for 300 seconds.
  ASSERT_TRUE(pumpUntilDone([&] { return !panel.saving(); }));
  EXPECT_EQ(me()["wallpaperRotateSeconds"], 300);
  // The chip is marked from the conversation's state, which may come back after the write has
  // ended.
  ASSERT_TRUE(pumpUntilDone([&] { return panel.rotateChipSelected(2); }));
  panel.shuffleSwitch().set_active(false);
  // Off has to be stored as an explicit false, because a conversation without the key counts as
  // shuffling.
  ASSERT_TRUE(pumpUntilDone([&] { return !panel.saving() && me()["wallpaperShuffle"] == false; }));

  // The unknown photo is a placeholder that can still be removed; removing one of the last two
  // leaves the other alone, shown by the card.
  ASSERT_NE(panel.removeButton("photo:gone/old.png"), nullptr);
  click(*panel.removeButton("photo:gone/old.png"));
  ASSERT_TRUE(pumpUntilDone([&] { return !panel.saving() && me()["wallpaperIds"].size() == 2; }));
  // The server has the shorter list before the panel does. The next button is clicked by its
  // position, so the panel must have been updated to two photos first.
  ASSERT_TRUE(pumpUntilDone([&] { return panel.thumbIds().size() == 2; }));
  click(*panel.removeButton("photo:city/night_lights.png"));
  // With one photo left there is no rotation any more: the server drops the list, keeps the other
  // photo as wallpaperId, and the card returns in place of the panel.
  ASSERT_TRUE(pumpUntilDone([&] { return store->currentCard() != nullptr; }));
  const json after = me();
  EXPECT_EQ(after["wallpaperId"], "photo:nature/lake.png");
  EXPECT_TRUE(!after.contains("wallpaperIds") || after["wallpaperIds"].is_null()) << after.dump();
  EXPECT_EQ(after["wallpaperDimTint"], "black") << "the rotation's look stays";
}

// Shows that the sheet's controls are only a draft: they change the preview at once, and the
// server hears of them when "Use alone" is pressed.
TEST_F(WallpaperPanelsGuiTest, TheSheetsLookControlsSetWhatUseAloneSends) {
  auto* store = open();
  ASSERT_NE(store, nullptr);
  click(tileOf(*store, "photo:city/bridge.png"));
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetShown() && store->sheetSettled(); }));
  EXPECT_EQ(store->sheetPercentText(), "30%") << "a photo that is not current starts at 30 % and white";
  EXPECT_EQ(store->sheetTints().value(), WallpaperDimTint::white);
  ASSERT_TRUE(pumpUntilDone([&] { return store->sheetPreview().hasPicture(); }));
  slideTo(store->sheetSlider(), 0.75);
  click(store->sheetTints().chip(WallpaperDimTint::gray));
  // Three quarters of the track is an opacity of 0.65, by the mapping tested above.
  EXPECT_EQ(store->sheetPercentText(), "65%");
  EXPECT_EQ(store->sheetPreview().tint(), WallpaperDimTint::gray) << "the preview follows at once";
  EXPECT_FALSE(me().contains("wallpaperId") && !me()["wallpaperId"].is_null()) << "moving the controls saves nothing";
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_sheet_controls_light", "wallpaper");
  click(store->useAloneButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->sheetShown() && !store->busy(); }));
  const json m = me();
  EXPECT_EQ(m["wallpaperId"], "photo:city/bridge.png");
  // The same values that the sheet showed, now stored together with the picture by one press.
  EXPECT_DOUBLE_EQ(m["wallpaperOpacity"].get<double>(), 0.65);
  EXPECT_EQ(m["wallpaperDimTint"], "gray");
}

// Goes through the ways into and out of select mode, then through adding several pictures: once
// with downloads that fail, once with success, and once with nothing new to add.
TEST_F(WallpaperPanelsGuiTest, SelectModeAddsSeveralToTheRotationAndALongPressReplacesTheSelection) {
  auto* store = open();
  ASSERT_NE(store, nullptr);
  // "Select" with nothing selected: 0, both add controls off; the close button leaves.
  click(store->selectButton());
  // Unlike a long press or a tap, this button starts the mode with an empty selection, so a count
  // of 0 doesn't end it by itself.
  EXPECT_TRUE(store->selectMode());
  EXPECT_EQ(store->titleText(), "0 selected");
  EXPECT_FALSE(store->barAddButton().is_sensitive());
  EXPECT_FALSE(store->bottomAddButton().is_sensitive());
  EXPECT_FALSE(store->lookPanel().get_visible()) << "the look panel waits outside select mode";
  click(store->cancelSelectButton());
  EXPECT_FALSE(store->selectMode());
  EXPECT_EQ(store->titleText(), "Wallpaper Store");

  // A long press starts select mode with that image; another long press replaces the selection.
  longPress(tileOf(*store, "photo:nature/lake.png"), [&] { return store->selectMode(); });
  EXPECT_EQ(store->selection(), (std::vector<std::string>{"photo:nature/lake.png"}));
  // Select mode is already on, so waiting for that would be over at once and turn the press into a
  // tap. The wait is for the new selection instead.
  longPress(tileOf(*store, "photo:nature/forest.png"),
            [&] { return store->selection() == std::vector<std::string>{"photo:nature/forest.png"}; });
  EXPECT_FALSE(tileOf(*store, "photo:nature/lake.png").selected());
  // Taps toggle; the last one off leaves select mode.
  click(tileOf(*store, "photo:city/bridge.png"));
  // A tap adds to the selection where the long press replaced it: forest was there, and bridge
  // joined it.
  EXPECT_EQ(store->selection().size(), 2u);
  EXPECT_EQ(store->bottomAddButton().get_label(), "Add to rotation (2)");
  EXPECT_EQ(store->titleText(), "2 selected");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_select_light", "wallpaper");
  click(tileOf(*store, "photo:city/bridge.png"));
  click(tileOf(*store, "photo:nature/forest.png"));
  // Bridge was taken off first, which left forest and kept the mode on; taking off forest emptied
  // the selection and ended it.
  EXPECT_FALSE(store->selectMode());

  // A download failing midway: the earlier image stays downloaded, nothing joins the rotation,
  // the selection stays.
  click(store->selectButton());
  // The order of the taps matters: the pictures join the rotation in that order, as the list
  // checked further down shows.
  click(tileOf(*store, "photo:nature/lake.png"));
  click(tileOf(*store, "photo:city/bridge.png"));
  // Makes the devserver cut downloads short. Lake.png, the first selected, is already affected, as
  // the check on its local path below shows.
  server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "truncate"}});
  click(store->bottomAddButton());
  // multiBusy() may be false before the work has begun too, so the toast is what shows that the
  // attempt is over.
  ASSERT_TRUE(pumpUntilDone([&] { return !store->multiBusy() && testsupport::toastText() == "Couldn't update wallpaper"; }));
  EXPECT_TRUE(store->selectMode());
  // Because the selection stays, the next attempt can start from the add button without choosing
  // the pictures again.
  EXPECT_EQ(store->selection().size(), 2u);
  EXPECT_TRUE(!me().contains("wallpaperIds") || me()["wallpaperIds"].is_null());
  EXPECT_FALSE(localPathForWallpaperId("photo:nature/lake.png")) << "a killed download leaves no file that counts";

  server_->call("POST", "/api/dev/wallpaper-mode", {{"mode", "normal"}});
  // Uses the bar's button where the failed attempt used the bottom one; both work on the same
  // selection.
  click(store->barAddButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->multiBusy() && !store->selectMode(); }));
  EXPECT_EQ(testsupport::toastText(), "Added 2 wallpaper(s) to rotation");
  // Both pictures appear once and in the order they were tapped, so the failed attempt left
  // nothing behind in the list.
  EXPECT_EQ(me()["wallpaperIds"], (json{"photo:nature/lake.png", "photo:city/bridge.png"}));
  EXPECT_TRUE(localPathForWallpaperId("photo:city/bridge.png"));
  ASSERT_TRUE(pumpUntilDone([&] { return store->rotationPanel() != nullptr; }));

  // Both again: nothing new.
  click(store->selectButton());
  click(tileOf(*store, "photo:nature/lake.png"));
  click(tileOf(*store, "photo:city/bridge.png"));
  click(store->bottomAddButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !store->multiBusy() && !store->selectMode(); }));
  // Adding what is already there counts as success: select mode ends as usual and only the message
  // differs.
  EXPECT_EQ(testsupport::toastText(), "Already in rotation");
}

// Replaces the catalog with a row of eight pictures, too wide for the 420 px window, and a row of
// one that fits, so that scrolling can be compared between them.
TEST_F(WallpaperPanelsGuiTest, TheWheelMovesARowSidewaysAndItsChevronsNudgeIt) {
  json cats = json::array();
  for (int i = 0; i < 8; ++i) {
    const std::string file = "cat" + std::to_string(i) + ".png";
    cats.push_back({{"id", "photo:cats/" + file}, {"file", file}, {"url", "/api/chat-backgrounds/file/cats/" + file}});
  }
  // The outer braces make an array with one object in it, the same shape as the cats array built
  // in the loop.
  const json one = {{{"id", "photo:dogs/rex.png"}, {"file", "rex.png"}, {"url", "/api/chat-backgrounds/file/dogs/rex.png"}}};
  server_->call("POST", "/api/dev/chat-backgrounds",
                {{"body", {{"categories", {{{"id", "cats"}, {"images", cats}}, {{"id", "dogs"}, {"images", one}}}}}}});
  // Drops any catalog loaded while the home page was up, so that open() shows the one just set.
  container_.invalidate(chatBackgroundCatalogProvider);
  auto* store = open();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->rowTitles(), (std::vector<std::string>{"Cats", "Dogs"}));
  auto& row = *store->row(0);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  // The argument picks the side: true is the right chevron, false the left. A chevron shows only
  // while there is something to scroll to on its side.
  ASSERT_TRUE(pumpUntilDone([&] { return row.chevronShown(true); }));
  EXPECT_FALSE(row.chevronShown(false)) << "at its start";
  // A vertical turn over the row moves it sideways.
  testsupport::wheelOver(GTK_WIDGET(tileOf(*store, "photo:cats/cat1.png").gobj()), GDK_SCROLL_DOWN);
  // One wheel step is 48 px and is applied at once, so no wait is needed.
  EXPECT_DOUBLE_EQ(row.offset(), 48);
  ASSERT_TRUE(pumpUntilDone([&] { return row.chevronShown(false); }));
  // The right chevron nudges it 220 px.
  click(row.chevron(true));
  // The nudge starts from where the wheel left the row: 48 + 220 = 268. It takes some time to
  // arrive, so the end position is waited for.
  ASSERT_TRUE(pumpUntilDone([&] { return row.offset() == 268; })) << row.offset();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_row_scrolled_light", "wallpaper");
  // A row whose tiles all fit moves nothing.
  auto& fits = *store->row(1);
  EXPECT_FALSE(fits.chevronShown(true));
  testsupport::wheelOver(GTK_WIDGET(tileOf(*store, "photo:dogs/rex.png").gobj()), GDK_SCROLL_DOWN);
  // The offset stays at 0 because there is no room to scroll, even though the same wheel step
  // moved the row above by 48.
  EXPECT_DOUBLE_EQ(fits.offset(), 0);
}

// Sets a wallpaper before opening the store, so that the card is among the translated panels, and
// takes a picture of it in both themes.
TEST_F(WallpaperPanelsGuiTest, TheHungarianStoreShowsItsPanels) {
  patch({{"wallpaperId", "photo:nature/lake.png"}, {"wallpaperOpacity", 0.3}});
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  auto* store = open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return store->currentCard() != nullptr; }));
  EXPECT_EQ(store->titleText(), "Háttérbolt");
  // The page's own texts are translated, but the row titles come from the catalog's categories and
  // stay as they are.
  EXPECT_EQ(store->rowTitles().front(), "Nature");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_card_light_hu", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "wallpaper_store_card_dark_hu", "wallpaper");
}

}  // namespace
