// Journal attachments sealed at rest, on real files beside a real LocalDb: an attachment added or
// pulled is stored sealed under the local sealing key and reads back whole; a clear file an
// earlier build left is sealed on its first read and nothing of it is lost; a sealed file opens
// under no other attachment's name, after no change of a byte and under no other key; while the
// key is provisional a new file stays clear, and the real key seals it at its next read.
#include "application/core/journal/journal_attachment_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/async/async.h"
#include "platform/async/worker_pool.h"
#include "support/devserver_fixture.h"
#include "support/memory_sealing_keys.h"
#include "tests/application/core/journal/journal_device.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PDF-like file whose every part is recognisable text.
std::string ticketContent(const std::string& mark) {
  std::string s = "%PDF-1.4\n";
  while (s.size() < 200000) s += mark + " seat 14C, gate B22; ";
  return s;
}

class JournalAttachmentFilesTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void startSealer(bool provisional) {
    sealer_.keys().provisional = provisional;
    ASSERT_EQ(sealer_.reload()->keyIsProvisional(), provisional);
  }
  // No file under the device's attachments folder holds any of `text`.
  ::testing::AssertionResult nothingClearUnder(testsupport::JournalDevice& d, const std::string& text) {
    const fs::path dir = d.dir.path() / JournalRepository::kAttachmentsFolder;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && readAll(e.path()).find(text) != std::string::npos)
        return ::testing::AssertionFailure() << e.path() << " holds the text in clear";
    return ::testing::AssertionSuccess();
  }
  fs::path source(testsupport::JournalDevice& d, const std::string& name, const std::string& content) {
    const fs::path p = d.dir.path() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::optional<std::string> reopened(testsupport::JournalDevice& d, const std::string& localPath) {
    const fs::path copy = d.dir.path() / "opened.bin";
    if (!platform::blockOn(JournalAttachmentFiles::openCopy(localPath, copy))) return std::nullopt;
    return readAll(copy);
  }

  testsupport::ScopedProcessSealer sealer_;
};

TEST_F(JournalAttachmentFilesTest, AnAddedAttachmentIsSealedAtRestAndReadsBackWhole) {
  testsupport::JournalDevice dev{nullptr};
  const std::string content = ticketContent("Ferry to Split");
  JournalItem ticket = dev.run(dev.repo->createItem(JournalKind::ticket, "Split"));
  auto a = dev.run(dev.repo->addAttachment("boarding.pdf", ticket.localId, "application/pdf",
                                           source(dev, "boarding.pdf", content).string()));
  EXPECT_FALSE(fs::exists(a.localPath)) << "no clear copy under the row's name";
  EXPECT_TRUE(fs::exists(JournalAttachmentFiles::sealedPath(a.localPath)));
  EXPECT_TRUE(JournalAttachmentFiles::present(a.localPath));
  EXPECT_TRUE(nothingClearUnder(dev, "Ferry to Split"));
  EXPECT_EQ(reopened(dev, a.localPath), content);
  EXPECT_TRUE(platform::blockOn(platform::runInWorker([p = a.localPath] { return JournalAttachmentFiles::readable(p); })));
}

TEST_F(JournalAttachmentFilesTest, AClearFileOfAnEarlierBuildIsSealedOnItsFirstReadAndNothingIsLost) {
  testsupport::JournalDevice dev{nullptr};
  const fs::path dir = dev.repo->attachmentsDir();
  const std::string content = ticketContent("Night train to Vienna");
  // As earlier builds stored it: the plaintext under the row's name.
  const fs::path clear = dir / "AbCdEf0123456789";
  std::ofstream(clear, std::ios::binary) << content;
  JournalAttachmentRow row{"AbCdEf0123456789", std::string("srv-1"), "item-1", clear.string(), "ticket.pdf",
                           "application/pdf", 5, false};
  dev.run(dev.db->saveJournalAttachment(row));
  EXPECT_EQ(reopened(dev, clear.string()), content);
  EXPECT_FALSE(fs::exists(clear));
  EXPECT_TRUE(nothingClearUnder(dev, "Night train to Vienna"));
  EXPECT_EQ(reopened(dev, clear.string()), content) << "the sealed copy reads the same";
  ASSERT_EQ(dev.run(dev.db->loadAllJournalAttachments()).size(), 1u);
  EXPECT_EQ(dev.run(dev.db->loadAllJournalAttachments()).front().localPath, clear.string()) << "the row is unchanged";

  // A crash between the sealed file's rename and the clear one's removal: the sealed one wins.
  std::ofstream(clear, std::ios::binary) << content;
  EXPECT_EQ(reopened(dev, clear.string()), content);
  EXPECT_FALSE(fs::exists(clear));
}

TEST_F(JournalAttachmentFilesTest, ASealedFileOpensUnderNoOtherNameAfterNoChangeAndUnderNoOtherKey) {
  testsupport::JournalDevice dev{nullptr};
  const fs::path dir = dev.repo->attachmentsDir();
  const std::string content = ticketContent("Flight 1234");
  const fs::path mine = dir / "mine", theirs = dir / "theirs";
  JournalAttachmentFiles::store(source(dev, "t.pdf", content), mine);
  ASSERT_EQ(reopened(dev, mine.string()), content);

  fs::remove(dev.dir.path() / "opened.bin");
  fs::copy_file(JournalAttachmentFiles::sealedPath(mine), JournalAttachmentFiles::sealedPath(theirs));
  EXPECT_EQ(reopened(dev, theirs.string()), std::nullopt) << "bound to its own name";
  EXPECT_FALSE(fs::exists(dev.dir.path() / "opened.bin")) << "nothing unverified is handed out";

  {
    // Flipped, not overwritten: a fixed byte is already there once in 256 sealings.
    std::fstream f(JournalAttachmentFiles::sealedPath(mine), std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(100);
    const char was = static_cast<char>(f.get());
    f.seekp(100);
    f.put(static_cast<char>(~was));
  }
  EXPECT_EQ(reopened(dev, mine.string()), std::nullopt) << "one byte changed";
  EXPECT_THROW(JournalAttachmentFiles::sealForServer(mine, JournalBytes(32, 3), dir / "upload.enc"), JournalAuthFailure);
  EXPECT_FALSE(fs::exists(dir / "upload.enc"));

  const fs::path other = dir / "other";
  JournalAttachmentFiles::store(source(dev, "o.pdf", content), other);
  sealer_.keys().values.clear();  // a new key: what the old one sealed does not open
  startSealer(false);
  EXPECT_EQ(reopened(dev, other.string()), std::nullopt);
}

TEST_F(JournalAttachmentFilesTest, UnderAProvisionalKeyANewFileStaysClearAndTheRealKeySealsItWhenRead) {
  startSealer(true);
  testsupport::JournalDevice dev{nullptr};
  const std::string content = ticketContent("Museum pass");
  JournalItem ticket = dev.run(dev.repo->createItem(JournalKind::ticket, "Museum"));
  auto a = dev.run(dev.repo->addAttachment("pass.png", ticket.localId, "image/png",
                                           source(dev, "pass.png", content).string()));
  EXPECT_EQ(readAll(a.localPath), content) << "kept clear: a key of this run alone would lose it";
  EXPECT_FALSE(fs::exists(JournalAttachmentFiles::sealedPath(a.localPath)));
  EXPECT_EQ(reopened(dev, a.localPath), content) << "read, but not sealed under the provisional key";
  EXPECT_TRUE(fs::exists(a.localPath));

  startSealer(false);
  EXPECT_EQ(reopened(dev, a.localPath), content);
  EXPECT_FALSE(fs::exists(a.localPath));
  EXPECT_TRUE(nothingClearUnder(dev, "Museum pass"));
}

TEST_F(JournalAttachmentFilesTest, AnAttachmentTravelsFromOneDevicesSealedFileToTheOthersSealedFile) {
  server_->call("POST", "/api/dev/journal", nlohmann::json{{"email", "demo1@example.com"}, {"clear", true}});
  auto a = std::make_unique<testsupport::JournalDevice>(server_->signedInClient());
  const std::string content = ticketContent("Ferry to Hvar");
  JournalItem ticket = a->run(a->repo->createItem(JournalKind::ticket, "Hvar"));
  auto att = a->run(a->repo->addAttachment("hvar.pdf", ticket.localId, "application/pdf",
                                           source(*a, "hvar.pdf", content).string()));
  a->run(a->sync->sync());
  EXPECT_TRUE(a->run(a->db->loadDirtyJournalAttachments()).empty()) << "pushed from the sealed file";
  EXPECT_FALSE(fs::exists(att.localPath + ".upload.enc"));

  auto b = std::make_unique<testsupport::JournalDevice>(server_->signedInClient());
  b->run(b->sync->sync());
  const auto v = b->view();
  const JournalItem* got = v.find(ticket.localId);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->attachments.size(), 1u);
  EXPECT_FALSE(fs::exists(got->attachments[0].localPath)) << "the pulled copy is sealed too";
  EXPECT_TRUE(nothingClearUnder(*b, "Ferry to Hvar"));
  EXPECT_EQ(reopened(*b, got->attachments[0].localPath), content);

  // A copy sealed under a key this run no longer holds is fetched again on the next pull.
  sealer_.keys().values.clear();
  startSealer(false);
  b->run(b->db->setJournalSyncMeta(kJournalCursorKey, "0"));
  b->run(b->sync->sync());
  EXPECT_EQ(reopened(*b, got->attachments[0].localPath), content);
}

}  // namespace
}  // namespace vantrel
