// The yard-label editor under Xvfb against the devserver's demo household: the pet map's labels
// button opens it with the garden label named and fitted; a founder draws a label by taps (one
// POST on a double press), reshapes one by dragging a corner handle (the map does not pan
// meanwhile), renames (the same name sends nothing) and deletes after a question; zone ids
// reach the server as one encoded segment; anyone else sees it all read-only and is refused.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/pets/kitten_map_tiles.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/home/home_list.h"
#include "application/screens/pets/kitten_label_zones_screen.h"
#include "application/screens/pets/kitten_tracking_screen.h"
#include "application/screens/pets/settings_kitten_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/pets/kitten_label_zones_map.h"
#include "platform/prefs/preferences.h"
#include "support/icon_buttons.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;

namespace {

// Runs the label editor on the demo household with map tiles served by the devserver. The tests
// act through real input events and then compare the page's state with the server's log of writes.
// That log keeps refused requests too, so the indexes into it depend on the order of the steps.
class KittenLabelZonesGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    window_->set_default_size(430, 900);
    auto& prefs = platform::prefs::Preferences::instance();
    // Both tile addresses point at the devserver, so drawing the map needs no outside network. The
    // preferences are shared by the whole process, which is why TearDown removes them.
    prefs.setString(kMapSatelliteTileBaseUrlKey, server_->url() + "/satellite");
    prefs.setString(kKittenStreetTileHostKey, server_->url());
    // The tile cache goes into the test's own folder, so tiles from another run cannot stand in
    // for loaded ones.
    setKittenMapTileCacheForTesting(dir_.path() / "tiles");
    for (const char* email : {"demo1@example.com", "demo2@example.com"})
      server_->call("POST", "/api/dev/tractive/demo", {{"email", email}});
  }
  void TearDown() override {
    // The base fixture goes down first, and the cache and the preferences are put back after it,
    // so anything still running until then keeps the test's settings.
    HomeGuiFixture::TearDown();
    setKittenMapTileCacheForTesting(std::nullopt);
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.remove(kMapSatelliteTileBaseUrlKey);
    prefs.remove(kKittenStreetTileHostKey);
  }
  json labelWrites(const std::string& email = "demo1@example.com") {
    return server_->call("GET", "/api/dev/tractive/writes?email=" + email)["writes"];
  }
  KittenLabelZonesScreen* visibleLabels() {
    KittenLabelZonesScreen* s = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      s = dynamic_cast<KittenLabelZonesScreen*>(app_->visiblePage());
      // GTK gives a widget a 1 by 1 allocation until it is laid out, so a width above 1 means the
      // map has its real size. Without that, taps worked out from its size would land in the wrong
      // place.
      return s != nullptr && s->get_mapped() && s->mapView().get_allocated_width() > 1;
    }));
    return s;
  }
  void clickLabelWidget(Gtk::Widget& w) {
    // The assertions in these void helpers return from the helper alone. The failure is recorded
    // and the test itself goes on.
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    testsupport::clickWidget(GTK_WIDGET(w.gobj()));
  }
  void tapLabelMap(MapView& map, double x, double y) {
    // The events must go to the map's input window, found from the toplevel's window down. The x
    // and y are counted from that window's corner.
    GdkWindow* w = testsupport::inputWindowOf(gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(map.gobj()))),
                                              GTK_WIDGET(map.gobj()));
    ASSERT_NE(w, nullptr);
    testsupport::sendButton(w, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, x, y);
  }
  // A one-button drag of `dx` across a widget's input window, from (x, y) of it.
  void dragIn(GdkWindow* w, double x, double y, double dx) {
    testsupport::sendButton(w, GDK_BUTTON_PRESS, x, y);
    // Two motions, at half way and at the end, let the widget see a drag under way and not a
    // single jump. For dx = 30 they come at 15 and 30.
    testsupport::sendButtonMotion(w, x + dx / 2, y);
    testsupport::sendButtonMotion(w, x + dx, y);
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, x + dx, y);
  }
  void labelShots(const std::string& name, MapView& map) {
    // The tiles must be loaded as well as the window painted, or the picture would show an
    // unfinished map.
    ASSERT_TRUE(pumpUntilDone([&] { return testsupport::pumpUntilPainted(*window_) && map.tilesLoaded(); }));
    testsupport::screenshot(*window_, name + "_light", "pets");
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
    ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name + "_dark", "pets");
    // The light theme is restored and awaited, so the steps after the pictures run on the same
    // theme as those before.
    platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);
    ASSERT_TRUE(pumpUntilDone([&] { return !app_->darkThemeApplied(); }));
  }
  void answerDialog(const std::string& button) {
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr && testsupport::topDialog()->get_mapped(); }));
    Gtk::Button* b = testsupport::buttonLabelled(testsupport::topDialog(), button);
    ASSERT_NE(b, nullptr);
    // The button is painted before it is clicked, since a dialog that has only just been mapped
    // may not have its layout yet.
    ASSERT_TRUE(testsupport::pumpUntilPainted(*b));
    testsupport::clickWidget(GTK_WIDGET(b->gobj()));
    // Returning only once the dialog is gone lets the next step open another without finding this
    // one. The request the answer sets off may still be on its way.
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  }
  Gtk::Entry* renameEntry() {
    Gtk::Entry* e = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] {
      e = testsupport::topDialog() ? findWidget<Gtk::Entry>(testsupport::topDialog(), [](Gtk::Entry& x) {
        return x.get_name() == "LabelZoneRenameEntry" && x.get_mapped();
      })
                                   : nullptr;
      // Focus matters here because typeKeys sends its keys to the window, which passes them to
      // whichever widget has the focus.
      return e != nullptr && e->is_focus();
    })) << "dialog " << (testsupport::topDialog() != nullptr) << " entry " << (e != nullptr) << " focus "
        << (e && e->is_focus());
    return e;
  }
};

TEST_F(KittenLabelZonesGuiTest, AFounderDrawsReshapesRenamesAndDeletesYardLabels) {
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"KittenTrackingScreen", ""}).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return dynamic_cast<KittenTrackingScreen*>(app_->visiblePage()) != nullptr; }));
  auto* petMap = dynamic_cast<KittenTrackingScreen*>(app_->visiblePage());
  clickLabelWidget(petMap->labelsButton());
  auto* screen = visibleLabels();
  ASSERT_NE(screen, nullptr);
  // The fit is awaited along with the rows, as the zoom checked below is the one it leaves behind.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 2 && screen->labelsFitted(); }));
  EXPECT_EQ(screen->rowTitles(), (std::vector<std::string>{"Garden", "Patio"}));
  EXPECT_EQ(screen->rowSubtitles(), (std::vector<std::string>{"4 points · safe label", "4 points · safe label"}));
  EXPECT_EQ(screen->emptyText(), "");
  EXPECT_EQ(screen->mapView().zoom() >= 15 && screen->mapView().zoom() <= 23, true);
  std::vector<std::string> tips;
  for (auto* b : screen->mapButtons()) tips.push_back(b->get_tooltip_text());
  EXPECT_EQ(tips, (std::vector<std::string>{"Fit all labels", "Hide geofences", "Zoom home", "Map"}));
  EXPECT_TRUE(testsupport::iconButtonsWithoutTooltip(GTK_WIDGET(screen->gobj())).empty());
  labelShots("label_zones", screen->mapView());

  // Drawing: the corner rule, then one POST of a label even on a double press.
  clickLabelWidget(screen->actionButton());
  ASSERT_TRUE(screen->creating());
  EXPECT_EQ(screen->actionButton().get_tooltip_text(), "Cancel");
  // Drawing brings up the save controls, which can change the map's size, so the size is read only
  // after they are shown.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->saveButton().get_mapped() && screen->mapView().get_allocated_height() > 100; }));
  auto& map = screen->mapView();
  const double w = map.get_allocated_width(), h = map.get_allocated_height();
  // The taps are fractions of the map's size. Together with the later one at 0.4, 0.4 they make a
  // right triangle, a real outline with the fewest corners the editor accepts.
  tapLabelMap(map, w * 0.2, h * 0.2);
  tapLabelMap(map, w * 0.4, h * 0.2);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->pointCount() == "2 points"; }));
  // Two points are one short of the least, so this press must end in a toast.
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Add at least 3 points"; }));
  tapLabelMap(map, w * 0.4, h * 0.4);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->pointCount() == "3 points"; }));
  screen->nameEntry().grab_focus();
  // The spaces are there on purpose: the entry keeps them after a refused save, while the name
  // sent to the server is trimmed to "Tree".
  testsupport::typeKeys(*window_, " Tree ");
  labelShots("label_zones_drawing", screen->mapView());
  // Refused: the sketch and the name stay for another try.
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", 500}});
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Could not save zone"; }));
  EXPECT_TRUE(screen->creating());
  EXPECT_EQ(screen->pointCount(), "3 points");
  EXPECT_EQ(screen->nameEntry().get_text(), " Tree ");
  // Clearing the failure lets the next save through, and the reset empties the log. The refused
  // POST is then out of the count, and a single entry proves that the double press sent one
  // request.
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", nullptr}, {"reset", true}});
  // The button is insensitive until the refused save has ended, and a press before that would do
  // nothing.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->saveButton().get_sensitive(); }));
  // There is no wait between the two presses, so the second comes before the page has shown the
  // result of the first.
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  testsupport::clickWidget(GTK_WIDGET(screen->saveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->creating() && screen->rowTitles().size() == 3; }));
  json writes = labelWrites();
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["method"], "POST");
  EXPECT_EQ(writes[0]["bodyKeys"], json::array({"name", "type", "color", "polygon", "enabled"}));
  EXPECT_EQ(writes[0]["body"]["name"], "Tree");
  EXPECT_EQ(writes[0]["body"]["type"], "label");
  EXPECT_EQ(writes[0]["body"]["color"], "#FFC107");
  EXPECT_EQ(writes[0]["body"]["polygon"].size(), 3u);
  EXPECT_TRUE(screen->nameEntry().get_text().empty());
  // The server chose the new label's id, so it is read back from there. The new zone is the last
  // in the list.
  const std::string treeId = server_->call("GET", "/api/dev/tractive/writes?email=demo1@example.com")["zones"].back()["id"];

  // Reshaping the garden: a handle per corner, and a drag away from them leaves the map still.
  clickLabelWidget(*screen->rowButton("label:garden", 0));
  ASSERT_EQ(screen->reshapedZone(), std::optional<std::string>("label:garden"));
  ASSERT_EQ(screen->handles().size(), 4u);
  EXPECT_FALSE(map.panEnabled());
  ASSERT_TRUE(pumpUntilDone([&] { return screen->handles()[0]->get_mapped() && screen->reshapeSaveButton().get_mapped(); }));
  EXPECT_EQ(screen->pointCount(), "4 points");
  // This is a copy, so it keeps the centre from before the drag for the comparison below.
  const MapLatLng centre = map.center();
  GdkWindow* mapWindow = testsupport::inputWindowOf(gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(map.gobj()))),
                                                    GTK_WIDGET(map.gobj()));
  ASSERT_NE(mapWindow, nullptr);
  // The drag starts 20 pixels in from the bottom left corner, away from the handles of the fitted
  // garden. The centre must stay exactly the same, with no tolerance.
  dragIn(mapWindow, 20, map.get_allocated_height() - 20, 80);
  EXPECT_EQ(map.center().lat, centre.lat);
  EXPECT_EQ(map.center().lng, centre.lng);
  labelShots("label_zones_reshape", screen->mapView());

  // Dragging the first handle moves its corner by the drag and no other corner.
  const auto before = screen->reshapePoints();
  // The corner is compared in screen pixels, the unit of the drag. That works because panning is
  // off, so both conversions use the same view of the map.
  const MapPoint was = map.toScreen({before[0].lat, before[0].lng});
  auto [handleWindow, hx, hy] = testsupport::middleOf(GTK_WIDGET(screen->handles()[0]->gobj()));
  dragIn(handleWindow, hx, hy, 30);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->reshapePoints()[0] != before[0]; }));
  const MapPoint now = map.toScreen({screen->reshapePoints()[0].lat, screen->reshapePoints()[0].lng});
  // Half a pixel allows for rounding on the way from pixels to degrees and back.
  EXPECT_NEAR(now.x - was.x, 30, 0.5);
  EXPECT_NEAR(now.y - was.y, 0, 0.5);
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(screen->reshapePoints()[i], before[i]) << i;
  EXPECT_EQ(screen->handles()[0]->point(), screen->reshapePoints()[0]);

  // A refused save keeps the moved corner; the next one sends the outline alone.
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", 500}});
  testsupport::clickWidget(GTK_WIDGET(screen->reshapeSaveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Could not save zone shape"; }));
  EXPECT_EQ(screen->reshapedZone(), std::optional<std::string>("label:garden"));
  EXPECT_NE(screen->reshapePoints()[0], before[0]);
  server_->call("POST", "/api/dev/tractive/writes", {{"email", "demo1@example.com"}, {"fail", nullptr}});
  // The corner is kept before the save, since the page drops its outline once the reshape ends.
  const GeoPoint moved = screen->reshapePoints()[0];
  testsupport::clickWidget(GTK_WIDGET(screen->reshapeSaveButton().gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->reshapedZone().has_value(); }));
  EXPECT_TRUE(map.panEnabled());
  EXPECT_TRUE(screen->handles().empty());
  writes = labelWrites();
  ASSERT_EQ(writes.size(), 3u) << writes.dump();
  EXPECT_EQ(writes[2]["method"], "PATCH");
  EXPECT_EQ(writes[2]["bodyKeys"], json::array({"polygon"}));
  // The colon in the id has to be encoded as %3A in the path. The parameter checked next is the
  // decoded id, which shows the server read it as one segment.
  EXPECT_EQ(writes[2]["path"], "/api/tractive/geofences/label%3Agarden");
  EXPECT_EQ(writes[2]["params"]["zoneId"], "label:garden");
  EXPECT_EQ(writes[2]["body"]["polygon"][0], (json{{"lat", moved.lat}, {"lng", moved.lng}}));

  // Cancel leaves a reshape unsent and gives the map its panning back.
  clickLabelWidget(*screen->rowButton(treeId, 0));
  // The drawn label has three corners, so three handles show that the reshape took this label's
  // outline and not the garden's.
  ASSERT_EQ(screen->handles().size(), 3u);
  EXPECT_EQ(screen->pointCount(), "3 points");
  clickLabelWidget(screen->reshapeCancelButton());
  EXPECT_FALSE(screen->reshapedZone().has_value());
  EXPECT_TRUE(map.panEnabled());
  EXPECT_EQ(labelWrites().size(), 3u);

  // Renaming: the same name with spaces around sends nothing; a new one is one PATCH of the name.
  clickLabelWidget(*screen->rowButton("label:garden", 1));
  Gtk::Entry* entry = renameEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->get_text(), "Garden");
  // The old name is cleared first, as the typed keys would otherwise be added to "Garden".
  entry->set_text("");
  testsupport::typeKeys(*window_, "  Garden ");
  answerDialog("Save");
  // The trimmed text equals the current name, so the log stays at three entries although Save was
  // pressed.
  EXPECT_EQ(labelWrites().size(), 3u);
  clickLabelWidget(*screen->rowFor("label:garden"));  // the row itself renames too
  entry = renameEntry();
  ASSERT_NE(entry, nullptr);
  entry->set_text("");
  testsupport::typeKeys(*window_, "Back yard");
  // Return in the entry confirms the dialog just as its Save button does.
  testsupport::pressKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().front() == "Back yard"; }));
  writes = labelWrites();
  ASSERT_EQ(writes.size(), 4u) << writes.dump();
  EXPECT_EQ(writes[3]["body"], (json{{"name", "Back yard"}}));

  // Deleting asks first; with no label left the founder's empty text shows over the map.
  for (const std::string& id : {treeId, std::string("label:garden"), std::string("label:patio")}) {
    clickLabelWidget(*screen->rowButton(id, 2));
    answerDialog("Delete");
  }
  // answerDialog waits only for the dialog to close, so the deletions themselves are awaited here,
  // before the log is read.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().empty(); }));
  writes = labelWrites();
  // The four earlier entries and three deletions make seven, so each answer sent one request.
  ASSERT_EQ(writes.size(), 7u) << writes.dump();
  EXPECT_EQ(writes[4]["method"], "DELETE");
  EXPECT_EQ(writes[4]["params"]["zoneId"], treeId);
  EXPECT_EQ(writes[5]["path"], "/api/tractive/geofences/label%3Agarden");
  EXPECT_TRUE(screen->emptyText().starts_with("No yard labels yet. Tap + to draw")) << screen->emptyText();
}

TEST_F(KittenLabelZonesGuiTest, EveryoneButFoundersSeesTheLabelsReadOnlyFromTheSettings) {
  // The language is set before the page is opened, so its texts are Hungarian from the start.
  // English is put back at the end, as the other test compares English texts.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsKittenScreen", ""}).detach();
  SettingsListTile* row = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* page = dynamic_cast<SettingsKittenScreen*>(app_->visiblePage());
    // The row is looked up afresh on each turn and is null while the page is not shown, so no
    // pointer to an older row survives.
    row = page && page->get_mapped() ? page->rowNamed("KittenLabelZonesScreen") : nullptr;
    return row != nullptr && row->get_mapped();
  }));
  clickLabelWidget(*row);
  auto* screen = visibleLabels();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->rowTitles().size() == 2 && screen->labelsFitted(); }));
  EXPECT_EQ(screen->rowSubtitles(), (std::vector<std::string>{"4 pont · biztonságos címke", "4 pont · biztonságos címke"}));
  EXPECT_FALSE(screen->actionButton().get_visible());
  // The buttons do not exist at all for this user; they are not merely greyed out.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(screen->rowButton("label:garden", i), nullptr) << i;
  EXPECT_EQ(screen->mapButtons().size(), 4u);
  // On a founder's page in drawing mode a tap adds a point. Here it must leave the sketch empty.
  tapLabelMap(screen->mapView(), 100, 100);
  EXPECT_TRUE(screen->sketch().empty());
  // Hiding the other zones flips the button; the map buttons stay.
  clickLabelWidget(*screen->mapButtons()[1]);
  EXPECT_FALSE(screen->othersShown());
  EXPECT_EQ(screen->mapButtons()[1]->get_tooltip_text(), "Geokerítések mutatása");
  labelShots("label_zones_hu", screen->mapView());
  // The server refuses a forged rename whatever the client shows.
  EXPECT_THROW(server_->call("PATCH", "/api/tractive/geofences/label%3Agarden", {{"name", "Mine"}}, token_), std::exception);
  const json writes = labelWrites("demo2@example.com");
  // The single entry is the forged request with its 403. It also shows that the page sent no write
  // of its own while it was open.
  ASSERT_EQ(writes.size(), 1u) << writes.dump();
  EXPECT_EQ(writes[0]["status"], 403);
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::en);
}

}  // namespace
