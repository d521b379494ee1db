/*
 * Runs the link device screen against a development server, with fake ports for the key export,
 * the PIN question, the join question and the picture choice. One window plays both devices: the
 * show side seals seed_ into a code with a PIN, and the receiving side then loads that picture
 * from the vault or a file and imports the seed. Tests that need an account call signIn() before
 * open(), while the others work with the ports alone. Time moves only through clock_ where a code
 * has to expire. The last tests cover the PIN dialog and the widget that draws the code.
 */
#include "application/screens/e2e/e2e_link_device_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/pending_e2e_link_show_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/portability/key_transfer.h"
#include "application/e2e/portability/link_vault_service.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/screens/e2e/e2e_link_show_code_listener.h"
#include "application/screens/e2e/e2e_pin_dialog.h"
#include "application/widgets/visual_code/vantrel_visual_code.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "packages/brennic_visual_code/visual_code_raster.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/modal_queries.h"
#include "support/pointer_events.h"
#include "tests/platform/image/png_bomb.h"

using namespace vantrel;
using e2ecrypto::Bytes;
using nlohmann::json;
using testsupport::buttonLabelled;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

using testsupport::toastText;
using testsupport::topDialog;

// Holds what the fake ports answer and how often they were asked. A test steers the screen by
// changing these members, also after the screen is open.
class E2eLinkDeviceGuiTest : public testsupport::WithDevServer<testsupport::GuiTest> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();
    page_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    host_->add(*page_);
    window_->add(*host_);
    window_->set_default_size(480, 860);
    window_->show_all();
  }
  // service_ is null in tests that never signed in. Where it exists it is shut down before the
  // base class tears down, since it was built on the base's container_ and storage_.
  void TearDown() override {
    AppToast::hide();
    if (service_) service_->shutdown();
    GuiTest::TearDown();
  }
  // This window's device, signed in to the development server with its own end-to-end service.
  void signIn() {
    // Both resets come before the login, so that no keys or vault picture from an earlier test are
    // left on the server, which keeps running between tests.
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    server_->call("POST", "/api/dev/e2e/portability/reset", json::object());
    auto login = server_->login("demo1@example.com");
    token_ = login["accessToken"].get<std::string>();
    api_ = ApiClient::create();
    api_->configure(token_, login.value("refreshToken", std::string()));
    auto me = server_->call("GET", "/api/users/me", nullptr, token_)["user"];
    setInput(container_, apiClientInputProvider, api_);
    setInput(container_, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    E2eAccountService::Options options;
    options.storage = &storage_;
    // The two hooks end at once, so the service never waits for a connection or an outbox here.
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    service_ = std::make_shared<E2eAccountService>(container_, options);
    platform::state::notifierOf(container_, e2eServiceProvider).set(service_);
  }
  // The lambdas read the members when they are called, not when they are built, so pin_, join_ or
  // picked_ may be set long after open().
  E2eLinkDeviceScreen::Ports ports() {
    E2eLinkDeviceScreen::Ports p;
    p.exportSeed = [this]() -> platform::Task<Bytes> {
      // Counted before a possible throw, so a failed export counts as well.
      ++exports_;
      if (exportFails_) throw std::runtime_error("keyring locked");
      co_return seed_;
    };
    p.askPin = [this]() -> platform::Task<std::optional<std::string>> {
      ++pinAsks_;
      // An empty optional means that the user gave no PIN. It is the default, so a test that never
      // sets pin_ stops at the question.
      co_return pin_;
    };
    p.confirmJoin = [this]() -> platform::Task<bool> {
      ++joinAsks_;
      // Runs after the question and before the answer goes back, which lets a test change the
      // world between the user's consent and the import.
      if (afterJoin_) afterJoin_();
      co_return join_;
    };
    p.pickImage = [this]() -> platform::Task<std::optional<std::string>> { co_return picked_; };
    return p;
  }
  E2eLinkDeviceScreen* open() {
    screen_ = Gtk::make_managed<E2eLinkDeviceScreen>(container_, false, ports());
    page_->pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    screen_->show();
    return screen_;
  }
  // The process id keeps test processes that run side by side apart. Using a name twice in one
  // test overwrites the file and lists it twice, which does no harm because removing an absent
  // file just returns false.
  std::filesystem::path tempFile(const std::string& name, const Bytes& bytes) {
    const auto p = std::filesystem::temp_directory_path() / ("link_" + std::to_string(::getpid()) + "_" + name);
    testsupport::writeFile(p, std::string(bytes.begin(), bytes.end()));
    files_.push_back(p);
    return p;
  }
  // Done in the destructor, so the files also go when an assertion ends the test early.
  ~E2eLinkDeviceGuiTest() override {
    for (const auto& f : files_) std::filesystem::remove(f);
  }

  AppOverlayHost* host_ = nullptr;
  Gtk::Box* page_ = nullptr;
  E2eLinkDeviceScreen* screen_ = nullptr;
  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<E2eAccountService> service_;
  std::string token_;
  // The seed that the show side seals into its code. Tests that import it replace it with random
  // bytes first.
  Bytes seed_ = Bytes(32, 0x5a);
  bool exportFails_ = false;
  int exports_ = 0, pinAsks_ = 0, joinAsks_ = 0;
  std::optional<std::string> pin_;
  bool join_ = true;
  std::optional<std::string> picked_;
  std::function<void()> afterJoin_;
  std::vector<std::filesystem::path> files_;
};

TEST_F(E2eLinkDeviceGuiTest, OpensOnLinkSideWithoutACodeAndTheShowSidesFirstCodeRenewsAfterSixtyTicks) {
  auto* screen = open();
  EXPECT_FALSE(screen->showMode());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(exports_, 0) << "the receiving side makes no code";
  EXPECT_EQ(screen->code().blob(), nullptr);
  // Switching to the show side is what starts the first export. The count was still 0 after the
  // loop had gone idle on the receiving side.
  screen->setShowMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->code().blob() != nullptr; }, 30000));
  EXPECT_EQ(exports_, 1);
  const std::string firstPin = screen->pinShown();
  ASSERT_EQ(firstPin.size(), 6u);
  // Opening the code with the PIN on the screen must give the exported seed back, which shows that
  // the two belong together.
  EXPECT_EQ(KeyTransfer::openNow(*screen->code().blob(), firstPin), seed_);
  // The label counts plain seconds after "0:", so a full minute reads 0:60 and not 1:00.
  EXPECT_EQ(screen->expiryLabel().get_text(), "Code expires in 0:60");
  ASSERT_TRUE(pumpUntilDone([&] { return screen->codeShown(); }, 30000));
  testsupport::pumpUntilPainted(*screen);
  testsupport::screenshot(*window_, "e2e_link_show_code", "e2e");
  EXPECT_TRUE(screen->sendButton().get_sensitive());
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(screen->expiryLabel().get_text(), "Code expires in 0:59");
  const auto firstBlob = screen->code().blob();
  // With the one second above this makes the full 60, the moment at which the code is renewed.
  clock_.advance(std::chrono::seconds(59));
  // A renewal shows as another blob object. busy() must be false too, so that the label and PIN
  // read below belong to the new code.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->code().blob() != firstBlob && !screen->code().busy(); }, 30000));
  EXPECT_EQ(exports_, 2);
  EXPECT_EQ(screen->expiryLabel().get_text(), "Code expires in 0:60");
  EXPECT_EQ(KeyTransfer::openNow(*screen->code().blob(), screen->pinShown()), seed_);
}

// A device without the account's key (its export fails) opens the screen to receive: no code is
// tried and no error shows. Only a click on "Show code" tries, and says that it failed.
TEST_F(E2eLinkDeviceGuiTest, AFailedExportShowsTheToastOnlyOnTheShowSideAndRunsNoCountdown) {
  exportFails_ = true;
  auto* screen = open();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(exports_, 0);
  EXPECT_EQ(toastText(), "") << "the receiving side shows no error of a code it does not need";
  auto* showChoice = buttonLabelled(screen, "Show code");
  ASSERT_NE(showChoice, nullptr);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*showChoice));
  // A real pointer event on the button, which is why it had to be painted first.
  testsupport::clickWidget(GTK_WIDGET(showChoice->gobj()));
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Could not create a transfer code. Please try again."; }, 30000));
  EXPECT_TRUE(screen->showMode());
  EXPECT_EQ(exports_, 1);
  // Without a code there is nothing to expire, so no countdown may run. Renewing stays possible as
  // the way to try again, while sending is disabled.
  EXPECT_FALSE(screen->code().counting());
  EXPECT_FALSE(screen->codeShown());
  EXPECT_TRUE(screen->regenerateButton().get_sensitive());
  EXPECT_FALSE(screen->sendButton().get_sensitive());
  EXPECT_EQ(screen->pinShown(), "");
}

TEST_F(E2eLinkDeviceGuiTest, SentPictureTakesAnotherTryAfterAWrongPinAndLeavesTheServerOnceOpened) {
  signIn();
  seed_ = e2ecrypto::randomBytes(32);  // the identity of "the other device"
  auto* screen = open();
  // The vault's state has to be known first: before that, a hidden button would prove nothing.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultStatus().has_value(); }));
  EXPECT_FALSE(screen->vaultButton().get_visible());  // an empty vault: only "Load a code image"
  screen->setShowMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->sendButton().get_sensitive(); }, 30000));
  const std::string right = screen->pinShown();
  // Kept for the end of the test, where the same code comes back as a saved picture.
  const auto sentBlob = screen->code().blob();
  screen->sendButton().clicked();
  EXPECT_EQ(screen->sendButton().get_label(), "");  // a turning indicator while it sends
  EXPECT_FALSE(screen->sendButton().get_sensitive());
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Code sent to your personal vault — open Link a device on your other device"; }, 30000));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->sendButton().get_sensitive(); }));
  EXPECT_EQ(screen->sendButton().get_label(), "Send through personal vault");
  const json held = server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com");
  EXPECT_TRUE(held["present"].get<bool>());
  EXPECT_EQ(held["fileName"], "link-code.png");
  screen->setShowMode(false);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_visible(); }));
  // Asks the server itself and not the screen, so it tells whether the picture is really stored
  // there.
  auto present = [&] {
    return server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com")["present"].get<bool>();
  };
  auto clickVault = [&] {
    // The button may be hidden or disabled while the screen is at work, and a pointer event would
    // then miss it. A failed assertion leaves only this lambda, not the test.
    ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_mapped() && screen->vaultButton().get_sensitive(); }));
    ASSERT_TRUE(testsupport::pumpUntilPainted(screen->vaultButton()));
    testsupport::clickWidget(GTK_WIDGET(screen->vaultButton().gobj()));
  };
  // A wrong PIN: the toast, no question about joining, and the picture stays for another try.
  pin_ = right == "000000" ? "000001" : "000000";
  // The PIN set above is wrong whatever code was drawn: it is "000000", or "000001" in the one
  // case where "000000" is right.
  clickVault();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Wrong PIN or the code expired. Try again."; }, 30000));
  EXPECT_EQ(pinAsks_, 1);
  // The join question comes only after a code was opened, so a wrong PIN must not reach it.
  EXPECT_EQ(joinAsks_, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_sensitive(); }));
  EXPECT_TRUE(present());
  EXPECT_TRUE(screen->vaultButton().get_visible());
  // The right PIN on the same picture opens it (the join question comes), and only now it leaves
  // the server. The user declines to join: nothing changes.
  AppToast::hide();
  pin_ = right;
  join_ = false;
  // The key from before the declined join, to compare with afterwards.
  const Bytes before = platform::blockOn(service_->keys().ensureIdentityKeys()).publicKey;
  clickVault();
  ASSERT_TRUE(pumpUntilDone([&] { return joinAsks_ == 1; }, 30000)) << toastText();
  EXPECT_EQ(pinAsks_, 2);
  // The picture leaves the server because it was opened. Declining to join does not keep it there.
  EXPECT_FALSE(present());
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->vaultButton().get_visible(); }));
  EXPECT_EQ(platform::blockOn(service_->keys().ensureIdentityKeys()).publicKey, before);
  EXPECT_EQ(screen->importsDone(), 0);
  // The same code from a saved picture, and this time the user joins.
  picked_ = tempFile("code.png", brennic_visual_code::rasterVisualCodePng(*sentBlob, 1024)).string();
  join_ = true;
  // pin_ still holds the right PIN and the code in the file is the one sent before, so it opens
  // although the vault is empty by now.
  screen->imageButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "This device can now read your encrypted chats and notes"; }, 30000));
  EXPECT_EQ(screen->importsDone(), 1);
  EXPECT_EQ(platform::blockOn(service_->keys().ensureIdentityKeys()).publicKey, e2ecrypto::x25519FromSeed(seed_).publicKey);
  // The local key was checked above. This checks that the import also published it to the server.
  const json me = server_->call("GET", "/api/e2e/keys/me", nullptr, token_);
  EXPECT_EQ(me["identityPublicKey"], e2ecrypto::base64Encode(e2ecrypto::x25519FromSeed(seed_).publicKey));
}

TEST_F(E2eLinkDeviceGuiTest, RealtimeNoticesShowTheVaultButtonAndRelayShowRequests) {
  signIn();
  auto socket = container_.read(socketProvider);
  socket->setServerOrigin(server_->url());
  socket->connect(token_);
  SocketService other;  // another device of the account
  other.setServerOrigin(server_->url());
  other.connect(token_);
  int showRequests = 0;
  auto sub = other.events(kE2eLinkShow).listen([&](const json&) { ++showRequests; });
  // Both connections must stand before anything is sent, as a notice sent earlier would not reach
  // them.
  ASSERT_TRUE(pumpUntilDone([&] { return socket->isConnected() && other.isConnected(); }));
  auto* screen = open();
  // Once the first state has been read as empty, the button can appear later only because of the
  // notice.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultStatus().has_value(); }));
  EXPECT_FALSE(screen->vaultButton().get_visible());
  // A picture arrives in the vault: the notice alone brings the button.
  platform::blockOn(E2eLinkVaultService(container_).uploadPng(Bytes{1, 2, 3}));
  // Three bytes that are no picture are enough: the button follows the vault's state and not what
  // the picture holds.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_visible(); }));
  testsupport::pumpUntilPainted(*screen);
  testsupport::screenshot(*window_, "e2e_link_receive", "e2e");
  // Emptied on the server: the button goes again.
  platform::blockOn(E2eLinkVaultService(container_).clear());
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->vaultButton().get_visible(); }));
  // The show request reaches the account's other devices, not the one that asked.
  platform::blockOn(socket->emitWithAck("e2e:link:show-request", nlohmann::ordered_json::object()));
  ASSERT_TRUE(pumpUntilDone([&] { return showRequests == 1; }));
  socket->disconnect();
  other.disconnect();
}

TEST_F(E2eLinkDeviceGuiTest, AnImportWhosePublishFailsSaysTheIdentityChangedAndStillSyncsTheJournal) {
  signIn();
  int keyDrops = 0, syncs = 0;
  // The hooks count how often the journal is told to drop its keys and to sync.
  identityJournalPort() = {.onIdentityChanged = [&](platform::state::ProviderContainer&) { ++keyDrops; },
                           .forceSync = [&](platform::state::ProviderContainer&) { ++syncs; }};
  seed_ = e2ecrypto::randomBytes(32);
  auto* screen = open();
  screen->setShowMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->code().blob() != nullptr; }, 30000));
  // The picture and the PIN are taken from the code on the screen before switching sides, so that
  // they match.
  picked_ = tempFile("code.png", brennic_visual_code::rasterVisualCodePng(*screen->code().blob(), 1024)).string();
  pin_ = screen->pinShown();
  screen->setShowMode(false);
  // The network goes once the user agreed: the seed is stored, its publish fails.
  auto api = api_;
  join_ = true;
  // Pausing the network here and not earlier lets the requests before the user's consent through.
  // The lambda holds its own shared pointer to the client.
  afterJoin_ = [api] { api->isNetworkPaused = [] { return true; }; };
  screen->imageButton().clicked();
  // The import counts as done although the publish failed, because the seed is already stored on
  // the device.
  ASSERT_TRUE(pumpUntilDone([&] { return screen->importsDone() == 1; }, 30000)) << toastText();
  EXPECT_EQ(toastText(),
            "This device now uses your account's encryption key, but could not announce it to the server yet. It "
            "tries again when you send an encrypted message.");
  EXPECT_EQ(platform::blockOn(service_->keys().ensureIdentityKeys()).publicKey, e2ecrypto::x25519FromSeed(seed_).publicKey);
  // Both hooks run exactly once, whether or not the server heard of the new key: the identity on
  // this device has changed either way.
  EXPECT_EQ(keyDrops, 1);
  EXPECT_EQ(syncs, 1);
  // The port is shared beyond this test and its hooks refer to the local counters, so it has to be
  // emptied before those go out of scope.
  identityJournalPort() = {};
}

TEST_F(E2eLinkDeviceGuiTest, ARenewedCodeTakesTheSentPictureOffTheServer) {
  signIn();
  auto* screen = open();
  screen->setShowMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return screen->sendButton().get_sensitive(); }, 30000));
  screen->sendButton().clicked();
  // sending() alone could be false before the upload began, so the wait also needs the toast that
  // follows it.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen->sending() && !toastText().empty(); }, 30000));
  // The picture has to be there first, or its absence at the end would prove nothing.
  ASSERT_TRUE(server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com")["present"].get<bool>());
  const auto sent = screen->code().blob();
  clock_.advance(std::chrono::seconds(60));
  ASSERT_TRUE(pumpUntilDone([&] { return screen->code().blob() != sent; }, 30000));
  // A wait of its own, since the removal is a separate request that may end after the new code has
  // appeared.
  ASSERT_TRUE(pumpUntilDone([&] {
    return !server_->call("GET", "/api/dev/e2e/link-vault?email=demo1@example.com")["present"].get<bool>();
  }));
}

TEST_F(E2eLinkDeviceGuiTest, APictureThatIsNoCodeNeverAsksForThePin) {
  picked_ = tempFile("photo.png", brennic_visual_code::rasterVisualCodePng(Bytes(77, 0), 640)).string();
  // Overwrites the picture just written with plain text. The file keeps its .png name and its
  // place in the list to be removed.
  testsupport::writeFile(*picked_, "not a picture at all");
  auto* screen = open();
  screen->imageButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return toastText() == "Couldn't read the code. Try again with better lighting and hold steady."; }, 30000));
  EXPECT_EQ(pinAsks_, 0);
  // The failure must leave the button usable for another picture.
  EXPECT_TRUE(screen->imageButton().get_sensitive());
}

// A 20,000 x 20,000 PNG of a few hundred kB as the code picture, picked as a file or sent through
// the vault: refused from its header, so the peak memory stays within a few tens of MB of reading
// an ordinary code picture, and the screen says it could not read the code.
TEST_F(E2eLinkDeviceGuiTest, AGigapixelCodePictureIsRefusedOnBothRoadsWithinAFewTensOfMegabytes) {
  signIn();
  // 20,000 x 20,000 is 400,000,000 pixels, so at one byte each a full decode would take about 400
  // MB, ten times the margin allowed below.
  const std::string bombPng = testsupport::greyPng(20000);
  // The file itself has to be small, so that the memory measured comes from decoding and not from
  // reading it.
  ASSERT_LT(bombPng.size(), 2u * 1024 * 1024);
  const Bytes bomb(bombPng.begin(), bombPng.end());
  // A readable code of ordinary size gives the baseline. Its PIN does not matter, as the test
  // stops when the PIN is asked for.
  const Bytes ordinary = brennic_visual_code::rasterVisualCodePng(KeyTransfer::sealNow(seed_, "123456"), 1024);
  auto* screen = open();
  const std::string unreadable = "Couldn't read the code. Try again with better lighting and hold steady.";
  struct Road {
    const char* name;
    // Puts the picture where the road takes it from; gives the button that loads it.
    std::function<Gtk::Button&(const Bytes& picture)> offer;
  };
  const Road roads[] = {
      {"a picked file",
       [&](const Bytes& picture) -> Gtk::Button& {
         picked_ = tempFile("picked.png", picture).string();
         return screen->imageButton();
       }},
      {"the vault's picture",
       [&](const Bytes& picture) -> Gtk::Button& {
         // Puts the bytes straight into the server's vault, past the screen's own way of sending,
         // so that any picture can be offered.
         server_->call("POST", "/api/dev/e2e/link-vault",
                       {{"email", "demo1@example.com"}, {"pictureB64", e2ecrypto::base64Encode(picture)}});
         // Back on the scanning side the screen reads the vault's state again.
         screen->setShowMode(true);
         screen->setShowMode(false);
         EXPECT_TRUE(pumpUntilDone([&] { return screen->vaultButton().get_visible(); }, 30000));
         return screen->vaultButton();
       }},
  };
  // The peak memory, in kB over the start, of loading `picture` until `done`.
  auto peakOf = [&](const Road& road, const Bytes& picture, const std::function<bool()>& done) {
    // The picture is offered before the peak is reset, so that writing or uploading it does not
    // count as memory for loading it.
    Gtk::Button& button = road.offer(picture);
    EXPECT_TRUE(testsupport::resetPeakMemory());
    const long start = testsupport::peakMemoryKb();
    button.clicked();
    EXPECT_TRUE(pumpUntilDone(done, 60000)) << toastText();
    return testsupport::peakMemoryKb() - start;
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // An ordinary code picture is read and asks for the PIN (which is not given).
    const int asked = pinAsks_;
    // Counted from the value at the start of the round, since pinAsks_ runs on: the first road
    // waits for 1 and the second for 2.
    const long ordinaryKb = peakOf(road, ordinary, [&] { return pinAsks_ == asked + 1; });
    AppToast::hide();
    const long bombKb = peakOf(road, bomb, [&] { return toastText() == unreadable; });
    EXPECT_EQ(pinAsks_, asked + 1) << "no code was read from the bomb";
    // The values are in kB, so 40 * 1024 allows 40 MB over the ordinary picture.
    EXPECT_LT(bombKb, ordinaryKb + 40 * 1024)
        << "kB at peak: " << bombKb << " with the bomb, " << ordinaryKb << " with an ordinary picture";
    // The toast must go before the next road. Its text is the one the bomb's wait looks for, and a
    // leftover would end that wait at once.
    AppToast::hide();
  }
}

TEST_F(E2eLinkDeviceGuiTest, PinDialogSubmitsAtTheSixthDigit) {
  // The outer optional tells whether the dialog has ended, the inner one whether it gave a PIN. A
  // single optional could not tell "still open" from "given up".
  std::optional<std::optional<std::string>> answer;
  // The lambda has a name because the coroutine reaches its captures through the lambda object,
  // which must live until the coroutine ends.
  auto ask = [&]() -> platform::Task<void> {
    auto t = askTransferPin(page_, false);
    answer = co_await std::move(t);
  };
  auto task = ask();
  ASSERT_TRUE(pumpUntilDone([&] { return topDialog() != nullptr; }));
  auto* cells = testsupport::findWidget<E2ePinCells>(topDialog(), [](E2ePinCells&) { return true; });
  ASSERT_NE(cells, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return cells->field().is_focus(); }));  // the window's focus widget
  auto* link = buttonLabelled(topDialog(), "Link device");
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->get_sensitive());
  // The whole text is refused, its digits too, so the field stays empty and does not become
  // "1234".
  cells->field().set_text("12a34");  // a text with letters never reaches the field
  EXPECT_EQ(cells->field().get_text(), "");
  auto type = [&](const char* d) {
    // Inserts one character at the end, as typing does. set_text would replace the digits already
    // there.
    int at = cells->field().get_text_length();
    cells->field().insert_text(d, 1, at);
  };
  for (const char* d : {"0", "4", "2", "9", "1"}) type(d);
  // Cells count from 0, so cell 4 shows the fifth digit. Five digits neither enable the button nor
  // end the dialog.
  EXPECT_EQ(cells->cellText(4), "1");
  EXPECT_FALSE(link->get_sensitive());
  EXPECT_FALSE(answer.has_value());
  type("7");
  ASSERT_TRUE(pumpUntilDone([&] { return answer.has_value(); }));
  // The sixth digit ended the dialog without a click on the button. The PIN is kept as text, so
  // its leading zero survives.
  EXPECT_EQ(*answer, std::optional<std::string>("042917"));
}

TEST(VantrelVisualCodeRules, RasterSizeFollowsTheScreenWithinBounds) {
  // The four cases fit 2.5 times size times scale, held between 640 and 1600: 100 gives 250 and is
  // raised to 640, 280 gives 700, 220 at scale 2 gives 1100, and 1000 at scale 3 gives 7500 and is
  // cut to 1600.
  EXPECT_EQ(VantrelVisualCode::rasterSizeFor(100, 1), 640);
  EXPECT_EQ(VantrelVisualCode::rasterSizeFor(280, 1), 700);
  EXPECT_EQ(VantrelVisualCode::rasterSizeFor(220, 2), 1100);
  EXPECT_EQ(VantrelVisualCode::rasterSizeFor(1000, 3), 1600);
}

TEST_F(E2eLinkDeviceGuiTest, ACopyOfTheBlobRerastersTheVerySameObjectDoesNot) {
  auto* code = Gtk::make_managed<VantrelVisualCode>(220);
  page_->pack_start(*code, Gtk::PACK_SHRINK);
  code->show();
  auto blob = std::make_shared<const std::vector<uint8_t>>(KeyTransfer::sealNow(Bytes(32, 1), "123456"));
  code->setBlob(blob);
  ASSERT_TRUE(pumpUntilDone([&] { return code->hasPicture(); }, 30000));
  EXPECT_EQ(code->requests(), 1);
  // The same object again asks for no new picture. The copy below has equal bytes but is another
  // object and does ask, so the widget compares the pointer and not the content.
  code->setBlob(blob);
  EXPECT_EQ(code->requests(), 1);
  code->setBlob(std::make_shared<const std::vector<uint8_t>>(*blob));
  EXPECT_EQ(code->requests(), 2);
  // A picture of the wrong length never arrives: the old picture stays.
  code->setBlob(std::make_shared<const std::vector<uint8_t>>(Bytes(10, 0)));
  EXPECT_TRUE(code->hasPicture());
}

}  // namespace
