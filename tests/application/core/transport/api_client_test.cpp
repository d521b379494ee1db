/*
 * Runs the API client against a real local devserver and checks the rules it adds to plain HTTP:
 * credentials, one shared token refresh, pausing, time limits, error texts, signed media links and
 * the escaping of ids. Tests put the server into a state through its /api/dev/ calls, make
 * requests through the client, and compare the result with the server's own request log and with
 * the callbacks counted in the fixture. Looking at the log shows what was really sent, including
 * requests that must not leave at all.
 */
#include "application/core/transport/api_client.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "platform/async/async.h"
#include "support/test_env.h"
#include "support/devserver_fixture.h"
#include "tests/platform/http/failure_of.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using platform::Task;
using platform::http::FailureKind;
using platform::http::RequestFailure;
using platform::http::RequestOptions;
using platform::http::Response;

// The 60 s limit turns an answer that does not arrive into a failed test instead of a hanging one.
template <class T>
T run(Task<T> t) {
  return platform::blockOn(std::move(t), 60s);
}

RequestFailure failureOf(Task<Response> t) { return testsupport::failureOf(std::move(t), 60s); }

// A signed-in client against a fresh devserver, with every callback counted.
class ApiClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    // Must be set before create(). The "/" at the end is deliberate: a test below expects
    // baseUrl() without it.
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
    api = ApiClient::create();
    api->onTransientNetworkFailure = [this] { ++transientFailures; };
    api->onAuthInvalid = [this] { ++authInvalid; };
    api->onClientCutoff = [this](const ApiException& f) { cutoffs.push_back(f); };
    // Records access token, refresh token and session id in this order, with "" for a value that
    // was not given. The coroutine uses `this` from its closure, which the client keeps in the
    // callback.
    api->onTokensRefreshed = [this](std::string access, std::optional<std::string> refresh,
                                    std::optional<std::string> sessionId) -> Task<void> {
      refreshed.push_back({access, refresh.value_or(""), sessionId.value_or("")});
      co_return;
    };
    // The login goes straight to the server and not through the client, so no client rule is
    // exercised before the test begins.
    const auto auth = server.login();
    api->configure(auth["accessToken"].get<std::string>(), auth["refreshToken"].get<std::string>());
    // The log is shared by the whole process; entries of an earlier test would spoil the counts.
    DeviceIssueLog::instance().clear();
  }
  void TearDown() override { g_unsetenv("VANTREL_SERVER_URL"); }

  // Returns the logged requests to exactly this path, in the order of the log, so back() is the
  // latest one. A retry appears as an entry of its own.
  nlohmann::json requestsTo(const std::string& path) {
    nlohmann::json out = nlohmann::json::array();
    const auto log = server.call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"]) {
      if (r["path"] == path) out.push_back(r);
    }
    return out;
  }
  // This counter lives in the server, so it shows refreshes that reached it and not what the
  // client believes it did.
  int refreshCount() { return server.call("GET", "/api/dev/requests")["counters"]["refresh"]; }

  // Declared before the client, so the server is still there while the client is destroyed.
  testsupport::DevServer server;
  std::shared_ptr<ApiClient> api;
  int transientFailures = 0;
  int authInvalid = 0;
  std::vector<ApiException> cutoffs;
  std::vector<std::array<std::string, 3>> refreshed;
};

TEST_F(ApiClientTest, SignedInCallsCarryBearerAndVersion) {
  EXPECT_EQ(api->baseUrl(), server.url());  // trailing "/" of the setting removed
  LivePerfMonitor::instance().setActive(true);
  auto answer = run(api->http().get("/api/conversations"));
  ASSERT_EQ(answer.data["conversations"].size(), 1u);
  EXPECT_EQ(LivePerfMonitor::instance().apiSamples().size(), 1u);  // kept for 10 s
  // The monitor is shared by the process, so it is switched off again for later tests.
  LivePerfMonitor::instance().setActive(false);
  auto seen = requestsTo("/api/conversations");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["hasAuthorization"], true);
  EXPECT_EQ(seen[0]["appVersion"], "2.8.2");
  EXPECT_EQ(api->authHeaders().at("Authorization"), "Bearer " + *api->accessToken());

  api->configure(std::nullopt, std::nullopt);  // signed out: no bearer any more
  EXPECT_TRUE(api->authHeaders().empty());
  auto status = run(api->http().get("/api/auth/status"));
  EXPECT_EQ(status.status, 200);
  // The header is checked on the server's side as well, since an empty authHeaders() alone would
  // not prove that the request went out without one.
  EXPECT_EQ(requestsTo("/api/auth/status").back()["hasAuthorization"], false);
}

TEST_F(ApiClientTest, ParallelUnauthorizedCallsShareOneRefreshAndRetryOnce) {
  const std::string oldRefresh = *api->refreshToken();
  api->setDeviceInfo({{"platform", "linux"}, {"deviceLabel", "testbox (Linux)"}, {"clientLabel", "v2.8.2-260930-linux"}});
  server.call("POST", "/api/dev/expire-tokens");
  // The delay keeps the first refresh open for 300 ms, so that the second 401 arrives while it is
  // still running and has to join it.
  server.call("POST", "/api/dev/refresh-mode", {{"delayMs", 300}});
  std::vector<Task<Response>> calls;
  calls.push_back(api->http().get("/api/conversations"));
  calls.push_back(api->http().get("/api/users"));
  auto answers = run(platform::whenAll(std::move(calls)));
  EXPECT_EQ(answers[0].data["conversations"].size(), 1u);
  EXPECT_EQ(answers[1].data["users"].size(), 4u);  // the four seeded demo accounts
  EXPECT_EQ(refreshCount(), 1);
  ASSERT_EQ(refreshed.size(), 1u);
  // The callback must receive the same access token that the client now uses, or the stored
  // session would differ from the live one.
  EXPECT_EQ(refreshed[0][0], *api->accessToken());
  EXPECT_NE(*api->refreshToken(), oldRefresh);
  EXPECT_EQ(requestsTo("/api/conversations").size(), 2u);  // the 401 and the retry
  EXPECT_EQ(requestsTo("/api/users").size(), 2u);
  EXPECT_EQ(authInvalid, 0);
  // The refresh carried the device payload.
  auto sessions = run(api->http().get("/api/auth/sessions")).data["sessions"];
  bool labelled = false;
  // Only the current session counts; another session of the same account could have a label of its
  // own.
  for (const auto& s : sessions) labelled |= s["current"] == true && s["deviceLabel"] == "testbox (Linux)";
  EXPECT_TRUE(labelled) << sessions.dump();
}

TEST_F(ApiClientTest, UnauthorizedCasesWithoutRefresh) {
  // A retried call that meets 401 again is passed on; no second refresh.
  RequestOptions always401;
  // The echo path answers with the status asked for, so a valid new token does not help and the
  // retry fails in the same way.
  always401.query = {{"status", "401"}};
  auto again = failureOf(api->http().get("/api/dev/echo", always401));
  EXPECT_EQ(again.status(), 401);
  // The single refresh belongs to the first 401. Without the limit of one retry this call would
  // refresh and repeat without end.
  EXPECT_EQ(refreshCount(), 1);
  EXPECT_TRUE(again.request.extras.empty() || !again.request.extraIsTrue("retried"));

  // Paths under /api/auth/ never refresh.
  auto login = failureOf(api->http().post("/api/auth/login", nlohmann::json{{"email", "demo1@example.com"}, {"password", "wrong"}}));
  // Here a 401 means a wrong password, not an expired token, so the count stays at 1.
  EXPECT_EQ(login.status(), 401);
  EXPECT_EQ(apiErrorMessage(login), "Invalid e-mail or password.");
  EXPECT_EQ(refreshCount(), 1);

  // Without a refresh token there is nothing to refresh with.
  api->configure(std::string("not-a-token"), std::nullopt);
  EXPECT_EQ(failureOf(api->http().get("/api/conversations")).status(), 401);
  EXPECT_EQ(refreshCount(), 1);
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::invalid);
  EXPECT_EQ(toString(RefreshOutcome::invalid), "RefreshOutcome.invalid");
}

TEST_F(ApiClientTest, RefreshOutcomes) {
  server.call("POST", "/api/dev/expire-tokens");
  server.call("POST", "/api/dev/refresh-mode", {{"status", 403}});
  // The caller sees the 401 of its own request, not the 403 of the refresh. The 403 ends the
  // session through onAuthInvalid.
  EXPECT_EQ(failureOf(api->http().get("/api/conversations")).status(), 401);
  EXPECT_EQ(authInvalid, 1);

  server.call("POST", "/api/dev/refresh-mode", {{"status", 500}});
  EXPECT_EQ(failureOf(api->http().get("/api/conversations")).status(), 401);
  // A 500 says nothing about the token, so it counts as a passing network failure and authInvalid
  // stays at 1.
  EXPECT_EQ(transientFailures, 1);
  EXPECT_EQ(authInvalid, 1);

  // An answer without refreshToken keeps the held one, which the next refresh sends again.
  const std::string held = *api->refreshToken();
  server.call("POST", "/api/dev/refresh-mode", {{"omitRefreshToken", true}});
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::success);
  EXPECT_EQ(*api->refreshToken(), held);
  // The second success proves that the kept token is really sent and still accepted.
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::success);

  // A failing onTokensRefreshed makes the refresh transient but keeps the new access token.
  server.call("POST", "/api/dev/refresh-mode", nlohmann::json::object());
  api->onTokensRefreshed = [](std::string, std::optional<std::string>, std::optional<std::string>) -> Task<void> {
    throw std::runtime_error("keyring locked");
    // Not reached, but it makes the lambda a coroutine: the exception then travels inside the task
    // instead of leaving the call itself.
    co_return;
  };
  const std::string before = *api->accessToken();
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::transient);
  // The server has already issued the new token, so a failure to store it must not bring the old
  // one back.
  EXPECT_NE(*api->accessToken(), before);

  // A refresh that cannot connect is transient.
  const testsupport::RefusingLoopbackPort refusing;
  g_setenv("VANTREL_SERVER_URL", refusing.url().c_str(), TRUE);
  api->configure(std::string("a"), std::string("b"));
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::transient);
}

// Two instances on one keyring: the other one rotated the refresh token and stored its new one.
// The refused refresh reads the store once and carries on with that token instead of ending the
// session; a stored token that is the refused one changes nothing.
TEST_F(ApiClientTest, ARefusedRefreshTriesTheNewerTokenAnotherInstanceStored) {
  // Spends the client's refresh token behind its back, as a second instance would. The client
  // still holds the old one, and `stored` has its successor.
  const auto rotated = server.call("POST", "/api/auth/refresh", {{"refreshToken", *api->refreshToken()}});
  std::optional<std::string> stored = rotated["refreshToken"].get<std::string>();
  int reads = 0;
  api->storedRefreshToken = [&]() -> Task<std::optional<std::string>> {
    ++reads;
    co_return stored;
  };
  // The held token is refused, the store is read once, and the stored token is sent in its place.
  // As that refresh rotates the token too, the client ends with a third one.
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::success);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(*api->refreshToken(), *stored) << "the answer rotated it again";

  server.call("POST", "/api/auth/refresh", {{"refreshToken", *api->refreshToken()}});
  // Now the store holds the very token that has just been spent. It is read, found equal to the
  // refused one, and the result is invalid.
  stored = *api->refreshToken();
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::invalid);
  EXPECT_EQ(reads, 2);
  // An empty store is read as well, but offers nothing to try.
  stored.reset();
  EXPECT_EQ(run(api->tryRefresh()), RefreshOutcome::invalid);
  EXPECT_EQ(reads, 3);
}

TEST_F(ApiClientTest, UpgradeRequiredReachesCutoffAndCaller) {
  server.call("POST", "/api/dev/force-426", {{"on", true}, {"minClientVersion", "9.0.0"}});
  auto f = failureOf(api->http().get("/api/conversations"));
  EXPECT_EQ(f.status(), 426);
  // The cutoff is reported once, and the caller still receives the 426 as its own failure.
  ASSERT_EQ(cutoffs.size(), 1u);
  ASSERT_TRUE(cutoffs[0].response);
  EXPECT_EQ(cutoffs[0].response->data["code"], "CLIENT_UPDATE_REQUIRED");
  EXPECT_EQ(cutoffs[0].response->data["minClientVersion"], "9.0.0");
  EXPECT_EQ(transientFailures, 0);
  EXPECT_TRUE(DeviceIssueLog::instance().entries().empty());  // below 500: not recorded
}

TEST_F(ApiClientTest, PausedNetworkRefusesAllButAllowedPaths) {
  bool paused = true;
  api->isNetworkPaused = [&] { return paused; };
  // The refusal looks like a connection error to callers, so their offline handling applies; the
  // "pausedReject" mark tells it apart from a real one.
  auto f = failureOf(api->http().get("/api/conversations"));
  EXPECT_EQ(f.kind, FailureKind::connectionError);
  EXPECT_TRUE(f.request.extraIsTrue("pausedReject"));
  EXPECT_EQ(f.error, "Network paused");
  EXPECT_TRUE(isTransientNetworkError(f));
  EXPECT_EQ(apiErrorMessage(f), "Can't reach the server. Check your connection or try again in a moment.");
  EXPECT_TRUE(requestsTo("/api/conversations").empty());
  EXPECT_TRUE(DeviceIssueLog::instance().entries().empty());

  // This path needs no mark from the caller, whereas /api/users below passes only because of
  // "allowWhenPaused".
  EXPECT_EQ(run(api->http().get("/api/auth/me")).status, 200);
  RequestOptions allowed;
  allowed.extras["allowWhenPaused"] = true;
  EXPECT_EQ(run(api->http().get("/api/users", allowed)).status, 200);
  // Upload, vault and media-bank families are let through (the server may not know them).
  for (const char* path : {"/api/media/upload-sessions/x", "/api/personal-vault/items", "/api/media-bank"}) {
    auto sent = failureOf(api->http().get(path));
    // A 404 can come only from the server, so it proves that the request was sent; a paused one
    // would have no answer at all.
    EXPECT_EQ(sent.status(), 404) << path;
  }
  // Signing is refused by the gate: the token URL comes back instead.
  const std::string fallback = run(api->signedMediaUrl("/api/media/files/x"));
  EXPECT_EQ(fallback, server.url() + "/api/media/files/x?token=" + *api->accessToken());
}

TEST_F(ApiClientTest, ErrorTextsOfRealFailures) {
  RequestOptions o;
  o.query = {{"status", "413"}};
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get("/api/dev/echo", o))),
            "That file is too large for the server right now. Try a smaller file, or compress the video.");
  o.query = {{"status", "502"}};
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get("/api/dev/echo", o))), "Couldn't complete that — please try again.");
  o.query = {{"status", "400"}, {"error", "Name already taken."}};
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get("/api/dev/echo", o))), "Name already taken.");
  RequestOptions slow;
  slow.query = {{"ms", "2000"}};
  // The answer is held back for 2000 ms, so the 300 ms limit always ends the wait first.
  slow.receiveTimeout = 300ms;
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get("/api/dev/echo", slow))), "That took too long — please try again.");
  // The 413, 502 and 400 above were answers from a server that was reached, so they do not count
  // as network failures.
  EXPECT_EQ(transientFailures, 1);  // the time-out

  const testsupport::RefusingLoopbackPort closed;
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get(closed.url() + "/api/x"))),
            "Can't reach the server. Check your connection or try again in a moment.");
  // Speaks TLS to a port that serves plain HTTP. The handshake fails, which gives a different text
  // from a refused connection.
  const std::string tls = "https://127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(apiErrorMessage(failureOf(api->http().get(tls + "/api/x"))),
            "Can't reach the server right now. You might be offline — your saved messages are still here.");

  // Server errors land in the issue log (the 502 above too); silenced ones do not.
  EXPECT_EQ(DeviceIssueLog::instance().entries().size(), 1u);
  DeviceIssueLog::instance().clear();
  o.query = {{"status", "500"}};
  failureOf(api->http().get("/api/dev/echo", o));
  RequestOptions silent = o;
  silent.extras["silentApiError"] = true;
  failureOf(api->http().get("/api/dev/echo", silent));
  ASSERT_EQ(DeviceIssueLog::instance().entries().size(), 1u);
  // The silenced failure has the same path and status. Had it been recorded it would have shown as
  // a second entry or as a count of 2.
  EXPECT_EQ(DeviceIssueLog::instance().entries()[0].count, 1);
  EXPECT_EQ(DeviceIssueLog::instance().entries()[0].context["path"], "/api/dev/echo");
}

TEST_F(ApiClientTest, CredentialsNeverGoToAnotherOrigin) {
  // The second server runs on its own port, and a different port is enough to make a different
  // origin.
  testsupport::DevServer foreign;
  foreign.start();
  // An absolute URL as message data might carry it.
  run(api->http().get(foreign.url() + "/api/dev/echo"));
  auto seen = foreign.call("GET", "/api/dev/requests")["requests"];
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0]["path"], "/api/dev/echo");
  EXPECT_EQ(seen[0]["hasAuthorization"], false);
  // A foreign 401 does not spend our refresh token either.
  RequestOptions o;
  o.query = {{"status", "401"}};
  EXPECT_EQ(failureOf(api->http().get(foreign.url() + "/api/dev/echo", o)).status(), 401);
  // The count is read from our own server: the foreign 401 must not have led to a refresh there.
  EXPECT_EQ(refreshCount(), 0);
  // The same server under its absolute URL is still ours.
  run(api->http().get(server.url() + "/api/dev/echo"));
  EXPECT_EQ(requestsTo("/api/dev/echo").back()["hasAuthorization"], true);

  // The address comes back unchanged, without the token that a link to our own server may carry in
  // its query.
  EXPECT_EQ(api->mediaUrl(foreign.url() + "/api/media/files/a", true), foreign.url() + "/api/media/files/a");
  EXPECT_TRUE(api->authHeadersFor(foreign.url() + "/x").empty());
  EXPECT_FALSE(api->authHeadersFor(server.url() + "/x").empty());
}

TEST_F(ApiClientTest, MultipartRetryRebuildsTheBodyFromTheFile) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "photo.jpg";
  testsupport::writeFile(file, std::string(5000, 'x'));
  // With the tokens expired, the first upload is bound to meet a 401, and the accepted one is the
  // retry.
  server.call("POST", "/api/dev/expire-tokens");
  RequestOptions o;
  o.extras["uploadFilePath"] = file.string();
  o.extras["uploadFileName"] = "  holiday.jpg ";
  auto up = run(api->http().postMultipart(
      "/api/media/upload", platform::http::MultipartBody::fromFile("file", file.string(), "photo.jpg"), o));
  // The first body was named "photo.jpg". The trimmed name from the extras shows that the retry
  // built a new body from the file path.
  EXPECT_EQ(up.data["media"]["name"], "holiday.jpg");
  EXPECT_EQ(up.data["media"]["size"], 5000);

  // The file is gone by the time of the retry: the caller gets the 401, the session is told.
  server.call("POST", "/api/dev/expire-tokens");
  platform::http::MultipartBody inMemory;
  // This body could be sent again from memory, but the path in the extras decides: it names no
  // existing file, so there is no retry.
  inMemory.parts.push_back({"file", "photo.jpg", "image/jpeg", std::string(10, 'y'), ""});
  o.extras["uploadFilePath"] = (dir.path() / "deleted.jpg").string();
  auto f = failureOf(api->http().postMultipart("/api/media/upload", inMemory, o));
  EXPECT_EQ(f.status(), 401);
  EXPECT_EQ(authInvalid, 1);
}

TEST_F(ApiClientTest, SignedMediaLinksAreCachedUntilShortlyBeforeExpiry) {
  platform::ScopedFakeClock clock;
  // The server dates its links by the real time, so the fake clock has to start from there for the
  // expiry to make sense.
  clock.setWallNow(std::chrono::system_clock::now());
  const std::string ref = "/api/media/files/f1";
  const std::string first = run(api->signedMediaUrl(ref));
  EXPECT_EQ(first.rfind(server.url() + "/api/media/files/f1?exp=", 0), 0u) << first;
  EXPECT_EQ(run(api->signedMediaUrl(ref + "?w=200")), first);  // same key without the query
  EXPECT_EQ(requestsTo("/api/media/sign").size(), 1u);
  clock.setWallNow(clock.wallNow() + 269s);
  EXPECT_EQ(run(api->signedMediaUrl(ref)), first);
  // 269 s plus 2 s makes 271 s: the link was still used at the first value and is signed anew at
  // the second.
  clock.setWallNow(clock.wallNow() + 2s);
  run(api->signedMediaUrl(ref));
  EXPECT_EQ(requestsTo("/api/media/sign").size(), 2u);

  // References that are not server media come back unchanged; a refused signing falls back.
  EXPECT_EQ(run(api->signedMediaUrl("file:///tmp/a.mp4")), "file:///tmp/a.mp4");
  EXPECT_EQ(run(api->signedMediaUrl("")), "");
  // A path starting with "/" is taken as one on our server and not as a local file. Signing it
  // fails, which leaves the address with the token.
  EXPECT_EQ(run(api->signedMediaUrl("/etc/passwd")), server.url() + "/etc/passwd?token=" + *api->accessToken());
}

TEST_F(ApiClientTest, SignedLinkCacheIsBoundedAndReadsAnyExpiry) {
  // An expiry past what a clock holds is kept as "far ahead", never converted into an overflow.
  server.call("POST", "/api/dev/raw-answers",
              {{"method", "POST"}, {"path", "/api/media/sign"},
               {"body", R"({"url":"/api/media/files/f9?exp=9223372036854775807&sig=s"})"}});
  const std::string far = run(api->signedMediaUrl("/api/media/files/f9"));
  EXPECT_EQ(far, server.url() + "/api/media/files/f9?exp=9223372036854775807&sig=s");
  EXPECT_EQ(run(api->signedMediaUrl("/api/media/files/f9")), far);
  EXPECT_EQ(requestsTo("/api/media/sign").size(), 1u);
  // Every distinct link is remembered, up to the bound.
  for (std::size_t i = 0; i < ApiClient::kMaxSignedUrls + 40; ++i) run(api->signedMediaUrl("/api/media/files/n" + std::to_string(i)));
  EXPECT_EQ(api->signedUrlCacheSize(), ApiClient::kMaxSignedUrls);
}

// Ids from the server are one path segment each: "x/../../auth/me" cannot reach another route.
TEST_F(ApiClientTest, ServerIdsStayOnePathSegment) {
  const std::string hostile = "x/../../auth/me";
  EXPECT_THROW(run(api->unpinConversationMessage(hostile)), ApiException);
  // The slashes arrive as %2F, so the whole id stays between /conversations/ and /pin. The call
  // still throws, as the server has no such conversation.
  EXPECT_EQ(requestsTo("/api/conversations/x%2F..%2F..%2Fauth%2Fme/pin").size(), 1u);
  EXPECT_EQ(requestsTo("/api/auth/me/pin").size(), 0u);
  EXPECT_THROW(run(api->translateMessage("c%", hostile, "hu")), ApiException);
  // The percent sign itself is escaped too: "c%" becomes "c%25" and cannot be read as the start of
  // another escape.
  EXPECT_EQ(requestsTo("/api/conversations/c%25/messages/x%2F..%2F..%2Fauth%2Fme/translate").size(), 1u);
}

// Every API call carries the limits of its kind unless the caller chose its own.
TEST(ApiClientLimits, EachKindGetsItsTotalDeadlineAndBodyCap) {
  using platform::http::Request;
  Request plain;
  ApiClient::applyRequestLimits(plain);
  EXPECT_EQ(plain.totalTimeout, ApiClient::kTotalTimeout);
  EXPECT_EQ(plain.maxBodyBytes, ApiClient::kMaxAnswerBytes);
  Request model;
  model.receiveTimeout = ApiClient::kModelReceiveTimeout;
  ApiClient::applyRequestLimits(model);
  // The total must exceed the receive limit of a model call, or the overall deadline would cut off
  // an answer that is still within its time.
  EXPECT_EQ(model.totalTimeout, ApiClient::kModelReceiveTimeout + ApiClient::kReceiveTimeout);
  Request upload;
  // The presence of a multipart body is what marks a request as an upload; the other fields are
  // left at their defaults.
  upload.multipart = std::make_shared<platform::http::MultipartBody>();
  ApiClient::applyRequestLimits(upload);
  EXPECT_EQ(upload.totalTimeout, ApiClient::kUploadTotalTimeout);
  Request chosen;
  chosen.totalTimeout = 5s;
  chosen.maxBodyBytes = 10;
  ApiClient::applyRequestLimits(chosen);
  // Limits set by the caller are kept even when they are far smaller than the defaults.
  EXPECT_EQ(chosen.totalTimeout, 5s);
  EXPECT_EQ(chosen.maxBodyBytes, 10u);
}

TEST_F(ApiClientTest, PinTranslateAndTranscribe) {
  auto conv = run(api->http().get("/api/conversations")).data["conversations"][0];
  const std::string cid = conv["id"];
  auto messages = run(api->http().get("/api/conversations/" + cid + "/messages")).data["messages"];
  const std::string mid = messages.back()["id"];

  auto pinned = run(api->pinConversationMessage(cid, mid, std::string("text")));
  EXPECT_EQ(pinned["pinnedMessageId"], mid);
  EXPECT_EQ(pinned["pinnedMessageType"], "text");
  EXPECT_TRUE(pinned["pinnedPreview"].is_null());
  auto unpinned = run(api->unpinConversationMessage(cid));
  EXPECT_TRUE(unpinned["pinnedMessageId"].is_null());

  // Makes the model answers take a second, so the two calls below also have to wait for a slow
  // reply.
  server.call("POST", "/api/dev/delays", {{"modelMs", 1000}});
  EXPECT_EQ(run(api->translateMessage(cid, mid, "hu")), "[hu] " + messages.back()["text"].get<std::string>());
  EXPECT_EQ(run(api->transcribeMessage(cid, mid)), messages.back()["text"]);
  auto missing = failureOf(api->http().post("/api/conversations/" + cid + "/messages/nope/translate",
                                            nlohmann::json{{"targetLocale", "hu"}}));
  EXPECT_EQ(missing.status(), 404);
  // A 404 for a message in a chat is an expected case, which callers can tell from other failures
  // with this test.
  EXPECT_TRUE(isExpectedMissingChatResource(missing));
}

}  // namespace
}  // namespace vantrel
