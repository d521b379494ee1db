// Start-up work held for home's first frame: held only while a root view that shows home is
// attached, and released by home's frame, by the view going, or at the latest by the limit.
#include "application/core/shell/home_first_frame.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/async/async.h"

using namespace vantrel;

namespace {

void drainMainContext() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(HomeFirstFrame, HeldWorkWaitsForTheEndOfTheHoldWhicheverWayItComes) {
  struct Case {
    const char* name;
    bool host;
    std::function<void(platform::FakeClock&)> end;  // none: nothing was held
  };
  const Case cases[] = {
      {"without a view that shows home", false, {}},
      {"home's frame", true, [](platform::FakeClock&) { endHomeFirstFrameHold(); }},
      {"the view going", true, [](platform::FakeClock&) { setHomeFirstFrameHost(false); }},
      {"the limit", true, [](platform::FakeClock& clock) { clock.advance(kHomeFirstFrameHoldLimit); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedFakeClock clock;
    setHomeFirstFrameHost(c.host);
    holdUntilHomeFirstFrame();
    auto waiting = afterHomeFirstFrame();
    drainMainContext();
    EXPECT_EQ(homeFirstFrameHeld(), c.host);
    EXPECT_EQ(waiting.isDone(), !c.host);
    if (c.end) {
      clock.advance(kHomeFirstFrameHoldLimit - std::chrono::milliseconds(1));
      drainMainContext();
      EXPECT_FALSE(waiting.isDone()) << "released before its end";
      c.end(clock);
      EXPECT_FALSE(homeFirstFrameHeld());
      drainMainContext();
      EXPECT_TRUE(waiting.isDone());
    }
    setHomeFirstFrameHost(false);
  }
}

}  // namespace
