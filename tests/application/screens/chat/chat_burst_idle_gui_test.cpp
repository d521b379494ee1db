// An open chat after a burst of incoming messages: once the rows have entered and the list has
// followed them down, nothing on the page keeps the frame clock ticking.
#include <gdk/gdk.h>

#include "support/tick_census.h"
#include "tests/application/screens/chat/chat_screen_gui_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using namespace chat_screen_gui;

namespace {

std::string burstIdleTicks(const std::vector<std::string>& ticks) {
  std::string out;
  for (const auto& t : ticks) out += (out.empty() ? "" : ", ") + t;
  return out;
}

TEST_F(ChatScreenGuiTest, AfterABurstOfIncomingMessagesNoTickOutlivesItsAnimation) {
  signIn();
  const auto conv = seededChat(30);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.bodyPage() == "list" && atNewestEnd(); }));

  const json burst = server_->call("POST", "/api/dev/chat/burst",
                                   {{"conversationId", conv}, {"email", "demo2@example.com"}, {"count", 300}, {"text", "burst"}});
  ASSERT_EQ(burst["ids"].size(), 300u);
  const std::string last = burst["ids"].back();
  ASSERT_TRUE(pumpUntilDone([&] { return rowText(last) == "burst 300"; }));
  ASSERT_TRUE(pumpUntilDone([&] { return atNewestEnd(); }));

  // The entrances and the scroll end on their own: then every tick on the page has gone.
  const bool settled = pumpUntilDone([&] { return testsupport::ticksUnder(GTK_WIDGET(window_->gobj())).empty(); });
  EXPECT_TRUE(settled) << "still ticking: " << burstIdleTicks(testsupport::ticksUnder(GTK_WIDGET(window_->gobj())));

  // And GTK's own ticks (a style animation) end too. A frame has an update phase whenever
  // anything at all still ticks; an animation set off late (a receipt arriving on a loaded
  // machine) ticks for a while and stops, one that outlives its animation ticks in every frame.
  // So the frames asked for now reach three in a row with no update phase.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_->gobj()));
  ASSERT_NE(clock, nullptr);
  int updates = 0, frames = 0;
  const gulong onUpdate = g_signal_connect(clock, "update", G_CALLBACK(+[](GdkFrameClock*, gpointer n) {
                                             ++*static_cast<int*>(n);
                                           }),
                                           &updates);
  const gulong onAfterPaint = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer n) {
                                                 ++*static_cast<int*>(n);
                                               }),
                                               &frames);
  int quiet = 0;
  std::string ticking;
  for (int want = 1; want <= 180 && quiet < 3; ++want) {
    const int before = updates;
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    ASSERT_TRUE(pumpUntilDone([&] { return frames >= want; }));
    if (updates == before) {
      ++quiet;
    } else {
      quiet = 0;
      ticking = burstIdleTicks(testsupport::ticksUnder(GTK_WIDGET(window_->gobj())));
    }
  }
  g_signal_handler_disconnect(clock, onUpdate);
  g_signal_handler_disconnect(clock, onAfterPaint);
  EXPECT_EQ(quiet, 3) << "a tick outside the app's own widgets still runs, " << updates << " update phases in "
                      << frames << " frames; the app's ticks then: " << ticking;
  EXPECT_EQ(rowText(last), "burst 300");
}

}  // namespace
