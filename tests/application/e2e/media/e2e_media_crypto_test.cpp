/*
 * Exercises the encryption of media files and what surrounds it: the private folder that holds
 * blobs and plaintext, the cache of decrypted pictures and the gate that limits decryptions
 * running at once. File tests go from a plain file to a sealed temporary and back, with the
 * private root set to a temporary folder. The root, the cache and the gate are process-wide, so
 * tests put them back to a neutral state before they end.
 */
#include "application/e2e/media/e2e_media_crypto.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "application/e2e/media/e2e_media_decrypt_gate.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_private_files.h"
#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using e2ecrypto::Bytes;

// Points the private root at a fresh temporary folder for each test. Test inputs are written
// directly into dir_, while the code under test uses the folder that E2ePrivateFiles::dir()
// returns.
class E2eMediaFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { E2ePrivateFiles::setRootForTesting(dir_.path()); }
  void TearDown() override { E2ePrivateFiles::setRootForTesting({}); }

  fs::path writeFile(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_.path() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // A file that cannot be opened reads as empty, so checks that expect an empty result do not
  // prove that the file exists.
  static Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // lstat reports on a link itself and not on its target, and the mask leaves just the permission
  // bits.
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  testsupport::TempDir dir_;
};

TEST_F(E2eMediaFilesTest, FilesStreamThroughChunksBothWays) {
  // The sizes cover no data, less than a chunk, exactly one chunk, and several chunks with a short
  // rest of 5 bytes, which are the places where a chunk loop can go wrong.
  for (size_t size : {size_t{0}, size_t{1}, E2eMediaCrypto::kChunkBytes, 3 * E2eMediaCrypto::kChunkBytes + 5}) {
    SCOPED_TRACE(size);
    const Bytes plain = e2ecrypto::randomBytes(size);
    const fs::path in = writeFile("plain.bin", plain);
    const auto enc = platform::blockOn(E2eMediaCrypto::encryptFileToTempOffMain(in));
    EXPECT_EQ(enc.file.parent_path(), E2ePrivateFiles::dir());
    EXPECT_EQ(mode(enc.file), 0600u);
    const Bytes blob = readFile(enc.file);
    // AES-GCM ciphertext is as long as the plaintext, and the tag adds 16 bytes. An empty file
    // therefore gives a blob of 16 bytes.
    ASSERT_EQ(blob.size(), size + 16);
    // The blob is exactly the one-shot seal: ciphertext then tag, no nonce.
    EXPECT_EQ(blob, E2eMediaCrypto::encryptBytes(plain, enc.keyBytes, enc.nonce));
    const fs::path out = E2ePrivateFiles::newPath("dec_", "");
    platform::blockOn(E2eMediaCrypto::decryptFileOffMain(enc.file, out, enc.keyBytes, enc.nonce));
    EXPECT_EQ(readFile(out), plain);
    EXPECT_EQ(mode(out), 0600u);
    fs::remove(in);
  }
}

TEST_F(E2eMediaFilesTest, AFailedTagLeavesNoPlaintextBehind) {
  // The tag follows the ciphertext, so with more than two chunks a streaming decryption has passed
  // over plaintext well before it can find that the tag is wrong.
  const Bytes plain = e2ecrypto::randomBytes(2 * E2eMediaCrypto::kChunkBytes + 3);
  const auto enc = E2eMediaCrypto::encryptFileToTemp(writeFile("p.bin", plain));
  Bytes otherNonce = enc.nonce;
  // One flipped bit is enough for the tag to fail. The blob and the key stay correct, so the nonce
  // is the sole cause.
  otherNonce[0] ^= 1;
  const fs::path out = E2ePrivateFiles::newPath("dec_", "");
  EXPECT_THROW(E2eMediaCrypto::decryptFile(enc.file, out, enc.keyBytes, otherNonce), e2ecrypto::AuthenticationFailed);
  EXPECT_FALSE(fs::exists(out));
  // Neither the final name nor the one with .part added may remain, as either could hold plaintext
  // that was never authenticated.
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
  // 15 bytes cannot even hold the tag. That is reported as a bad argument, a different exception
  // from a failed authentication.
  const fs::path shortBlob = writeFile("short.bin", Bytes(15));
  EXPECT_THROW(E2eMediaCrypto::decryptFile(shortBlob, out, enc.keyBytes, enc.nonce), std::invalid_argument);
  EXPECT_THROW(E2eMediaCrypto::decryptBytes(Bytes(15), enc.keyBytes, enc.nonce), std::invalid_argument);
  // The opposite edge: an empty plaintext seals to the 16-byte tag alone and must open again to
  // nothing, without an error.
  EXPECT_TRUE(E2eMediaCrypto::decryptBytes(E2eMediaCrypto::encryptBytes({}, enc.keyBytes, enc.nonce), enc.keyBytes, enc.nonce).empty());
}

TEST_F(E2eMediaFilesTest, PrivateFolderIsTheUsersOwnAndNeverFollowsLinks) {
  const fs::path d = E2ePrivateFiles::dir();
  EXPECT_EQ(mode(d), 0700u);
  const fs::path p = E2ePrivateFiles::newPath("x_", ".bin");
  ::close(E2ePrivateFiles::createExclusive(p));
  // Creating is exclusive, so a name that already exists is an error and not a file to overwrite.
  // The first call returned an open descriptor, which the caller has to close.
  EXPECT_THROW(E2ePrivateFiles::createExclusive(p), std::system_error);
  const fs::path target = dir_.path() / "outside.txt";
  writeFile("outside.txt", Bytes{1});
  const fs::path link = d / "link";
  fs::create_symlink(target, link);
  // The link leads to an existing file outside the folder. Following it would let a private write
  // land there, so the link itself counts as a taken name.
  EXPECT_THROW(E2ePrivateFiles::createExclusive(link), std::system_error);
  E2ePrivateFiles::clear();
  EXPECT_TRUE(fs::is_empty(d));
  // Clearing removed the link but did not touch the file it pointed to.
  EXPECT_EQ(readFile(target), Bytes{1});
  // A link in place of the folder is refused.
  fs::remove(d);
  fs::create_directory_symlink(dir_.path(), d);
  EXPECT_ANY_THROW(E2ePrivateFiles::dir());
  // Removes the link alone and not its target, which is the test's own folder.
  fs::remove(d);
}

// Another process of the user (the notification watcher, a second window) starting or signing
// out empties its own folder and what ended processes left, never this one's files in use.
TEST_F(E2eMediaFilesTest, AnotherProcesssClearLeavesThisOnesFilesAndAnEndedOnesAreSweptNext) {
  // Two pipes keep the processes in step: through ready the child sends the path of its file, and
  // through done the parent tells it to end.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child makes no gtest assertions, since their results would stay in its own copy of the
  // test state. It reports through its exit code, 2 for a failed write and 3 for a failed read,
  // and leaves with _exit so that no destructors or exit handlers run twice.
  if (child == 0) {
    // The other process: a file in use in its folder until told to end.
    const fs::path file = E2ePrivateFiles::newPath("enc_", ".bin");
    E2ePrivateFiles::writeExclusive(file, "in use");
    // The parent keeps its own copy of the write end open and would never see an end of file, so
    // the newline marks the end of the path.
    const std::string where = file.string() + "\n";
    if (::write(ready[1], where.data(), where.size()) < 0) ::_exit(2);
    char c;
    // Blocks until the parent writes a byte, which keeps this process alive while the parent
    // clears.
    if (::read(done[0], &c, 1) < 0) ::_exit(3);
    ::_exit(0);
  }
  std::string childFile;
  char c;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') childFile += c;
  ASSERT_FALSE(childFile.empty());
  const fs::path mine = E2ePrivateFiles::newPath("dec_", ".jpg");
  E2ePrivateFiles::writeExclusive(mine, "mine");

  E2ePrivateFiles::clear();  // this process signs out while the other one runs
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(childFile)) << "a running process's file was removed";
  EXPECT_NE(fs::path(childFile).parent_path(), E2ePrivateFiles::dir());

  ASSERT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  // The child must have ended and been reaped before the sweep, because its folder is removed on
  // the ground that its process is gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  E2ePrivateFiles::sweepEndedRuns();  // the next start: what the ended process left goes
  EXPECT_FALSE(fs::exists(fs::path(childFile).parent_path()));
  std::size_t left = 0;
  // Adds one for each entry beside this process's own folder, so anything left by the child would
  // raise the count above 1.
  for (const auto& e : fs::directory_iterator(E2ePrivateFiles::dir().parent_path())) left += e.path() != E2ePrivateFiles::dir();
  EXPECT_EQ(left, 1u) << "only this process's own lock stays beside its folder";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(E2eMediaCryptoRules, FieldsAndDescriptorTests) {
  const auto m = E2eMediaCrypto::generateKeyMaterial();
  const auto fields = E2eMediaCrypto::encryptionFields(m.keyBytes, m.nonce);
  // Base64 turns 3 bytes into 4 characters: the 32-byte key gives 44 with padding, the 12-byte
  // nonce exactly 16.
  EXPECT_EQ(fields["fileKey"].get<std::string>().size(), 44u);
  EXPECT_EQ(fields["fileNonce"].get<std::string>().size(), 16u);
  EXPECT_EQ(*E2eMediaCrypto::keyBytesFrom(fields), m.keyBytes);
  EXPECT_FALSE(E2eMediaCrypto::nonceFrom(nlohmann::json::object()));
  // A field that is absent gives no value, but one of the wrong type throws, so damaged data is
  // not taken for unencrypted media.
  EXPECT_ANY_THROW(E2eMediaCrypto::nonceFrom({{"fileNonce", 3}}));
  MediaInfo media;
  media.url = "/api/media/files/f1";
  media.fileKey = "k";
  // An empty nonce does not count as present, so key and nonce together do not ask for decryption
  // here. The .ENC ending set next does so by itself, in any case of letters.
  media.fileNonce = "";
  EXPECT_FALSE(E2eMediaCrypto::needsE2eMediaFileDecrypt(media));
  media.url = "/x/IMAGE.ENC";
  EXPECT_TRUE(E2eMediaCrypto::needsE2eMediaFileDecrypt(media));
  // A blank address is no thumbnail, and an .enc ending marks an encrypted one even when a query
  // follows it.
  for (const char* thumb : {"   ", "/t.enc", "/t.enc?x=1"}) {
    media.thumbUrl = thumb;
    EXPECT_FALSE(E2eMediaCrypto::e2eHasCleartextThumbUrl(media)) << thumb;
  }
  media.thumbUrl = "/t.jpg";
  EXPECT_TRUE(E2eMediaCrypto::e2eHasCleartextThumbUrl(media));
  EXPECT_EQ(E2eMediaCrypto::e2eCleartextThumbMedia(media).mimeType, "image/jpeg");
  EXPECT_EQ(E2eMediaCrypto::encryptedUploadName(true, false), "image.enc");
  EXPECT_EQ(E2eMediaCrypto::encryptedUploadName(true, true), "image_hq.enc");
  EXPECT_EQ(E2eMediaCrypto::encryptedUploadName(false, false), "file.enc");
}

TEST(E2eMediaCryptoRules, PlaintextTagsDifferWhenAnyPartDiffers) {
  const Bytes key(32, 1), nonce(12, 2);
  const std::string base = E2eMediaCrypto::plaintextTag("/api/media/file/a", key, nonce);
  EXPECT_EQ(base.size(), 32u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(E2eMediaCrypto::plaintextTag("/api/media/file/a", key, nonce), base);
  struct Case {
    const char* what;
    std::string url;
    Bytes key, nonce;
  } cases[] = {
      {"another URL", "/api/media/file/b", key, nonce},
      {"another key", "/api/media/file/a", Bytes(32, 3), nonce},
      {"another nonce", "/api/media/file/a", key, Bytes(12, 3)},
      // Parts are length-prefixed: bytes moved from one part into the next give another tag.
      {"a byte moved from the URL into the key", "/api/media/file/", [] {
         // The URL gives up its final "a" and the key gains it in front, growing to 33 bytes.
         // Joined without lengths, both inputs would be the same bytes and so give the same tag.
         Bytes k{'a'};
         k.insert(k.end(), 32, 1);
         return k;
       }(), nonce},
  };
  for (const auto& c : cases) EXPECT_NE(E2eMediaCrypto::plaintextTag(c.url, c.key, c.nonce), base) << c.what;
}

TEST(E2eMediaDisplayCacheRules, EvictsTheOldestStoreAndKeepsSlotsApart) {
  // The cache is static, so entries from elsewhere in the process would shift the eviction order
  // counted below.
  E2eMediaDisplayCache::clearForTesting();
  auto media = [](int i) {
    MediaInfo m;
    m.url = "/u" + std::to_string(i);
    return m;
  };
  // The cache holds 64 entries. Storing number 64, the 65th, pushes out number 0 although it was
  // looked up just before, and leaves 1 to 64.
  for (int i = 0; i < 65; ++i) {
    if (i == 64) {
      EXPECT_TRUE(E2eMediaDisplayCache::peek(media(0)));  // a look-up does not protect it
    }
    E2eMediaDisplayCache::put(media(i), {1});
  }
  EXPECT_FALSE(E2eMediaDisplayCache::peek(media(0)));
  EXPECT_TRUE(E2eMediaDisplayCache::peek(media(1)));
  E2eMediaDisplayCache::put(media(1), {2});  // moves to the newest place
  // After storing 1 again the oldest entry is 2, so adding 100 evicts 2 and keeps 1.
  E2eMediaDisplayCache::put(media(100), {1});
  EXPECT_TRUE(E2eMediaDisplayCache::peek(media(1)));
  EXPECT_FALSE(E2eMediaDisplayCache::peek(media(2)));
  EXPECT_FALSE(E2eMediaDisplayCache::peek(media(1), std::string("vthumb")));
  // An entry with neither bytes nor an existing file has nothing to show and is not found
  // afterwards.
  E2eMediaDisplayCache::put(media(200), {});
  EXPECT_FALSE(E2eMediaDisplayCache::peek(media(200)));
  E2eMediaDisplayCache::put(media(201), {}, fs::path("/nonexistent/file"));
  EXPECT_FALSE(E2eMediaDisplayCache::peek(media(201)));
  EXPECT_EQ(E2eMediaDisplayCache::keyFor(media(3), std::string("vthumb")), "vthumb|/u3||");
  E2eMediaDisplayCache::clearForTesting();
}

TEST(E2eMediaDecryptGateRules, TwoSlotsAndPriorityFirst) {
  std::vector<std::string> started;
  // Held through pointers because the vector grows while earlier bodies still wait on their
  // completers; moving the pointers leaves the completers where they are.
  std::vector<std::unique_ptr<platform::Completer<void>>> holds;
  auto body = [&](std::string name) {
    // The hold is added when body() is called and not when the task starts, so the indexes follow
    // the calls: a 0, b 1, c 2, p 3.
    holds.push_back(std::make_unique<platform::Completer<void>>());
    auto* hold = holds.back().get();
    return [&started, hold, name]() -> platform::Task<int> {
      started.push_back(name);
      co_await hold->task();
      co_return 1;
    };
  };
  auto a = E2eMediaDecryptGate::run(body("a"));
  auto b = E2eMediaDecryptGate::run(body("b"));
  auto c = E2eMediaDecryptGate::run(body("c"));
  auto p = E2eMediaDecryptGate::run(body("p"), true);
  // Tasks start without being awaited, up to two at once; c and p wait for a slot.
  EXPECT_EQ(started, (std::vector<std::string>{"a", "b"}));
  holds[0]->complete();
  EXPECT_EQ(platform::blockOn(std::move(a)), 1);
  // Lets the waiter that received the freed slot run. It is p, which passes c although it was
  // queued later.
  platform::blockOn(platform::yieldToMain());
  EXPECT_EQ(started.back(), "p");
  holds[1]->complete();
  holds[3]->complete();
  EXPECT_EQ(platform::blockOn(std::move(b)), 1);
  EXPECT_EQ(platform::blockOn(std::move(p)), 1);
  holds[2]->complete();
  EXPECT_EQ(platform::blockOn(std::move(c)), 1);
  EXPECT_EQ(started, (std::vector<std::string>{"a", "b", "p", "c"}));
  EXPECT_EQ(E2eMediaDecryptGate::taken(), 0);
  // The co_return is never reached, but it makes the lambda a coroutine, so the exception travels
  // through the task and is not thrown at the call.
  auto failing = []() -> platform::Task<int> { throw std::runtime_error("boom"); co_return 0; };
  EXPECT_THROW(platform::blockOn(E2eMediaDecryptGate::run(failing)), std::runtime_error);
  // A body that throws must give its slot back too; otherwise two failures would block the gate
  // for good.
  EXPECT_EQ(E2eMediaDecryptGate::taken(), 0);
}

}  // namespace
}  // namespace vantrel
