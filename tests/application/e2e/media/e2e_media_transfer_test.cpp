// Encrypted media against the development server: the stored blob holds no plaintext, its
// upload name and type reveal nothing, and the fetch decrypts it into the private folder.
#include "application/e2e/media/e2e_media_transfer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "application/core/transport/api_client.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"
#include "support/devserver_fixture.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class E2eMediaTransferTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    E2ePrivateFiles::setRootForTesting(dir_.path());
    auto login = server_->login("demo1@example.com");
    token_ = login["accessToken"].get<std::string>();
    api_ = ApiClient::create();
    api_->configure(token_, login.value("refreshToken", std::string()));
  }
  void TearDown() override { E2ePrivateFiles::setRootForTesting({}); }

  testsupport::TempDir dir_;
  std::string token_;
  std::shared_ptr<ApiClient> api_;
};

TEST_F(E2eMediaTransferTest, UploadedBlobIsOpaqueAndFetchDecryptsIt) {
  const std::string secret = "PNG-ish bytes of a very private picture";
  std::string content;
  for (int i = 0; i < 2000; ++i) content += secret;
  const fs::path photo = dir_.path() / "holiday_beach.jpg";
  std::ofstream(photo, std::ios::binary) << content;

  const auto media = platform::blockOn(E2eMediaTransfer::uploadEncrypted(api_, photo, true, false));
  EXPECT_EQ(media["name"], "image.enc");
  EXPECT_EQ(media["mimeType"], "application/octet-stream");
  EXPECT_EQ(media["size"], content.size() + 16);
  EXPECT_EQ(media["encryptedFile"], true);
  // The temporary blob is gone; the server copy holds no plaintext.
  for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir())) ADD_FAILURE() << "left behind: " << e.path();
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  const auto blob = platform::blockOn(api_->http().get(media["url"].get<std::string>(), raw));
  EXPECT_EQ(blob.body.size(), content.size() + 16);
  EXPECT_EQ(blob.body.find("private picture"), std::string::npos);

  MediaInfo info = MediaInfo::fromJson(media);
  const fs::path view = platform::blockOn(E2eMediaTransfer::fetchDecrypted(api_, info, true));
  EXPECT_EQ(view.parent_path(), E2ePrivateFiles::dir());
  std::ifstream in(view, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  EXPECT_EQ(platform::blockOn(E2eMediaTransfer::fetchDecrypted(api_, info)), view);

  MediaInfo noKey = info;
  noKey.fileNonce.reset();
  try {
    platform::blockOn(E2eMediaTransfer::fetchDecrypted(api_, noKey));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "E2E media keys missing or invalid");
  }
  MediaInfo wrongKey = info;
  wrongKey.fileKey = e2ecrypto::base64Encode(e2ecrypto::Bytes(32, 9));
  EXPECT_THROW(platform::blockOn(E2eMediaTransfer::fetchDecrypted(api_, wrongKey)), e2ecrypto::AuthenticationFailed);
}

}  // namespace
}  // namespace vantrel
