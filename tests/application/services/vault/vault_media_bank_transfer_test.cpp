// A media bank item copied into the vault through the upload queue, confirmed by the server.
#include "application/services/vault/vault_media_bank_transfer.h"

#include <gtest/gtest.h>

#include "application/core/errors/app_errors.h"
#include "application/core/vault/personal_vault_crypto.h"
#include "application/services/upload/media_upload_queue.h"
#include "support/test_keyring.h"
#include "tests/application/core/vault/vault_device.h"

namespace fs = std::filesystem;
using namespace vantrel;
using nlohmann::json;

namespace {

// Copies one generated media bank item into a personal vault on a simulated device and checks the
// result on the server, in the device's item view and on disk. SetUp signs in, wipes the vault on
// the development server and installs the upload queue port, which has to happen before the copy.
// The test then sets up the vault, which turns the refused copy into an accepted one.
class VaultTransferTest : public testsupport::WithDevServer<testsupport::KeyringFixture> {
 protected:
  void SetUp() override {
    KeyringFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check server_ would be used although the fixture isn't ready.
    if (IsSkipped() || HasFatalFailure()) return;
    token_ = server_->login()["accessToken"].get<std::string>();
    server_->call("POST", "/api/dev/personal-vault/config", {{"wipe", true}}, token_);
    installMediaUploadQueuePort();
  }
  void TearDown() override {
    // device_ stays null when SetUp stopped early. Otherwise the PIN verifier is cleared while the
    // device's store still exists, and the device goes before the file roots are reset.
    if (device_) {
      device_->use();
      PersonalVaultCrypto crypto(device_->store());
      platform::blockOn(crypto.clearPinVerifier());
      device_.reset();
    }
    PersonalVaultFiles::setRootForTesting({});
    UploadPrivateFiles::setRootForTesting({});
  }
  testsupport::TempDir dir_;
  std::string token_;
  std::unique_ptr<testsupport::VaultDevice> device_;
};

TEST_F(VaultTransferTest, ABankItemArrivesInTheVaultAndIsConfirmedByTheServer) {
  device_ = std::make_unique<testsupport::VaultDevice>(*server_, schema_ + ".T", dir_.path() / "T");
  auto& d = *device_;
  // Locked: nothing is copied.
  const json bank = server_->call("POST", "/api/dev/media-bank", {{"count", 1}}, token_)["items"][0];
  const auto item = MediaBankItem::fromJson(bank);
  EXPECT_THROW(d.run(copyBankItemIntoVault(d.container(), item)), StateError);

  d.run(d.vault().setupVault("246810"));
  // The same call that threw before setupVault now yields an id, which the server lookup below
  // needs.
  const auto id = d.run(copyBankItemIntoVault(d.container(), item));
  ASSERT_TRUE(id);
  EXPECT_TRUE(d.run(vaultServerListsItem(d.container(), *id)));
  EXPECT_FALSE(d.run(vaultServerListsItem(d.container(), "pv_unknown")));
  ASSERT_EQ(d.view().visibleItems().size(), 1u);
  const auto row = d.view().visibleItems().front();
  EXPECT_EQ(row.meta.name, item.media.name);
  EXPECT_EQ(row.meta.mimeType, "image/png");
  EXPECT_EQ(row.meta.size, item.media.size);
  // The staged plain copy is gone; the vault's copy opens to the bank's bytes.
  for (const auto& e : fs::directory_iterator(d.vaultDir()))
    EXPECT_NE(e.path().filename().string().rfind("stage_", 0), 0u) << e.path();
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(d.run(d.vault().materializeItem(row)))), *item.media.size);
}

}  // namespace
