// The administrators' wallpaper page under Xvfb against the devserver: Select, taps and long
// presses select, Move sends the selection to the picked category (its own dimmed) and Delete
// (after asking) removes it for everyone, both seen in the catalog, as do the tiles' own
// buttons; a pull reloads; a new category's name keeps only the allowed characters and an upload
// from the disk lands in it; someone else sees a dash.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/wallpaper/admin_wallpapers_screen.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

// A fixture for driving the administrators' page with real pointer and key events. The helpers
// fall into three groups: open() brings the page up, the static finders search the widget tree of
// whatever dialog is on top, and catalogIds() asks the server itself, so a test can compare what
// the page shows with what is really stored. The finders return raw pointers into live widgets,
// which are good only while that dialog stays open.
class AdminWallpapersGuiTest : public testsupport::HomeGuiFixture {
 protected:
  // Detaches the navigation task, so the page appears only once the main loop has run; the pump
  // does that and stores the pointer from inside its predicate. A time-out is reported by EXPECT,
  // which doesn't leave the test, so the result can be null and callers assert on it before use.
  AdminWallpapersScreen* open() {
    pushAppPage(appNavigator(), AppPage{"AdminWallpapersScreen", ""}).detach();
    AdminWallpapersScreen* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<AdminWallpapersScreen*>(app_->visiblePage())) != nullptr; }));
    return page;
  }
  // Looked up afresh on each call instead of being kept, because the tests open and close several
  // dialogs in a row. It gives null when no modal layer is up and also when the top layer holds
  // something other than an AppDialog.
  static AppDialog* adminDialog() {
    auto* layer = ModalLayer::top();
    return layer ? dynamic_cast<AppDialog*>(layer->child()) : nullptr;
  }
  // Walks the tree depth first and accepts a button either by its own label property or by a label
  // shown inside it, since a button built around custom content has an empty property. The walk
  // doesn't stop at a hit, so with duplicates the last one in tree order wins.
  static Gtk::Button* adminButtonLabelled(Gtk::Widget& root, const std::string& label) {
    Gtk::Button* found = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
      if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && (b->get_label() == label || testsupport::showsLabel(b, label)))
        found = b;
      // A Gtk::Button is a container too, so the walk goes on into buttons as well.
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children()) find(*child);
    };
    find(root);
    return found;
  }
  // A picker row: a button whose accessible name is the category's.
  static Gtk::Button* adminRowNamed(Gtk::Widget& root, const std::string& name) {
    Gtk::Button* found = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
      // The match is exact and is made on the accessible name, not on visible text, so extra
      // labels inside the row, such as a note under the name, don't disturb it. As above, the last
      // match wins.
      if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_accessible() && b->get_accessible()->get_name() == name)
        found = b;
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children()) find(*child);
    };
    find(root);
    return found;
  }
  // Returns the first entry in depth-first order, root included, or null when there is none.
  static Gtk::Entry* adminEntry(Gtk::Widget& root) {
    if (auto* e = dynamic_cast<Gtk::Entry*>(&root)) return e;
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
      for (auto* child : c->get_children())
        if (auto* e = adminEntry(*child)) return e;
    return nullptr;
  }
  // Keeps the server's order, so tests can compare whole lists. An unknown category and an empty
  // one both give an empty vector.
  std::vector<std::string> catalogIds(const std::string& category) {
    std::vector<std::string> out;
    const json categories = server_->call("GET", "/api/chat-backgrounds", nullptr, token_)["categories"];
    for (const auto& c : categories)
      if (c["id"] == category)
        for (const auto& i : c["images"]) out.push_back(i["id"]);
    return out;
  }
  void click(Gtk::Widget& w) { testsupport::clickWidget(GTK_WIDGET(w.gobj())); }
  // Built from the base fixture's dir_, which exists by then because base classes are constructed
  // first and destroyed last.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// The steps build on each other. Nature starts with dunes, forest and lake; forest moves to the
// city, lake and the city's bridge are deleted, and dunes is left for the single delete and the
// pull. Reordering steps changes the lists expected further down.
TEST_F(AdminWallpapersGuiTest, AnAdministratorMovesAndDeletesWhatTheySelected) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");  // an administrator
  showHome();
  auto* page = open();
  ASSERT_NE(page, nullptr);
  // The page is visible before its catalog has loaded. Only in the grid view are there tiles to
  // look up, and the lines below dereference them without a check.
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownView() == "grid"; }));
  EXPECT_EQ(page->titleText(), "Manage wallpapers");
  EXPECT_FALSE(page->moveButton().get_visible());
  EXPECT_TRUE(page->selectButton().get_visible());

  // "Select" with nothing selected; Cancel leaves.
  click(page->selectButton());
  EXPECT_TRUE(page->selectionMode());
  EXPECT_EQ(page->titleText(), "0 selected");
  EXPECT_FALSE(page->moveButton().is_sensitive());
  EXPECT_FALSE(page->uploadButton().is_sensitive()) << "the hero waits outside selection mode";
  click(page->cancelButton());
  EXPECT_FALSE(page->selectionMode());

  // A long press starts selecting with that picture.
  {
    auto [window, x, y] = testsupport::middleOf(GTK_WIDGET(page->tile("photo:nature/dunes.png")->gobj()));
    testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
    // The button stays down while the loop runs, which is what lets the press grow into a long
    // one. Releasing before selection mode starts would make it an ordinary click.
    EXPECT_TRUE(pumpUntilDone([&] { return page->selectionMode(); }));
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  }
  // The release must not count as a tap as well: that would toggle dunes off again and, as it is
  // the only one selected, end the mode.
  EXPECT_EQ(page->selection(), (std::vector<std::string>{"photo:nature/dunes.png"}));
  // Asks the button's parent, because get_visible() reports a widget's own flag only; a button
  // inside a hidden box still answers true.
  EXPECT_FALSE(page->tileMoveButton("photo:nature/dunes.png")->get_parent()->get_visible());
  click(*page->tile("photo:nature/dunes.png"));
  EXPECT_FALSE(page->selectionMode()) << "the last one off leaves selection mode";

  // Move one picture to the city from the app bar: its own category is offered dimmed.
  click(*page->tile("photo:nature/forest.png"));
  // Selection mode had just ended, so that one tap both started it again and selected the picture,
  // without going through Select.
  EXPECT_EQ(page->titleText(), "1 selected");
  ASSERT_TRUE(page->moveButton().get_visible());
  click(page->moveButton());
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  Gtk::Button* city = nullptr;
  // The dialog can be up before its rows are, so they get a wait of their own.
  ASSERT_TRUE(pumpUntilDone([&] { return (city = adminRowNamed(*adminDialog(), "City")) != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));  // the rows are laid out
  Gtk::Button* nature = adminRowNamed(*adminDialog(), "Nature");
  ASSERT_NE(nature, nullptr);
  // The only selected picture is in Nature, so moving it there would change nothing and that row
  // can't be pressed.
  EXPECT_FALSE(nature->is_sensitive());
  EXPECT_TRUE(testsupport::showsLabel(adminDialog(), "Already in this category"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_move_picker_light", "wallpaper");
  click(*city);
  // Both halves are needed. Right after the click busy() may still be false because the work
  // hasn't begun, but the selection still holds forest.png until the move has gone through.
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && page->selection().empty(); }));
  // The category is part of a picture's id, so a move changes the id: photo:nature/forest.png
  // becomes photo:city/forest.png. The old tile has to vanish and a new one appear, which takes a
  // fresh look at the catalog.
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:city/forest.png") != nullptr; }));
  EXPECT_EQ(page->tile("photo:nature/forest.png"), nullptr);
  EXPECT_EQ(testsupport::toastText(), "Moved 1 wallpaper(s)");
  const auto city1 = catalogIds("city");
  // Checks membership only, because the city holds other pictures besides the one moved in.
  EXPECT_NE(std::find(city1.begin(), city1.end(), "photo:city/forest.png"), city1.end());
  // Each tile shows the store's thumbnail.
  for (const char* id : {"photo:city/forest.png", "photo:city/night_lights.png", "photo:nature/lake.png"})
    ASSERT_TRUE(pumpUntilDone([&] { return page->tile(id)->hasPicture(); })) << id;
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_light", "wallpaper");

  // A tile's own Move leaves its category out; cancelling sends nothing.
  click(*page->tileMoveButton("photo:city/forest.png"));
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr && adminRowNamed(*adminDialog(), "City") != nullptr; }));
  // The mirror image of the first picker: the picture now lives in the city, so City is dimmed and
  // Nature is open. Nothing is selected here, so the category comes from the tile whose button was
  // pressed.
  EXPECT_FALSE(adminRowNamed(*adminDialog(), "City")->is_sensitive());
  EXPECT_TRUE(adminRowNamed(*adminDialog(), "Nature")->is_sensitive());
  // Closing without a result counts as cancelling; closeAppDialog(true) further down is what
  // answers yes.
  closeAppDialog();
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() == nullptr; }));

  // Delete two, after the question.
  click(*page->tile("photo:nature/lake.png"));
  click(*page->tile("photo:city/bridge.png"));
  // The two pictures come from different categories, so a selection can span the whole grid.
  EXPECT_EQ(page->titleText(), "2 selected");
  click(page->deleteButton());
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  EXPECT_EQ(adminDialog()->messageText(), "Delete 2 wallpapers from the store for everyone?");
  closeAppDialog(true);
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && page->selection().empty(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:nature/lake.png") == nullptr; }));
  // The whole list can be compared here: of dunes, forest and lake, forest has moved to the city
  // and lake has just been deleted, which leaves dunes.
  EXPECT_EQ(catalogIds("nature"), (std::vector<std::string>{"photo:nature/dunes.png"}));
  const auto city2 = catalogIds("city");
  EXPECT_EQ(std::find(city2.begin(), city2.end(), "photo:city/bridge.png"), city2.end());
  EXPECT_EQ(page->titleText(), "Manage wallpapers");

  // A tile's own Delete asks about one.
  click(*page->tileDeleteButton("photo:nature/dunes.png"));
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  // One picture gets its own wording instead of "Delete 1 wallpapers".
  EXPECT_EQ(adminDialog()->messageText(), "Delete this wallpaper from the store for everyone?");
  closeAppDialog(false);
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() == nullptr; }));
  // Read from the server after the dialog has gone, so it shows that answering no sent no delete.
  EXPECT_EQ(catalogIds("nature"), (std::vector<std::string>{"photo:nature/dunes.png"}));

  // Another device deletes one; a pull shows it gone.
  server_->call("POST", "/api/chat-backgrounds/images/delete", {{"ids", {"photo:nature/dunes.png"}}}, token_);
  // The delete went straight to the server, so the page goes on showing dunes until it loads
  // again. Calling refresh() starts that load without having to play the drag gesture.
  page->refreshIndicator().refresh();
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:nature/dunes.png") == nullptr; }));
}

// Goes from making a category to filling it, then tries an upload that the server refuses and one
// with no files. The last two must leave the two uploaded pictures as the category's only content.
TEST_F(AdminWallpapersGuiTest, ANewCategoryTakesOnlyAllowedCharactersAndAnUploadFromTheDiskLandsInIt) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  showHome();
  // Two pictures on the disk, as the file chooser would give them.
  std::vector<std::string> files;
  for (const char* name : {"sunrise.png", "harbour.png"}) {
    // Writes real PNG files of 90 by 160 pixels, so the upload carries pictures that can be
    // decoded. The pixbuf has no alpha channel, so the last byte of the fill colour is ignored.
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 90, 160);
    pixels->fill(0x5CCBB4FF);
    const auto path = (dir_.path() / name).string();
    pixels->save(path, "png");
    // The order of this list matters: the catalog is later expected to hold the pictures in the
    // same order.
    files.push_back(path);
  }
  // Counts how often the page asks for files, which shows that the picker runs after a category is
  // chosen.
  int picks = 0;
  setAdminWallpaperFilePickerForTesting([&](Gtk::Widget*) {
    ++picks;
    // Hands back a task that is already finished, so no native file dialog opens, which the test's
    // events couldn't operate.
    return platform::readyTask(files);
  });
  auto* page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownView() == "grid"; }));

  // "New category": a blank name does nothing; typed "&", "!" and "/" are dropped.
  click(page->newCategoryButton());
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  auto* entry = adminEntry(*adminDialog());
  ASSERT_NE(entry, nullptr);
  // Keys are sent to the window and reach whichever widget has the focus, so typing before the
  // entry has it would go astray.
  ASSERT_TRUE(pumpUntilDone([&] { return entry->is_focus(); }));
  testsupport::typeKeys(*window_, "   ");
  testsupport::pressKey(*window_, GDK_KEY_Return);
  EXPECT_NE(adminDialog(), nullptr) << "a blank name keeps the dialog";
  entry->set_text("");
  testsupport::typeKeys(*window_, "Harbour & sea!/x");
  // Dropping "&" leaves the spaces on both sides of it, hence two in a row; dropping "!/" joins
  // "sea" and "x" to "seax".
  EXPECT_EQ(entry->get_text(), "Harbour  seax");
  entry->set_text(std::string(60, 'a'));
  // The limit holds for text set from code too: of the 60 letters the first 48 stay, instead of
  // the whole text being turned down.
  EXPECT_EQ(entry->get_text().size(), 48u) << "a 49th character is refused";
  entry->set_text("");
  testsupport::typeKeys(*window_, "Harbour views");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_new_category_light", "wallpaper");
  click(*adminButtonLabelled(*adminDialog(), "Create"));
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && testsupport::toastText() == "Category created"; }));
  const json categories = server_->call("GET", "/api/chat-backgrounds", nullptr, token_)["categories"];
  bool made = false;
  // The id isn't the typed name: "Harbour views" is stored as harbour_views, in lower case and
  // with the space turned into an underscore. The upload below relies on that id in its paths.
  for (const auto& c : categories) made = made || c["id"] == "harbour_views";
  EXPECT_TRUE(made) << categories.dump();

  // Upload: the picker offers the new, empty category; the two files land in it.
  click(page->uploadButton());
  Gtk::Button* harbour = nullptr;
  // The row is found by the name as typed, while the catalog checks use the id made from it.
  ASSERT_TRUE(pumpUntilDone([&] { return adminDialog() && (harbour = adminRowNamed(*adminDialog(), "Harbour views")); }));
  EXPECT_TRUE(testsupport::showsLabel(adminDialog(), "Empty"));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));  // the rows are laid out
  testsupport::screenshot(*window_, "admin_wallpapers_upload_picker_light", "wallpaper");
  click(*harbour);
  ASSERT_TRUE(pumpUntilDone([&] { return picks == 1; }));
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::toastText() == "Uploaded 2 wallpaper(s)"; }));
  // Sunrise comes before harbour, as in the files list, so the catalog keeps the order of upload
  // and doesn't sort by name.
  EXPECT_EQ(catalogIds("harbour_views"),
            (std::vector<std::string>{"photo:harbour_views/sunrise.png", "photo:harbour_views/harbour.png"}));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:harbour_views/harbour.png") != nullptr; }));

  // A refused upload closes its dialog and says why; nothing else changes.
  server_->call("POST", "/api/dev/chat-backgrounds", {{"uploadStatus", 500}});
  // The devserver now answers uploads with status 500. The picker still hands over two files, so
  // the refusal comes from the server and not from an empty choice.
  click(page->uploadButton());
  ASSERT_TRUE(pumpUntilDone([&] { return adminDialog() && (harbour = adminRowNamed(*adminDialog(), "Harbour views")); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));  // the rows are laid out
  click(*harbour);
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::toastText() == "The wallpaper store is full."; }));
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() == nullptr; }));
  EXPECT_EQ(catalogIds("harbour_views").size(), 2u);
  // An empty object takes the forced status off again, so that the rest of the test meets normal
  // answers.
  server_->call("POST", "/api/dev/chat-backgrounds", json::object());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  // Setting the provider only asks for the change. The theme must have been applied and then
  // painted, or the screenshot could still show the light one.
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_dark", "wallpaper");
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::light);

  // A cancelled pick sends nothing.
  setAdminWallpaperFilePickerForTesting([&](Gtk::Widget*) {
    ++picks;
    // An empty list is how a closed file chooser looks to the page.
    return platform::readyTask(std::vector<std::string>{});
  });
  click(page->uploadButton());
  ASSERT_TRUE(pumpUntilDone([&] { return adminDialog() && (harbour = adminRowNamed(*adminDialog(), "Harbour views")); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));  // the rows are laid out
  click(*harbour);
  ASSERT_TRUE(pumpUntilDone([&] { return picks == 2 && adminDialog() == nullptr; }));
  // Still the two from the first upload: neither the refused one nor the cancelled one added a
  // picture.
  EXPECT_EQ(catalogIds("harbour_views").size(), 2u);
  setAdminWallpaperFilePickerForTesting({});
}

// Checks the translated texts of the page and of its move picker. Category names come from the
// catalog and stay as they are there, which is why the rows are still looked up as "City".
TEST_F(AdminWallpapersGuiTest, TheHungarianPageAndItsPicker) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");
  showHome();
  // The language is set before the page is opened, so the page is built with Hungarian texts from
  // the start.
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  auto* page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownView() == "grid"; }));
  EXPECT_EQ(page->titleText(), "Hátterek kezelése");
  EXPECT_EQ(page->uploadButton().get_label(), "Hátterek feltöltése");
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:nature/lake.png")->hasPicture(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_light_hu", "wallpaper");
  click(*page->tileMoveButton("photo:city/bridge.png"));
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr && adminRowNamed(*adminDialog(), "City") != nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_TRUE(testsupport::showsLabel(adminDialog(), "Már ebben a kategóriában van"));
  EXPECT_TRUE(testsupport::showsLabel(adminDialog(), "Áthelyezés kategóriába"));
  // The theme changes while the picker is open, so the dialog has to take on the new colours in
  // place.
  platform::state::notifierOf(container_, appThemeModeProvider).set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return app_->darkThemeApplied(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_picker_dark_hu", "wallpaper");
  closeAppDialog();
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() == nullptr; }));
}

// Signs in with the account that isn't an administrator. The page can still be reached and keeps
// its title, but shows a dash where the grid would be.
TEST_F(AdminWallpapersGuiTest, SomeoneElseSeesADash) {
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  showHome();
  auto* page = open();
  ASSERT_NE(page, nullptr);
  // Checked without a wait for any load: the dash is there as soon as the page is visible.
  EXPECT_EQ(page->shownView(), "dash");
  EXPECT_EQ(page->titleText(), "Manage wallpapers");
}

}  // namespace
