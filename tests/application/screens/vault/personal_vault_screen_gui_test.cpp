// The vault screen in a real window against the development server: a PIN set up twice on the
// scrambled pad, a photo added through the picker, shown in the grid, selected, opened in the
// gallery; a wrong PIN shows "Wrong PIN" on a fresh pad with new key order; the idle lock (on a
// fake clock) brings back the pad and empties the private folder, but not while a transfer holds
// the vault open; every road to the lock (the hub's button, its shelf, the idle lock) leaves an
// empty pad; a create gate gives way to a vault another device made meanwhile, and its create is
// refused without touching that vault; a damaged file and a refused deletion are reported as such.
// Screenshots go to test-artifacts/vault/.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <set>

#include "application/core/data/media_bank_notifier.h"
#include "application/core/media/media_bank_transfer.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/core/vault/personal_vault_files.h"
#include "application/core/vault/personal_vault_notifier.h"
#include "application/core/vault/personal_vault_session.h"
#include "application/features.h"
#include "application/screens/media/media_bank_hub_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/vault/personal_vault_add_files.h"
#include "application/screens/vault/personal_vault_items_view.h"
#include "application/screens/vault/personal_vault_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/media/media_bank_chrome.h"
#include "application/widgets/media/media_bank_realm_switcher.h"
#include "application/widgets/media/media_library_view.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/vault/personal_vault_grid_thumb.h"
#include "application/widgets/vault/personal_vault_pin_pad.h"
#include "platform/async/clock.h"
#include "support/peer_process.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

namespace fs = std::filesystem;
using Gate = vantrel::PersonalVaultScreen::Gate;

constexpr const char* kPeerEnv = "VANTREL_TEST_VAULT_PEER";
constexpr const char* kCreatorEnv = "VANTREL_TEST_VAULT_CREATOR";
const std::array<std::string, 10> kOrder{"5", "3", "2", "4", "8", "0", "7", "1", "9", "6"};

class PersonalVaultScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  PersonalVaultScreenGuiTest() : ChatPageTest(420, 820) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    vantrel::MediaCache::setRootsForTesting(files_.path() / "support", files_.path() / "cache");
    vantrel::PersonalVaultFiles::setRootForTesting(files_.path() / "vault");
    nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "PersonalVaultTestHome");
  }
  void TearDown() override {
    vantrel::setVaultFilePickerForTesting({});
    vantrel::setPinPadDigitOrderForTesting(std::nullopt);
    vantrel::AppSnackBar::hide();
    nav_.reset();
    screen_ = nullptr;
    ChatPageTest::TearDown();
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::PersonalVaultFiles::setRootForTesting({});
  }

  // Signed in with no vault on the server: the server outlives each test.
  void signInWithoutVault() {
    signIn();
    server_->call("POST", "/api/dev/personal-vault/config", {{"wipe", true}}, token_);
  }
  vantrel::PersonalVaultScreen& openScreen() {
    screen_ = Gtk::make_managed<vantrel::PersonalVaultScreen>(*container_);
    nav_->stack().add(*screen_, "chat");
    nav_->stack().set_visible_child(*screen_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *screen_;
  }
  // The media bank hub on the shelf, its vault realm as the screen under test.
  vantrel::MediaBankHubScreen& openHub() {
    auto* hub = Gtk::make_managed<vantrel::MediaBankHubScreen>(*container_);
    nav_->stack().add(*hub, "hub");
    nav_->stack().set_visible_child(*hub);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    screen_ = dynamic_cast<vantrel::PersonalVaultScreen*>(hub->vault());
    EXPECT_NE(screen_, nullptr);
    return *hub;
  }
  // A press and release of the first button in the middle of `w`, sent to the window that takes
  // its input, as the display delivers a tap.
  void click(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(w.gobj()));
    ASSERT_NE(input, nullptr);
    const double x = w.get_allocated_width() / 2.0, y = w.get_allocated_height() / 2.0;
    testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  }
  // Taps the PIN on the pad shown now through the window.
  void tapPin(const std::string& pin) {
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->pad() && !screen_->pad()->busy() && screen_->pad()->get_mapped(); }));
    for (char c : pin) click(screen_->pad()->digitKey(c - '0'));
  }
  vantrel::PersonalVaultNotifier& vault() { return platform::state::notifierOf(*container_, vantrel::personalVaultProvider); }
  vantrel::PersonalVaultSessionNotifier& session() {
    return platform::state::notifierOf(*container_, vantrel::personalVaultSessionProvider);
  }
  bool unlocked() { return container_->read(vantrel::personalVaultSessionProvider).unlocked(); }
  // Taps the PIN on the pad shown now.
  void enter(const std::string& pin) {
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->pad() && !screen_->pad()->busy(); }));
    for (char c : pin) screen_->pad()->digitKey(c - '0').clicked();
  }
  fs::path writePhoto(const std::string& name, guint32 rgba) {
    const fs::path p = files_.path() / name;
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 320, 200);
    gdk_pixbuf_fill(pb, rgba);
    gdk_pixbuf_save(pb, p.c_str(), "jpeg", nullptr, nullptr);
    g_object_unref(pb);
    return p;
  }
  static vantrel::MediaGalleryScreen* topGallery() {
    auto* top = vantrel::appNavigator().top();
    return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
  }
  static std::size_t filesUnder(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return 0;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
      n += it->is_regular_file();
    return n;
  }
  static std::string listing(const fs::path& dir) {
    std::string out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
      out += it->path().lexically_relative(dir).string() + (it->is_regular_file() ? " " : "/ ");
    return out;
  }
  static vantrel::PersonalVaultGridThumb* thumbIn(Gtk::Widget& w) {
    if (auto* t = dynamic_cast<vantrel::PersonalVaultGridThumb*>(&w)) return t;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (auto* t = thumbIn(*child)) return t;
    return nullptr;
  }
  std::string toastText() {
    auto* t = vantrel::AppToast::current();
    return t ? t->text() : "";
  }

  testsupport::TempDir files_;
  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
  vantrel::PersonalVaultScreen* screen_ = nullptr;
};

TEST_F(PersonalVaultScreenGuiTest, APinSetTwiceThenAPhotoAddedShowsInTheGridAndOpensInTheGallery) {
  signInWithoutVault();
  vantrel::setPinPadDigitOrderForTesting(kOrder);
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::setup; }));
  ASSERT_NE(screen.pad(), nullptr);
  EXPECT_EQ(screen.pad()->titleText(), "Create vault PIN");
  EXPECT_FALSE(screen.resetShown());
  testsupport::chatpage::screenshot(*window_, "vault", "setup");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReference(*window_, "vault", "vault_setup"));

  // A different second entry goes back to the create step with the mismatch in the pad.
  enter("246810");
  ASSERT_TRUE(screen.confirmStep());
  EXPECT_EQ(screen.pad()->titleText(), "Confirm PIN");
  EXPECT_EQ(screen.pad()->enteredCount(), 0u) << "the confirm step is a fresh pad";
  enter("246811");
  EXPECT_FALSE(screen.confirmStep());
  EXPECT_EQ(screen.pad()->titleText(), "Create vault PIN");
  EXPECT_EQ(screen.pad()->shownError(), std::optional<std::string>("PINs do not match. Try again."));
  EXPECT_EQ(toastText(), "PINs do not match. Try again.");
  screen.pad()->digitKey(2).clicked();
  EXPECT_EQ(screen.pad()->shownError(), std::nullopt) << "a digit clears the error line";
  screen.pad()->backspaceKey().clicked();

  enter("246810");
  enter("246810");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 60000));
  EXPECT_TRUE(unlocked());
  auto& items = screen.items();
  ASSERT_TRUE(pumpUntilDone([&] { return items.bodyState() == "empty"; }));
  EXPECT_TRUE(items.quickActionsShown());

  // One photo through the picker: one job, then a tile that shows the decrypted picture.
  const auto photo = writePhoto("sunset.jpg", 0xE0703AFF);
  int pickerCalls = 0;
  vantrel::setVaultFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::VaultPickedFile>> {
    ++pickerCalls;
    EXPECT_EQ(session().lockHolds(), 1) << "the picker holds the vault open";
    co_return std::vector<vantrel::VaultPickedFile>{{photo.string(), "sunset.jpg", false}};
  });
  items.quickActions().addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return items.bodyState() == "items" && items.library().entries().size() == 1; }, 60000));
  EXPECT_EQ(pickerCalls, 1);
  auto& lib = items.library();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto tiles = lib.tiles();
    auto* thumb = tiles.empty() ? nullptr : thumbIn(*tiles.front());
    return thumb && thumb->showsPicture();
  }, 30000)) << "the tile decrypts its picture";
  EXPECT_EQ(thumbIn(*lib.tiles().front())->cornerMark(), "cloud");
  // A PDF named as a photo is refused by its bytes with a message; nothing else goes up.
  const auto pdf = files_.path() / "scan.jpg";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n";
  vantrel::setVaultFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::VaultPickedFile>> {
    co_return std::vector<vantrel::VaultPickedFile>{{pdf.string(), "scan.jpg", false}};
  });
  vantrel::AppToast::hide();
  items.quickActions().addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Only photos and videos can go into the vault."; }));
  EXPECT_EQ(items.library().entries().size(), 1u);
  const auto server = server_->call("GET", "/api/personal-vault/sync?sinceMs=0", nullptr, token_)["items"];
  ASSERT_EQ(server.size(), 1u) << "registered once on the server";
  EXPECT_FALSE(server[0].contains("meta")) << "the server holds the meta sealed only";
  vantrel::AppToast::hide();
  testsupport::chatpage::screenshot(*window_, "vault", "grid");

  // Selection: the header counts, the quick actions step aside.
  items.quickActions().selectButton().clicked();
  ASSERT_TRUE(items.headerShown());
  EXPECT_FALSE(items.quickActionsShown());
  lib.tiles().front()->tap();
  EXPECT_EQ(items.selectionHeader().countText(), "1 selected");
  ASSERT_NE(items.selectionHeader().deleteButton(), nullptr);
  ASSERT_NE(items.selectionHeader().moveButton(), nullptr);
  vantrel::AppToast::hide();
  testsupport::chatpage::screenshot(*window_, "vault", "grid_selection");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReference(*window_, "vault", "vault_grid_selection"));
  EXPECT_TRUE(screen.handleBack()) << "back leaves selection mode first";
  EXPECT_FALSE(items.headerShown());

  // A tap opens the gallery at the decrypted file.
  lib.tiles().front()->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return topGallery() != nullptr; }, 30000));
  EXPECT_TRUE(items.opening());
  vantrel::popAppRoute(vantrel::appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return !items.opening(); }));
  EXPECT_GT(filesUnder(vantrel::PersonalVaultFiles::viewDir()), 0u) << "the decrypted copy lies in the private folder";
}

TEST_F(PersonalVaultScreenGuiTest, AWrongPinShowsWrongPinOnAFreshPadWithANewOrderAndTheRightOneUnlocks) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("135790"));
  session().lock();
  ASSERT_FALSE(unlocked());
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlock; }));
  EXPECT_FALSE(screen.remoteOnly());
  EXPECT_EQ(screen.pad()->titleText(), "Enter vault PIN");
  EXPECT_EQ(screen.resetButton().get_label(), "Forgot PIN? Set up a new one");
  std::set<std::array<std::string, 10>> orders;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto before = screen.pad()->digits();
    orders.insert(before);
    const int generation = screen.padGeneration();
    enter("975310");
    ASSERT_TRUE(pumpUntilDone([&] { return screen.padGeneration() == generation + 1 && !screen.busy(); }, 30000));
    EXPECT_EQ(screen.pad()->shownError(), std::optional<std::string>("Wrong PIN"));
    EXPECT_EQ(screen.pad()->enteredCount(), 0u) << "the pad is emptied";
    EXPECT_EQ(toastText(), "Wrong PIN");
    EXPECT_EQ(vantrel::AppSnackBar::currentText(), "Wrong PIN") << "also as a snack bar";
    orders.insert(screen.pad()->digits());
  }
  EXPECT_GT(orders.size(), 1u) << "each fresh pad is scrambled anew";
  vantrel::setPinPadDigitOrderForTesting(kOrder);
  screen.pad()->digitKey(1).clicked();  // clears the error
  screen.pad()->backspaceKey().clicked();
  const int generation = screen.padGeneration();
  enter("975310");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.padGeneration() == generation + 1 && !screen.busy(); }, 30000));
  vantrel::AppToast::hide();
  testsupport::chatpage::screenshot(*window_, "vault", "wrong_pin");
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReference(*window_, "vault", "vault_wrong_pin"));
  enter("135790");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  EXPECT_TRUE(unlocked());
}

TEST_F(PersonalVaultScreenGuiTest, TheIdleLockBringsBackThePadAndEmptiesThePrivateFolderUnlessAHoldKeepsItOpen) {
  signInWithoutVault();
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::setup; }));
  enter("112233");
  enter("112233");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 60000));
  const auto photo = writePhoto("lake.jpg", 0x3A8FD0FF);
  const std::string id = vault().beginVaultFileUpload("lake.jpg", photo.string(), "image");
  platform::blockOn(vault().uploadEncryptedFile(photo.string(), {}, "lake.jpg", id, {}, "image"));
  ASSERT_TRUE(pumpUntilDone([&] { return screen.items().library().entries().size() == 1; }, 30000));
  ASSERT_GT(filesUnder(vantrel::PersonalVaultFiles::viewDir()), 0u) << "the upload seeds a decrypted view copy";
  // The selection survives the lock.
  screen.items().enterSelection(screen.items().library().entries().front().id);

  // Idle time runs on a fake clock from here on: the touch arms the idle timer on it.
  platform::ScopedFakeClock clock;
  session().touch();
  {
    vantrel::PersonalVaultLockHold transfer(session());  // a media bank transfer
    clock.advance(std::chrono::seconds(900));
    EXPECT_TRUE(unlocked()) << "a held vault never locks by idleness";
    session().lock();  // the hub's lock control, say
    EXPECT_TRUE(unlocked());
    EXPECT_EQ(screen.gate(), Gate::unlocked);
  }
  clock.advance(std::chrono::seconds(299));
  EXPECT_TRUE(unlocked()) << "the idle period starts when the hold ends";
  clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(unlocked());
  EXPECT_EQ(screen.gate(), Gate::unlock);
  ASSERT_TRUE(pumpUntilDone([&] { return filesUnder(vantrel::PersonalVaultFiles::root() / "personal_vault_view") == 0 &&
                                         filesUnder(vantrel::PersonalVaultFiles::offlineDir()) == 0; }))
      << "no decrypted copy outlives the lock: " << listing(vantrel::PersonalVaultFiles::root());
  EXPECT_EQ(screen.items().selectedIds().size(), 1u);
}

// Each road to the locked vault leaves an empty pad: the digits that opened it are gone, and its
// Unlock opens nothing.
TEST_F(PersonalVaultScreenGuiTest, EveryLockLeavesAnEmptyPadWhoseUnlockOpensNothing) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("246802"), std::chrono::seconds(60));
  session().lock();
  auto& hub = openHub();
  click(hub.switcher().vaultChip());
  ASSERT_TRUE(pumpUntilDone([&] { return hub.inVault() && screen_->gate() == Gate::unlock; }));
  struct Road {
    const char* name;
    std::function<void()> lock;
  };
  const Road roads[] = {
      {"the lock button", [&] { click(hub.lockButton()); }},
      {"the switch to the shelf",
       [&] {
         click(hub.switcher().shelfChip());
         ASSERT_FALSE(hub.inVault());
         click(hub.switcher().vaultChip());
       }},
      {"the idle lock",
       [&] {
         platform::ScopedFakeClock clock;
         session().touch();  // the idle timer runs on the fake clock from here
         clock.advance(vantrel::PersonalVaultSessionNotifier::kIdleLock);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    tapPin("246802");
    ASSERT_TRUE(pumpUntilDone([&] { return screen_->gate() == Gate::unlocked; }, 30000));
    road.lock();
    ASSERT_TRUE(pumpUntilDone([&] { return hub.inVault() && screen_->gate() == Gate::unlock && screen_->pad()->get_mapped(); }));
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(screen_->pad()->enteredCount(), 0u);
    EXPECT_FALSE(screen_->pad()->submitButton().get_sensitive());
    click(screen_->pad()->submitButton());
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    EXPECT_FALSE(screen_->busy()) << "Unlock starts nothing";
    EXPECT_EQ(screen_->gate(), Gate::unlock);
    EXPECT_FALSE(unlocked());
  }
}

TEST_F(PersonalVaultScreenGuiTest, PausingLocksEvenUnderAHoldAndASecondOpeningOfAnUnlockedVaultSkipsThePad) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("424242"));
  ASSERT_TRUE(unlocked());
  auto& screen = openScreen();
  EXPECT_EQ(screen.gate(), Gate::unlocked) << "an open vault shows at once, without a PIN";
  session().beginLockHold();
  vantrel::PersonalVaultScreen::notifyLifecycle("inactive");
  EXPECT_EQ(screen.gate(), Gate::unlocked) << "only the paused state locks";
  vantrel::PersonalVaultScreen::notifyLifecycle("paused");
  EXPECT_EQ(screen.gate(), Gate::unlock);
  EXPECT_TRUE(unlocked()) << "the upload's hold keeps the key; the pad comes back all the same";
  session().endLockHold();
  enter("424242");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
}

TEST_F(PersonalVaultScreenGuiTest, ASecondDeviceSeesTheRemoteOnlyTextsUntilAResetWhichAsksFirst) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("808080"));
  // This device forgets its verifier: the server's vault is all it knows, as on a new device.
  platform::blockOn(container_->read(vantrel::personalVaultCryptoProvider)->clearPinVerifier());
  session().lock();
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlock; }));
  EXPECT_TRUE(screen.remoteOnly());
  EXPECT_EQ(screen.pad()->subtitleText(),
            "Enter the 6-digit PIN you created when you first set up the vault (on this or another device).");
  EXPECT_EQ(screen.remoteOnlyText().rfind("Your account already has a vault on the server", 0), 0u);
  EXPECT_EQ(screen.resetButton().get_label(), "Set up a new PIN");
  enter("808080");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  session().lock();
  ASSERT_EQ(screen.gate(), Gate::unlock);
  EXPECT_TRUE(screen.remoteOnly()) << "the remote-only texts stay until a reset";

  // Dismissing the question changes nothing; confirming deletes the vault and starts a setup.
  screen.resetButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() != nullptr; }));
  vantrel::closeAppDialog();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() == nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(screen.gate(), Gate::unlock);
  EXPECT_TRUE(server_->call("GET", "/api/personal-vault/vault", nullptr, token_)["vault"].is_object());
  screen.resetButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() != nullptr; }));
  vantrel::closeAppDialog(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::setup; }, 30000));
  EXPECT_FALSE(screen.remoteOnly());
  EXPECT_EQ(screen.pad()->titleText(), "Create vault PIN");
  EXPECT_EQ(screen.remoteOnlyText(), "");
}

// A file the server hands back damaged is called damaged when a tap cannot open it, not late.
TEST_F(PersonalVaultScreenGuiTest, ATapOnADamagedFileSaysTheFileIsDamaged) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("515151"), std::chrono::seconds(60));
  const auto photo = writePhoto("cliff.jpg", 0x806040FF);
  const std::string id = vault().beginVaultFileUpload("cliff.jpg", photo.string(), "image");
  const auto item = platform::blockOn(vault().uploadEncryptedFile(photo.string(), {}, "cliff.jpg", id, {}, "image"),
                                      std::chrono::seconds(60));
  server_->call("POST", "/api/dev/media/damage", {{"url", item.blobUrl}});  // its downloads come as zeros
  session().lock();  // the copy the upload left goes with the lock
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlock; }));
  enter("515151");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  auto& lib = screen.items().library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.tiles().size() == 1; }, 30000));
  lib.tiles().front()->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return !toastText().empty(); }, 30000));
  EXPECT_EQ(toastText(), "Could not open this item — the file is damaged.");
  EXPECT_EQ(topGallery(), nullptr);
}

// Answers the dialog or sheet that opens next with `value` (none: dismissed).
void answerNext(std::any value) {
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() != nullptr; }));
  vantrel::ModalLayer::closeTop(std::move(value));
  ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() == nullptr; }));
}

TEST_F(PersonalVaultScreenGuiTest, ShelfItemsMoveInAndOutAndTheItemMenuDeletesOnlyOnceTheUserAgrees) {
  signInWithoutVault();
  server_->call("DELETE", "/api/media-bank", nullptr, token_);
  server_->call("POST", "/api/dev/media-bank", {{"count", 1}}, token_);
  platform::blockOn(vault().setupVault("314159"));
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  platform::blockOn(bank.refresh());
  const auto shelf = container_->read(vantrel::mediaBankProvider).valueOrNull()->items;
  ASSERT_EQ(shelf.size(), 1u);
  auto bankCount = [&] { return server_->call("GET", "/api/media-bank?limit=50", nullptr, token_)["items"].size(); };

  // Into the vault through the media bank's move: the source goes only once the vault lists it.
  const auto in = platform::blockOn(vantrel::moveShelfToVault(*container_, {shelf[0]}), std::chrono::seconds(60));
  EXPECT_EQ(in, (vantrel::MediaBankTransferResult{1, 0}));
  EXPECT_EQ(bankCount(), 0u);
  // A copy made for a move or the gallery stays where it is when the tile loads the same item.
  const auto inVault = vault().visibleItems();
  ASSERT_EQ(inVault.size(), 1u);
  const fs::path full = platform::blockOn(vault().materializeItem(inVault[0], "full"));
  auto& screen = openScreen();
  auto& items = screen.items();
  ASSERT_EQ(screen.gate(), Gate::unlocked);
  ASSERT_TRUE(pumpUntilDone([&] { return items.library().entries().size() == 1; }, 30000));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto tiles = items.library().tiles();
    auto* thumb = tiles.empty() ? nullptr : thumbIn(*tiles.front());
    return thumb && thumb->showsPicture();
  }, 30000));
  EXPECT_TRUE(fs::exists(full)) << "the tile reads the copy under the name the others use";
  const auto moved = *items.itemById(items.library().entries().front().id);
  EXPECT_FALSE(moved.dirty) << "registered with the server";
  EXPECT_EQ(items.menuRows(moved), (std::vector<std::string>{"offline", "select", "move-shelf", "delete"}));

  // Out again from the item menu, after the question.
  items.showItemMenu(moved);
  answerNext(std::string("move-shelf"));
  answerNext(true);
  std::vector<std::string> toasts;
  ASSERT_TRUE(pumpUntilDone([&] {
    if (const auto t = toastText(); !t.empty() && (toasts.empty() || toasts.back() != t)) toasts.push_back(t);
    return items.bodyState() == "empty" && !toasts.empty();
  }, 60000)) << items.bodyState() << " " << (toasts.empty() ? "" : toasts.back());
  EXPECT_EQ(toasts.back(), "Moved 1 item");
  EXPECT_EQ(bankCount(), 1u);

  // A deletion asks first: a dismissed question and a cancel keep the item.
  const auto photo = writePhoto("dune.jpg", 0xC8A050FF);
  const std::string id = vault().beginVaultFileUpload("dune.jpg", photo.string(), "image");
  platform::blockOn(vault().uploadEncryptedFile(photo.string(), {}, "dune.jpg", id, {}, "image"));
  ASSERT_TRUE(pumpUntilDone([&] { return items.library().entries().size() == 1; }, 30000));
  const auto item = *items.itemById(items.library().entries().front().id);
  for (std::any answer : {std::any(), std::any(false)}) {
    items.showItemMenu(item);
    answerNext(std::string("delete"));
    answerNext(answer);
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    EXPECT_EQ(items.library().entries().size(), 1u);
  }
  items.enterSelection(item.id);
  ASSERT_NE(items.selectionHeader().deleteButton(), nullptr);
  items.selectionHeader().deleteButton()->clicked();
  answerNext(true);
  // The list empties as the vault drops the item; selection ends once the deletion has finished.
  ASSERT_TRUE(pumpUntilDone([&] { return items.bodyState() == "empty" && !items.selectionMode(); }, 30000))
      << items.bodyState() << ", selection mode " << items.selectionMode() << ": a delete ends selection mode";
  int live = 0;
  const auto state = server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_);
  for (const auto& i : state["items"]) live += !i.value("deleted", false);
  EXPECT_EQ(live, 0);
}

// A deletion the vault must refuse (an id that names no single server item) is reported, and the
// item stays.
TEST_F(PersonalVaultScreenGuiTest, ADeletionTheVaultMustRefuseIsReported) {
  signInWithoutVault();
  platform::blockOn(vault().setupVault("626262"), std::chrono::seconds(60));
  const std::string key = *container_->read(vantrel::personalVaultSessionProvider).masterKey;
  const auto meta = vantrel::PersonalVaultCrypto::encryptJson(vantrel::PersonalVaultMeta{}.toJson(), key);
  const nlohmann::json dots = {{"id", ".."}, {"type", "image"}, {"blobUrl", "/api/media/files/f_dots"},
                               {"blobNonce", "AAAAAAAAAAAAAAAA"}, {"metaCiphertext", meta.ciphertext},
                               {"metaNonce", meta.nonce}, {"createdAt", "2024-05-01T10:00:00.000Z"},
                               {"updatedAtMs", 1}};
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/personal-vault/sync"},
                 {"body", nlohmann::json{{"items", {dots}}}.dump()}});
  auto& screen = openScreen();  // unlocked: the screen's sync brings the record
  auto& items = screen.items();
  ASSERT_TRUE(pumpUntilDone([&] { return items.library().entries().size() == 1; }, 30000));
  items.enterSelection("..");
  ASSERT_NE(items.selectionHeader().deleteButton(), nullptr);
  items.selectionHeader().deleteButton()->clicked();
  answerNext(true);
  ASSERT_TRUE(pumpUntilDone([&] { return !toastText().empty(); }, 30000));
  EXPECT_EQ(toastText(), "Could not delete 1 item");
  EXPECT_EQ(items.library().entries().size(), 1u);
}

// The other device's process: the same account on the parent's server, a fresh keyring. Its
// pad says the vault exists elsewhere; a wrong PIN is refused, the right one shows the item the
// parent added, decrypted with the same key. Skipped unless started by the test below.
TEST_F(PersonalVaultScreenGuiTest, PeerProcessIsASecondDeviceThatUnlocksWithThePinSetOnTheFirst) {
  if (!g_getenv(kPeerEnv)) GTEST_SKIP() << "runs only as the two-process test's peer";
  signIn();
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlock; }));
  EXPECT_TRUE(screen.remoteOnly());
  enter("000000");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.padGeneration() == 1 && !screen.busy(); }, 30000));
  EXPECT_EQ(screen.pad()->shownError(), std::optional<std::string>("Wrong PIN"));
  enter("271828");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  auto& lib = screen.items().library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 1; }, 30000)) << "the sync brings the parent's item";
  ASSERT_TRUE(pumpUntilDone([&] {
    auto tiles = lib.tiles();
    auto* thumb = tiles.empty() ? nullptr : thumbIn(*tiles.front());
    return thumb && thumb->showsPicture();
  }, 30000)) << "decrypted with the key unwrapped from the same PIN";
  EXPECT_EQ(screen.items().itemById(lib.entries().front().id)->meta.name, std::optional<std::string>("harbour.jpg"));
  // What this device adds, the first one finds on its next unlock.
  const auto photo = writePhoto("lighthouse.jpg", 0xE0B030FF);
  vantrel::setVaultFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::VaultPickedFile>> {
    co_return std::vector<vantrel::VaultPickedFile>{{photo.string(), "lighthouse.jpg", false}};
  });
  screen.items().quickActions().addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& entries = lib.entries();
    return entries.size() == 2 && !screen.items().itemById(entries.front().id)->dirty &&
           !screen.items().itemById(entries.back().id)->dirty;
  }, 60000)) << "registered with the server";
}

TEST_F(PersonalVaultScreenGuiTest, AVaultSetUpAndFilledHereOpensInAnotherProcessWithTheSamePin) {
  if (g_getenv(kPeerEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  signInWithoutVault();
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::setup; }));
  enter("271828");
  enter("271828");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 60000));
  const auto photo = writePhoto("harbour.jpg", 0x2060C0FF);
  vantrel::setVaultFilePickerForTesting([&](Gtk::Widget*) -> platform::Task<std::vector<vantrel::VaultPickedFile>> {
    co_return std::vector<vantrel::VaultPickedFile>{{photo.string(), "harbour.jpg", false}};
  });
  screen.items().quickActions().addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& entries = screen.items().library().entries();
    return entries.size() == 1 && !screen.items().itemById(entries.front().id)->dirty;
  }, 60000)) << "registered with the server";
  testsupport::PeerProcess peer("PersonalVaultScreenGuiTest.PeerProcessIsASecondDeviceThatUnlocksWithThePinSetOnTheFirst",
                                {{testsupport::kParentServerEnv, server_->url()}, {kPeerEnv, "1"}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 180000));
  EXPECT_EQ(peer.exitStatus(), 0) << "the second device's part failed";
  // The peer's own photo proves its part ran: a lock and the PIN again bring it here, decrypted.
  session().lock();
  enter("271828");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  auto& lib = screen.items().library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 2; }, 30000));
  std::set<std::string> names;
  for (const auto& e : lib.entries()) names.insert(screen.items().itemById(e.id)->meta.name.value_or(""));
  EXPECT_EQ(names, (std::set<std::string>{"harbour.jpg", "lighthouse.jpg"}));
  ASSERT_TRUE(pumpUntilDone([&] {
    for (auto* tile : lib.tiles()) {
      auto* thumb = thumbIn(*tile);
      if (!thumb || !thumb->showsPicture()) return false;
    }
    return lib.tiles().size() == 2;
  }, 30000));
}

// The other device's process for the test below: it makes the account's vault with its own PIN
// and adds a photo. Skipped unless started by that test.
TEST_F(PersonalVaultScreenGuiTest, PeerProcessMakesTheVaultAndAddsAPhoto) {
  if (!g_getenv(kCreatorEnv)) GTEST_SKIP() << "runs only as the stale create gate test's peer";
  signIn();
  platform::blockOn(vault().setupVault("111222"), std::chrono::seconds(60));
  const auto photo = writePhoto("garden.jpg", 0x40A040FF);
  const std::string id = vault().beginVaultFileUpload("garden.jpg", photo.string(), "image");
  platform::blockOn(vault().uploadEncryptedFile(photo.string(), {}, "garden.jpg", id, {}, "image"),
                    std::chrono::seconds(60));
  ASSERT_EQ(vault().visibleItems().size(), 1u);
  EXPECT_FALSE(vault().visibleItems().front().dirty) << "registered with the server";
}

// This device offers to create the vault while another device makes it: the create is refused,
// the gate reads the server again and asks for that vault's PIN, which opens it here; the other
// device's vault and items stay as they were.
TEST_F(PersonalVaultScreenGuiTest, AStaleCreateGateIsRefusedAndGivesWayToTheVaultAnotherDeviceMade) {
  if (g_getenv(kCreatorEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  signInWithoutVault();
  auto& screen = openScreen();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::setup; }));
  testsupport::PeerProcess peer("PersonalVaultScreenGuiTest.PeerProcessMakesTheVaultAndAddsAPhoto",
                                {{testsupport::kParentServerEnv, server_->url()}, {kCreatorEnv, "1"}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 180000));
  ASSERT_EQ(peer.exitStatus(), 0) << "the other device's part failed";
  const auto made = server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_);
  ASSERT_TRUE(made["config"].is_object());
  ASSERT_EQ(made["items"].size(), 1u);
  EXPECT_EQ(screen.pad()->titleText(), "Create vault PIN") << "nothing told this device";

  enter("333444");
  enter("333444");
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.busy() && screen.gate() != Gate::setup && screen.gate() != Gate::loading; },
                            60000));
  ASSERT_EQ(screen.gate(), Gate::unlock);
  EXPECT_FALSE(unlocked());
  EXPECT_TRUE(screen.remoteOnly());
  EXPECT_EQ(screen.pad()->titleText(), "Enter vault PIN");
  const std::string refused = "This account already has a vault, made on another device. Enter its PIN.";
  EXPECT_EQ(screen.pad()->shownError(), std::optional<std::string>(refused));
  EXPECT_EQ(toastText(), refused);
  EXPECT_EQ(server_->call("GET", "/api/dev/personal-vault/state", nullptr, token_), made);

  enter("111222");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.gate() == Gate::unlocked; }, 30000));
  auto& lib = screen.items().library();
  ASSERT_TRUE(pumpUntilDone([&] { return lib.entries().size() == 1; }, 30000));
  EXPECT_EQ(screen.items().itemById(lib.entries().front().id)->meta.name, std::optional<std::string>("garden.jpg"));
}

// The hub builds its vault page beside the shelf: a create gate resolved then looks at the server
// again when the vault realm shows, and asks for the PIN of a vault made meanwhile.
TEST_F(PersonalVaultScreenGuiTest, AHiddenCreateGateLooksAtTheServerAgainWhenItsRealmShows) {
  signInWithoutVault();
  auto& hub = openHub();
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->gate() == Gate::setup; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  const nlohmann::json made = {{"pinSalt", "c2FsdA=="}, {"pinHash", "aGFzaA=="}, {"wrappedCiphertext", "Y3Q="}, {"wrappedNonce", "bm9uY2U="}};
  server_->call("POST", "/api/dev/personal-vault/config", {{"config", made}}, token_);  // another device's
  click(hub.switcher().vaultChip());
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->gate() == Gate::unlock; }));
  EXPECT_TRUE(screen_->remoteOnly());
  EXPECT_EQ(screen_->pad()->titleText(), "Enter vault PIN");
}

}  // namespace
