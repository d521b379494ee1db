// The media bank hub in a real window against the development server: a photo and a PDF picked
// together upload as two jobs, show under "Latest" and then under their day, the PDF as a file
// tile; selection mode with its header; a video moves to the vault and back, held exactly once by
// the server at each step; "Remove all" deletes nothing unless both confirmations
// are given; the realm switch keeps the shelf's selection; the item menu outlives the tiles the
// grid drops. Screenshots go to test-artifacts/media_bank/.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <any>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "application/core/media/media_bank_transfer.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/features.h"
#include "application/screens/media/media_bank_hub_screen.h"
#include "application/screens/media/media_bank_screen.h"
#include "application/screens/vault/personal_vault_items_view.h"
#include "application/screens/vault/personal_vault_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/media/media_bank_chrome.h"
#include "application/widgets/media/media_bank_realm_switcher.h"
#include "application/widgets/media/media_library_view.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/kit/app_theme.h"
#include "support/key_events.h"
#include "support/label_contrast.h"
#include "support/on_scope_exit.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

namespace fs = std::filesystem;

class MediaBankGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  MediaBankGuiTest() : ChatPageTest(720, 900) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    vantrel::MediaCache::setRootsForTesting(files_.path() / "support", files_.path() / "cache");
    vantrel::PersonalVaultFiles::setRootForTesting(files_.path() / "vault");
  }
  void TearDown() override {
    vantrel::setMediaBankFilePickerForTesting({});
    hub_ = nullptr;  // the window owns it
    ChatPageTest::TearDown();
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::PersonalVaultFiles::setRootForTesting({});
  }

  // Signed in with an empty bank: the server outlives each test.
  void signInEmpty() {
    signIn();
    server_->call("DELETE", "/api/media-bank", nullptr, token_);
  }
  vantrel::MediaBankHubScreen& openHub() {
    hub_ = Gtk::make_managed<vantrel::MediaBankHubScreen>(*container_);
    host_->add(*hub_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *hub_;
  }
  // Answers the dialog or sheet that opens next with `value`.
  static void answerNext(std::any value) {
    ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() != nullptr; }));
    vantrel::ModalLayer::closeTop(std::move(value));
    ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() == nullptr; }));
  }
  static vantrel::AppDialog* dialog() {
    auto* layer = vantrel::ModalLayer::top();
    return layer ? dynamic_cast<vantrel::AppDialog*>(layer->child()) : nullptr;
  }
  // Answers the dialog that opens next.
  static void answer(bool yes, const std::string& message = {}) {
    ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
    if (!message.empty()) {
      EXPECT_EQ(dialog()->messageText(), message);
    }
    vantrel::closeAppDialog(yes);
    ASSERT_TRUE(pumpUntilDone([] { return dialog() == nullptr; }));
  }
  // How often the server's stores hold the file: in the bank by name, in the vault (whose names
  // are sealed) as a live item of the type at least `size` bytes long.
  std::pair<int, int> heldIn(const std::string& name, const std::string& type, std::size_t size) {
    int bank = 0, vault = 0;
    const auto shelf = server_->call("GET", "/api/media-bank?limit=200", nullptr, token_);
    for (const auto& i : shelf["items"]) bank += i["media"]["name"] == name;
    const auto sealed = server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_);
    for (const auto& i : sealed["items"])
      vault += !i.value("deleted", false) && i.value("type", "") == type && i.value("size", std::size_t{0}) >= size;
    return {bank, vault};
  }
  static std::string toastText() {
    auto* t = vantrel::AppToast::current();
    return t ? t->text() : "";
  }
  std::size_t serverCount() {
    return server_->call("GET", "/api/media-bank?limit=200", nullptr, token_)["items"].size();
  }
  fs::path writePhoto() {
    const fs::path p = files_.path() / "beach.png";
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 320, 200);
    gdk_pixbuf_fill(pb, 0x3A8FD0FF);
    gdk_pixbuf_save(pb, p.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
    return p;
  }
  // A press and release of `button` in the middle of `w`, as the display delivers them to the
  // window that takes w's input.
  void click(Gtk::Widget& w, guint button = 1) {
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(w.gobj()));
    ASSERT_NE(input, nullptr) << "no input window";
    int ox = 0, oy = 0;
    gdk_window_get_origin(input, &ox, &oy);
    GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* e = gdk_event_new(type);
      e->button.window = GDK_WINDOW(g_object_ref(input));
      e->button.button = button;
      e->button.x = w.get_allocated_width() / 2.0;
      e->button.y = w.get_allocated_height() / 2.0;
      e->button.x_root = ox + e->button.x;
      e->button.y_root = oy + e->button.y;
      e->button.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
      if (type == GDK_BUTTON_RELEASE) e->button.state = button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK;
      gdk_event_set_device(e, mouse);
      gtk_main_do_event(e);
      gdk_event_free(e);
    }
  }
  // The button under `root` showing `text`, as its label or a label inside it.
  static Gtk::Button* buttonShowing(Gtk::Widget& root, const std::string& text) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&root)) {
      if (b->get_label() == text) return b;
      std::function<bool(Gtk::Widget&)> shows = [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) return true;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
          for (auto* child : c->get_children())
            if (shows(*child)) return true;
        return false;
      };
      if (shows(*b)) return b;
    }
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
      for (auto* child : c->get_children())
        if (auto* found = buttonShowing(*child, text)) return found;
    return nullptr;
  }
  fs::path writePdf() {
    const fs::path p = files_.path() / "invoice.pdf";
    std::ofstream(p) << "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    return p;
  }

  testsupport::TempDir files_;
  vantrel::MediaBankHubScreen* hub_ = nullptr;
};

TEST_F(MediaBankGuiTest, PickedPhotoAndPdfShowUnderLatestThenTheirDayAndRemoveAllAsksTwice) {
  signInEmpty();
  auto& hub = openHub();
  auto& shelf = hub.shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; })) << shelf.bodyState();
  EXPECT_EQ(hub.titleText(), "Media Bank");
  EXPECT_FALSE(hub.backShown());

  // The picker gives both files; each becomes its own job, only the first in the foreground.
  const auto photo = writePhoto(), pdf = writePdf();
  int jobs = 0, foreground = 0;
  auto sub = container_->listen(vantrel::mediaUploadQueueProvider, [&](const auto*, const vantrel::MediaUploadJobList& l) {
    jobs = std::max(jobs, static_cast<int>(l.size()));
    int fg = 0;
    for (const auto& j : l) fg += j.foregroundKey && *j.foregroundKey == "media-bank";
    foreground = std::max(foreground, fg);
  });
  vantrel::setMediaBankFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::MediaBankPickedFile>> {
    co_return std::vector<vantrel::MediaBankPickedFile>{{photo.string(), "beach.png"}, {"", "no-path.png"}, {pdf.string(), ""}};
  });
  shelf.quickActions().addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "items" && shelf.library().entries().size() == 2; }));
  EXPECT_EQ(jobs, 2) << "one job per file with a path";
  EXPECT_LE(foreground, 1);
  EXPECT_EQ(serverCount(), 2u);
  auto& lib = shelf.library();
  EXPECT_EQ(lib.sectionTitles(), (std::vector<std::string>{"Latest"}));
  EXPECT_EQ(lib.totalsText(), "2 items");
  EXPECT_EQ(lib.breakdownText(), "2 Photos · 0 Videos") << "every non-video counts as a photo";
  auto* pdfTile = lib.tiles().front();
  ASSERT_EQ(pdfTile->entry().type, "file") << "newest first: the PDF";
  std::function<bool(Gtk::Widget&)> hasFileTile = [&](Gtk::Widget& w) {
    if (w.get_name() == "MediaBankFileTile") return true;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (hasFileTile(*child)) return true;
    return false;
  };
  EXPECT_TRUE(hasFileTile(*pdfTile)) << "a file shows as a file tile, not a picture";
  EXPECT_FALSE(hasFileTile(*lib.tiles().back()));

  // Three newer items push both into today's section.
  server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 5; }));
  EXPECT_EQ(lib.sectionTitles(), (std::vector<std::string>{"Latest", "Today"}));
  EXPECT_EQ(lib.sectionCounts(), (std::vector<std::string>{"3 items", "2 items"}));
  EXPECT_NE(lib.tileOf(lib.entries()[3].id), nullptr);
  EXPECT_FALSE(lib.tileOf(lib.entries()[3].id)->spotlight());
  // The seal pulse holds still for the comparisons.
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  struct Restore {
    Glib::RefPtr<Gtk::Settings> s;
    ~Restore() { s->property_gtk_enable_animations() = true; }
  } restore{settings};
  ASSERT_TRUE(pumpUntilDone([&] {
    for (auto* t : lib.tiles())
      if (t->entry().type == "image" && !vantrel::mediaBankTileShowsPicture(*t)) return false;
    return true;
  })) << "every picture tile shows its picture";
  testsupport::chatpage::screenshot(*window_, "media_bank", "library");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReferenceBlankingNumbers(*window_, *hub_, "media_bank", "media_bank_library"));

  // Selection mode: the header counts the ticks; switching realms keeps them.
  shelf.quickActions().selectButton().clicked();
  ASSERT_TRUE(shelf.headerShown());
  EXPECT_EQ(shelf.selectionHeader().countText(), "0 selected");
  EXPECT_EQ(shelf.selectionHeader().deleteButton(), nullptr) << "withheld while nothing is selected";
  lib.tiles()[0]->tap();
  lib.tiles()[3]->tap();
  EXPECT_EQ(shelf.selectionHeader().countText(), "2 selected");
  EXPECT_NE(shelf.selectionHeader().downloadButton(), nullptr);
  EXPECT_NE(shelf.selectionHeader().deleteButton(), nullptr);
  EXPECT_TRUE(lib.tiles()[0]->ticked());
  EXPECT_EQ(lib.selectAllButtons().size(), 1u) << "the day section's select-all, not Latest's";
  testsupport::chatpage::screenshot(*window_, "media_bank", "selection");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReferenceBlankingNumbers(*window_, *hub_, "media_bank", "media_bank_selection"));
  hub.switcher().vaultChip().onTap();
  EXPECT_TRUE(hub.inVault());
  EXPECT_EQ(hub.titleText(), "Vault");
  EXPECT_FALSE(hub.lockShown()) << "locked";
  hub.switcher().shelfChip().onTap();
  EXPECT_FALSE(hub.inVault());
  EXPECT_EQ(shelf.selection().ids().size(), 2u);
  EXPECT_TRUE(shelf.handleBack()) << "back leaves selection mode first";
  EXPECT_FALSE(shelf.headerShown());

  // A secondary click opens the item menu with the file's details above its entries; in
  // selection mode it does nothing.
  shelf.enterSelection();
  lib.tiles()[1]->secondaryClick(20, 20);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(shelf.itemMenu(), nullptr);
  shelf.exitSelection();
  lib.tiles()[1]->secondaryClick(20, 20);
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.itemMenu() != nullptr; }));
  std::vector<std::string> buttons;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w)) buttons.push_back(b->get_label());
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) walk(*child);
  };
  walk(*shelf.itemMenu());
  // demo1 is an administrator and this is a picture: the wallpaper store entry stands before Delete;
  // the vault's side is registered.
  EXPECT_EQ(buttons, (std::vector<std::string>{"Select", "Save to device", "Copy to clipboard", "Move to Vault",
                                               "Upload to wallpaper store", "Delete", "Remove all"}));
  shelf.itemMenu()->popdown();

  // "Remove all": cancelling either confirmation deletes nothing.
  const auto item = [&] {
    auto v = container_->read(vantrel::mediaBankProvider).valueOrNull();
    return v->items.front();
  }();
  const auto entries = shelf.menuEntries(item, 5);
  EXPECT_EQ(entries.back(), "Remove all");
  EXPECT_EQ(shelf.menuEntries(item, 1).back(), "Delete") << "one loaded item: no Remove all";
  shelf.runMenuEntry(item, 5, "Remove all");
  answer(false);
  shelf.runMenuEntry(item, 5, "Remove all");
  answer(true, "Every photo and video in your Media Bank will be deleted on all devices.");
  answer(false, "This cannot be undone. 5 items will be permanently deleted.");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverCount(), 5u);
  shelf.runMenuEntry(item, 5, "Remove all");
  answer(true);
  answer(true);
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
  EXPECT_EQ(serverCount(), 0u);
}

// The item menu outlives the tiles it opens on: the grid rebuilt after it closed (selection mode,
// back out of it, a filter) or while it is open (new items from the server) leaves it closed and
// whole, the next menu opens on a new tile, and the screen goes with a menu open. Right clicks,
// the menu's buttons, Escape and the filter pill are input through the window.
TEST_F(MediaBankGuiTest, TheItemMenuSurvivesTheGridRebuiltUnderIt) {
  signInEmpty();
  server_->call("POST", "/api/dev/media-bank", {{"count", 6}}, token_);
  auto& shelf = openHub().shelf();
  auto& lib = shelf.library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 6; }));
  ASSERT_TRUE(pumpUntilIdle());  // laid out for the window's width
  auto openMenuOn = [&](std::size_t i) {
    ASSERT_LT(i, lib.tiles().size());
    ASSERT_TRUE(pumpUntilPainted(*lib.tiles()[i]));
    click(*lib.tiles()[i], 3);
    ASSERT_TRUE(pumpUntilDone([&] { return shelf.itemMenu() && shelf.itemMenu()->get_mapped(); }));
  };

  // "Select": selection mode builds the grid again, without the tile the menu was on.
  openMenuOn(1);
  auto* select = buttonShowing(*shelf.itemMenu(), "Select");
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(pumpUntilPainted(*select));
  click(*select);
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.headerShown(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(shelf.itemMenu(), nullptr);
  // Back out of selection mode: built again.
  click(shelf.selectionHeader().cancelButton());
  ASSERT_TRUE(pumpUntilDone([&] { return !shelf.headerShown(); }));

  // Escape closes a menu; the "Photos" filter then builds the grid again; a second menu opens.
  openMenuOn(2);
  testsupport::pressKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.itemMenu() == nullptr; }));
  auto* photos = buttonShowing(lib, "Photos");
  ASSERT_NE(photos, nullptr);
  click(*photos);
  ASSERT_TRUE(pumpUntilDone([&] { return lib.filter() == vantrel::MediaLibraryFilter::photos; }));
  ASSERT_TRUE(pumpUntilIdle());
  openMenuOn(0);

  // An item added on another device builds the grid again under the open menu: it closes with
  // its tile, and the next one opens.
  server_->call("POST", "/api/dev/media-bank", {{"count", 1}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 7; }));
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.itemMenu() == nullptr; }));
  ASSERT_TRUE(pumpUntilIdle());
  openMenuOn(3);

  // The page goes with its menu open.
  delete hub_;
  hub_ = nullptr;
  ASSERT_TRUE(pumpUntilIdle());
}

TEST_F(MediaBankGuiTest, ScrollingNearTheEndLoadsTheNextPageOnce) {
  signInEmpty();
  server_->call("POST", "/api/dev/media-bank", {{"count", 65}}, token_);
  auto& shelf = openHub().shelf();
  auto& lib = shelf.library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 60; }));
  int asked = 0;
  auto sub = container_->listen(vantrel::mediaBankProvider, [&](const auto* before, const auto& now) {
    const bool was = before && before->valueOrNull() && before->valueOrNull()->loadingMore;
    if (!was && now.valueOrNull() && now.valueOrNull()->loadingMore) ++asked;
  });
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilIdle());  // laid out for the window's width
  auto* firstGridTile = lib.tileOf(lib.entries()[3].id);
  auto adj = lib.get_vadjustment();
  adj->set_value(adj->get_upper() - adj->get_page_size());
  adj->set_value(adj->get_upper() - adj->get_page_size() - 1);
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 65; }));
  EXPECT_EQ(asked, 1) << "two scrolls near the end ask once";
  EXPECT_FALSE(lib.loadMoreRequested()) << "the grown list releases the latch";
  EXPECT_FALSE(lib.spinnerShown());
  EXPECT_EQ(lib.tileOf(lib.entries()[3].id), firstGridTile) << "a page is appended; the built tiles stay";
  EXPECT_EQ(lib.tiles().size(), 65u);
  EXPECT_EQ(lib.sectionCounts(), (std::vector<std::string>{"3 items", "62 items"}));
  // The day's tiles sit on one lattice, also where the run's building blocks meet.
  ASSERT_TRUE(pumpUntilPainted(*window_));
  std::set<int> xs, ys;
  for (std::size_t i = 3; i < lib.entries().size(); ++i) {
    int x = 0, y = 0;
    ASSERT_TRUE(lib.tileOf(lib.entries()[i].id)->translate_coordinates(lib, 0, 0, x, y));
    xs.insert(x);
    ys.insert(y);
  }
  ASSERT_GT(xs.size(), 1u);
  EXPECT_EQ(ys.size(), (62 + xs.size() - 1) / xs.size()) << "rows fill up in order";
  std::set<int> steps;
  for (auto it = std::next(ys.begin()); it != ys.end(); ++it) steps.insert(*it - *std::prev(it));
  EXPECT_EQ(steps.size(), 1u) << "one row pitch down the whole run";
  std::set<std::string> ids;
  for (const auto& e : lib.entries()) ids.insert(e.id);
  EXPECT_EQ(ids.size(), 65u);
}

TEST_F(MediaBankGuiTest, ALargeFileGoesTheResumableRoadWithTheForegroundBar) {
  signInEmpty();
  server_->call("POST", "/api/dev/media-bank", {{"count", 1}}, token_);
  auto& shelf = openHub().shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "items"; }));
  // Above the single-request limit, in small chunks so the bar has time to show.
  const fs::path big = files_.path() / "archive.bin";
  {
    std::ofstream out(big, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 13; ++i) out << block;
  }
  server_->call("POST", "/api/dev/upload-faults", {{"chunkSize", 64 * 1024}});
  struct Reset {
    testsupport::DevServer* server;
    ~Reset() { server->call("POST", "/api/dev/upload-faults", nlohmann::json::object()); }
  } reset{server_};
  std::vector<std::string> labels;
  shelf.uploadPaths({{big.string(), "archive.bin"}});
  ASSERT_TRUE(pumpUntilDone([&] {
    if (auto l = shelf.uploadBarLabel()) labels.push_back(*l);
    return shelf.library().entries().size() == 2;
  }, 60000));
  ASSERT_FALSE(labels.empty()) << "the job shows in the foreground bar";
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](const std::string& l) { return l.rfind("Uploading 1/1 — ", 0) == 0; }))
      << labels.back();
  ASSERT_TRUE(pumpUntilDone([&] { return !shelf.uploadBarLabel(); })) << "the bar goes when the job ends";
  const auto items = server_->call("GET", "/api/media-bank?limit=10", nullptr, token_)["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["media"]["name"], "archive.bin");
  EXPECT_EQ(items[0]["media"]["size"], 13 << 20);
  EXPECT_EQ(items[0]["type"], "file");
}

TEST_F(MediaBankGuiTest, FailuresShowCentredWithRetryOrAsABannerAboveLoadedItems) {
  signInEmpty();
  auto& shelf = openHub().shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  vantrel::MediaBankViewState failed;
  failed.error = "The server is unreachable";
  bank.setData(failed);
  EXPECT_EQ(shelf.bodyState(), "error") << "nothing loaded: centred, with Retry";
  vantrel::MediaBankItem item;
  item.id = "b1";
  item.type = "image";
  item.media.url = "/api/media/files/none.png";
  item.createdAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  failed.items.push_back(item);
  bank.setData(failed);
  EXPECT_EQ(shelf.bodyState(), "items");
  EXPECT_EQ(shelf.bannerText(), std::optional<std::string>("The server is unreachable"));
  bank.setState(platform::state::AsyncValue<vantrel::MediaBankViewState>::error(
      std::make_exception_ptr(std::runtime_error("boom"))));
  EXPECT_EQ(shelf.bodyState(), "failed");
  EXPECT_FALSE(shelf.bodyText().empty());
  // Retry from the centred error reloads the first page: the empty bank again.
  failed.items.clear();
  bank.setData(failed);
  ASSERT_EQ(shelf.bodyState(), "error");
  bank.refresh().detach();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
}

// The road with the three kinds together: a photo, a 20 MB video (above the single-request
// limit, so through the resumable road) and a PDF show under "Latest", then under their day once
// newer items come; "Remove all" with both confirmations empties the bank on the server.
TEST_F(MediaBankGuiTest, APhotoATwentyMegabyteVideoAndAPdfShowUnderLatestAndTheirDayAndRemoveAllTakesThem) {
  signInEmpty();
  auto& hub = openHub();
  auto& shelf = hub.shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
  const auto photo = writePhoto(), pdf = writePdf();
  const fs::path video = files_.path() / "holiday.mp4";
  {
    std::ofstream out(video, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 20; ++i) {
      for (std::size_t k = 0; k < block.size(); k += 4096) block[k] = static_cast<char>(i + k / 4096);
      out << block;
    }
  }
  vantrel::setMediaBankFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::MediaBankPickedFile>> {
    co_return std::vector<vantrel::MediaBankPickedFile>{{photo.string(), ""}, {video.string(), ""}, {pdf.string(), ""}};
  });
  shelf.quickActions().addButton().clicked();
  auto& lib = shelf.library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 3; }, 120000));
  const auto items = server_->call("GET", "/api/media-bank?limit=10", nullptr, token_)["items"];
  ASSERT_EQ(items.size(), 3u);
  std::map<std::string, nlohmann::json> byName;
  for (const auto& i : items) byName[i["media"]["name"].get<std::string>()] = i;
  EXPECT_EQ(byName["holiday.mp4"]["type"], "video");
  EXPECT_EQ(byName["holiday.mp4"]["media"]["size"], 20 << 20) << "every byte arrived";
  EXPECT_EQ(byName["beach.png"]["type"], "image");
  EXPECT_EQ(byName["invoice.pdf"]["type"], "file");
  EXPECT_EQ(lib.sectionTitles(), (std::vector<std::string>{"Latest"}));
  EXPECT_EQ(lib.breakdownText(), "2 Photos · 1 Videos");
  server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 6; }));
  EXPECT_EQ(lib.sectionTitles(), (std::vector<std::string>{"Latest", "Today"}));
  EXPECT_EQ(lib.sectionCounts(), (std::vector<std::string>{"3 items", "3 items"}));
  std::set<std::string> today;
  for (std::size_t i = 3; i < lib.entries().size(); ++i) today.insert(lib.entries()[i].type);
  EXPECT_EQ(today, (std::set<std::string>{"image", "video", "file"}));
  // The hub as a whole, its seal pulse held still.
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  struct Restore {
    Glib::RefPtr<Gtk::Settings> s;
    ~Restore() { s->property_gtk_enable_animations() = true; }
  } restore{settings};
  ASSERT_TRUE(pumpUntilDone([&] {
    for (auto* t : lib.tiles())
      if (t->entry().type == "image" && !vantrel::mediaBankTileShowsPicture(*t)) return false;
    return true;
  }));
  // A video tile without a poster shows the play circle in its middle on the dark ground.
  for (auto* t : lib.tiles()) {
    if (t->entry().type != "video") continue;
    auto surface = testsupport::drawWidgetSurface(*t);
    ASSERT_TRUE(surface);
    auto at = [&](int x, int y) { return surface->get_data()[y * surface->get_stride() + x * 4 + 1]; };
    const int w = surface->get_width(), h = surface->get_height();
    EXPECT_GT(at(w / 2, h / 2 - 13), 0xA0) << "the circle";
    EXPECT_LT(at(w / 2, h - 20), 0x50) << "the poster";
  }
  testsupport::chatpage::screenshot(*window_, "media_bank", "hub");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReferenceBlankingNumbers(*window_, *hub_, "media_bank", "media_bank_hub"));

  // The video into the vault and back out: the server's stores hold it exactly once at each step.
  server_->call("POST", "/api/dev/personal-vault/config", {{"wipe", true}}, token_);
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::personalVaultProvider).setupVault("314159"),
                    std::chrono::seconds(60));
  ASSERT_TRUE(container_->read(vantrel::personalVaultSessionProvider).unlocked());
  EXPECT_EQ(heldIn("holiday.mp4", "video", 20 << 20), (std::pair<int, int>{1, 0}));
  std::optional<vantrel::MediaBankItem> clip;
  for (const auto& i : container_->read(vantrel::mediaBankProvider).valueOrNull()->items)
    if (i.type == "video" && i.media.name == std::optional<std::string>("holiday.mp4")) clip = i;
  ASSERT_TRUE(clip);
  shelf.runMenuEntry(*clip, 6, "Move to Vault");
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Moved 1 item"; }, 120000)) << toastText();
  EXPECT_EQ(heldIn("holiday.mp4", "video", 20 << 20), (std::pair<int, int>{0, 1}));
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 5; }));
  hub.openVault();
  auto* vaultPage = dynamic_cast<vantrel::PersonalVaultScreen*>(hub.vault());
  ASSERT_NE(vaultPage, nullptr);
  auto& vaulted = vaultPage->items();
  ASSERT_TRUE(pumpUntilDone([&] { return vaulted.library().entries().size() == 1; }, 60000));
  const auto inVault = *vaulted.itemById(vaulted.library().entries().front().id);
  EXPECT_EQ(inVault.meta.name, std::optional<std::string>("holiday.mp4"));
  vaulted.showItemMenu(inVault);
  answerNext(std::string("move-shelf"));
  answerNext(true);
  ASSERT_TRUE(pumpUntilDone([&] { return vaulted.bodyState() == "empty" && toastText() == "Moved 1 item"; }, 120000))
      << vaulted.bodyState() << " " << toastText();
  EXPECT_EQ(heldIn("holiday.mp4", "video", 20 << 20), (std::pair<int, int>{1, 0}));
  const auto back = server_->call("GET", "/api/media-bank?limit=1", nullptr, token_)["items"][0];
  EXPECT_EQ(back["media"]["name"], "holiday.mp4");
  EXPECT_EQ(back["media"]["size"], 20 << 20) << "every byte came back";
  hub.openShelf();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 6; }));

  const auto item = container_->read(vantrel::mediaBankProvider).valueOrNull()->items.front();
  shelf.runMenuEntry(item, 6, "Remove all");
  answer(true, "Every photo and video in your Media Bank will be deleted on all devices.");
  answer(true, "This cannot be undone. 6 items will be permanently deleted.");
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
  EXPECT_EQ(serverCount(), 0u);
}

// The wallpaper store entry: an administrator sees it for pictures only and the picture lands in
// the chosen category; anyone else never sees it.
TEST_F(MediaBankGuiTest, AnAdministratorSendsAPictureToTheWallpaperStoreOthersNeverSeeTheEntry) {
  signInEmpty();  // demo1 is an administrator
  server_->call("POST", "/api/dev/media-bank", {{"count", 1}}, token_);
  auto& shelf = openHub().shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.library().entries().size() == 1; }));
  auto picture = container_->read(vantrel::mediaBankProvider).valueOrNull()->items.front();
  auto file = picture;
  file.type = "file";
  auto video = picture;
  video.type = "video";
  const auto entries = shelf.menuEntries(picture, 1);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Upload to wallpaper store"), 1);
  for (const auto& other : {file, video}) {
    const auto e = shelf.menuEntries(other, 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "Upload to wallpaper store"), 0) << other.type;
  }
  const auto before = server_->call("GET", "/api/dev/wallpaper-store/nature")["images"].size();
  shelf.runMenuEntry(picture, 1, "Upload to wallpaper store");
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->messageText(), "Pick where these wallpapers should live");
  Gtk::Button* nature = nullptr;
  std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_label() == "Nature") nature = b;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) find(*child);
  };
  find(*dialog());
  ASSERT_NE(nature, nullptr) << "the server's categories are offered";
  nature->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == "Uploaded 1 wallpaper(s)";
  }, 30000));
  EXPECT_EQ(dialog(), nullptr) << "the progress dialog closed";
  EXPECT_EQ(server_->call("GET", "/api/dev/wallpaper-store/nature")["images"].size(), before + 1);

  // Someone who is not an administrator.
  auto me = container_->read(vantrel::signedInUserInputProvider);
  ASSERT_TRUE(me.has_value());
  me->role = "user";
  vantrel::setInput(*container_, vantrel::signedInUserInputProvider, me);
  const auto plain = shelf.menuEntries(picture, 1);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), "Upload to wallpaper store"), 0);
}

// The vault's side stands in as a port: copies land in `vault`, confirmed when `confirm` says so.
struct FakeVault {
  std::set<std::string> vault;
  bool confirm = true;
  std::optional<vantrel::VaultTransferPort> real = vantrel::vaultTransferPort();
  void install() {
    vantrel::VaultTransferPort port;
    port.copyIntoVault = [this](const vantrel::MediaBankItem& item) -> platform::Task<std::optional<std::string>> {
      vault.insert("v-" + item.id);
      co_return "v-" + item.id;
    };
    port.confirmInVault = [this](const std::string& id) -> platform::Task<bool> { co_return confirm && vault.count(id) > 0; };
    vantrel::setVaultTransferPort(std::move(port));
  }
  ~FakeVault() { vantrel::setVaultTransferPort(real); }
};

TEST_F(MediaBankGuiTest, AMoveAgreedWhileLockedRunsAtTheUnlockOfThatVisitOnly) {
  signInEmpty();
  server_->call("POST", "/api/dev/media-bank", {{"count", 3}}, token_);
  auto& hub = openHub();
  auto& shelf = hub.shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.library().entries().size() == 3; }));
  const auto items = container_->read(vantrel::mediaBankProvider).valueOrNull()->items;
  FakeVault fake;
  vantrel::setVaultTransferPort(std::nullopt);
  const auto before = shelf.menuEntries(items[0], 3);
  EXPECT_EQ(std::count(before.begin(), before.end(), "Move to Vault"), 0) << "no vault side: no move";
  fake.install();
  auto& session = platform::state::notifierOf(*container_, vantrel::personalVaultSessionProvider);

  // Agreed while locked, then back on the shelf without unlocking: a later unlock moves nothing.
  shelf.runMenuEntry(items[0], 3, "Move to Vault");
  answer(true, "Your selection will stay ready while you unlock the Vault.");
  ASSERT_TRUE(pumpUntilDone([&] { return hub.inVault(); }));
  hub.openShelf();
  session.unlock("key");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(fake.vault.empty());
  EXPECT_EQ(serverCount(), 3u);
  session.lock();

  // Agreed, unlocked in that visit: it moves, the hub stays in the vault, the toast counts it.
  shelf.runMenuEntry(items[0], 3, "Move to Vault");
  answer(true);
  ASSERT_TRUE(pumpUntilDone([&] { return hub.inVault(); }));
  session.unlock("key");
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == "Moved 1 item";
  }));
  EXPECT_TRUE(hub.inVault());
  EXPECT_EQ(fake.vault, (std::set<std::string>{"v-" + items[0].id}));
  EXPECT_EQ(serverCount(), 2u);

  // A copy the vault does not confirm keeps the source.
  fake.confirm = false;
  shelf.enterSelection(items[1].id);
  ASSERT_NE(shelf.selectionHeader().moveButton(), nullptr);
  shelf.selectionHeader().moveButton()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* toast = vantrel::AppToast::current();
    return toast && toast->text() == "Moved 0; kept 1 safely in the source";
  }));
  EXPECT_EQ(serverCount(), 2u);
  EXPECT_FALSE(shelf.selection().active());
}

TEST_F(MediaBankGuiTest, TheHubLocksTheVaultOnLeavingUnlessAHoldIsActive) {
  signInEmpty();
  auto& hub = openHub();
  auto& session = platform::state::notifierOf(*container_, vantrel::personalVaultSessionProvider);
  hub.openVault();
  session.unlock("key");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(hub.lockShown());
  hub.lockButton().clicked();
  EXPECT_FALSE(container_->read(vantrel::personalVaultSessionProvider).unlocked());
  EXPECT_TRUE(hub.inVault()) << "the lock button keeps the vault realm";
  EXPECT_FALSE(hub.lockShown());

  session.unlock("key");
  session.beginLockHold();
  hub.switcher().shelfChip().onTap();
  EXPECT_FALSE(hub.inVault());
  EXPECT_TRUE(container_->read(vantrel::personalVaultSessionProvider).unlocked()) << "a transfer holds it open";
  session.endLockHold();
  hub.openVault();
  hub.openShelf();
  EXPECT_FALSE(container_->read(vantrel::personalVaultSessionProvider).unlocked());
  EXPECT_TRUE(hub.switcher().vaultChip().sealPulse().has_value()) << "the collapsed vault chip pulses";
  EXPECT_NEAR(vantrel::MediaBankRealmSwitcher::sealPulseOf(0.25), 0.67, 1e-9);
}

}  // namespace

// In the dark theme the hub writes every text, its title and the empty shelf's hint among them,
// in ink that reads on what is drawn beneath it.
TEST_F(MediaBankGuiTest, InTheDarkThemeEveryTextOfTheHubReads) {
  signInEmpty();
  vantrel::AppTheme::dark().apply();
  const testsupport::OnScopeExit light([] { vantrel::AppTheme::light(false).apply(); });
  auto& shelf = openHub().shelf();
  ASSERT_TRUE(pumpUntilDone([&] { return shelf.bodyState() == "empty"; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(testsupport::unreadableLabels(*window_), std::vector<std::string>{});
  testsupport::chatpage::screenshot(*window_, "media_bank", "hub_empty_dark");
}
