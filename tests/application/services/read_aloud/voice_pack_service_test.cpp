// Voice packs from the development server: progress states, the size floor, the checksum, the
// path guard and the one-download-at-a-time rule, against real archives and the real unpacker.
#include "application/services/read_aloud/voice_pack_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/services/read_aloud/read_aloud_private_files.h"
#include "platform/async/async.h"
#include "platform/state/state.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/devserver_fixture.h"
#include "tests/support/scoped_test_prefs.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vantrel::ReadAloudVoicePackDownloadPhase;
using vantrel::ReadAloudVoicePackDownloadState;

class VoicePackServiceTestBase : public ::testing::Test {};

class VoicePackServiceTest : public testsupport::WithDevServer<VoicePackServiceTestBase> {
 protected:
  void SetUp() override {
    // Both roots move into the temp folder before the container is first used, so the service
    // doesn't work on the user's real folders.
    vantrel::setReadAloudVoicesRootForTesting(dir_.path() / "voices");
    vantrel::ReadAloudPrivateFiles::setRootForTesting(dir_.path() / "private");
    sub_ = container_.listen(vantrel::readAloudVoicePackServiceProvider,
                             [this](const auto*, const ReadAloudVoicePackDownloadState& s) { states_.push_back(s); });
  }
  void TearDown() override {
    // The listener goes before its container, and the roots are reset last, so the container is
    // disposed while they still point into the temp folder.
    sub_ = {};
    container_.dispose();
    vantrel::setReadAloudVoicesRootForTesting({});
    vantrel::ReadAloudPrivateFiles::setRootForTesting({});
  }
  // Call before a download: it sets the pack address and the expected checksums. The two can come
  // from different variants: ("ok", "hostile") serves the good archives against another variant's
  // sums, so the check must fail, while ("slow", "ok") expects the slow archives to match the good
  // ones.
  void useVariant(const std::string& variant, const std::string& checksumsOf = "") {
    prefs_.prefs().setString(vantrel::kVoicePackBaseUrlKey, server_->url() + "/dev/voice-packs/" + variant + "/");
    const auto sums = server_->call("GET", "/dev/voice-packs/" + (checksumsOf.empty() ? variant : checksumsOf) + "/checksums.json");
    prefs_.prefs().setString(vantrel::kVoicePackChecksumsKey, sums.dump());
  }
  vantrel::ReadAloudVoicePackService& service() {
    return platform::state::notifierOf(container_, vantrel::readAloudVoicePackServiceProvider);
  }
  // Picked by position, so reordering the catalog changes which packs the tests use.
  const vantrel::ReadAloudVoicePackDef& berta() { return vantrel::ReadAloudVoiceCatalog::packs()[0]; }
  const vantrel::ReadAloudVoicePackDef& amy() { return vantrel::ReadAloudVoiceCatalog::packs()[2]; }
  bool download(const vantrel::ReadAloudVoicePackDef& pack) {
    return platform::blockOn(service().downloadPack(pack), 60s);
  }
  bool privateFolderEmpty() {
    // is_empty throws when the folder doesn't exist, so a missing folder fails the test instead of
    // counting as empty.
    return fs::is_empty(vantrel::ReadAloudPrivateFiles::dir());
  }

  // Declared before prefs_, which is built from its path; members are destroyed in reverse, so the
  // folder outlives the rest.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::state::ProviderContainer container_;
  platform::Subscription sub_;
  std::vector<ReadAloudVoicePackDownloadState> states_;
};

TEST_F(VoicePackServiceTest, DownloadsVerifiesAndUnpacksWithProgressThenTurnsIdle) {
  useVariant("ok");
  ASSERT_FALSE(service().isInstalled(berta().id));
  EXPECT_TRUE(download(berta()));
  EXPECT_TRUE(service().isInstalled(berta().id));
  EXPECT_TRUE(privateFolderEmpty());
  ASSERT_GE(states_.size(), 3u);
  EXPECT_EQ(states_.front(), (ReadAloudVoicePackDownloadState{berta().id, 0, false, ReadAloudVoicePackDownloadPhase::downloading}));
  bool sawExtracting = false;
  double last = 0;
  for (const auto& s : states_) {
    // Progress is one scale over both phases: it may stand still but not drop when unpacking
    // starts at 0.92.
    EXPECT_GE(s.progress, last);
    last = s.progress;
    sawExtracting = sawExtracting || (s.phase == ReadAloudVoicePackDownloadPhase::extracting && s.progress == 0.92);
  }
  EXPECT_TRUE(sawExtracting);
  EXPECT_EQ(states_.back().progress, 1.0);
  // The finished state at 1.0 is still the last one when the download returns; the pack id is
  // cleared only later, so this has to wait for it.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !container_.read(vantrel::readAloudVoicePackServiceProvider).packId; }, 10s));
  // The pack host never saw the app's credentials.
  const auto log = server_->call("GET", "/api/dev/voice-packs/requests");
  for (const auto& r : log["requests"]) EXPECT_FALSE(r["authorization"].get<bool>());
}

TEST_F(VoicePackServiceTest, RefusedArchivesLeaveNoStagingFileNorPackFolder) {
  struct Case {
    std::string variant, checksumsOf;
  };
  // One row each for an archive under the size floor, a checksum mismatch, an archive that unpacks
  // to no usable pack, and a server error. All four must end the same way.
  for (const auto& c : std::vector<Case>{{"small", ""}, {"ok", "hostile"}, {"nomodel", ""}, {"fail500", ""}}) {
    SCOPED_TRACE(c.variant + " " + c.checksumsOf);
    useVariant(c.variant, c.checksumsOf);
    // Without this, the failed state of the previous row could satisfy the checks below.
    states_.clear();
    EXPECT_FALSE(download(amy()));
    EXPECT_FALSE(service().isInstalled(amy().id));
    EXPECT_FALSE(fs::exists(vantrel::readAloudVoicePackDirectory(amy().id)));
    EXPECT_TRUE(privateFolderEmpty());
    ASSERT_FALSE(states_.empty());
    // A failure shows in the flag, not in a phase of its own: the phase is already back to idle.
    EXPECT_TRUE(states_.back().failed);
    EXPECT_EQ(states_.back().phase, ReadAloudVoicePackDownloadPhase::idle);
  }
}

TEST_F(VoicePackServiceTest, HostileEntriesWriteNothingOutsideThePack) {
  useVariant("hostile");
  // The entries that point elsewhere are skipped and the rest is unpacked, so the download still
  // succeeds.
  EXPECT_TRUE(download(berta()));
  const fs::path voices = vantrel::readAloudVoicesRoot();
  EXPECT_FALSE(fs::exists(voices / "x"));
  EXPECT_FALSE(fs::exists(voices / "y"));
  EXPECT_FALSE(fs::exists(voices.parent_path() / "x"));
  // An absolute entry name is dropped, not moved to the same path under the pack folder.
  EXPECT_FALSE(fs::exists(vantrel::readAloudVoicePackDirectory(berta().id) / "etc"));
  // Sweeps the whole temp folder, private files included, for a stray "x" at any depth.
  for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_NE(e.path().filename(), "x") << e.path();
}

TEST_F(VoicePackServiceTest, ASecondDownloadWhileOneRunsIsRefusedWithoutHarmingTheFirst) {
  useVariant("slow", "ok");
  auto first = service().downloadPack(berta());
  // Waits until bytes have arrived, so the second request meets a download that is really running.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return container_.read(vantrel::readAloudVoicePackServiceProvider).progress > 0.05; }, 20s));
  const auto before = container_.read(vantrel::readAloudVoicePackServiceProvider);
  // The short limit shows that the refusal comes at once and isn't queued behind the first
  // download.
  EXPECT_FALSE(platform::blockOn(service().downloadPack(amy()), 5s));
  EXPECT_EQ(container_.read(vantrel::readAloudVoicePackServiceProvider).packId, std::optional<std::string>(berta().id));
  // The refused call must not reset the shared state: it still names the first pack, and its
  // progress hasn't gone back.
  EXPECT_GE(container_.read(vantrel::readAloudVoicePackServiceProvider).progress, before.progress);
  EXPECT_TRUE(platform::blockOn(std::move(first), 60s));
  EXPECT_TRUE(service().isInstalled(berta().id));
  EXPECT_FALSE(service().isInstalled(amy().id));
}

TEST_F(VoicePackServiceTest, APackWithoutAKnownChecksumIsNotFetched) {
  useVariant("ok");
  // The address set by useVariant stays valid, so the missing checksums are the only reason left
  // for the refusal.
  prefs_.prefs().remove(vantrel::kVoicePackChecksumsKey);
  EXPECT_FALSE(download(berta()));
  EXPECT_TRUE(privateFolderEmpty());
}

}  // namespace
