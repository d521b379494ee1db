// The issue log's upload against the devserver's crash-report endpoint, on the fake clock: the
// batches, the retry after a refusal, nothing while offline, and no secret in what arrives.
#include <gtest/gtest.h>

#include "application/core/diagnostics/device_issue_log.h"
#include "application/device_issue_log_bootstrap.h"
#include "application/core/transport/api_client.h"
#include "platform/async/clock.h"
#include "support/devserver_fixture.h"
#include "support/fake_clock_steps.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Runs the whole path: a record arms the log's timer on the fake clock, the timer asks for a
// sender, and the signed-in client posts the batch to the devserver, whose own list is then read
// back.
class IssueUploadTest : public testsupport::WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    // Empties the server's list, since the tests count batches from zero.
    server_->call("POST", "/api/dev/crash-reports", {{"clear", true}});
    clock_.setWallNow(std::chrono::system_clock::now());
    log().resetForTesting();
    api_ = server_->signedInClient();
    // The flag is read whenever a sender is asked for, so a test goes offline by flipping online_.
    // An empty sender means there is no way to send.
    log().setUploadSender([this]() -> CrashReportSend { return online_ ? crashReportSender(api_) : CrashReportSend{}; });
    log().load();
  }
  void TearDown() override { log().resetForTesting(); }
  DeviceIssueLog& log() { return DeviceIssueLog::instance(); }
  json batches() { return server_->call("GET", "/api/dev/crash-reports")["batches"]; }
  json reports() { return server_->call("GET", "/api/dev/crash-reports")["reports"]; }
  // Moves the fake clock and then waits until no upload is in flight. The request has to finish
  // before the server's list is read, or a batch could be missed.
  bool advance(std::chrono::milliseconds span) {
    return testsupport::advanceSettled(clock_, span, [this] { return !log().uploading(); });
  }

  platform::ScopedFakeClock clock_;
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  std::shared_ptr<ApiClient> api_;
  bool online_ = true;
};

TEST_F(IssueUploadTest, ThirtyEntriesGoAsTwentyFiveThenFiveWithoutSecrets) {
  // Letters instead of numbers keep the 30 texts distinct, because digits would fold into one
  // entry.
  for (int i = 0; i < 30; ++i)
    log().record("zone_error", "fetch of /api/media/f" + std::string(1, char('a' + i % 26)) + std::string(i / 26 + 1, 'q') +
                                   "?token=eyJ.secret.sig failed, Authorization: Bearer eyJ.secret.sig");
  ASSERT_TRUE(advance(7900ms));
  EXPECT_TRUE(batches().empty()) << "the upload waits 8 s after the last error";
  ASSERT_TRUE(advance(200ms));
  auto b = batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]["body"]["entries"].size(), 25u);
  // The remaining five wait another full 8 s; a batch takes at most 25.
  ASSERT_TRUE(advance(8000ms));
  b = batches();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1]["body"]["entries"].size(), 5u);
  EXPECT_EQ(reports().size(), 30u);
  EXPECT_FALSE(log().uploadTimerArmed()) << "nothing is left to send";
  const std::string all = b.dump();
  EXPECT_EQ(all.find("token="), std::string::npos);
  EXPECT_EQ(all.find("Bearer eyJ"), std::string::npos);
  EXPECT_EQ(all.find("secret"), std::string::npos);
  const auto item = b[0]["body"]["entries"][0];
  for (const char* key : {"id", "source", "message", "stack", "count", "firstAt", "lastAt", "context", "telemetry"})
    EXPECT_TRUE(item.contains(key)) << key;
  EXPECT_FALSE(item.contains("reportedAt"));

  // A recurrence goes again with its grown count.
  const std::string again = log().entries().back().message;
  // The stored message is already masked, yet recording it again still finds its entry. Its count
  // of 2 is now above the uploaded 1, so it alone is sent.
  log().record("zone_error", again);
  ASSERT_TRUE(advance(8000ms));
  b = batches();
  ASSERT_EQ(b.size(), 3u);
  ASSERT_EQ(b[2]["body"]["entries"].size(), 1u);
  EXPECT_EQ(b[2]["body"]["entries"][0]["count"], 2);
}

TEST_F(IssueUploadTest, ARefusalRetriesWithoutANewEntry) {
  // Makes the server refuse the next upload once.
  server_->call("POST", "/api/dev/crash-reports", {{"fail", 1}});
  log().record("zone_error", "refused once");
  ASSERT_TRUE(advance(8000ms));
  EXPECT_TRUE(batches().empty());
  EXPECT_EQ(log().entries().size(), 1u) << "the upload's own failure is not logged";
  // A refusal leaves the uploaded counts untouched, which is what keeps the entry due for the next
  // try.
  EXPECT_TRUE(log().uploadedCounts().empty());
  EXPECT_TRUE(log().uploadTimerArmed()) << "the next try is 8 s away";
  ASSERT_TRUE(advance(8000ms));
  EXPECT_EQ(batches().size(), 1u);
  EXPECT_EQ(log().uploadedCounts().at(log().entries()[0].id), 1);
  EXPECT_TRUE(prefs_.prefs().getString(kDeviceIssueUploadedKey).has_value());
}

TEST_F(IssueUploadTest, OfflineSendsNothingAndKeepsNoTimer) {
  online_ = false;
  log().record("zone_error", "while offline");
  ASSERT_TRUE(advance(8000ms));
  EXPECT_TRUE(batches().empty());
  // Without a sender the timer is not armed again, so even 60 s more bring nothing; it takes a new
  // record to start the upload.
  EXPECT_FALSE(log().uploadTimerArmed());
  ASSERT_TRUE(advance(60000ms));
  EXPECT_TRUE(batches().empty());
  // Back online, the next error starts the upload, which takes both.
  online_ = true;
  log().record("zone_error", "after coming back");
  ASSERT_TRUE(advance(8000ms));
  ASSERT_EQ(batches().size(), 1u);
  EXPECT_EQ(batches()[0]["body"]["entries"].size(), 2u);
}

}  // namespace
}  // namespace vantrel
