// The zone screens under Xvfb against the devserver's demo household: the pet map's app bar opens
// the zones list (no yard labels, the cats outside their safe zones named), a founder draws a
// zone by taps (the corner and name checks, one POST on a double press), deletes one after a
// question, and edits the house outline from its row; anyone else sees it all read-only and is
// refused by the server.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <set>

#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_list.h"
#include "application/models/common/json_time.h"
#include "application/screens/pets/kitten_geofences_screen.h"
#include "application/screens/pets/kitten_history_screen.h"
#include "application/screens/pets/kitten_house_geofence_screen.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/pets/kitten_pet_avatar.h"
#include "platform/prefs/preferences.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

// Drives the zone and history pages in the app window with synthetic pointer and key events, then
// checks both what the widgets show and what the devserver logged. Tests reach a page through
// openZonesFromHome or by pushing it on the navigator, wait for its laid-out map with visible, act
// on it and read the server's log back. Pages, answers and frames arrive through the main loop, so
// steps that depend on them sit behind pumpUntilDone. A failed ASSERT in a helper ends that helper
// and not the test, so the pointers the helpers return are checked again by the caller.
class KittenZoneScreensGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // The base set-up comes first, since the lines below already use its window, server and
  // temporary directory.
  void SetUp() override {
    HomeGuiFixture::SetUp();
    window_->set_default_size(430, 900);
    auto& prefs = platform::prefs::Preferences::instance();
    // Both tile sources point at the devserver, so the maps draw without outside tile servers:
    // satellite tiles under its /satellite path, street tiles from its bare URL.
    prefs.setString(kMapSatelliteTileBaseUrlKey, server_->url() + "/satellite");
    prefs.setString(kKittenStreetTileHostKey, server_->url());
    setKittenMapTileCacheForTesting(dir_.path() / "tiles");
    for (const char* email : {"demo1@example.com", "demo2@example.com"})
      server_->call("POST", "/api/dev/tractive/demo", {{"email", email}});
  }
  // Preferences is one instance for the whole process, so the tile addresses and the cache
  // override are taken back here; otherwise a later test would be sent to a server and a directory
  // that belonged to this one.
  void TearDown() override {
    HomeGuiFixture::TearDown();
    setKittenMapTileCacheForTesting(std::nullopt);
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.remove(kMapSatelliteTileBaseUrlKey);
    prefs.remove(kKittenStreetTileHostKey);
  }
  // The account's logged zone requests, oldest first: a POST followed by a DELETE reads as [0] and
  // [1]. Refused requests are logged too, with their status.
  json zoneWrites(const std::string& email = "demo1@example.com") {
    return server_->call("GET", "/api/dev/tractive/writes?email=" + email)["writes"];
  }
  // Waits until the page on top is a Screen whose map has been given room; Screen must therefore
  // offer mapView(). On a timeout the failure is recorded, yet the result may still be non-null,
  // when the right page came up but was not laid out. The message tells the cases apart by
  // printing the page on top, whether it is mapped and the map's width.
  template <class Screen>
  Screen* visible() {
    Screen* s = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      s = dynamic_cast<Screen*>(app_->visiblePage());
      // GTK reports a width of 1 for a widget not yet allocated, so being mapped is not enough:
      // positions worked out from that size would all fall into one corner.
      return s != nullptr && s->get_mapped() && s->mapView().get_allocated_width() > 1;
    })) << (app_->visiblePage() ? G_OBJECT_TYPE_NAME(app_->visiblePage()->gobj()) : "no page") << " "
        << (app_->visiblePage() ? std::string(app_->visiblePage()->get_name()) : "") << " mapped "
        << (s ? s->get_mapped() : false) << " width " << (s ? s->mapView().get_allocated_width() : -1);
    return s;
  }
  // Home card, then the pet map's zones button.
  KittenGeofencesScreen* openZonesFromHome() {
    layout(AppLayoutPreference::mobile);
    signIn("demo1@example.com");
    auto& home = showHome();
    Gtk::Button* card = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      card = findWidget<Gtk::Button>(home.homeList(), [](Gtk::Button& b) { return b.get_name() == "KittenTrackingCardButton" && b.get_mapped(); });
      return card != nullptr;
    }));
    // ASSERT macros need a function returning void, so this helper records failures with EXPECT
    // and leaves by hand before a null pointer is used.
    if (!card) return nullptr;
    testsupport::clickWidget(GTK_WIDGET(card->gobj()));
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<KittenTrackingScreen*>(app_->visiblePage()) != nullptr; }));
    auto* map = dynamic_cast<KittenTrackingScreen*>(app_->visiblePage());
    if (!map) return nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return map->zonesButton().get_mapped(); }));
    testsupport::clickWidget(GTK_WIDGET(map->zonesButton().gobj()));
    auto* zones = visible<KittenGeofencesScreen>();
    if (zones) {
      // Waits for the camera as well as the rows, because a caller reads the zoom straight after
      // this returns.
      EXPECT_TRUE(pumpUntilDone([&] { return zones->rowTitles().size() == 3 && zones->fitted(); }));
    }
    return zones;
  }
  // A tap (press and release without moving) at a point of the map.
  void tapMap(MapView& map, double x, double y) {
    GdkWindow* w = testsupport::inputWindowOf(gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(map.gobj()))),
                                              GTK_WIDGET(map.gobj()));
    ASSERT_NE(w, nullptr);
    // Press and release share one point; a release elsewhere could be taken for a drag of the map.
    testsupport::sendButton(w, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, x, y);
  }
  // Presses the button with this label and returns once the dialog is gone. That does not mean the
  // request behind it has been answered, so callers go on to wait for the page to change. The
  // label is the text on screen and so depends on the app's language.
  void confirmDialog(const std::string& label) {
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr && testsupport::topDialog()->get_mapped(); }));
    Gtk::Button* ok = testsupport::buttonLabelled(testsupport::topDialog(), label);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(testsupport::pumpUntilPainted(*ok));
    testsupport::clickWidget(GTK_WIDGET(ok->gobj()));
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  }
  void shots(const std::string& name, MapView& map) {
    // Painted and tiles loaded are asked together in each round, so the picture is not taken of a
    // map still waiting for tiles.
    ASSERT_TRUE(pumpUntilDone([&] { return testsupport::pumpUntilPainted(*window_) && map.tilesLoaded(); }));
    testsupport::screenshot(*window_, name + "_light", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    // Returns with the light theme applied again, so the clicks that follow a screenshot don't
    // meet a theme change halfway.
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
};

TEST_F(KittenZoneScreensGuiTest, TheZonesListFromThePetMapAndAZoneDrawnByTaps) {
  auto* screen = openZonesFromHome();
  ASSERT_NE(screen, nullptr);
  // The garden label stays off this list; Mimi, off in the road's corner, is named.
  EXPECT_EQ(screen->rowTitles(), (std::vector<std::string>{"Yard", "House", "Road"}));
  EXPECT_EQ(screen->rowSubtitles(), (std::vector<std::string>{"From Tractive", "House zone", "4 points · danger"}));
  EXPECT_EQ(screen->outsideText(), "Outside the safe zones: Mimi");
  // The zone that comes from Tractive can't be deleted here even by a founder, while the house
  // zone can.
  EXPECT_EQ(screen->deleteButtonFor("tractive:yard"), nullptr);
  EXPECT_NE(screen->deleteButtonFor("house:main"), nullptr);
  EXPECT_GE(screen->mapView().zoom(), 15);
  shots("zones_list", screen->mapView());

  testsupport::clickWidget(GTK_WIDGET(screen->drawButton().gobj()));
  ASSERT_TRUE(screen->drawing());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->saveButton().get_mapped() && screen->mapView().get_allocated_height() > 100; }));
  auto& map = screen->mapView();
  // Measured after drawing has begun and the save button is shown, since the drawing controls may
  // change the map's size. Corners are given as shares of it: on a map 430 wide, 0.3 and 0.7 are x
  // = 129 and x = 301. The four taps go round the rectangle in order, so its sides don't cross.
  const double w = map.get_allocated_width(), h = map.get_allocated_height();
  tapMap(map, w * 0.3, h * 0.3);
  tapMap(map, w * 0.7, h * 0.3);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->pointCount() == "2 points"; }));
  // The corner rule comes before the name rule.
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  // The name is still empty here too, so both rules are broken at once and the toast shows which
  // is checked first.
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Add at least 3 points"; }));
  tapMap(map, w * 0.7, h * 0.7);
  tapMap(map, w * 0.3, h * 0.7);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->pointCount() == "4 points"; }));
  screen->nameEntry().grab_focus();
  // Three spaces must count as no name, although the entry is not empty.
  testsupport::typeKeys(*window_, "   ");
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Enter a zone name"; }));
  screen->nameEntry().grab_focus();
  testsupport::typeKeys(*window_, "Shed");
  shots("zones_drawing", screen->mapView());
  // A double press sends one zone.
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  // Sent without waiting for the answer to the first press; the count of writes below tells one
  // POST from two.
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->drawing() && screen->rowTitles().size() == 4; }));
  const json writes = zoneWrites();
  // Asserted before any indexing: operator[] on a const json array does not check its bounds.
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["method"], "POST");
  // Arrays compare in order, so this fixes the order of the keys as well as their names. The body
  // can't show it, because nlohmann::json keeps an object's keys sorted.
  EXPECT_EQ(writes[0]["bodyKeys"], json::array({"name", "type", "polygon", "enabled"}));
  // The name arrives without the spaces typed into the same entry before it.
  EXPECT_EQ(writes[0]["body"]["name"], "Shed");
  EXPECT_EQ(writes[0]["body"]["type"], "neutral");
  EXPECT_EQ(writes[0]["body"]["enabled"], true);
  EXPECT_EQ(writes[0]["body"]["polygon"].size(), 4u);
  EXPECT_EQ(screen->rowTitles().back(), "Shed");
  // Cleared after the save, so the next zone does not start with this one's name.
  EXPECT_TRUE(screen->nameEntry().get_text().empty());

  // Deleting asks first; a "zone:..." id reaches the server as one segment.
  const std::string newId = server_->call("GET", "/api/dev/tractive/writes?email=demo1@example.com")["zones"].back()["id"];
  // The server gave the id, so the button is looked up by the id read back and not by the name.
  auto* remove = screen->deleteButtonFor(newId);
  ASSERT_NE(remove, nullptr);
  testsupport::clickWidget(GTK_WIDGET(remove->gobj()));
  confirmDialog("Delete");
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 3; }));
  const json after = zoneWrites();
  ASSERT_EQ(after.size(), 2u) << after.dump();
  EXPECT_EQ(after[1]["method"], "DELETE");
  EXPECT_EQ(after[1]["params"]["zoneId"], newId);
  EXPECT_EQ(after[1]["status"], 200);
}

TEST_F(KittenZoneScreensGuiTest, TheHouseRowOpensItsEditorWhichRedrawsAndClearsTheOutline) {
  auto* zones = openZonesFromHome();
  ASSERT_NE(zones, nullptr);
  testsupport::clickWidget(GTK_WIDGET(zones->rowFor("house:main")->gobj()));
  auto* house = visible<KittenHouseGeofenceScreen>();
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->statusText(), "House zone is active. Kittens inside show as House.");
  ASSERT_TRUE(pumpUntilDone([&] { return house->editButton().get_mapped(); }));
  EXPECT_TRUE(house->clearButton().get_visible());
  testsupport::clickWidget(GTK_WIDGET(house->editButton().gobj()));
  ASSERT_TRUE(house->editing());
  EXPECT_EQ(house->pointCount(), "4 points");  // the outline as it is
  EXPECT_FALSE(house->clearButton().get_visible());
  ASSERT_TRUE(pumpUntilDone([&] { return house->undoButton().get_mapped(); }));
  testsupport::clickWidget(GTK_WIDGET(house->undoButton().gobj()));
  // Undo takes one corner off the outline loaded from the server, 4 to 3, which is still enough to
  // save.
  EXPECT_EQ(house->pointCount(), "3 points");
  shots("house_zone_editing", house->mapView());
  testsupport::clickWidget(GTK_WIDGET(house->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "House zone saved"; }));
  EXPECT_FALSE(house->editing());
  json writes = zoneWrites();
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["method"], "PUT");
  // The PUT carries the whole remaining outline, not the one corner that was removed.
  EXPECT_EQ(writes[0]["body"]["polygon"].size(), 3u);

  // Clear is hidden while editing, so it has to come back after the save before it can be clicked.
  ASSERT_TRUE(pumpUntilDone([&] { return house->clearButton().get_mapped(); }));
  testsupport::clickWidget(GTK_WIDGET(house->clearButton().gobj()));
  confirmDialog("Delete");
  ASSERT_TRUE(pumpUntilDone([&] { return house->statusText().starts_with("No house zone yet."); }));
  writes = zoneWrites();
  // The log still holds the PUT, so the DELETE is the second entry.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1]["method"], "DELETE");
  EXPECT_EQ(writes[1]["path"], "/api/tractive/house-geofence");
}

TEST_F(KittenZoneScreensGuiTest, EveryoneButFoundersSeesTheZonesReadOnly) {
  // Set before the page is built, so its texts are Hungarian from the start.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  showHome();
  // Pushed directly, without the map's zones button; detach lets the push run on its own and
  // visible waits for its result.
  pushAppPage(appNavigator(), AppPage{"KittenGeofencesScreen", ""}).detach();
  auto* screen = visible<KittenGeofencesScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 3 && screen->fitted(); }));
  EXPECT_EQ(screen->rowTitles()[1], "Ház");
  EXPECT_FALSE(screen->drawButton().get_visible());
  for (const char* id : {"house:main", "zone:road"}) EXPECT_EQ(screen->deleteButtonFor(id), nullptr) << id;
  EXPECT_EQ(screen->outsideText(), "Biztonságos zónán kívül: Mimi");
  // Taps draw nothing.
  auto& map = screen->mapView();
  tapMap(map, 100, 100);
  EXPECT_TRUE(screen->sketch().empty());
  shots("zones_list_hu", screen->mapView());
  // The server says no as well, whatever the client shows.
  const json square = json::array({{{"lat", 47.5}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.0}}, {{"lat", 47.6}, {"lng", 19.1}}});
  EXPECT_THROW(server_->call("POST", "/api/tractive/geofences",
                             {{"name", "Mine"}, {"type", "neutral"}, {"polygon", square}, {"enabled", true}}, token_),
               std::exception);
  const json writes = zoneWrites("demo2@example.com");
  // One entry, the refused POST: opening the page and tapping its map wrote nothing.
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["status"], 403);
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

}  // namespace

namespace {

TEST_F(KittenZoneScreensGuiTest, HistoryFromThePetMapDrawsEachCatsDayAndReloadsForAnotherRange) {
  // The exact counts below, 3 and then 6, need a log that starts empty and a server that neither
  // fails nor delays.
  server_->call("POST", "/api/dev/tractive/history", {{"email", "demo1@example.com"}, {"reset", true}, {"fail", nullptr}, {"delayMs", 0}});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"KittenTrackingScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<KittenTrackingScreen*>(app_->visiblePage()) != nullptr; }));
  auto* map = dynamic_cast<KittenTrackingScreen*>(app_->visiblePage());
  ASSERT_TRUE(pumpUntilDone([&] { return map->historyButton().get_mapped(); }));
  testsupport::clickWidget(GTK_WIDGET(map->historyButton().gobj()));
  auto* screen = visible<KittenHistoryScreen>();
  ASSERT_NE(screen, nullptr);
  // Every cat chosen, each with a day of points, the camera inside 15..23.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading() && screen->shownTracks().size() == 3; }));
  EXPECT_EQ(screen->selectedPets(), (std::vector<std::string>{"pet-borak", "pet-tessu", "pet-mimi"}));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->mapView().zoom() >= 15 && screen->mapView().zoom() <= 23; }));
  auto calls = server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"];
  // One request per chosen cat.
  ASSERT_EQ(calls.size(), 3u) << calls.dump();
  for (const auto& c : calls) EXPECT_EQ(c["from"], calls[0]["from"]) << "one window for the load";
  // Borak's chip shows the tracker's picture, the others their initial; today's walks on top.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->avatarFor("pet-borak") && screen->avatarFor("pet-borak")->hasPicture(); }));
  EXPECT_FALSE(screen->avatarFor("pet-tessu")->hasPicture());
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto pills = screen->walkPills();
    // A pill shows "…" until its distance is known, so three pills alone don't mean the walks are
    // complete.
    return pills.size() == 3 && std::none_of(pills.begin(), pills.end(), [](const auto& p) { return p.distance == "…"; });
  }));
  std::vector<std::string> walkNames;
  for (const auto& p : screen->walkPills()) walkNames.push_back(p.name);
  // The pills keep an order of their own: the chips run Borak, Tessu, Mimi.
  EXPECT_EQ(walkNames, (std::vector<std::string>{"Borak", "Mimi", "Tessu"}));
  shots("history_24h", screen->mapView());

  // The 6 hours range fetches the chosen cats again over 6 hours.
  testsupport::clickWidget(GTK_WIDGET(screen->rangeButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rangeItem(6) && screen->rangeItem(6)->get_mapped(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen->rangeItem(6)));
  testsupport::clickWidget(GTK_WIDGET(screen->rangeItem(6)->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] {
    // Three calls from the first load plus three for the new range; reading the log is not counted
    // in it.
    return screen->rangeHours() == 6 && !screen->loading() &&
           server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"].size() == 6;
  })) << screen->rangeHours() << " loading " << screen->loading() << " "
      << server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"].size();
  calls = server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"];
  const auto span = parseIsoTime(calls[5]["to"].get<std::string>()).value() - parseIsoTime(calls[5]["from"].get<std::string>()).value();
  // duration_cast cuts towards zero, so a window of 6 h 59 min would also pass, while 5 h 59 min
  // would give 5.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(span).count(), 6);

  // Leaving one cat out draws without a request; a refusal for the last one shows the retry pill.
  testsupport::clickWidget(GTK_WIDGET(screen->chipFor("pet-mimi")->gobj()));
  // Checked without waiting: the two remaining tracks are already loaded and only need drawing
  // again.
  EXPECT_EQ(screen->shownTracks().size(), 2u);
  // Time for a request the click might have started to reach the server.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(server_->call("GET", "/api/dev/tractive/history?email=demo1@example.com")["calls"].size(), 6u);
  // Without a reset the log runs on; the failure stays in force until it is set back to null
  // below.
  server_->call("POST", "/api/dev/tractive/history", {{"email", "demo1@example.com"}, {"fail", 500}});
  testsupport::clickWidget(GTK_WIDGET(screen->rangeButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rangeItem(12) && screen->rangeItem(12)->get_mapped(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*screen->rangeItem(12)));
  testsupport::clickWidget(GTK_WIDGET(screen->rangeItem(12)->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->pillText() == "Could not load tracks — tap to retry"; })) << screen->pillText();
  // Lifted before the pill is tapped, so that the retry can succeed.
  server_->call("POST", "/api/dev/tractive/history", {{"email", "demo1@example.com"}, {"fail", nullptr}});
  // The pill with its new text is placed at the next frame: a click before it lands where it was.
  ASSERT_TRUE(testsupport::pumpUntilPainted(screen->pill()));
  testsupport::clickWidget(GTK_WIDGET(screen->pill().gobj()));
  // Two tracks, not three: the retry keeps the choice of cats, with Mimi still left out.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->loading() && screen->shownTracks().size() == 2 && screen->pillText().empty(); }));
}

}  // namespace

namespace {

// Plain functions, tested without the fixture's window or server.
TEST(KittenPetAvatarRules, TheLetterAndThePastelFollowTheNameAlone) {
  EXPECT_EQ(kittenAvatarInitial(""), "?");
  EXPECT_EQ(kittenAvatarInitial("mimi"), "M");
  // "é" takes two bytes in UTF-8, so the initial has to be cut and capitalised as a character; the
  // first byte alone would not be a letter.
  EXPECT_EQ(kittenAvatarInitial("élő"), "É");
  // The second name is put together at run time, so equal colours show that the text counts and
  // not where it is stored.
  EXPECT_EQ(kittenAvatarPastelFor("Tessu"), kittenAvatarPastelFor(std::string("Tes") + "su"));
  const std::set<std::uint32_t> pastels{0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  // Checks that each name, the empty one included, gets a colour from the set, without fixing
  // which one.
  for (const char* name : {"", "Borak", "Tessu", "Mimi", "Cirmi"}) EXPECT_TRUE(pastels.contains(kittenAvatarPastelFor(name))) << name;
}

}  // namespace
