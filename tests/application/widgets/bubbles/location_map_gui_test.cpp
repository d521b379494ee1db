// A location message on a real chat page draws its street map from the tile service the setting
// names (the devserver here), with the app's User-Agent, and the pin on the point.
#include <gtest/gtest.h>

#include "application/core/pets/location_map.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/models/common/json_time.h"
#include "platform/prefs/preferences.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;

// Points the map tile setting at the devserver for one test. The base SetUp runs first because
// server_ belongs to it, and TearDown removes the key before the base is torn down, since the
// preferences are one instance for the whole process and a later test would otherwise read this
// server's address.
class LocationMapGuiTest : public testsupport::PickerChatTest {
 protected:
  void SetUp() override {
    PickerChatTest::SetUp();
    platform::prefs::Preferences::instance().setString(kMapTileBaseUrlKey, server_->url() + "/tiles");
  }
  // Sends the location through the devserver's own route as the demo2 account, not through the
  // open screen, so the page has to receive it. The id from the ack is what finds the row
  // afterwards.
  std::string peerShares(const std::string& conv, nlohmann::json location) {
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "location"}, {"location", location}}}});
    return ack["message"]["id"];
  }
  // The message reaches the list some time after the send, so each pass looks the row up afresh. A
  // GTK widget that has had no allocation reports a width of 1, hence the test for more than 1
  // before a caller plans at that width. On a timeout the result can be null, which the callers
  // assert on.
  MessageBubbleRow* bubbleOf(ChatScreen& screen, const std::string& id) {
    MessageBubbleRow* bubble = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      auto* w = screen.list().rowOf(id);
      auto* row = w ? chatMessageRowOf(*w) : nullptr;
      bubble = row ? &row->bubble() : nullptr;
      return bubble != nullptr && bubble->get_allocated_width() > 1;
    }));
    return bubble;
  }
  static std::vector<std::string> textsOf(const BubbleLayout& layout) {
    std::vector<std::string> out;
    for (const auto& op : layout.ops)
      if (op.kind == BubblePaintOp::text && op.layout.layout) out.push_back(pango_layout_get_text(op.layout.layout.get()));
    return out;
  }
  void TearDown() override {
    platform::prefs::Preferences::instance().remove(kMapTileBaseUrlKey);
    PickerChatTest::TearDown();
  }
};

TEST_F(LocationMapGuiTest, ALocationDrawsItsTilesAndPin) {
  const auto conv = newGroup("places");
  auto& screen = openScreen(conv);
  const std::string id =
      peerShares(conv, {{"lat", 47.4870}, {"lng", 19.0580}, {"label", "Central Market Hall"}});
  MessageBubbleRow* bubble = bubbleOf(screen, id);
  ASSERT_NE(bubble, nullptr);
  const auto layout = bubble->layoutAt(bubble->get_allocated_width());
  ASSERT_TRUE(layout);
  std::vector<BubbleImageRequest> tiles;
  for (const auto& r : layout->images)
    if (r.source.find("/tiles/14/") != std::string::npos) tiles.push_back(r);
  // 240 x 140 around a point inside a tile needs one to four tiles.
  ASSERT_GE(tiles.size(), 1u);
  // The map is smaller than a tile on both axes, so it crosses at most one tile edge each way: two
  // columns by two rows.
  ASSERT_LE(tiles.size(), 4u);
  auto& store = *screen.bubbles().images;
  // A lookup gives null until its picture is decoded, so every pass asks again and stops at the
  // first tile still on its way.
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& t : tiles)
      if (!store.lookup(t)) return false;
    return true;
  }));
  const auto requests = server_->call("GET", "/api/dev/tile-requests")["requests"];
  ASSERT_GE(requests.size(), tiles.size());
  // This goes through every tile request the server logged, so a fetch at another zoom or with
  // another User-Agent fails here even if the page drew the right tiles.
  for (const auto& r : requests) {
    EXPECT_EQ(r["z"], 14);
    EXPECT_EQ(r["userAgent"], kMapTileUserAgent);
    EXPECT_FALSE(r["authorization"].get<bool>()) << "a tile never carries the server's bearer";
  }
  shot("bubbles", "location_map");
}

TEST_F(LocationMapGuiTest, ARunningShareCountsDown) {
  const auto conv = newGroup("live");
  auto& screen = openScreen(conv);
  // Just over a minute left: "0:01" now, "0:00" within about a second.
  const auto expires = nowTimestamp() + std::chrono::milliseconds(61'500);
  const std::string id = peerShares(conv, {{"lat", 47.4870},
                                           {"lng", 19.0580},
                                           {"isLive", true},
                                           {"sessionId", "s1"},
                                           {"expiresAt", formatIsoTime(expires)}});
  MessageBubbleRow* bubble = bubbleOf(screen, id);
  ASSERT_NE(bubble, nullptr);
  // Plans again on each call, because the text changes with the time while the message stays the
  // same.
  auto shows = [&](const std::string& text) {
    const auto layout = bubble->layoutAt(bubble->get_allocated_width());
    if (!layout) return false;
    const auto texts = textsOf(*layout);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  // The label counts whole minutes, rounded down: 61.5 s left reads 0:01, and 0:00 once less than
  // 60 s remain. The row therefore has to arrive and be read within 1.5 s of computing the expiry.
  EXPECT_TRUE(shows("Live until 0:01"));
  ASSERT_TRUE(pumpUntil([&] { return shows("Live until 0:00"); }));
}

}  // namespace
}  // namespace vantrel
