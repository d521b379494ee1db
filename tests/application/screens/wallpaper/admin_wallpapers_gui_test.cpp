// The administrators' wallpaper page under Xvfb against the devserver: taps select, Move sends
// the selection to the picked category and Delete (after asking) removes it for everyone, both
// seen in the catalog; someone else sees a dash.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/shell/app_navigation.h"
#include "application/screens/wallpaper/admin_wallpapers_screen.h"
#include "application/screens/wallpaper/wallpaper_store_tile.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

class AdminWallpapersGuiTest : public testsupport::HomeGuiFixture {
 protected:
  AdminWallpapersScreen* open() {
    pushAppPage(appNavigator(), AppPage{"AdminWallpapersScreen", ""}).detach();
    AdminWallpapersScreen* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<AdminWallpapersScreen*>(app_->visiblePage())) != nullptr; }));
    return page;
  }
  static AppDialog* adminDialog() {
    auto* layer = ModalLayer::top();
    return layer ? dynamic_cast<AppDialog*>(layer->child()) : nullptr;
  }
  static Gtk::Button* adminButtonLabelled(Gtk::Widget& root, const std::string& label) {
    Gtk::Button* found = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
      if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_label() == label) found = b;
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children()) find(*child);
    };
    find(root);
    return found;
  }
  std::vector<std::string> catalogIds(const std::string& category) {
    std::vector<std::string> out;
    const json categories = server_->call("GET", "/api/chat-backgrounds", nullptr, token_)["categories"];
    for (const auto& c : categories)
      if (c["id"] == category)
        for (const auto& i : c["images"]) out.push_back(i["id"]);
    return out;
  }
  void click(Gtk::Widget& w) { testsupport::clickWidget(GTK_WIDGET(w.gobj())); }
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(AdminWallpapersGuiTest, AnAdministratorMovesAndDeletesWhatTheySelected) {
  layout(AppLayoutPreference::mobile);
  window_->set_default_size(420, 900);
  signIn("demo1@example.com");  // an administrator
  showHome();
  auto* page = open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->shownView() == "grid"; }));
  EXPECT_EQ(page->titleText(), "Manage wallpapers");
  EXPECT_FALSE(page->moveButton().get_visible());

  // Move one picture to the city.
  ASSERT_NE(page->tile("photo:nature/forest.png"), nullptr);
  click(*page->tile("photo:nature/forest.png"));
  EXPECT_EQ(page->titleText(), "1 selected");
  ASSERT_TRUE(page->moveButton().get_visible());
  click(page->moveButton());
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  Gtk::Button* city = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (city = adminButtonLabelled(*adminDialog(), "City")) != nullptr; }));
  city->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && page->selection().empty(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:city/forest.png") != nullptr; }));
  EXPECT_EQ(page->tile("photo:nature/forest.png"), nullptr);
  const auto city1 = catalogIds("city");
  EXPECT_NE(std::find(city1.begin(), city1.end(), "photo:city/forest.png"), city1.end());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "admin_wallpapers_light", "wallpaper");

  // Delete two, after the question.
  click(*page->tile("photo:nature/lake.png"));
  click(*page->tile("photo:city/bridge.png"));
  EXPECT_EQ(page->titleText(), "2 selected");
  click(page->deleteButton());
  ASSERT_TRUE(pumpUntilDone([] { return adminDialog() != nullptr; }));
  EXPECT_EQ(adminDialog()->messageText(), "Delete 2 wallpapers from the store for everyone?");
  closeAppDialog(true);
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && page->selection().empty(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("photo:nature/lake.png") == nullptr; }));
  EXPECT_EQ(catalogIds("nature"), (std::vector<std::string>{"photo:nature/dunes.png"}));
  const auto city2 = catalogIds("city");
  EXPECT_EQ(std::find(city2.begin(), city2.end(), "photo:city/bridge.png"), city2.end());
  EXPECT_EQ(page->titleText(), "Manage wallpapers");
}

TEST_F(AdminWallpapersGuiTest, SomeoneElseSeesADash) {
  layout(AppLayoutPreference::mobile);
  signIn("demo2@example.com");
  showHome();
  auto* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->shownView(), "dash");
  EXPECT_EQ(page->titleText(), "Manage wallpapers");
}

}  // namespace
