// Platform capabilities go through the plug-ins' method channels: what a caller gets for each
// answer the platform side can give.
#include "application/core/common/platform_channels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/method_channel.h"
#include "platform/async/async.h"

using vantrel::setClipboardText;

namespace {

TEST(PlatformChannels, TheClipboardCopyReportsWhatThePlugInAnswered) {
  struct Case {
    const char* name;
    bool handler;
    engine::MethodResponse::Kind answer;
    bool copied;
  };
  // The last row installs no handler, so its answer kind comes from the channel itself and the
  // row's own value is never sent.
  const Case cases[] = {
      {"copied", true, engine::MethodResponse::Kind::success, true},
      {"platform failure", true, engine::MethodResponse::Kind::error, false},
      {"plug-in without a platform side", false, engine::MethodResponse::Kind::notImplemented, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LocalMessenger messenger;
    engine::MethodChannel channel(messenger, vantrel::platformChannelName("clipboard"));
    // Declared outside the handler, which captures it by reference, so the call can be inspected
    // after the copy has finished.
    std::optional<engine::MethodCall> seen;
    if (c.handler) {
      channel.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        seen = call;
        if (c.answer == engine::MethodResponse::Kind::success) result->success(true);
        else result->error("no_clipboard", "No clipboard");
      });
    }
    // Has to come before the copy, which takes no messenger argument and finds it through this
    // setting.
    vantrel::setPlatformMessenger(&messenger);
    EXPECT_EQ(platform::blockOn(setClipboardText("tok-1")), c.copied);
    // The messenger dies at the end of this pass, so the pointer is cleared first. This also
    // leaves no messenger set for the checks after the loop.
    vantrel::setPlatformMessenger(nullptr);
    if (c.handler) {
      ASSERT_TRUE(seen.has_value());
      EXPECT_EQ(seen->method, "setText");
      EXPECT_EQ(seen->arguments, (engine::Value{{"text", "tok-1"}}));
    }
  }
  // No messenger at all (a process without the runner): nothing is copied, nothing waits.
  EXPECT_FALSE(platform::blockOn(setClipboardText("x")));
  // The caller gets an ordinary response here, so a missing messenger can be handled like a
  // plug-in that does not implement the method.
  EXPECT_EQ(platform::blockOn(vantrel::invokePlatformMethod("screen_retriever", "getPrimaryDisplay")).kind,
            engine::MethodResponse::Kind::notImplemented);
}

}  // namespace
