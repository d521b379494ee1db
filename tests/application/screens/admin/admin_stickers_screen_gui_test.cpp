// The sticker pack administration under Xvfb against the devserver, reached from the admin menu's
// "Manage stickers": a new pack from two picked files (the multipart `name` and two `files` with
// their types; a blank name or no usable file sends nothing), adding to a pack (the server's
// count), renaming (an unchanged name sends nothing), selecting by tap and long press across
// packs and deleting pack by pack (a failure on the second pack leaves the first pack's stickers
// gone, the selection whole and the list as it was), deleting a pack after asking, and the
// server's refusal of someone who is no admin. Pictures in test-artifacts/admin/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include "application/screens/admin/admin_stickers_screen.h"
#include "support/key_events.h"
#include "support/modal_queries.h"
#include "support/test_env.h"
#include "tests/application/screens/admin/admin_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntilDone;

namespace {

// A 1 x 1 GIF.
const unsigned char kStickerGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,
                                     0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C,
                                     0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

class AdminStickersGuiTest : public testsupport::AdminGuiFixture {
 protected:
  void SetUp() override {
    AdminGuiFixture::SetUp();
    server_->call("POST", "/api/dev/stickers", {{"reset", true}});
    auto png = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 64, 64);
    png->fill(0x7C6FF0FF);
    png->save((files_.path() / "party.png").string(), "png");
    std::ofstream((files_.path() / "confetti.gif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(kStickerGif), sizeof kStickerGif);
    setAdminStickerFilePickerForTesting([this](Gtk::Widget*) -> platform::Task<std::vector<std::string>> {
      ++picks_;
      co_return picked_;
    });
  }
  void TearDown() override {
    setAdminStickerFilePickerForTesting({});
    server_->call("POST", "/api/dev/stickers", {{"reset", true}});
    AdminGuiFixture::TearDown();
  }
  json changes() { return server_->call("GET", "/api/dev/stickers")["changes"]; }
  json serverPack(const std::string& name) {
    const json packs = server_->call("GET", "/api/stickers/packs", nullptr, token_)["packs"];
    for (const auto& p : packs)
      if (p["name"] == name) return p;
    return nullptr;
  }
  std::string file(const char* name) { return (files_.path() / name).string(); }
  // Opens a pack's menu and clicks its entry ("add", "rename", "delete").
  void packAction(AdminStickersScreen& page, const std::string& packId, const std::string& action) {
    Gtk::MenuButton* opened = nullptr;
    Gtk::Button* item = nullptr;
    ASSERT_TRUE(pumpUntilDone([&] {
      auto* menu = page.packMenu(packId);
      if (!menu || !menu->get_mapped() || menu->get_allocated_width() <= 1 || !menu->get_sensitive()) return false;
      if (menu != opened) {
        opened = menu;
        testsupport::clickWidget(GTK_WIDGET(menu->gobj()));
        return false;
      }
      auto* popover = menu->get_popover();
      item = popover ? testsupport::findWidget<Gtk::Button>(
                           popover, [&](Gtk::Button& b) { return b.get_name() == "sticker-admin-pack-" + action; })
                     : nullptr;
      return item && testsupport::takesPointer(GTK_WIDGET(item->gobj()));
    })) << action;
    testsupport::clickWidget(GTK_WIDGET(item->gobj()));
    // The menu closes (looked up afresh: a reload builds the headers anew).
    ASSERT_TRUE(pumpUntilDone([&] {
      auto* menu = page.packMenu(packId);
      return !menu || !menu->get_popover() || !menu->get_popover()->get_visible();
    })) << action;
  }
  // Types a name into the dialog on top (replacing what it holds) and presses the dialog's button.
  void answerName(const std::string& text, const std::string& button = "Save") {
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
    auto* field = testsupport::findWidget<Gtk::Entry>(testsupport::topModal(),
                                                      [](Gtk::Entry& e) { return e.get_name() == "sticker-admin-name"; });
    ASSERT_NE(field, nullptr);
    click(*field);
    field->grab_focus();
    field->select_region(0, -1);
    if (!text.empty()) testsupport::typeKeys(*window_, text);
    else testsupport::pressKey(*window_, GDK_KEY_BackSpace);
    ASSERT_TRUE(pumpUntilDone([&] { return field->get_text() == text; })) << field->get_text();
    click(*testsupport::buttonLabelled(testsupport::topModal(), button));
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() == nullptr; }));
  }
  void confirm(const std::string& button) {
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
    click(*testsupport::buttonLabelled(testsupport::topModal(), button));
  }
  // A press held until the long press selects, then the release.
  void longPress(Gtk::Widget& w, const std::function<bool()>& done) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    auto [window, x, y] = testsupport::middleOf(w.gobj());
    testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
    ASSERT_TRUE(pumpUntilDone(done));
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  }
  void waitIdle(AdminStickersScreen& page) { ASSERT_TRUE(pumpUntilDone([&] { return !page.busy(); })); }

  testsupport::TempDir files_{"vantrel_stickers_"};
  std::vector<std::string> picked_;
  int picks_ = 0;
};

}  // namespace

TEST(AdminStickerRules, KeysGroupByPackInTheOrderTheyWereTouched) {
  EXPECT_EQ(adminStickerKey("cats", "nap.webp"), "cats::nap.webp");
  EXPECT_EQ(groupAdminStickerSelection({"b::1.png", "a::x::y.png", "::lost.png", "nokey", "b::2.png", "c::3.gif"}),
            (std::vector<AdminStickerGroup>{{"b", {"1.png", "2.png"}}, {"a", {"x::y.png"}}, {"c", {"3.gif"}}}));
  EXPECT_TRUE(groupAdminStickerSelection({"::only.png"}).empty());
  const std::pair<const char*, const char*> types[] = {{"a.png", "image/png"}, {"B.GIF", "image/gif"}, {"c.webp", "image/webp"},
                                                       {"d.jpg", "application/octet-stream"}, {"noext", "application/octet-stream"}};
  for (const auto& [name, type] : types) EXPECT_EQ(adminStickerContentType(name), type) << name;
}

TEST_F(AdminStickersGuiTest, AnAdminMakesRenamesFillsAndEmptiesPacks) {
  showHome();
  auto* page = openFromAdminMenu<AdminStickersScreen>("Manage stickers");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "packs"; })) << page->state();
  EXPECT_EQ(page->packNames(), (std::vector<std::string>{"Birds", "Cats"}));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("birds", "owl.webp") && page->tile("birds", "owl.webp")->get_mapped(); }));
  picture("admin_stickers_light_en");

  // A blank name asks for no files and sends nothing; no usable file sends nothing either.
  click(*page->newPackButton());
  answerName("   ");
  EXPECT_EQ(picks_, 0);
  picked_ = {file("missing.png")};
  click(*page->newPackButton());
  answerName("Party");
  ASSERT_TRUE(pumpUntilDone([&] { return picks_ == 1; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(changes().empty()) << changes().dump();

  // A name, then two files (a path that is no file is left out).
  picked_ = {file("party.png"), file("gone.png"), file("confetti.gif")};
  click(*page->newPackButton());
  answerName("  Party  ");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Uploaded pack \"Party\""; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->packNames().size() == 3u; }));
  const json made = changes().back();
  EXPECT_EQ(made["path"], "/api/stickers/packs");
  EXPECT_EQ(made["fields"], json::parse(R"([{"name":"name","value":"Party"}])"));
  ASSERT_EQ(made["files"].size(), 2u) << made.dump();
  EXPECT_EQ(made["files"][0]["name"], "files");
  EXPECT_EQ(made["files"][0]["filename"], "party.png");
  EXPECT_EQ(made["files"][0]["contentType"], "image/png");
  EXPECT_EQ(made["files"][1]["filename"], "confetti.gif");
  EXPECT_EQ(made["files"][1]["contentType"], "image/gif");
  const std::string party = serverPack("Party")["id"];
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile(party, "confetti.gif") != nullptr; }));
  waitIdle(*page);

  // Renaming to the same name sends nothing; a new one is sent trimmed.
  const auto before = changes().size();
  packAction(*page, party, "rename");
  answerName("Party");
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(changes().size(), before);
  packAction(*page, party, "rename");
  answerName("Party time ");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Renamed pack to \"Party time\""; }));
  EXPECT_EQ(changes().back()["body"], json::parse(R"({"name":"Party time"})"));
  waitIdle(*page);

  // Adding to a pack: the server's count.
  picked_ = {file("party.png")};
  packAction(*page, "cats", "add");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Added 1 sticker(s) to \"Cats\""; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("cats", "party.png") != nullptr; }));
  waitIdle(*page);

  // Selecting across packs: a tap, a long press, "Select" not needed once selecting.
  testsupport::clickWidget(GTK_WIDGET(page->tile("birds", "robin.webp")->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return page->selecting() && page->title() == "1 selected"; }));
  longPress(*page->tile("cats", "nap.webp"), [&] { return page->selection().size() == 2u; });
  testsupport::clickWidget(GTK_WIDGET(page->tile("birds", "owl.webp")->gobj()));
  testsupport::clickWidget(GTK_WIDGET(page->tile(party, "party.png")->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return page->selection().size() == 4u; }));
  EXPECT_EQ(page->selection(), (std::vector<std::string>{"birds::robin.webp", "cats::nap.webp", "birds::owl.webp",
                                                         party + "::party.png"}));
  EXPECT_FALSE(page->newPackButton()->get_sensitive()) << "no new pack while selecting";
  picture("admin_stickers_selecting_light_en");

  // The second pack's request fails: the first pack's stickers are gone, the rest is not sent,
  // the selection stays whole.
  server_->call("POST", "/api/dev/stickers", {{"fail", 1}, {"failOn", "/api/stickers/packs/cats/stickers/delete"}});
  const auto sentBefore = changes().size();
  click(*page->deleteSelectedButton());
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(), "Delete 4 selected sticker(s)?"));
  confirm("Delete stickers");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Sticker packs are unavailable right now."; }));
  waitIdle(*page);
  const json sent = changes();
  ASSERT_EQ(sent.size(), sentBefore + 2) << sent.dump();
  EXPECT_EQ(sent[sentBefore]["path"], "/api/stickers/packs/birds/stickers/delete");
  EXPECT_EQ(sent[sentBefore]["body"], json::parse(R"({"files":["robin.webp","owl.webp"]})"));
  EXPECT_EQ(sent[sentBefore + 1]["path"], "/api/stickers/packs/cats/stickers/delete");
  EXPECT_TRUE(serverPack("Birds")["stickers"].empty());
  EXPECT_EQ(page->selection().size(), 4u);
  EXPECT_NE(page->tile("birds", "robin.webp"), nullptr) << "the list is not loaded again";

  // "Cancel" ends the selection (the pack menus rest while selecting); then a pack goes after
  // its question.
  EXPECT_FALSE(page->packMenu(party)->get_sensitive());
  click(*page->cancelButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !page->selecting() && page->selection().empty(); }));
  packAction(*page, party, "delete");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::topDialog() != nullptr; }));
  EXPECT_TRUE(testsupport::showsLabel(testsupport::topModal(),
                                      "Delete \"Party time\" and all stickers in it? This cannot be undone."));
  confirm("Delete pack");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Deleted pack \"Party time\""; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->packNames() == std::vector<std::string>{"Birds", "Cats"}; }));
  EXPECT_TRUE(serverPack("Party time").is_null());
  waitIdle(*page);
  // The list came again: the birds went in the partial run.
  EXPECT_EQ(page->tile("birds", "robin.webp"), nullptr);
  testsupport::clickWidget(GTK_WIDGET(page->tile("cats", "nap.webp")->gobj()));
  testsupport::clickWidget(GTK_WIDGET(page->tile("cats", "party.png")->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return page->selection().size() == 2u; }));

  // Now all goes through: the server counts what it deleted.
  click(*page->deleteSelectedButton());
  confirm("Delete stickers");
  ASSERT_TRUE(pumpUntilDone([] { return testsupport::toastText() == "Deleted 2 sticker(s)"; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !page->selecting() && page->title() == "Manage stickers"; }));
  ASSERT_TRUE(pumpUntilDone([&] { return page->tile("cats", "nap.webp") == nullptr; }));
  EXPECT_TRUE(serverPack("Cats")["stickers"].empty());
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("admin_stickers_dark_en");
}

TEST_F(AdminStickersGuiTest, TheStickersInHungarianAndSomeoneWhoIsNoAdmin) {
  platform::state::notifierOf(container_, appLanguageProvider).hydrate(AppLanguage::hu);
  showHome();
  auto* page = openFromAdminMenu<AdminStickersScreen>("Matricák kezelése");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->state() == "packs"; }));
  EXPECT_TRUE(testsupport::showsLabel(page, "Feltöltés csomagba, átnevezés, vagy matricák törlése"));
  testsupport::clickWidget(GTK_WIDGET(page->tile("cats", "nap.webp")->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return page->title() == "1 kijelölve"; }));
  picture("admin_stickers_light_hu");
  platform::state::notifierOf(container_, appThemeModeProvider).setMode(AppThemeMode::dark);
  picture("admin_stickers_dark_hu");
  click(*page->cancelButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !page->selecting() && page->selection().empty(); }));

  signIn("demo2@example.com");
  pushAppPage(appNavigator(), AppPage{"AdminStickersScreen", {}}).detach();
  auto* dash = waitFor<AdminStickersScreen>();
  ASSERT_NE(dash, nullptr);
  EXPECT_TRUE(dash->showsDash());
  const std::string twoToken = server_->login("demo2@example.com")["accessToken"];
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/stickers/packs/cats", {{"name", "Mine"}}, twoToken));
  EXPECT_ANY_THROW(server_->call("DELETE", "/api/stickers/packs/cats", nullptr, twoToken));
  EXPECT_ANY_THROW(server_->call("POST", "/api/stickers/packs/cats/stickers/delete", {{"files", {"nap.webp"}}}, twoToken));
  EXPECT_ANY_THROW(server_->call("PATCH", "/api/stickers/packs/cats", {{"name", "   "}}, token_)) << "a blank name";
  EXPECT_EQ(serverPack("Cats")["stickers"].size(), 1u);
}
