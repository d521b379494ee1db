// Encrypted media against the development server: the stored blob holds no plaintext, its
// upload name and type reveal nothing, and the fetch decrypts it into the private folder.
#include "application/e2e/media/e2e_media_transfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <random>

#include "application/core/transport/api_client.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"
#include "platform/http/download_sink.h"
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

// Bytes that do not compress and carry a marker every 64 KiB, so any plaintext on the server shows.
std::string largePlaintext(std::size_t size) {
  std::string out(size, '\0');
  std::mt19937_64 random(20261216);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t v = random();
    std::memcpy(out.data() + i, &v, 8);
  }
  const std::string marker = "VANTREL-PLAINTEXT-MARKER";
  for (std::size_t i = 0; i + marker.size() <= size; i += 65536) out.replace(i, marker.size(), marker);
  return out;
}

// The size of the one download temporary in `dir`, or -1.
std::int64_t downloadTempSize(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind("vnx_dl_", 0) == 0) return static_cast<std::int64_t>(fs::file_size(e.path(), ec));
  return -1;
}

TEST_F(E2eMediaTransferTest, ALargeBlobStreamsToDiskAndDecryptsInBoundedChunks) {
  const std::size_t size = std::size_t{20} * 1024 * 1024 + 12345;  // above every buffer in the path
  const std::string content = largePlaintext(size);
  const fs::path video = dir_.path() / "clip.mp4";
  std::ofstream(video, std::ios::binary) << content;
  const auto media = platform::blockOn(E2eMediaTransfer::uploadEncrypted(api_, video, false, false));
  MediaInfo info = MediaInfo::fromJson(media);

  // While the body arrives it is already on disk in the private folder, at the length received.
  // Progress counts the bytes off the wire; the file trails them by the writer's backlog at most.
  int reports = 0, onDisk = 0, outOfStep = 0;
  std::int64_t last = 0, largestStep = 0;
  const fs::path privateDir = E2ePrivateFiles::dir();
  auto progress = [&](std::int64_t got, std::int64_t) {
    ++reports;
    largestStep = std::max(largestStep, got - last);
    last = got;
    const std::int64_t file = downloadTempSize(privateDir);
    if (file > 0) ++onDisk;
    if (file > got || file < got - platform::http::kBodyFileBacklogBytes) ++outOfStep;
  };
  const auto before = E2eMediaCrypto::streamCounters();
  const fs::path view = platform::blockOn(E2eMediaTransfer::fetchDecrypted(api_, info, true, progress));
  const auto after = E2eMediaCrypto::streamCounters();

  EXPECT_EQ(last, static_cast<std::int64_t>(size + 16));
  EXPECT_GT(reports, 20);
  EXPECT_LE(largestStep, 1 << 20);
  EXPECT_GT(onDisk, reports / 2) << "the body did not stream to its file";
  EXPECT_EQ(outOfStep, 0) << "the file fell further behind the wire than the writer's buffers";
  // The decryption went through chunks of at most 1 MiB.
  EXPECT_GE(after.chunks - before.chunks, size / E2eMediaCrypto::kChunkBytes);
  EXPECT_LE(after.largestChunk, E2eMediaCrypto::kChunkBytes);
  EXPECT_EQ(testsupport::readFile(view), content);
  EXPECT_EQ(fs::status(view).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(downloadTempSize(privateDir), -1) << "the downloaded blob was left behind";

  // The server's copy is the ciphertext alone.
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  raw.maxBodyBytes = size * 2;
  const std::string stored = platform::blockOn(api_->http().get(info.url, raw)).body;
  EXPECT_EQ(stored.size(), size + 16);
  EXPECT_EQ(stored.find("VANTREL-PLAINTEXT-MARKER"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
