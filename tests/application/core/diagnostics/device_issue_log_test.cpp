#include "application/core/diagnostics/device_issue_log.h"

#include <gtest/gtest.h>

#include "application/core/diagnostics/live_perf_monitor.h"

namespace vantrel {
namespace {

using platform::http::FailureKind;
using platform::http::Request;
using platform::http::RequestFailure;
using platform::http::Response;

RequestFailure apiFailure(std::string path, std::optional<int> status, FailureKind kind = FailureKind::badResponse) {
  Request req;
  req.method = platform::http::Method::post;
  req.baseUrl = "http://127.0.0.1:8787";
  req.path = std::move(path);
  std::optional<Response> resp;
  if (status) {
    resp = Response{};
    resp->status = *status;
  }
  return RequestFailure(req, resp, kind, "failed");
}

class IssueLogTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceIssueLog::instance().clear(); }
  void TearDown() override {
    DeviceIssueLog::instance().clear();
    DeviceIssueLog::instance().setSessionOffline(false);
  }
};

TEST_F(IssueLogTest, RecordsOnlyServerErrorsThatAreNotQuietOrTransient) {
  auto silent = apiFailure("/api/conversations", 500);
  silent.request.extras["silentApiError"] = true;
  auto paused = apiFailure("/api/conversations", 503);
  paused.request.extras["pausedReject"] = true;

  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 404));
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", std::nullopt, FailureKind::connectionError));
  DeviceIssueLog::recordApiError(apiFailure("/api/crash-reports/upload", 500));
  DeviceIssueLog::recordApiError(apiFailure("/api/x", 502, FailureKind::receiveTimeout));
  DeviceIssueLog::recordApiError(silent);
  DeviceIssueLog::recordApiError(paused);
  EXPECT_TRUE(DeviceIssueLog::instance().entries().empty());

  DeviceIssueLog::instance().setSessionOffline(true);
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 500));
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 500));
  const auto& entries = DeviceIssueLog::instance().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "api_error");
  EXPECT_EQ(entries[0].count, 2);
  EXPECT_EQ(entries[0].context["path"], "/api/conversations");
  EXPECT_EQ(entries[0].context["method"], "POST");
  EXPECT_EQ(entries[0].context["statusCode"], 500);
  EXPECT_EQ(entries[0].context["sessionOffline"], true);
  EXPECT_FALSE(entries[0].context.contains("airplaneMode"));
}

TEST_F(IssueLogTest, ZoneErrorsDropTransientAndKeepContext) {
  DeviceIssueLog::instance().setVisibleChatId("c1");
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", std::nullopt, FailureKind::connectionError)));
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", std::nullopt, FailureKind::cancelled)));
  // Photo-library noise: an asset that went away meanwhile.
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error("Failed to find the asset 12")));
  EXPECT_TRUE(DeviceIssueLog::instance().entries().empty());
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", 400)), "#0 main");
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error("boom")));
  const auto& e = DeviceIssueLog::instance().entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].source, "zone_error");
  EXPECT_EQ(e[0].context["statusCode"], 400);
  EXPECT_EQ(e[0].context["visibleChatId"], "c1");
  EXPECT_EQ(e[1].message, "boom");
  DeviceIssueLog::instance().setVisibleChatId("");
}

TEST_F(IssueLogTest, BoundedSize) {
  for (int i = 0; i < 250; ++i) DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error("e" + std::to_string(i))));
  EXPECT_EQ(DeviceIssueLog::instance().entries().size(), DeviceIssueLog::kMaxEntries);
  EXPECT_EQ(DeviceIssueLog::instance().entries().back().message, "e249");
}

TEST(LivePerfMonitor, SamplesOnlyWhileOn) {
  auto& m = LivePerfMonitor::instance();
  m.setSampling(false);
  LivePerfMonitor::recordApiMs(5);
  LivePerfMonitor::recordSocketIn();
  EXPECT_TRUE(m.apiSamples().empty());
  m.setSampling(true);
  LivePerfMonitor::recordApiMs(5);
  LivePerfMonitor::recordApiMs(-1);
  LivePerfMonitor::recordSocketIn();
  LivePerfMonitor::recordSocketOut();
  LivePerfMonitor::recordSocketOut();
  EXPECT_EQ(m.apiSamples().size(), 1u);
  EXPECT_EQ(m.socketInCount(), 1);
  EXPECT_EQ(m.socketOutCount(), 2);
  m.setSampling(false);
}

}  // namespace
}  // namespace vantrel
