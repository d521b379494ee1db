/*
 * Runs the HTTP client against a development server that is started once per test suite. A test
 * builds a Client, starts a request as a Task, and collects it through one helper when it should
 * succeed and another when it should fail, both limited to 30 s. Tests of broken answers first
 * register a raw answer with the server and then request it. The path helpers are checked from
 * plain tables without a server.
 */
#include "platform/http/client.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/async/async.h"
#include "platform/http/download_sink.h"
#include "platform/http/path_segment.h"
#include "support/test_env.h"
#include "support/devserver_fixture.h"
#include "tests/platform/http/failure_of.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
 protected:
  // A derived fixture inherits this setup, so its suite starts a server of its own in the same
  // static pointer. That works because suites run one after another and the teardown deletes the
  // old server first.
  static void SetUpTestSuite() {
    server_ = new testsupport::DevServer();
    server_->start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static testsupport::DevServer* server_;

  template <class T>
  static T run(Task<T> t) {
    // Rethrows whatever the task threw, so an unexpected failure ends the test, and a request that
    // hangs ends in a timeout error instead of blocking the run.
    return blockOn(std::move(t), 30s);
  }
  // The qualified name is needed: unqualified lookup would stop at this member and not find the
  // free helper.
  static RequestFailure failureOf(Task<Response> t) { return testsupport::failureOf(std::move(t), 30s); }
};
testsupport::DevServer* HttpClientTest::server_ = nullptr;

TEST_F(HttpClientTest, JsonAnswersAndStatusFailures) {
  Client client({server_->url()});
  auto ok = run(client.get("/api/auth/status"));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.data["needsSetup"], false);

  auto f = failureOf(client.get("/api/does-not-exist"));
  EXPECT_EQ(f.kind, FailureKind::badResponse);
  // Asserted rather than expected, because the next checks dereference the response.
  ASSERT_TRUE(f.response);
  EXPECT_EQ(f.response->status, 404);
  EXPECT_EQ(f.response->data["error"], "Not found");
  EXPECT_EQ(f.request.path, "/api/does-not-exist");

  RequestOptions o;
  // The value holds a space and an ampersand. Left unescaped, the ampersand would start a new
  // parameter and the echo would not return the full text.
  o.query = {{"status", "502"}, {"error", "a b&c"}};
  auto echo = failureOf(client.post("/api/dev/echo", nlohmann::json{{"x", 1}}, o));
  ASSERT_TRUE(echo.response);
  EXPECT_EQ(echo.response->status, 502);
  EXPECT_EQ(echo.response->data["body"]["x"], 1);
  EXPECT_EQ(echo.response->data["error"], "a b&c");

  // A status the caller names as an answer comes back as one, decoded; any other still fails.
  RequestOptions answer;
  answer.extras[kAnswerStatusExtra] = 404;
  auto none = run(client.get("/api/does-not-exist", answer));
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.data["error"], "Not found");
  // The options still name 404 as an answer, but the echo now returns 502, which must fail as
  // before.
  answer.query = {{"status", "502"}};
  EXPECT_EQ(failureOf(client.post("/api/dev/echo", nlohmann::json::object(), answer)).response->status, 502);
}

TEST_F(HttpClientTest, TransportFailureKinds) {
  // Has no base URL, so the requests below pass absolute ones.
  Client client;
  const testsupport::RefusingLoopbackPort closed;
  auto refused = failureOf(client.get(closed.url() + "/api/x"));
  EXPECT_EQ(refused.kind, FailureKind::connectionError);
  EXPECT_NE(refused.text().find("Connection refused"), std::string::npos) << refused.text();

  // TLS to a plain HTTP port.
  const std::string tls = "https://127.0.0.1:" + std::to_string(server_->port());
  auto handshake = failureOf(client.get(tls + "/api/auth/status"));
  EXPECT_EQ(handshake.kind, FailureKind::connectionError) << handshake.text();
  // A refused port gives the same kind, so the message is what tells a failed handshake apart.
  EXPECT_NE(handshake.message.find("TLS"), std::string::npos) << handshake.text();

  RequestOptions slow;
  // Asks the echo to take 3000 ms, ten times the receive limit, so the request ends with no
  // response attached.
  slow.query = {{"ms", "3000"}};
  slow.receiveTimeout = 300ms;
  auto timedOut = failureOf(client.get(server_->url() + "/api/dev/echo", slow));
  EXPECT_EQ(timedOut.kind, FailureKind::receiveTimeout) << timedOut.text();
  EXPECT_FALSE(timedOut.response);
}

TEST_F(HttpClientTest, ConnectTimeoutWhileTheHandshakeHangs) {
  // A listener that accepts TCP connections but never speaks: the TLS handshake cannot finish.
  GSocketListener* listener = g_socket_listener_new();
  GError* err = nullptr;
  const guint16 port = g_socket_listener_add_any_inet_port(listener, nullptr, &err);
  ASSERT_NE(port, 0) << (err ? err->message : "");
  Client client;
  RequestOptions o;
  // The TCP connection itself succeeds at once, so this limit must also cover the TLS handshake
  // for the failure to be a connection timeout.
  o.connectTimeout = 300ms;
  auto f = failureOf(client.get("https://127.0.0.1:" + std::to_string(port) + "/", o));
  EXPECT_EQ(f.kind, FailureKind::connectionTimeout) << f.text();
  g_socket_listener_close(listener);
  g_object_unref(listener);
}

TEST_F(HttpClientTest, Cancellation) {
  Client client({server_->url()});
  CancellationSource source;
  RequestOptions o;
  o.query = {{"ms", "5000"}};
  o.cancel = source.token();
  auto task = client.get("/api/dev/echo", o);
  // Cancels while the 5000 ms echo is still outstanding. The timer is held in a local until the
  // failure has arrived, because destroying it would stop it.
  Timer timer = Timer::once(100ms, [&] { source.cancel(); });
  auto f = failureOf(std::move(task));
  EXPECT_EQ(f.kind, FailureKind::cancelled);

  // The source is cancelled already, so this changes nothing; the options still carry its token
  // for the next request.
  source.cancel();
  auto again = failureOf(client.get("/api/dev/echo", o));  // already cancelled: nothing is sent
  EXPECT_EQ(again.kind, FailureKind::cancelled);
}

// Logs each hook as "name:hook" so that a test can compare the order across several interceptors.
// The log is a plain pointer that the recorder does not own, so it must outlive the client holding
// the recorder. With resolveErrors set, onError turns a failure into a response instead of passing
// it on.
class Recorder : public Interceptor {
 public:
  std::vector<std::string>* log;
  std::string name;
  bool resolveErrors = false;
  Recorder(std::vector<std::string>* l, std::string n, bool resolve = false) : log(l), name(std::move(n)), resolveErrors(resolve) {}
  Task<void> onRequest(Request& r) override {
    log->push_back(name + ":request");
    // Every recorder writes the same header, so the value the server echoes shows which one ran
    // last.
    r.headers["X-App-Version"] = name;
    co_return;
  }
  void onResponse(const Request&, Response&) override { log->push_back(name + ":response"); }
  Task<Response> onError(RequestFailure f) override {
    log->push_back(name + ":error");
    // Throwing hands the failure to the next interceptor; returning a response ends it, and the
    // caller sees a success.
    if (!resolveErrors) throw f;
    Response r;
    r.status = 299;
    r.data = {{"resolvedBy", name}};
    co_return r;
  }
};

TEST_F(HttpClientTest, InterceptorsRunInOrderAndMayResolveFailures) {
  std::vector<std::string> log;
  Client client({server_->url()});
  client.addInterceptor(std::make_shared<Recorder>(&log, "a"));
  client.addInterceptor(std::make_shared<Recorder>(&log, "b", true));
  auto ok = run(client.get("/api/dev/echo"));
  EXPECT_EQ(ok.data["appVersion"], "b");  // the later interceptor wrote last
  auto resolved = run(client.get("/api/missing"));
  EXPECT_EQ(resolved.data["resolvedBy"], "b");
  // Both hooks run in the order of registration. The failed request logs no response entries, even
  // though "b" turned it into a response.
  EXPECT_EQ(log, (std::vector<std::string>{"a:request", "b:request", "a:response", "b:response", "a:request",
                                            "b:request", "a:error", "b:error"}));
}

TEST_F(HttpClientTest, MultipartUploadFromDiskThenRangedStreamedGetsAndHead) {
  testsupport::TempDir dir;
  std::string content;
  // The repeating alphabet makes a shifted range visible: offset 10 is 'k', so bytes 10 to 19 must
  // read "klmnopqrst".
  for (int i = 0; i < 300000; ++i) content += static_cast<char>('a' + i % 26);
  const auto file = dir.path() / "upload.bin";
  testsupport::writeFile(file, content);

  const auto tokens = server_->login();
  Client client({server_->url()});
  // Set on the client's own options, so the upload and the reads below carry the token without
  // naming it.
  client.options().headers["Authorization"] = "Bearer " + tokens["accessToken"].get<std::string>();
  // Quotes inside the file name would end the quoted name in the part's header, so they are sent
  // as %22; the server reports the name in that form.
  auto body = MultipartBody::fromFile("file", file.string(), "upload \"1\".bin");
  body.addField("note", "hello");
  auto up = run(client.postMultipart("/api/media/upload", body));
  EXPECT_EQ(up.data["media"]["size"], content.size());
  EXPECT_EQ(up.data["media"]["name"], "upload %221%22.bin");
  const std::string url = up.data["media"]["url"];

  RequestOptions ranged;
  // Both ends are inclusive, so 10 to 19 asks for ten bytes.
  ranged.range = ByteRange{10, 19};
  ranged.responseType = ResponseType::bytes;
  auto part = run(client.get(url, ranged));
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, content.substr(10, 10));
  // With the bytes response type the answer stays in body and no JSON is decoded from it.
  EXPECT_TRUE(part.data.is_null());

  RequestOptions tail;
  // An open end reads to the end of the file: from 299995 of 300000 bytes, that is the last five.
  tail.range = ByteRange{static_cast<std::int64_t>(content.size()) - 5, std::nullopt};
  EXPECT_EQ(run(client.get(url, tail)).body, content.substr(content.size() - 5));

  auto head = run(client.head(url));
  EXPECT_EQ(head.status, 200);
  // A HEAD answer announces the full length but carries no body, so a length that does not match
  // the received bytes must not count as a failure here.
  EXPECT_EQ(head.headers["content-length"], std::to_string(content.size()));
  EXPECT_TRUE(head.body.empty());

  // Building the body from a path that does not exist does not throw; the failure arrives through
  // the request's task.
  auto missing = failureOf(client.postMultipart("/api/media/upload", MultipartBody::fromFile("file", (dir.path() / "gone").string(), "gone")));
  EXPECT_EQ(missing.kind, FailureKind::unknown);

  // Streamed to a file, unless the answer is announced shorter than the caller's bound.
  for (const std::uint64_t from : {std::uint64_t{0}, content.size() + 1, std::uint64_t{content.size()}}) {
    SCOPED_TRACE(from);
    const auto into = dir.path() / ("streamed-" + std::to_string(from));
    RequestOptions streamed;
    streamed.responseType = ResponseType::bytes;
    streamed.extras[kBodyFileExtra] = into.string();
    if (from > 0) streamed.extras[kBodyFileFromExtra] = from;
    auto got = run(client.get(url, streamed));
    // With 0 no bound is set, and 300000 equals the announced length, so both go to the file. Only
    // 300001 lies above it and keeps the answer in memory.
    const bool inMemory = from > content.size();
    EXPECT_EQ(got.bodyInFile, !inMemory);
    // An answer kept in memory must not leave an empty file behind either.
    EXPECT_EQ(std::filesystem::exists(into), !inMemory);
    EXPECT_EQ(inMemory ? got.body : testsupport::readFile(into), content);
    if (!inMemory) {
      EXPECT_TRUE(got.body.empty());
    }
  }

  // A plain read goes on while the main loop does nothing: it is sent, read and ended off it.
  RequestOptions plain;
  plain.responseType = ResponseType::bytes;
  auto alone = client.get(url, plain);
  // The wait below only sleeps and never iterates the main context, so the count can reach 0 only
  // if the exchange is completed on another thread. The deadline keeps a stuck read from hanging
  // the test.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (exchangesInFlight() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(exchangesInFlight(), 0u) << "the read waited for the main loop";
  EXPECT_EQ(run(std::move(alone)).body, content);
}

}  // namespace
}  // namespace platform::http

namespace platform::http {
namespace {

// Broken or hostile answers, made by the devserver's raw-answer hook for one request each.
class HttpHostileAnswerTest : public HttpClientTest {
 protected:
  // Removes rules that no request used up, which could otherwise answer a request of the next
  // test.
  void TearDown() override { server_->call("POST", "/api/dev/raw-answers", {{"clear", true}}); }
  // Registers the raw answer for one coming request, so it has to be called before that request is
  // started. The rule is taken by value because a default path is filled in when the caller gives
  // none.
  static void answerNext(nlohmann::json rule) {
    if (!rule.contains("path")) rule["path"] = "/api/hostile";
    server_->call("POST", "/api/dev/raw-answers", rule);
  }
};

TEST_F(HttpHostileAnswerTest, DeepAndHalfBrokenBodiesDecodeSafely) {
  Client client({server_->url()});
  // 150,000 nested brackets (300 KB): no JSON value, and no recursion to overflow.
  answerNext({{"body", "["}, {"repeat", 150000}});
  auto deep = run(client.get("/api/hostile"));
  EXPECT_EQ(deep.status, 200);
  EXPECT_EQ(deep.body.size(), 150000u);
  // A body that cannot be decoded does not fail the request: the status and the raw text are kept,
  // and data is null.
  EXPECT_TRUE(deep.data.is_null());
  // The same depth closed again is valid JSON, which a parser would build and a copy recurse into.
  answerNext({{"body", std::string(150000, '[') + std::string(150000, ']')}});
  auto closed = run(client.get("/api/hostile"));
  EXPECT_EQ(closed.status, 200);
  EXPECT_EQ(closed.body.size(), 300000u);
  EXPECT_TRUE(closed.data.is_null());
  // At the limit it is an ordinary answer.
  answerNext({{"body", std::string(128, '[') + std::string(128, ']')}});
  EXPECT_TRUE(run(client.get("/api/hostile")).data.is_array());
  // Half an emoji in one field does not cost the rest of the page.
  answerNext({{"body", R"({"messages":[{"text":"ok"},{"text":"cut \ud83d"}]})"}});
  auto page = run(client.get("/api/hostile"));
  ASSERT_EQ(page.data["messages"].size(), 2u);
  // An unpaired high surrogate has no valid UTF-8 form, so the replacement character U+FFFD, the
  // bytes EF BF BD, takes its place.
  EXPECT_EQ(page.data["messages"][1]["text"], "cut \xEF\xBF\xBD");
}

// The receive limit re-arms with every chunk; only the total deadline ends a trickled body.
TEST_F(HttpHostileAnswerTest, ATrickledBodyEndsAtTheTotalDeadline) {
  Client client({server_->url()});
  // 402 bytes in pieces of 4 make 101 chunks, about 2 s at 20 ms each. Every gap is far below the
  // 1500 ms receive limit, while the whole body runs well past the 600 ms total.
  answerNext({{"body", std::string(400, ' ') + "{}"}, {"chunkBytes", 4}, {"chunkMs", 20}});
  RequestOptions o;
  o.receiveTimeout = 1500ms;
  o.totalTimeout = 600ms;
  auto f = failureOf(client.get("/api/hostile", o));
  EXPECT_EQ(f.kind, FailureKind::receiveTimeout) << f.text();
  // Both limits report the same kind, so the message has to show that the total one ended the
  // request.
  EXPECT_NE(f.message.find("did not finish within 600 ms"), std::string::npos) << f.text();
}

TEST_F(HttpHostileAnswerTest, BodiesLargerThanTheCapAreRefused) {
  Client client({server_->url()});
  RequestOptions o;
  o.maxBodyBytes = 64 * 1024;
  // Announced by Content-Length: refused before the body is read.
  answerNext({{"body", std::string(1024, 'x')}, {"repeat", 1024}});
  // The body is 1024 times 1024 bytes, sixteen times the cap.
  auto announced = failureOf(client.get("/api/hostile", o));
  EXPECT_EQ(announced.kind, FailureKind::unknown);
  EXPECT_NE(announced.message.find("larger than 65536 bytes"), std::string::npos) << announced.text();
  // Chunked without a length: refused once what arrived passes the cap.
  answerNext({{"body", std::string(1024, 'x')}, {"repeat", 256}, {"chunkBytes", 8192}, {"chunkMs", 1}});
  // Eight chunks of 8192 bytes add up to exactly 65536, which is still allowed; the ninth passes
  // the cap.
  auto streamed = failureOf(client.get("/api/hostile", o));
  EXPECT_NE(streamed.message.find("larger than 65536 bytes"), std::string::npos) << streamed.text();
  // At the cap it is an ordinary answer.
  answerNext({{"body", std::string(1024, 'x')}, {"repeat", 64}});
  EXPECT_EQ(run(client.get("/api/hostile", o)).body.size(), 64u * 1024);
}

TEST_F(HttpHostileAnswerTest, RedirectsAreFollowedOnlyWithinTheOrigin) {
  Client client({server_->url()});
  answerNext({{"status", 302}, {"location", "/api/dev/echo?hop=1"}});
  auto same = run(client.get("/api/hostile"));
  EXPECT_EQ(same.status, 200);
  // The echoed query shows that the redirect was followed with the query of its Location intact.
  EXPECT_EQ(same.data["query"]["hop"], "1");
  // Another origin (here another port): the 3xx is the answer, a failure like any non-2xx.
  const testsupport::RefusingLoopbackPort elsewhere;
  answerNext({{"status", 302}, {"location", elsewhere.url() + "/api/dev/echo"}});
  auto other = failureOf(client.get("/api/hostile"));
  // Nothing listens on the other port, so following the redirect would have produced a connection
  // error instead of this kind.
  EXPECT_EQ(other.kind, FailureKind::badResponse) << other.text();
  EXPECT_EQ(other.status(), 302);
}

TEST(HttpPathSegment, EscapesAnIdIntoExactlyOneSegment) {
  struct Case {
    const char* id;
    const char* segment;
  } cases[] = {{"c1", "c1"},           {"a/b", "a%2Fb"},     {"...", "..."},         {".a", ".a"},
               {"?x=1#y", "%3Fx%3D1%23y"}, {"50%", "50%25"}, {"a b", "a%20b"},       {"..%2F", "..%252F"}};
  // The percent sign is escaped as well, so an id that already looks encoded survives one
  // decoding: "..%2F" becomes "..%252F". Names such as "..." or ".a" merely contain dots and pass
  // unchanged.
  for (const auto& c : cases) EXPECT_EQ(pathSegment(c.id), c.segment) << c.id;
}

TEST(HttpDotSegment, OnlyAWholeSegmentOfOneOrTwoDotsInThePathCounts) {
  // Dots count in plain or percent-encoded form, in either letter case. An encoded slash does not
  // split a segment, so "..%2Fb" is one ordinary name, and dots in the host, the query or the
  // fragment are ignored.
  struct Case {
    const char* url;
    bool dot;
  } cases[] = {{"/api/media/files/../../auth/logout", true},
               {"/api/media/files/%2e%2E/auth", true},
               {"/api/a/.%2e/b", true},
               {"/api/a/./b", true},
               {"/api/a/..", true},
               {"http://127.0.0.1:8787/api/%2E/x", true},
               {"/api/media/files/f1.png", false},
               {"/api/a/.../b", false},
               {"/api/a/%2e%2e%2e/b", false},
               {"/.well-known/x", false},
               {"/api/a/..b/c", false},
               {"/api/a/..%2Fb", false},
               {"/api/a?next=../b", false},
               {"/api/a#../b", false},
               {"http://../x", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(hasDotSegment(c.url), c.dot) << c.url;
}

// An escaped dot segment is no protection: the URL parser decodes "%2E" and drops the segment,
// so "/api/conversations/%2E%2E/me-state" would ask for "/api/me-state". Such ids are refused,
// and so is any request whose path has such a segment, before it is sent.
TEST_F(HttpClientTest, DotAndEmptyIdsAreRefusedBeforeAnyRequest) {
  Client client({server_->url()});
  // Empties the server's request log, so an echo entry found later can come only from the request
  // that should have been refused.
  run(client.post("/api/dev/reset-log"));
  // With the segment resolved, this path would become "/api/dev/echo", which is the entry the loop
  // below looks for.
  auto refused = failureOf(client.get("/api/dev/hostile/%2E%2E/echo"));
  EXPECT_EQ(refused.kind, FailureKind::unknown) << refused.text();
  EXPECT_EQ(refused.message, "The request URL has a dot segment");
  const auto log = run(client.get("/api/dev/requests"));
  for (const auto& r : log.data["requests"])
    EXPECT_NE(r["path"], "/api/dev/echo") << "the escaped dot segment reached another path";
  // Escaping cannot help these ids: an empty one leaves no segment at all, and the dot forms are
  // dropped even when encoded. They must therefore throw.
  for (const char* id : {"", ".", ".."}) {
    SCOPED_TRACE(std::string("id '") + id + "'");
    EXPECT_THROW(pathSegment(id), InvalidPathSegment);
  }
}

}  // namespace
}  // namespace platform::http
