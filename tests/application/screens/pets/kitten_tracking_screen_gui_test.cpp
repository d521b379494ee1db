// The pet map under Xvfb against the devserver's demo household: a tap on the home's pet card
// opens it, the cats' rows show their tracker pills, the map draws satellite and street tiles
// from the loopback tile routes through the disk cache (never with the bearer), the tracker
// hears "map" at once, the live switch posts and, refused, goes back with a message, and leaving
// stops the map's tier (screenshots in both themes and languages).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/pets/device_location.h"
#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_list.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/widgets/map/map_view.h"
#include "platform/async/clock.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/prefs/preferences.h"
#include "support/pointer_events.h"
#include "tests/application/core/pets/fake_device_location.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

class KittenTrackingScreenGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    window_->set_default_size(430, 900);
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.setString(kMapSatelliteTileBaseUrlKey, server_->url() + "/satellite");
    prefs.setString(kKittenStreetTileHostKey, server_->url());
    setKittenMapTileCacheForTesting(dir_.path() / "tiles");
    server_->call("POST", "/api/dev/tractive/demo", {{"email", "demo1@example.com"}});
    server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"resetReports", true}});
    server_->call("POST", "/api/dev/tile-requests/clear", json::object());
    server_->call("POST", "/api/dev/garden-tiles", {{"fail", 0}});
  }
  void TearDown() override {
    HomeGuiFixture::TearDown();
    setKittenMapTileCacheForTesting(std::nullopt);
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.remove(kMapSatelliteTileBaseUrlKey);
    prefs.remove(kKittenStreetTileHostKey);
  }
  json reports() { return server_->call("GET", "/api/dev/tractive/watch?email=demo1%40example.com"); }
  std::vector<std::string> tiers() {
    std::vector<std::string> out;
    const json r = reports();
    for (const auto& b : r["heartbeats"]) out.push_back(b["tier"]);
    return out;
  }
  KittenTrackingScreen* openFromHome() {
    layout(AppLayoutPreference::mobile);
    signIn("demo1@example.com");
    auto& home = showHome();
    Gtk::Button* card = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      card = findWidget<Gtk::Button>(home.homeList(), [](Gtk::Button& b) { return b.get_name() == "KittenTrackingCardButton" && b.get_mapped(); });
      return card != nullptr;
    }));
    if (!card) return nullptr;
    testsupport::clickWidget(GTK_WIDGET(card->gobj()));
    EXPECT_TRUE(pumpUntilDone([&] { return dynamic_cast<KittenTrackingScreen*>(app_->visiblePage()) != nullptr; }));
    auto* screen = dynamic_cast<KittenTrackingScreen*>(app_->visiblePage());
    if (screen) {
      EXPECT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 3 && screen->mapView().tilesLoaded(); }));
    }
    return screen;
  }
  void shots(const std::string& name) {
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_light", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
  json tileRequests() { return server_->call("GET", "/api/dev/tile-requests")["requests"]; }
  // The garden tiles the map wants now, all drawn at `opacity` (within 0.05).
  bool gardenDrawnAt(KittenTrackingScreen& screen, double opacity) {
    const auto& urls = screen.mapView().visibleOverlayTileUrls();
    if (urls.empty()) return false;
    for (const auto& u : urls) {
      const auto o = screen.mapView().overlayTileOpacity(u);
      if (!o || std::abs(*o - opacity) > 0.05) return false;
    }
    return true;
  }
};

TEST_F(KittenTrackingScreenGuiTest, TheHomeCardOpensTheMapWithTheCatsOnBothLayers) {
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->statusPillTexts(), (std::vector<std::string>{"Online", "Low GPS", "Offline"}));
  ASSERT_TRUE(pumpUntilDone([&] { return !tiers().empty() && tiers().back() == "map"; })) << reports().dump();
  // Satellite first, from the loopback host, without the bearer; the style button offers the map.
  EXPECT_EQ(screen->style(), KittenMapStyle::satellite);
  EXPECT_EQ(screen->mapButtons().back()->get_tooltip_text(), "Map");
  auto asked = tileRequests();
  ASSERT_FALSE(asked.empty());
  for (const auto& r : asked) {
    if (r["layer"] != "garden") {
      EXPECT_EQ(r["layer"], "satellite");
    }
    EXPECT_EQ(r["authorization"], false);
  }
  EXPECT_GT(kittenMapTileCache()->tileCount(), 0u);
  EXPECT_GE(screen->mapView().zoom(), 17);
  EXPECT_GT(screen->markerBuilds(), 0);
  shots("pet_map_satellite");

  testsupport::clickWidget(GTK_WIDGET(screen->mapButtons().back()->gobj()));
  EXPECT_EQ(screen->style(), KittenMapStyle::standard);
  EXPECT_EQ(screen->mapButtons().back()->get_tooltip_text(), "Satellite");
  // The street tiles are asked for at the next frame: until then the satellite ones count as loaded.
  auto streetAsked = [&] {
    for (const auto& r : tileRequests())
      if (r["layer"] == "street") return true;
    return false;
  };
  ASSERT_TRUE(pumpUntilDone([&] { return streetAsked() && screen->mapView().tilesLoaded(); }));
  shots("pet_map_street");

  // A row's tap focuses its pet without moving the camera.
  const auto center = screen->mapView().center();
  testsupport::clickWidget(GTK_WIDGET(screen->rowFor("pet-mimi")->gobj()));
  EXPECT_EQ(screen->focusedPet(), std::optional<std::string>("pet-mimi"));
  EXPECT_DOUBLE_EQ(screen->mapView().center().lat, center.lat);

  // Leaving: the map's tier ends ("idle"), then the home below asks for its own.
  testsupport::clickWidget(GTK_WIDGET(screen->backButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<HomeScreen*>(app_->visiblePage()) != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !tiers().empty() && tiers().back() == "home"; })) << reports().dump();
}

TEST_F(KittenTrackingScreenGuiTest, TheLiveSwitchPostsAndARefusalGoesBackWithAMessage) {
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"live", {{"fail", 500}}}});
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  auto* tessu = screen->liveSwitchFor("pet-tessu");
  ASSERT_NE(tessu, nullptr);
  testsupport::clickWidget(GTK_WIDGET(tessu->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return reports()["liveCalls"].size() == 1 && !tessu->get_active() && tessu->get_sensitive(); }))
      << reports()["liveCalls"].dump() << " active " << tessu->get_active() << " sensitive " << tessu->get_sensitive();
  EXPECT_EQ(reports()["liveCalls"][0], (json{{"petId", "pet-tessu"}, {"enabled", true}}));
  ASSERT_TRUE(pumpUntilDone([&] { return AppToast::current() != nullptr; }));
  EXPECT_EQ(AppToast::current()->text(), "Could not start live tracking");
  EXPECT_EQ(screen->bannerText(), "");

  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"live", {{"fail", nullptr}}}});
  testsupport::clickWidget(GTK_WIDGET(tessu->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return tessu->get_active() && screen->bannerText() == "Live tracking on · Demo One"; }))
      << screen->bannerText();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto beats = reports()["heartbeats"];
    return !beats.empty() && beats.back()["tier"] == "live" && beats.back()["liveTrackerIds"] == json::array({"TRK-TESSU"});
  })) << reports().dump();
  EXPECT_EQ(screen->refreshPeriod(), std::chrono::seconds(3));
  EXPECT_TRUE(screen->rowTitles()[1].starts_with("Live · Tessu")) << screen->rowTitles()[1];
  shots("pet_map_live");
}

TEST_F(KittenTrackingScreenGuiTest, APageOverTheMapPausesItAndAnOldFixWaitsForGps) {
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  // Mimi's last fix is 25 minutes old: switched on, the map waits for a fresh one.
  auto* mimi = screen->liveSwitchFor("pet-mimi");
  ASSERT_NE(mimi, nullptr);
  testsupport::clickWidget(GTK_WIDGET(mimi->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->waitingForGpsShown(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return mimi->get_active() && mimi->get_sensitive(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->liveTrails().count("pet-mimi") == 1; }));
  EXPECT_EQ(screen->liveTrails().at("pet-mimi").size(), 1u);
  EXPECT_TRUE(screen->waitingForGpsShown());
  ASSERT_TRUE(pumpUntilDone([&] { return !tiers().empty() && tiers().back() == "live"; })) << reports().dump();

  // Another page over it: idle, no timers, no map; back again: the tier and the refresh return.
  pushAppPage(appNavigator(), AppPage{"KittenHistoryScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->mapActive(); }));
  EXPECT_EQ(screen->refreshPeriod(), std::chrono::milliseconds(0));
  EXPECT_FALSE(screen->mapView().get_visible());
  ASSERT_TRUE(pumpUntilDone([&] { return tiers().back() == "idle"; })) << reports().dump();
  popAppRoute(appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->mapActive() && tiers().back() == "live"; })) << reports().dump();
  EXPECT_EQ(screen->refreshPeriod(), std::chrono::seconds(3));
  EXPECT_TRUE(screen->waitingForGpsShown());
  EXPECT_EQ(screen->gpsWaitTimeouts(), 1u) << "the wait keeps its limit";
}

TEST_F(KittenTrackingScreenGuiTest, CenterOnMeGoesToTheDevicesPosition) {
  auto device = std::make_shared<testsupport::FakeDeviceLocation>();
  device->next = PositionFix{.lat = 47.5140, .lng = 18.9770, .altitude = 0, .accuracy = 8};
  platform::state::notifierOf(container_, deviceLocationSourceProvider).set(device);
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return device->asked > 0 && device->sink != nullptr; }));
  testsupport::clickWidget(GTK_WIDGET(screen->mapButtons()[5]->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(screen->mapView().center().lat - 47.5140) < 1e-9; }));
  EXPECT_GE(screen->mapView().zoom(), 17);
  EXPECT_LE(screen->mapView().zoom(), 20);
  device->move(47.5150, 18.9780);
  testsupport::clickWidget(GTK_WIDGET(screen->mapButtons()[5]->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(screen->mapView().center().lat - 47.5150) < 1e-9; }));
}

TEST_F(KittenTrackingScreenGuiTest, MarkersAreRebuiltOnlyWhenWhatPlacesThemChanges) {
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::pumpUntilPainted(*window_) && screen->markerBuilds() > 0; }));
  const int builds = screen->markerBuilds();
  json pets = server_->call("GET", "/api/tractive/pets", nullptr, token_)["pets"];
  // A battery change shows in the row but leaves the markers.
  pets[0]["batteryPercent"] = 9;
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"pets", pets}});
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles()[0].find("9%") != std::string::npos; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_EQ(screen->markerBuilds(), builds);
  // A zone change rebuilds them.
  pets[0]["zoneName"] = "Garden";
  server_->call("POST", "/api/dev/tractive", {{"email", "demo1@example.com"}, {"pets", pets}});
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::pumpUntilPainted(*window_) && screen->markerBuilds() == builds + 1; }));
}

TEST_F(KittenTrackingScreenGuiTest, HungarianTexts) {
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->statusPillTexts(), (std::vector<std::string>{"Elérhető", "Gyenge GPS", "Offline"}));
  EXPECT_EQ(screen->mapButtons().back()->get_tooltip_text(), "Térkép");
  shots("pet_map_hu");
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

// The garden picture from the loopback server lies over the satellite tiles: only tiles of
// zooms 15 to 23 that meet the garden are asked for, without the bearer. Zoomed in with the
// wheel, the new level's tiles fade in over 120 ms of the (fake) clock.
TEST_F(KittenTrackingScreenGuiTest, TheGardenPictureFadesInOverTheMapAfterAWheelZoom) {
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return gardenDrawnAt(*screen, 1.0); }));
  const auto bounds = kittenGardenTileBounds();
  int garden = 0;
  for (const auto& r : tileRequests()) {
    if (r["layer"] != "garden") continue;
    ++garden;
    EXPECT_EQ(r["v"], "30m-orig");
    EXPECT_EQ(r["authorization"], false);
    EXPECT_TRUE(kittenGardenTileWanted(bounds, r["z"], r["x"], r["y"])) << r.dump();
  }
  EXPECT_GT(garden, 0);
  shots("pet_map_garden");

  platform::ScopedFakeClock clock;
  const double zoomBefore = screen->mapView().zoom();
  ASSERT_LT(zoomBefore, 22);
  testsupport::wheelOver(GTK_WIDGET(screen->mapView().gobj()), GDK_SCROLL_UP);
  testsupport::wheelOver(GTK_WIDGET(screen->mapView().gobj()), GDK_SCROLL_UP);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->mapView().zoom() >= zoomBefore + 0.99; }));
  clock.advance(std::chrono::milliseconds(300));  // the garden layer's debounce
  ASSERT_TRUE(pumpUntilDone([&] { return gardenDrawnAt(*screen, 0.0); })) << "new tiles start transparent";
  clock.advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(pumpUntilDone([&] { return gardenDrawnAt(*screen, 0.5); }));
  clock.advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(pumpUntilDone([&] { return gardenDrawnAt(*screen, 1.0); }));
}

// Garden tiles that fail leave the map as it is: the base tiles and the cats draw, no garden tile
// is drawn, and a tile is not asked for again on every frame.
TEST_F(KittenTrackingScreenGuiTest, FailingGardenTilesLeaveTheMapDrawn) {
  server_->call("POST", "/api/dev/garden-tiles", {{"fail", 500}});
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_FALSE(screen->mapView().visibleOverlayTileUrls().empty());
  for (const auto& u : screen->mapView().visibleOverlayTileUrls()) EXPECT_FALSE(screen->mapView().overlayTileOpacity(u)) << u;
  auto gardenAsks = [&] {
    int n = 0;
    for (const auto& r : tileRequests()) n += r["layer"] == "garden";
    return n;
  };
  // Every visible tile's first ask has reached the server (they go out over the first frames).
  const int visible = static_cast<int>(screen->mapView().visibleOverlayTileUrls().size());
  ASSERT_TRUE(pumpUntilDone([&] { return gardenAsks() >= visible; }));
  const int asked = gardenAsks();
  EXPECT_GT(asked, 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_EQ(gardenAsks(), asked) << "a failed tile waits before it is asked again";
  server_->call("POST", "/api/dev/garden-tiles", {{"fail", 0}});
}

// "Updating frequently" fades in and out over 180 ms; "Waiting for GPS" breathes down to 0.72
// at 1200 ms; the comet goes round in 1500 ms. All on the frame clock, timed by the fake clock.
TEST_F(KittenTrackingScreenGuiTest, ThePillsFadeAndPulseAndTheCometRunsOnTheFrameClock) {
  auto* screen = openFromHome();
  ASSERT_NE(screen, nullptr);
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());  // the pets' fix times are the server's now
  auto near = [](double a, double b) { return std::abs(a - b) < 0.02; };
  testsupport::clickWidget(GTK_WIDGET(screen->mapButtons()[2]->gobj()));
  ASSERT_TRUE(screen->frequentRefresh());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(near(screen->frequentBadgeOpacity(), 0)) << screen->frequentBadgeOpacity();
  clock.advance(std::chrono::milliseconds(90));
  ASSERT_TRUE(pumpUntilDone([&] { return near(screen->frequentBadgeOpacity(), 0.5); })) << screen->frequentBadgeOpacity();
  clock.advance(std::chrono::milliseconds(90));
  ASSERT_TRUE(pumpUntilDone([&] { return near(screen->frequentBadgeOpacity(), 1); }));
  testsupport::clickWidget(GTK_WIDGET(screen->mapButtons()[2]->gobj()));
  clock.advance(std::chrono::milliseconds(45));
  ASSERT_TRUE(pumpUntilDone([&] { return near(screen->frequentBadgeOpacity(), 0.75); })) << screen->frequentBadgeOpacity();
  clock.advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->frequentBadgeOpacity() == 0; })) << "hidden once faded out";

  // Mimi's fix is old: switched to live, the map waits for GPS and the comet runs round her.
  testsupport::clickWidget(GTK_WIDGET(screen->liveSwitchFor("pet-mimi")->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->waitingForGpsShown() && screen->liveSwitchFor("pet-mimi")->get_sensitive(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(near(screen->waitingBadgeOpacity(), 1)) << screen->waitingBadgeOpacity();
  const double comet = screen->liveCometProgress();
  clock.advance(std::chrono::milliseconds(1200));
  ASSERT_TRUE(pumpUntilDone([&] { return near(screen->waitingBadgeOpacity(), 0.72); })) << screen->waitingBadgeOpacity();
  EXPECT_TRUE(near(std::fmod(screen->liveCometProgress() - comet + 1, 1.0), 0.8)) << comet << " " << screen->liveCometProgress();
  shots("pet_map_waiting");
}

}  // namespace
