/*
 * Follows a failure from the recorder to the stored entry of the process-wide issue log. Request
 * failures and exceptions enter through static recorders that filter them first, plain texts
 * through record; both end in one list, newest first, where a repeat raises the count of the entry
 * it matches. The list is mirrored in the preferences, so each test gets its own temporary store
 * and resets the singleton around itself. Tests about storage call load or reloadFromStorage
 * themselves, because entries recorded before the load are joined with the stored ones only then.
 */
#include "application/core/diagnostics/device_issue_log.h"

#include <gtest/gtest.h>

#include "application/core/chat/chat_visibility.h"
#include "application/core/diagnostics/device_issue_filters.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using nlohmann::json;
using platform::http::FailureKind;
using platform::http::Request;
using platform::http::RequestFailure;
using platform::http::Response;

// Builds a failure by hand so that the recorders can be tested without a server. The defaults,
// POST and badResponse, matter: the filter also looks at method and kind, and some GETs are
// dropped where another method is kept.
RequestFailure apiFailure(std::string path, std::optional<int> status, FailureKind kind = FailureKind::badResponse,
                          platform::http::Method method = platform::http::Method::post) {
  Request req;
  req.method = method;
  req.baseUrl = "http://127.0.0.1:8787";
  req.path = std::move(path);
  std::optional<Response> resp;
  // Without a status the response stays empty, as when no answer came; the recorder then has only
  // the failure kind to go by.
  if (status) {
    resp = Response{};
    resp->status = *status;
  }
  return RequestFailure(req, resp, kind, "failed");
}

class IssueLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the log back to its unloaded state but leaves the stored entries alone, unlike clear,
    // which also removes the keys. The restart test depends on that difference.
    DeviceIssueLog::instance().resetForTesting();
    // The noise windows are kept outside the log, so resetting the log does not touch them.
    resetToolkitNoiseWindows();
  }
  void TearDown() override { DeviceIssueLog::instance().resetForTesting(); }
  DeviceIssueLog& log() { return DeviceIssueLog::instance(); }
  // Declared before prefs_, which takes its path: members are built in this order and destroyed in
  // reverse, so the directory outlives the preferences using it.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(IssueLogTest, RecordsOnlyServerErrorsThatAreNotQuietOrTransient) {
  auto silent = apiFailure("/api/conversations", 500);
  // This flag is the only difference from the failure recorded further down: same path, method and
  // status 500, yet that one is kept.
  silent.request.extras["silentApiError"] = true;
  auto paused = apiFailure("/api/conversations", 503);
  paused.request.extras["pausedReject"] = true;

  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 404));
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", std::nullopt, FailureKind::connectionError));
  // A failed crash-report upload must not become an entry, or each failure would give the next
  // upload something new to send.
  DeviceIssueLog::recordApiError(apiFailure("/api/crash-reports/upload", 500));
  DeviceIssueLog::recordApiError(apiFailure("/api/x", 502, FailureKind::receiveTimeout));
  DeviceIssueLog::recordApiError(silent);
  DeviceIssueLog::recordApiError(paused);
  EXPECT_TRUE(log().entries().empty());

  // The session state is copied into the entry when it is recorded: as sessionOffline in the
  // context and as offline in the telemetry.
  log().setSessionOffline(true);
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 500));
  DeviceIssueLog::recordApiError(apiFailure("/api/conversations", 500));
  const auto& entries = log().entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "api_error");
  EXPECT_EQ(entries[0].count, 2);
  // An entry id has 16 characters, while the full fingerprint checked further down has 64.
  EXPECT_EQ(entries[0].id.size(), 16u);
  EXPECT_EQ(entries[0].context["path"], "/api/conversations");
  EXPECT_EQ(entries[0].context["method"], "POST");
  EXPECT_EQ(entries[0].context["statusCode"], 500);
  EXPECT_EQ(entries[0].context["type"], "badResponse");
  EXPECT_EQ(entries[0].context["sessionOffline"], true);
  // A state that was not set is left out of the context instead of being written as false.
  EXPECT_FALSE(entries[0].context.contains("airplaneMode"));
  EXPECT_EQ(entries[0].telemetry["offline"], true);
}

TEST_F(IssueLogTest, TheSilentRequestRulesDropWhatRetriesOnItsOwn) {
  using M = platform::http::Method;
  // Path, status, kind and method decide together. A PUT to the prefs path is kept at 500 but
  // dropped at 503, and /api/auth/me is kept at 500 but dropped on a connection timeout. The
  // trailing slash in the third row must not get a path past its rule.
  struct Case {
    const char* path;
    std::optional<int> status;
    FailureKind kind;
    M method;
    bool kept;
  } cases[] = {
      {"/api/conversations", 502, FailureKind::badResponse, M::get, false},
      {"/api/conversations/c1/messages", 502, FailureKind::badResponse, M::get, false},
      {"/api/conversations/c1/messages/", 500, FailureKind::badResponse, M::post, false},
      {"/api/conversations/c1/prefs", 500, FailureKind::badResponse, M::put, true},
      {"/api/conversations/c1/prefs", 503, FailureKind::badResponse, M::put, false},
      {"/api/auth/me", 500, FailureKind::badResponse, M::get, true},
      {"/api/auth/me", std::nullopt, FailureKind::connectionTimeout, M::get, false},
      {"/api/media-bank/items", 409, FailureKind::badResponse, M::post, false},
      {"/api/media/upload", std::nullopt, FailureKind::cancelled, M::post, false},
      {"/api/weather/forecast", 500, FailureKind::badResponse, M::get, false},
      {"/api/journal/sync", 503, FailureKind::badResponse, M::post, false},
      {"/api/users/me/timezone", 500, FailureKind::badResponse, M::put, false},
      {"/api/stickers/packs", 500, FailureKind::badResponse, M::get, true},
  };
  for (const auto& c : cases) {
    // Starts each row with an empty log, so a size of 0 or 1 belongs to that row alone.
    log().resetForTesting();
    DeviceIssueLog::recordApiError(apiFailure(c.path, c.status, c.kind, c.method));
    EXPECT_EQ(log().entries().size(), c.kept ? 1u : 0u) << c.path << " " << c.status.value_or(0);
  }
}

TEST_F(IssueLogTest, RepeatsMergeByKindAndTextWithTheirNumbersFolded) {
  // These two merge although both numbers and stacks differ: 1500 and 2300 fold to the same text,
  // and of the stack only the first line that is not blank, "#0 fetch()", tells entries apart. The
  // third has the same text but another source, so it stays separate.
  log().record("zone_error", "Request timed out after 1500 ms", json::object(), "#0 fetch()\n#1 main");
  log().record("zone_error", "Request timed out after 2300 ms", json::object(), "\n#0 fetch()\n#1 other");
  log().record("media_cache", "Request timed out after 2300 ms");
  ASSERT_EQ(log().entries().size(), 2u);
  EXPECT_EQ(log().entries()[1].count, 2);
  EXPECT_EQ(log().entries()[1].message, "Request timed out after 1500 ms") << "the first text stays";
  EXPECT_EQ(log().entries()[0].source, "media_cache");
  EXPECT_EQ(DeviceIssueLog::fingerprint("a", " x 12 ", "").size(), 64u);
  // A run of digits folds as a whole, whatever its length: 12 and 7 give the same fingerprint.
  EXPECT_EQ(DeviceIssueLog::fingerprint("a", "x 12", ""), DeviceIssueLog::fingerprint("a", "x 7", ""));
  EXPECT_NE(DeviceIssueLog::fingerprint("a", "x", "l1"), DeviceIssueLog::fingerprint("a", "x", "l2"));
  // Noise and empty texts never become entries.
  log().record("slow_frame", "frame took 90 ms");
  log().record("stuck_offline_escalation", "stuck");
  log().record("zone_error", "   ");
  EXPECT_EQ(log().entries().size(), 2u);
}

TEST_F(IssueLogTest, ARepeatMovesToTheFrontAndThePastTheCapEntryDropsTheOldest) {
  // The texts differ by letters because numbers would fold into one entry. For i = 0 the text is
  // "fault ax", for i = 26 "fault axx" and for i = 79 "fault bxxxx", so all 80 are distinct.
  for (int i = 0; i < 80; ++i) log().record("zone_error", "fault " + std::string(1, char('a' + i % 26)) + std::string(i / 26 + 1, 'x'));
  ASSERT_EQ(log().entries().size(), DeviceIssueLog::kMaxEntries);
  // Newest first, so the back holds i = 0 and index 78 holds i = 1. Repeating the latter moves it
  // to the front without growing the list, which leaves i = 0 as the one the next new entry pushes
  // out.
  const std::string oldest = log().entries().back().message;
  const std::string second = log().entries()[78].message;
  log().record("zone_error", second);  // an old one again
  EXPECT_EQ(log().entries().front().message, second);
  EXPECT_EQ(log().entries().front().count, 2);
  log().record("zone_error", "the eighty-first");
  EXPECT_EQ(log().entries().size(), DeviceIssueLog::kMaxEntries);
  EXPECT_EQ(log().entries().front().message, "the eighty-first");
  for (const auto& e : log().entries()) EXPECT_NE(e.message, oldest);
}

TEST_F(IssueLogTest, TheLogSurvivesARestartAndEarlyRecordsJoinTheStoredOnes) {
  log().load();
  log().record("zone_error", "boom 1");
  log().record("zone_error", "boom 2");  // the same entry
  log().record("media_cache", "index unreadable");
  // Marks the media_cache entry, the newest; an id the log does not hold is ignored.
  log().markReported({log().entries().front().id, "not-there"});
  ASSERT_EQ(log().entries().size(), 2u);

  // A new process: a record before the load, then the stored log.
  log().resetForTesting();
  // A second Preferences on the same file sees only what was really written to disk, as a new
  // process would.
  platform::prefs::Preferences reread(dir_.path() / "prefs.json", platform::prefs::Preferences::Options{false});
  // Returns the instance it replaces. That one has to be put back before reread goes out of scope,
  // or the global pointer would refer to a destroyed object.
  auto* mine = platform::prefs::Preferences::setInstanceForTesting(&reread);
  log().record("zone_error", "boom 3");
  log().record("api_error", "made before the load");
  EXPECT_FALSE(log().loaded());
  // Loading adds the counts of an early record and its stored twin: "boom 3" with 1 joins "boom 1"
  // with 2 to make 3. The stored text stays, and the entry ranks by its new occurrence, ahead of
  // media_cache.
  log().load();
  ASSERT_EQ(log().entries().size(), 3u);
  EXPECT_EQ(log().entries()[0].message, "made before the load");
  EXPECT_EQ(log().entries()[1].message, "boom 1");
  EXPECT_EQ(log().entries()[1].count, 3);
  EXPECT_EQ(log().entries()[2].source, "media_cache");
  EXPECT_TRUE(log().entries()[2].reportedAt.has_value());
  EXPECT_FALSE(log().entries()[1].reportedAt.has_value());
  platform::prefs::Preferences::setInstanceForTesting(mine);

  log().clear();
  EXPECT_TRUE(log().entries().empty());
  EXPECT_FALSE(prefs_.prefs().contains(kDeviceIssueLogKey));
  EXPECT_FALSE(prefs_.prefs().contains(kDeviceIssueUploadedKey));
}

TEST_F(IssueLogTest, StoredEntriesReadWithTheirDefaults) {
  // Only the first row is readable. The others fail on a noise source, a missing time, a count
  // given as a string and broken JSON; each is skipped without costing the rest of the list.
  const std::vector<std::string> stored = {
      R"({"id":"aaaaaaaaaaaaaaaa","at":"2026-01-31T08:15:30.123Z","message":"only at"})",
      R"({"id":"bbbbbbbbbbbbbbbb","at":"2026-01-31T08:15:30.123Z","source":"slow_frame","message":"x"})",
      R"({"id":"cccccccccccccccc","message":"no at"})",
      R"({"id":"dddddddddddddddd","at":"2026-01-31T08:15:30.123Z","count":"2","message":"bad count"})",
      R"(not json)",
  };
  prefs_.prefs().setStringList(kDeviceIssueLogKey, stored);
  log().load();
  ASSERT_EQ(log().entries().size(), 1u);
  const auto& e = log().entries()[0];
  EXPECT_EQ(e.source, "unknown");
  EXPECT_EQ(e.count, 1);
  // A missing lastAt takes the value of at, a missing source becomes "unknown" and a missing count
  // 1.
  EXPECT_EQ(e.lastAt, e.at);
  EXPECT_EQ(e.toJson()["at"], "2026-01-31T08:15:30.123Z");
  const auto payload = e.toReportPayload();
  EXPECT_EQ(payload["firstAt"], "2026-01-31T08:15:30.123Z");
  EXPECT_FALSE(payload.contains("reportedAt"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : payload.items()) keys.push_back(k);
  // The order is part of the check. It is not alphabetical, so the payload has to keep insertion
  // order; a plain nlohmann::json would sort the keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "source", "message", "stack", "count", "firstAt", "lastAt",
                                            "context", "telemetry"}));
}

TEST_F(IssueLogTest, MergingTheStoredLogKeepsTheLaterOrTheHigherCounted) {
  log().load();
  log().record("zone_error", "shared fault");
  const std::string id = log().entries().front().id;
  // Another instance wrote a higher count for the same entry.
  auto stored = *prefs_.prefs().getStringList(kDeviceIssueLogKey);
  auto j = json::parse(stored.front());
  j["count"] = 7;
  prefs_.prefs().setStringList(kDeviceIssueLogKey, {j.dump()});
  log().record("zone_error", "local only");
  // Recording "local only" saved the log's own list, so the other instance's version is written
  // again for the reload to find.
  prefs_.prefs().setStringList(kDeviceIssueLogKey, {j.dump()});
  log().reloadFromStorage();
  ASSERT_EQ(log().entries().size(), 2u);
  for (const auto& e : log().entries())
    if (e.id == id) {
      // Here the higher count wins and nothing is added: 1 in memory and 7 in storage give 7, not
      // 8. Both sides already hold the shared occurrences, unlike an early record meeting the
      // stored log.
      EXPECT_EQ(e.count, 7);
    }
}

TEST_F(IssueLogTest, NoSecretReachesAnEntry) {
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error(
      "GET https://chat.example/api/media/x.jpg?token=eyJhbGciOi.abc.def&w=200 failed: Authorization: Bearer eyJhbGciOi.abc.def")));
  log().record("media_cache", "open failed", {{"url", "/api/media/a?access_token=s3cr3t"}, {"header", "Bearer s3cr3t"}},
               "at fetch(password=hunter2)");
  for (const auto& e : log().entries()) {
    // Searches the whole serialised entry, so message, stack and context are covered at once.
    const std::string all = e.toJson().dump();
    EXPECT_EQ(all.find("token="), std::string::npos) << all;
    EXPECT_EQ(all.find("eyJhbGciOi"), std::string::npos) << all;
    EXPECT_EQ(all.find("s3cr3t"), std::string::npos) << all;
    EXPECT_EQ(all.find("hunter2"), std::string::npos) << all;
  }
  // Only the value of the sensitive parameter goes; w=200 and the fragment stay. The equals sign
  // becomes a colon, so a search for the name with "=" finds nothing either.
  EXPECT_EQ(maskSecrets("w=200&key=abc#x"), "w=200&key:[redacted]#x");
}

TEST_F(IssueLogTest, ZoneErrorsDropTransientAndKeepContext) {
  // Visibility is global state. The claim number is needed to release it again below.
  const int claim = ChatVisibility::claim("c1");
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", std::nullopt, FailureKind::connectionError)));
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", std::nullopt, FailureKind::cancelled)));
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/conversations/c1", 404)));
  // Photo-library noise: an asset that went away meanwhile.
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error("Failed to find the asset 12")));
  // The file name decides: the same message about /tmp/other is recorded further down.
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(
      std::runtime_error("Error opening file /tmp/vnx_dl_1700000: No such file or directory")));
  EXPECT_TRUE(log().entries().empty());
  // Unlike the 404 above, a 400 that arrives as an uncaught exception is kept.
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(apiFailure("/api/a", 400)), "#0 main");
  DeviceIssueLog::recordZoneError(std::make_exception_ptr(std::runtime_error("boom")));
  DeviceIssueLog::recordZoneError(
      std::make_exception_ptr(std::runtime_error("Error opening file /tmp/other: No such file or directory")));
  // Newest first, so e[2] is the 400, e[1] is "boom" and e[0] the file error.
  const auto& e = log().entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[2].source, "zone_error");
  EXPECT_EQ(e[2].context["statusCode"], 400);
  EXPECT_EQ(e[2].context["visibleChatId"], "c1");
  EXPECT_EQ(e[2].telemetry["visibleChatId"], "c1");
  ChatVisibility::release(claim, "c1");
  EXPECT_EQ(e[2].stack, "#0 main");
  EXPECT_EQ(e[1].message, "boom");
  const std::string longStack(10000, 's');
  // Cut to 6000 characters, with the marker added on a line of its own.
  EXPECT_EQ(DeviceIssueLog::formatStack(longStack), std::string(6000, 's') + "\n\u2026 (truncated)");
}

TEST_F(IssueLogTest, ToolkitNoiseIsDroppedAndItsWindowsHold) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  const std::string nullCheck = "gtk_widget_show: assertion 'GTK_IS_WIDGET (widget)' failed";
  // Time is passed in, so no waiting is needed. The first assertion message gets through and opens
  // a window: a repeat after 30 s is dropped, one after 130 s is reported again.
  EXPECT_FALSE(isBenignToolkitMessage("Gtk", nullCheck, t0));
  EXPECT_TRUE(isBenignToolkitMessage("Gtk", nullCheck, t0 + 30s));
  EXPECT_FALSE(isBenignToolkitMessage("Gtk", nullCheck, t0 + 130s));
  const std::string root = "Allocating size to GtkBox 0x1 without calling gtk_widget_get_preferred_width/height(). How "
                           "does the code know the size to allocate?";
  const std::string echo = "Negative content width -2 (allocation 0, extents 1x1) while allocating gadget";
  // The size warning is itself reported but opens a short window for the message it causes: the
  // echo is dropped after 2 s and reported after 6 s.
  EXPECT_FALSE(isBenignToolkitMessage("Gtk", root, t0));
  EXPECT_TRUE(isBenignToolkitMessage("Gtk", echo, t0 + 2s));
  EXPECT_FALSE(isBenignToolkitMessage("Gtk", echo, t0 + 6s));
  // These two are dropped at first sight, with no earlier message needed.
  EXPECT_TRUE(isBenignToolkitMessage("libsoup", "Error resolving \u201cchat.example\u201d: Name or service not known", t0));
  EXPECT_TRUE(isBenignToolkitMessage("GdkPixbuf", "Unrecognized image file format", t0));
  EXPECT_FALSE(isBenignToolkitMessage("Gtk", "gtk_container_remove: the widget is not a child", t0));
}

}  // namespace
}  // namespace vantrel
