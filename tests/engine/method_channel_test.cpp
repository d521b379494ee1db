/*
 * Checks method calls and their replies at three levels: the text envelopes of the codec, channels
 * joined by a local messenger, and a single result object. A call is encoded, reaches the handler
 * registered under the channel's name, and its reply comes back later through the main loop, so
 * the tests have to run that loop to see it. A call that nobody answers ends as notImplemented,
 * not as an error.
 */
#include "engine/method_channel.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

// Runs the default main context until `done` or a generous limit.
template <class F>
void iterateUntil(F done) {
  // Five seconds, in the microseconds of the monotonic clock. Running out of time is silent, so
  // the caller checks the outcome.
  gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

// Makes an asynchronous call look synchronous by running the loop until the callback fills the
// local. On a timeout the expectation fails, and the returned error lets the test continue without
// reading an empty optional.
engine::MethodResponse invoke(engine::MethodChannel& channel, const std::string& method, engine::Value args) {
  std::optional<engine::MethodResponse> got;
  channel.invokeMethod(method, std::move(args), [&](engine::MethodResponse r) { got = std::move(r); });
  EXPECT_FALSE(got) << "replies arrive through the loop, never inside the call";
  iterateUntil([&] { return got.has_value(); });
  EXPECT_TRUE(got);
  return got.value_or(engine::MethodResponse::error("timeout", "no reply"));
}

TEST(MethodChannel, CodecEnvelopes) {
  auto call = engine::codec::decodeCall(engine::codec::encodeCall({"show", {{"title", "T"}}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->method, "show");
  EXPECT_EQ(call->arguments["title"], "T");
  EXPECT_FALSE(engine::codec::decodeCall("not json"));
  // Valid JSON, but it names no method, so it is no call either.
  EXPECT_FALSE(engine::codec::decodeCall(R"({"args":1})"));

  auto ok = engine::codec::decodeResponse(engine::codec::encodeSuccess({1, 2}));
  EXPECT_EQ(ok.kind, engine::MethodResponse::Kind::success);
  EXPECT_EQ(ok.result, engine::Value({1, 2}));
  auto err = engine::codec::decodeResponse(engine::codec::encodeError("bad_args", "Expected map arguments", nullptr));
  EXPECT_EQ(err.kind, engine::MethodResponse::Kind::error);
  EXPECT_EQ(err.errorCode, "bad_args");
  EXPECT_EQ(err.errorMessage, "Expected map arguments");
  // No reply at all means notImplemented, while a reply that cannot be parsed, as on the next
  // line, is an error.
  EXPECT_EQ(engine::codec::decodeResponse(std::nullopt).kind, engine::MethodResponse::Kind::notImplemented);
  EXPECT_EQ(engine::codec::decodeResponse("{]").kind, engine::MethodResponse::Kind::error);
}

TEST(MethodChannel, CallsCrossTheMessengerByCopy) {
  engine::LocalMessenger messenger;
  engine::MethodChannel server(messenger, "one.brennic.vantrel/test");
  // Client and server meet only through the shared messenger and the same channel name.
  engine::MethodChannel client(messenger, "one.brennic.vantrel/test");
  engine::Value seenArgs;
  server.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
    seenArgs = call.arguments;
    if (call.method == "echo")
      result->success(call.arguments);
    else if (call.method == "fail")
      result->error("boom", "It failed", {{"why", "test"}});
    // Any other method: the result is dropped unanswered.
  });

  // The nested null, the quote and the newline would show a loss or a wrong escape in the
  // encoding.
  engine::Value args = {{"list", {1, "two", nullptr}}, {"text", "a\"b\n"}};
  auto echoed = invoke(client, "echo", args);
  EXPECT_EQ(echoed.kind, engine::MethodResponse::Kind::success);
  EXPECT_EQ(echoed.result, args);

  auto failed = invoke(client, "fail", nullptr);
  EXPECT_EQ(failed.errorCode, "boom");
  EXPECT_EQ(failed.errorDetails["why"], "test");

  // The handler lets this result go out of scope unanswered, and the caller still gets a reply.
  EXPECT_EQ(invoke(client, "unknown", nullptr).kind, engine::MethodResponse::Kind::notImplemented);

  engine::MethodChannel nobody(messenger, "one.brennic.vantrel/nobody");
  // A name without a handler looks the same to the caller as a method left unanswered.
  EXPECT_EQ(invoke(nobody, "x", nullptr).kind, engine::MethodResponse::Kind::notImplemented);
}

TEST(MethodChannel, SecondReplyIsDropped) {
  int replies = 0;
  {
    engine::MethodResult result([&](std::optional<std::string>) { ++replies; });
    result.success(true);
    result.success(false);
    EXPECT_TRUE(result.replied());
  }
  // Counted after the inner scope ends, so it also shows that destroying an answered result sends
  // nothing more.
  EXPECT_EQ(replies, 1);
}

}  // namespace
