// App Maker and its editor in a real window, driven by pointer and key events, against the
// development server: the empty state, making an app, the 26th app refused, an offline row size,
// deleting, and the pages drawn in both themes and languages.
#include <gtest/gtest.h>

#include <optional>

#include "application/screens/settings/kit/settings_tiles.h"
#include "application/web_apps/app_maker_editor_screen.h"
#include "application/web_apps/settings_app_maker_screen.h"
#include "application/core/data/state_io.h"
#include "application/core/home/home_prefs.h"
#include "application/web_apps/web_app_icon_view.h"
#include "application/web_apps/web_app_viewer_screen.h"
#include "application/web_apps/web_apps_home_section.h"
#include "support/on_scope_exit.h"
#include "tests/application/web_apps/web_apps_gui_fixture.h"

namespace vantrel::webappstest {
namespace {

using testsupport::chatpage::screenshot;

// Adds nothing to the shared fixture; it gives these tests a suite of their own. The unnamed
// namespace is reopened further down in the same file, so the gallery test there uses this class
// too.
class AppMakerGuiTest : public WebAppsGuiTest {};

json appMakerEntry(int i) {
  return {{"id", "app_" + std::to_string(i)}, {"name", "App " + std::to_string(i)},
          {"url", "https://app" + std::to_string(i) + ".example"}};
}

// Walks one app through the whole path: empty state, editor, two refused saves, then an accepted
// one. The server's catalog is read at the end, so the test covers what was sent and not just what
// the pages show.
TEST_F(AppMakerGuiTest, TheEmptyStateLeadsToTheEditorWhoseAppIsSavedListedAndSynced) {
  auto* maker = open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""});
  ASSERT_NE(maker, nullptr);
  ASSERT_TRUE(settled());
  ASSERT_TRUE(pumpUntilDone([&] { return maker->firstAppButton() != nullptr; })) << "the empty state";
  EXPECT_TRUE(testsupport::showsLabel(maker, "No Web Apps yet"));
  click(*maker->firstAppButton());
  auto* editor = waitFor<AppMakerEditorScreen>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pageTitle(), "Create app");
  // A new app has nothing to delete, so the editor has no delete button here; the editing test
  // expects one for a stored app.
  EXPECT_EQ(editor->deleteButton(), nullptr);

  // Nothing to save yet: the error toast, and nothing is sent.
  click(editor->saveButton());
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Enter an app name and a valid HTTPS address"; }));
  type(editor->nameField(), "Garden");
  type(editor->urlField(), "http://garden.example");
  click(editor->saveButton());
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Enter an app name and a valid HTTPS address"; }));
  EXPECT_TRUE(serverCatalog()["entries"].empty()) << "plain http is refused";
  editor->urlField().set_text("");
  type(editor->urlField(), "garden.example/plan");

  // Letters typed as "a b!x": the field takes four characters, the preview reads AB.
  type(editor->lettersField(), "a b!x");
  EXPECT_EQ(editor->lettersField().get_text(), "a b!");
  // The field keeps the raw "a b!"; only the preview's entry is cleaned, by dropping the space and
  // the exclamation mark and upper-casing the rest.
  EXPECT_EQ(editor->previewEntry().letterIconText, std::optional<std::string>("AB"));
  EXPECT_EQ(editor->preview().kind(), "letters");
  // Letters and a pictogram exclude each other, so no pictogram is marked while letters are set.
  EXPECT_FALSE(editor->markedPictogram());
  // A pictogram empties the letters and is marked; a shade recolours it.
  click(editor->pictogramButton("kitten"));
  EXPECT_EQ(editor->lettersField().get_text(), "");
  EXPECT_EQ(editor->markedPictogram(), std::optional<std::string>("kitten"));
  click(editor->shadeButton("orange"));
  EXPECT_EQ(editor->shade(), "orange");
  // Checks that the chosen shade reached the drawn preview and not just the editor's own state.
  EXPECT_EQ(editor->preview().inkShown(), 0xFF9800u);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  screenshot(*window_, "web_apps", "editor_filled_light_en");

  click(editor->saveButton());
  auto* back = waitFor<SettingsAppMakerScreen>();
  ASSERT_NE(back, nullptr);
  // The list shows the device's copy of the catalog, which can be ahead of the server's, as the
  // offline test shows. That is why settled() comes before the server is read.
  ASSERT_TRUE(pumpUntilDone([&] { return back->rows().size() == 1; }));
  ASSERT_TRUE(settled());
  const json saved = serverCatalog()["entries"].at(0);
  EXPECT_EQ(saved["name"], "Garden");
  EXPECT_EQ(saved["url"], "https://garden.example/plan");
  EXPECT_EQ(saved["builtInIconId"], "kitten");
  EXPECT_EQ(saved["iconShade"], "orange");
  // Icon choices that are not in use are left out of the entry altogether, not stored as empty
  // strings.
  EXPECT_FALSE(saved.contains("letterIconText"));
  EXPECT_FALSE(saved.contains("galleryIconUrl"));
}

TEST_F(AppMakerGuiTest, ATwentySixthAppIsRefusedWithAMessageAndNothingIsLost) {
  json entries = json::array();
  // Ids app_0 to app_24 fill the catalog exactly to its limit, so the next app is the first one
  // refused.
  for (int i = 0; i < 25; ++i) entries.push_back(appMakerEntry(i));
  seed(entries);
  auto* maker = open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""});
  ASSERT_NE(maker, nullptr);
  // Waits for all 25 rows, so that the limit is tested against a fully loaded catalog.
  ASSERT_TRUE(pumpUntilDone([&] { return maker->rows().size() == 25; }));
  click(maker->createButton());
  auto* editor = waitFor<AppMakerEditorScreen>();
  ASSERT_NE(editor, nullptr);
  type(editor->nameField(), "One more");
  type(editor->urlField(), "more.example");
  click(editor->saveButton());
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "You can keep up to 25 Web Apps. Delete one to make another."; }));
  // Comparing pointers proves that it is the same editor, not a new one opened with copied fields.
  EXPECT_EQ(visible(), editor) << "the editor stays open with its inputs";
  EXPECT_EQ(editor->nameField().get_text(), "One more");
  // The refusal must also end the saving state, or the user could not go on from here. The two
  // counts below check that neither the device nor the server took the app.
  EXPECT_FALSE(editor->busy());
  EXPECT_EQ(apps().catalog.entries.size(), 25u);
  EXPECT_EQ(serverCatalog()["entries"].size(), 25u);
}

TEST_F(AppMakerGuiTest, AnOfflineRowSizeIsKeptOnTheDeviceWithItsToastAndSyncsLater) {
  seed(json::array({appMakerEntry(1), appMakerEntry(2)}));
  auto* maker = open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""});
  ASSERT_NE(maker, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return maker->rows().size() == 2; }));
  // Offline is played by the server answering each PUT with 503, so loading still works and only
  // the saving of changes fails.
  server_->call("POST", "/api/dev/web-apps/fail", {{"put", 503}});
  maker->perRow().tapTile(1);  // 4, already chosen: nothing
  // The absence of a toast cannot be waited for, so pending work is run to its end first;
  // otherwise a late toast would slip past the check.
  testsupport::pumpUntilIdle();
  EXPECT_EQ(toastText(), "");
  // Tiles are addressed by index, not by value: index 1 is 4 per row and index 2 is 5.
  maker->perRow().tapTile(2);
  ASSERT_TRUE(pumpUntilDone([&] {
    return toastText() == "Saved on this device. It will sync when you\u2019re back online.";
  }));
  // The failed save is not rolled back: the new size stays in the catalog, the pending flag
  // records that the server lacks it, and the control goes on showing 5.
  EXPECT_EQ(apps().catalog.iconsPerRow, 5);
  EXPECT_TRUE(apps().pendingSync);
  EXPECT_EQ(maker->perRow().value(), 5);
  // An empty object lifts the failure, so the sync that follows can reach the server.
  server_->call("POST", "/api/dev/web-apps/fail", json::object());
  click(maker->syncButton());
  ASSERT_TRUE(settled());
  EXPECT_EQ(serverCatalog()["iconsPerRow"], 5);
}

// Saves without touching a field, to prove that opening and saving alone does not alter the icon,
// then goes through the delete dialog twice: once cancelled, once confirmed.
TEST_F(AppMakerGuiTest, EditingAPictureAppKeepsItsPictureAndDeletingAsksFirst) {
  json pic = appMakerEntry(1);
  pic["galleryIconUrl"] = "/api/media/files/none";
  seed(json::array({pic}));
  auto* maker = open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""});
  ASSERT_NE(maker, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return maker->rows().size() == 1; }));
  auto* row = dynamic_cast<SettingsListTile*>(maker->rows().front());
  ASSERT_NE(row, nullptr);
  click(*row);
  auto* editor = waitFor<AppMakerEditorScreen>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pageTitle(), "Edit Web App");
  EXPECT_FALSE(editor->markedPictogram()) << "a picture app marks no pictogram";
  click(editor->saveButton());
  ASSERT_NE(waitFor<SettingsAppMakerScreen>(), nullptr);
  ASSERT_TRUE(settled());
  json saved = serverCatalog()["entries"].at(0);
  EXPECT_EQ(saved["galleryIconUrl"], "/api/media/files/none");
  // A default shade or letters written here would give a picture app a second, competing icon
  // choice.
  EXPECT_FALSE(saved.contains("iconShade"));
  EXPECT_FALSE(saved.contains("letterIconText"));

  // The row is fetched again instead of reusing the pointer from before the save, since the list
  // may have been rebuilt in between.
  click(*dynamic_cast<SettingsListTile*>(maker->rows().front()));
  editor = waitFor<AppMakerEditorScreen>();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->deleteButton(), nullptr);
  click(*editor->deleteButton());
  // The dialog has to be mapped as well as present, because the click needs a button that is on
  // screen.
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() && testsupport::topDialog()->get_mapped(); }));
  EXPECT_EQ(testsupport::topDialog()->messageText(), "Delete App 1 from every synced device?");
  Gtk::Button* cancel = testsupport::buttonLabelled(testsupport::topDialog(), "Cancel");
  ASSERT_NE(cancel, nullptr);
  click(*cancel);
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  // Cancelling leaves the entry in place and the editor usable, so the same delete button is
  // clicked again next.
  EXPECT_EQ(apps().catalog.entries.size(), 1u);
  click(*editor->deleteButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() && testsupport::topDialog()->get_mapped(); }));
  Gtk::Button* yes = testsupport::buttonLabelled(testsupport::topDialog(), "Delete Web App");
  ASSERT_NE(yes, nullptr);
  click(*yes);
  auto* empty = waitFor<SettingsAppMakerScreen>();
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return empty->firstAppButton() != nullptr; })) << "back to the empty state";
  ASSERT_TRUE(settled());
  EXPECT_TRUE(serverCatalog()["entries"].empty());
}

// The three entries cover an app without icon keys, one with letters and one with a pictogram.
// Four passes with two pictures each give eight screenshots.
TEST_F(AppMakerGuiTest, BothPagesAreDrawnInBothThemesAndLanguages) {
  json letters = appMakerEntry(2);
  letters["letterIconText"] = "TV";
  letters["iconShade"] = "sky";
  json pictogram = appMakerEntry(3);
  pictogram["builtInIconId"] = "food";
  seed(json::array({appMakerEntry(1), letters, pictogram}));
  for (const bool dark : {false, true})
    for (const bool hungarian : {false, true}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (hungarian ? "hu" : "en"));
      // Language and theme are set before the page is opened, so each pass builds its pages under
      // them.
      setLanguage(hungarian);
      if (dark)
        AppTheme::dark().apply();
      else
        AppTheme::light(false).apply();
      // Part of each file name, such as dark_hu, so that no pass overwrites the pictures of
      // another.
      const std::string suffix = std::string(dark ? "dark_" : "light_") + (hungarian ? "hu" : "en");
      ASSERT_NE(open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""}), nullptr);
      // Asks for the visible page at each call instead of keeping a pointer, and gives null while
      // some other page is on top. The failure message below prints -1 rows in that case.
      auto maker = [&] { return dynamic_cast<SettingsAppMakerScreen*>(visible()); };
      ASSERT_TRUE(pumpUntilDone([&] { return maker() && maker()->rows().size() == 3; }))
          << apps().catalog.entries.size() << " loaded " << apps().loaded << " rows "
          << (maker() ? static_cast<int>(maker()->rows().size()) : -1) << " first " << (maker() && maker()->firstAppButton())
          << " visible " << (visible() ? visible()->get_name() : "none");
      EXPECT_EQ(maker()->pageTitle(), hungarian ? "Appkészítő" : "App Maker");
      screenshot(*window_, "web_apps", "app_maker_" + suffix);
      // The second row is the letters app, as the entries are seeded in that order.
      click(*dynamic_cast<SettingsListTile*>(maker()->rows()[1]));
      auto* editor = waitFor<AppMakerEditorScreen>();
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->pageTitle(), hungarian ? "Webapp szerkesztése" : "Edit Web App");
      screenshot(*window_, "web_apps", "editor_" + suffix);
      // Each pass must start from home, with the old pages gone before the theme and language
      // change under them.
      popToHome(appNavigator());
      ASSERT_TRUE(testsupport::pumpUntilIdle());
    }
}

}  // namespace
}  // namespace vantrel::webappstest

namespace vantrel::webappstest {
namespace {

// The window is 400 wide because the tile positions expected below are worked out from that width.
class WebAppsHomeSectionGuiTest : public WebAppsGuiTest {
 protected:
  WebAppsHomeSectionGuiTest() : WebAppsGuiTest(400, 500) {}
};

TEST_F(WebAppsHomeSectionGuiTest, TilesFollowTheSizeRuleTheSwitchHidesThemAndATapOpensTheViewer) {
  json entries = json::array();
  for (int i = 0; i < 6; ++i) entries.push_back(appMakerEntry(i));
  // Four per row splits six apps into a full row and a short one of two, which covers both layout
  // rules.
  seed(entries, 4);
  auto* section = Gtk::make_managed<WebAppsHomeSection>(*container_);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  page->set_size_request(400, -1);
  page->pack_start(*section, Gtk::PACK_SHRINK);
  nav_->stack().add(*page, "home-section");
  nav_->stack().set_visible_child(*page);
  window_->show_all();
  // GTK reports a width of 1 for a widget that has not been allocated yet, so anything above 1
  // means that a layout has taken place.
  ASSERT_TRUE(pumpUntilDone([&] { return section->tileNames().size() == 6 && section->get_allocated_width() > 1; }));
  // 400 offered: 336 for the tiles, 56 px each; full rows spread edge to edge, the short last row
  // keeps the columns of the one above.
  ASSERT_TRUE(pumpUntilDone([&] { return section->tileSize() == 56; })) << section->tileSize();
  const auto at = section->tilePositions();
  // Four tiles take 224 of the 336 px, leaving 112 for three gaps of 37.33. The step is therefore
  // 93.33, which rounds to 0, 93, 187 and 280, and the last tile ends at 336. Tiles five and six
  // reuse the first two columns.
  const std::vector<int> xs{0, 93, 187, 280, 0, 93};
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i].first, xs[i]) << i;
  // The second row starts 90 px below the first. Only the difference is checked, so the offset of
  // the first row does not matter.
  EXPECT_EQ(at[4].second, at[0].second + 56 + 6 + 16 + 12);
  screenshot(*window_, "web_apps", "home_section_light_en");
  // The device switch hides the section only.
  platform::state::notifierOf(*container_, showWebAppsOnHomeProvider).setEnabled(false);
  ASSERT_TRUE(pumpUntilDone([&] { return !section->get_visible(); }));
  EXPECT_EQ(apps().catalog.entries.size(), 6u);
  platform::state::notifierOf(*container_, showWebAppsOnHomeProvider).setEnabled(true);
  ASSERT_TRUE(pumpUntilDone([&] { return section->get_visible() && section->tileNames().size() == 6; }));
  // Looked up only after the section is shown again, by the tooltip that carries the app's name.
  auto* tile = testsupport::findWidget<Gtk::Button>(section, [](Gtk::Button& b) { return b.get_tooltip_text() == "App 2"; });
  ASSERT_NE(tile, nullptr);
  click(*tile);
  auto* viewer = waitFor<WebAppViewerScreen>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->entry().id, "app_2");
  EXPECT_EQ(viewer->entry().url, "https://app2.example");
}

// The width must differ from the 400 that a section assumes before it is measured. In a 400 px
// window the assumed and the real layout would agree, and the test could not tell them apart.
class WebAppsHomeSectionWideGuiTest : public WebAppsGuiTest {
 protected:
  WebAppsHomeSectionWideGuiTest() : WebAppsGuiTest(720, 500) {}
};

// A section built with its catalog before it has a width lays its tiles out for the width it is
// measured at: its first drawn frame shows them where they stay, not laid out for a guessed width
// and moved (with everything below them) a frame later.
TEST_F(WebAppsHomeSectionWideGuiTest, TheFirstDrawnFrameHasTheTilesWhereTheyStay) {
  json entries = json::array();
  for (int i = 0; i < 6; ++i) entries.push_back(appMakerEntry(i));
  seed(entries, 4);
  ASSERT_TRUE(pumpUntilDone([&] { return apps().catalog.entries.size() == 6; }));
  auto* section = Gtk::make_managed<WebAppsHomeSection>(*container_);
  // Checked without pumping events: the tiles must exist as soon as the section is constructed,
  // before it has a parent or a width.
  ASSERT_EQ(section->tileNames().size(), 6u);
  std::optional<double> firstSize;
  std::vector<std::pair<int, int>> firstAt;
  sigc::connection firstDraw = section->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        // Only the first frame is recorded; the comma keeps both assignments under the one
        // condition. Returning false afterwards lets the section draw itself as usual.
        if (!firstSize) firstSize = section->tileSize(), firstAt = section->tilePositions();
        return false;
      },
      false);
  // Gone with this test's locals: a frame drawn while the fixture tears the window down (one
  // came under load) must not reach them.
  const testsupport::OnScopeExit disconnect([&firstDraw] { firstDraw.disconnect(); });
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  page->pack_start(*section, Gtk::PACK_SHRINK);
  nav_->stack().add(*page, "home-section");
  nav_->stack().set_visible_child(*page);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return firstSize.has_value(); }));
  // Any later layout has to finish first, otherwise the comparison below would set the first frame
  // against itself.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // 720 offered, not the 400 a section without a width starts from (whose second tile is at 93).
  ASSERT_EQ(section->tilePositions().size(), 6u);
  EXPECT_GT(section->tilePositions()[1].first, 93);
  EXPECT_EQ(*firstSize, section->tileSize());
  EXPECT_EQ(firstAt, section->tilePositions());
}

}  // namespace
}  // namespace vantrel::webappstest

namespace vantrel::webappstest {
namespace {

// A photo of 640 x 480 saved as a JPEG.
std::string appMakerTestPhoto(const std::filesystem::path& dir) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480);
  gdk_pixbuf_fill(p, 0xE05A3CFF);
  const auto path = (dir / "cropped.jpg").string();
  // EXPECT and not ASSERT: ASSERT returns without a value, which a function returning a string
  // does not allow. The pixbuf is also released this way when saving fails.
  EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), "jpeg", nullptr, nullptr));
  g_object_unref(p);
  return path;
}

// Switches between picture and composed icon before saving, to show that the last choice wins and
// that picking alone sends nothing to the server.
TEST_F(AppMakerGuiTest, AGalleryPictureIsUploadedOnSaveAndATapOnAShadeDropsIt) {
  testsupport::TempDir photos;
  const std::string photo = appMakerTestPhoto(photos.path());
  // Stands in for the file chooser and answers at once with the photo's path, copied into the
  // lambda. The picker belongs to the class, not to one editor, so it is reset at the end of the
  // test.
  AppMakerEditorScreen::setImagePickerForTesting(
      [photo](Gtk::Widget*) { return platform::readyTask(std::optional<std::string>(photo)); });
  auto* maker = open<SettingsAppMakerScreen>({"SettingsAppMakerScreen", ""});
  ASSERT_NE(maker, nullptr);
  ASSERT_TRUE(settled());
  click(maker->createButton());
  auto* editor = waitFor<AppMakerEditorScreen>();
  ASSERT_NE(editor, nullptr);
  type(editor->nameField(), "Photo");
  type(editor->urlField(), "photo.example");
  // The predicate accepts anything, so this takes the first tile of its type in the editor, the
  // one that runs the picker.
  click(*testsupport::findWidget<SettingsNavTile>(editor, [](auto&) { return true; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !editor->markedPictogram().has_value(); })) << "the picture wins";
  // A shade brings the composed icon back; picking again chooses the picture once more.
  click(editor->shadeButton("pink"));
  // No pictogram was clicked in this test; globe is what the editor falls back to once the picture
  // is dropped.
  EXPECT_EQ(editor->markedPictogram(), std::optional<std::string>("globe"));
  click(*testsupport::findWidget<SettingsNavTile>(editor, [](auto&) { return true; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !editor->markedPictogram().has_value(); }));
  const int iconsBefore = server_->call("GET", "/api/dev/web-apps?email=demo1%40example.com")["icons"];
  EXPECT_EQ(iconsBefore, 0) << "nothing is uploaded before Save";
  click(editor->saveButton());
  ASSERT_NE(waitFor<SettingsAppMakerScreen>(), nullptr);
  ASSERT_TRUE(settled());
  const json saved = serverCatalog()["entries"].at(0);
  // Has to stop the test on failure, because the address is used below to fetch the picture.
  ASSERT_TRUE(saved.contains("galleryIconUrl"));
  EXPECT_FALSE(saved.contains("iconShade"));
  EXPECT_FALSE(saved.contains("letterIconText"));
  const std::string bytes = platform::blockOn(apiGetBytes(*api_, saved["galleryIconUrl"].get<std::string>())).body;
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  // The photo was a JPEG, so it was converted on its way to the server.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  AppMakerEditorScreen::setImagePickerForTesting({});
}

}  // namespace
}  // namespace vantrel::webappstest
