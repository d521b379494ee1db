// The live-location banner's map thumbnail and mini map, and the full map a tap opens, on a real
// chat page against the devserver: tiles come from the tile services the settings name (the
// devserver here) and never carry the server's bearer; the device's position is a fake source.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/pets/device_location.h"
#include "application/core/pets/live_location_mini_map.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "application/screens/media_viewer/location_viewer_screen.h"
#include "application/widgets/pets/live_location_map_view.h"
#include "application/widgets/pets/live_location_mini_map_overlay.h"
#include "application/widgets/pets/live_location_thumb.h"
#include "platform/prefs/preferences.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

// The device's position, moved by the test.
class MovableLocation : public vantrel::DeviceLocationSource {
 public:
  vantrel::PositionFix fix{.lat = 47.5012, .lng = 19.0456, .accuracy = 20};
  platform::Task<vantrel::PositionFix> currentFix() override { co_return fix; }
  platform::Subscription watch(std::function<void(const vantrel::PositionFix&)> onFix) override {
    watchers_.push_back(std::move(onFix));
    const std::size_t i = watchers_.size() - 1;
    return platform::Subscription([this, i] { watchers_[i] = nullptr; });
  }
  void moveTo(double lat, double lng) {
    fix.lat = lat;
    fix.lng = lng;
    for (auto& w : watchers_)
      if (w) w(fix);
  }

 private:
  std::vector<std::function<void(const vantrel::PositionFix&)>> watchers_;
};

class ChatLiveLocationGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatLiveLocationGuiTest() : ChatPageTest(720, 900) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    platform::prefs::Preferences::instance().remove(vantrel::kLiveMiniMapHeightFractionKey);
    location_ = std::make_shared<MovableLocation>();
    platform::state::notifierOf(*container_, vantrel::deviceLocationSourceProvider).set(location_);
    vantrel::ensureFeaturesRegistered();
    nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "ChatLiveLocationHome");
  }
  void TearDown() override {
    nav_.reset();
    platform::prefs::Preferences::instance().remove(vantrel::kLiveMiniMapHeightFractionKey);
    ChatPageTest::TearDown();
  }
  vantrel::ChatScreen& openScreen(const std::string& conv) {
    open(conv);
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    nav_->stack().add(*screen_, "chat");
    nav_->stack().set_visible_child(*screen_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *screen_;
  }
  // A live share started by `email` at the point; its session id.
  std::string startShare(const std::string& email, const std::string& conv, double lat, double lng) {
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", email},
                              {"event", "location:live:start"},
                              {"payload", {{"conversationId", conv}, {"durationSec", 900}, {"lat", lat}, {"lng", lng},
                                           {"accuracy", 12}}}});
    return ack["sessionId"].get<std::string>();
  }
  void peerSends(const std::string& event, json payload) {
    server_->call("POST", "/api/dev/chat/as-user", {{"email", "demo2@example.com"}, {"event", event}, {"payload", payload}});
  }
  json tileRequests() { return server_->call("GET", "/api/dev/tile-requests")["requests"]; }
  const vantrel::LiveLocationMiniMapState& mini() { return container_->read(vantrel::liveLocationMiniMapProvider); }
  static vantrel::LocationViewerScreen* topViewer() {
    auto* top = vantrel::appNavigator().top();
    return top ? dynamic_cast<vantrel::LocationViewerScreen*>(top->widget) : nullptr;
  }
  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }

  std::shared_ptr<MovableLocation> location_;
  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
};

TEST_F(ChatLiveLocationGuiTest, APeersShareShowsItsThumbnailAndItsMiniMapFollowsItUntilItEnds) {
  signIn();
  const auto conv = newGroup("live map");
  peerSays(conv, "coming");
  auto& screen = openScreen(conv);
  server_->call("POST", "/api/dev/tile-requests/clear", json::object());
  const auto session = startShare("demo2@example.com", conv, 47.4900, 19.0400);
  auto& banner = screen.liveLocationBanner();
  ASSERT_TRUE(pumpUntilDone([&] { return banner.titles().size() == 1; }));
  // The round thumbnail: zoom-14 street tiles keyed by the position.
  auto* thumb = banner.thumb(0);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->key(), "pin_47.49000_19.04000");
  ASSERT_TRUE(pumpUntilDone([&] { return thumb->tilesLoaded(); }));
  ASSERT_NE(banner.miniMapChip(0), nullptr);
  EXPECT_EQ(banner.miniMapChip(0)->get_label(), "Mini map");
  EXPECT_EQ(banner.stopChip(0), nullptr);

  // The chip opens the mini map over this chat, 28 % of the window high.
  banner.miniMapChip(0)->clicked();
  ASSERT_TRUE(mini().open);
  const std::string id = *mini().messageId;
  auto& overlay = screen.miniMap();
  ASSERT_TRUE(pumpUntilDone([&] { return overlay.shown() && overlay.mapView() && overlay.mapView()->tilesLoaded(); }));
  auto* map = overlay.mapView();
  EXPECT_NEAR(overlay.get_allocated_height(), window_->get_allocated_height() * 0.28, 2);
  EXPECT_NEAR(map->sharedPoint()->lat, 47.49, 1e-9);
  EXPECT_EQ(map->zoom(), 15);
  EXPECT_TRUE(map->following());
  // Another member's share: the viewer's own position shows as the blue dot with its circle.
  ASSERT_TRUE(pumpUntilDone([&] { return map->blueDotShown(); }));
  EXPECT_TRUE(map->accuracyCircleShown());
  shot("chat_live_mini_map");
  // The strip is as tall as it says, at the very top, and the header comes right under it.
  EXPECT_EQ(overlay.get_allocation().get_y(), 0);
  const auto children = screen.get_children();
  ASSERT_GE(children.size(), 2u);
  EXPECT_EQ(children[0], &overlay);
  EXPECT_EQ(children[1]->get_allocation().get_y(), overlay.get_allocated_height());

  // Every tile, the thumbnail's and the map's, came without the server's bearer.
  const auto requests = tileRequests();
  bool zoom14 = false, zoom15 = false;
  for (const auto& r : requests) {
    EXPECT_FALSE(r["authorization"].get<bool>()) << r.dump();
    EXPECT_EQ(r["userAgent"], vantrel::kMapTileUserAgent);
    zoom14 = zoom14 || r["z"] == 14;
    zoom15 = zoom15 || r["z"] == 15;
  }
  EXPECT_TRUE(zoom14 && zoom15);

  // A new position: the thumbnail draws a new picture and the camera follows the pin.
  peerSends("location:live:update", {{"sessionId", session}, {"lat", 47.4950}, {"lng", 19.0500}});
  ASSERT_TRUE(pumpUntilDone([&] { return thumb->key() == "pin_47.49500_19.05000"; }));
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(map->center().lat - 47.495) < 1e-9; }));
  // Dragging the map stops the following; the next position moves the pin only.
  map->panBy(40, 0);
  EXPECT_FALSE(map->following());
  const auto dragged = map->center();
  peerSends("location:live:update", {{"sessionId", session}, {"lat", 47.4960}, {"lng", 19.0510}});
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(map->sharedPoint()->lat - 47.496) < 1e-9; }));
  EXPECT_DOUBLE_EQ(map->center().lat, dragged.lat);

  // Satellite imagery comes from its own service, row before column.
  server_->call("POST", "/api/dev/tile-requests/clear", json::object());
  map->styleButton().clicked();
  EXPECT_TRUE(map->satellite());
  EXPECT_EQ(map->styleButton().get_tooltip_text(), "Standard map");
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& asked = map->tileRequests();
    return !asked.empty() && asked.front().source.find("/satellite/ArcGIS/") != std::string::npos && map->tilesLoaded();
  }));
  int satellite = 0;
  for (const auto& r : tileRequests()) {
    EXPECT_FALSE(r["authorization"].get<bool>()) << r.dump();
    satellite += r["layer"] == "satellite";
  }
  EXPECT_GT(satellite, 0);

  // The handle: dragging down makes it taller, up to half the window; the height is kept.
  overlay.resizeBy(10000, window_->get_allocated_height());
  EXPECT_DOUBLE_EQ(mini().heightFraction, 0.5);
  EXPECT_DOUBLE_EQ(*platform::prefs::Preferences::instance().getDouble(vantrel::kLiveMiniMapHeightFractionKey), 0.5);
  overlay.resizeBy(-10000, window_->get_allocated_height());
  EXPECT_DOUBLE_EQ(mini().heightFraction, 0.18);
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(overlay.get_allocated_height() - window_->get_allocated_height() * 0.18) < 2; }));

  // The chip again closes it; once more opens it; the share's end closes it by itself.
  banner.miniMapChip(0)->clicked();
  EXPECT_FALSE(mini().open);
  ASSERT_TRUE(pumpUntilDone([&] { return !overlay.shown(); }));
  banner.miniMapChip(0)->clicked();
  ASSERT_TRUE(mini().shows(conv, id));
  peerSends("location:live:stop", {{"sessionId", session}});
  ASSERT_TRUE(pumpUntilDone([&] { return !mini().open && !overlay.shown() && banner.titles().empty(); }));
}

TEST_F(ChatLiveLocationGuiTest, ATapOpensTheFullMapALongPressJumpsAndStopClosesTheMiniMap) {
  signIn();
  const auto conv = newGroup("own share");
  peerSays(conv, "where are you?");
  auto& screen = openScreen(conv);
  // The user's own share from this account (as another device of it would start it).
  startShare("demo1@example.com", conv, 47.5000, 19.0400);
  auto& banner = screen.liveLocationBanner();
  ASSERT_TRUE(pumpUntilDone([&] { return banner.titles().size() == 1 && banner.stopChip(0); }));
  banner.miniMapChip(0)->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.miniMap().shown() && screen.miniMap().mapView(); }));

  // A tap on the card opens the full map page of the message.
  banner.tapRow(0);
  ASSERT_TRUE(pumpUntilDone([] { return topViewer() != nullptr; }));
  auto& full = topViewer()->mapView();
  ASSERT_TRUE(pumpUntilDone([&] { return full.tilesLoaded() && full.myPosition().has_value(); }));
  // The own running share: the pin sits on the device's own fix, with no blue dot and no circle.
  EXPECT_NEAR(full.sharedPoint()->lat, 47.5012, 1e-9);
  EXPECT_FALSE(full.blueDotShown());
  EXPECT_FALSE(full.accuracyCircleShown());
  EXPECT_EQ(full.infoLines(), (std::vector<std::string>{"Live location", "47.501200, 19.045600", "GPS accuracy \u00B112 m"}));
  EXPECT_TRUE(full.centerOnMeButton().get_visible());
  location_->moveTo(47.5030, 19.0470);
  ASSERT_TRUE(pumpUntilDone([&] { return std::abs(full.sharedPoint()->lat - 47.503) < 1e-9; }));
  EXPECT_NEAR(full.center().lat, 47.503, 1e-9) << "the camera follows the pin";
  // Centre on me: following ends and the camera goes to the own position at zoom 16.
  full.centerOnMeButton().clicked();
  EXPECT_FALSE(full.following());
  EXPECT_EQ(full.zoom(), 16);
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& asked = full.tileRequests();
    return !asked.empty() && asked.front().source.find("/tiles/16/") != std::string::npos && full.tilesLoaded();
  }));
  shot("location_viewer_full");
  full.closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topViewer() == nullptr; }));

  // A long press goes to the message; Stop closes the mini map and ends the share.
  banner.longPressRow(0);
  banner.stopChip(0)->clicked();
  EXPECT_FALSE(mini().open);
  ASSERT_TRUE(pumpUntilDone([&] { return banner.titles().empty(); }));
  EXPECT_FALSE(screen.miniMap().shown());
}

}  // namespace

namespace {

// A shared location's own bubble opens the same full map page: the point the message names, and
// the map's close leaves the page.
TEST_F(ChatLiveLocationGuiTest, ATapOnALocationBubbleOpensItsFullMap) {
  signIn();
  const auto conv = newGroup("meeting point");
  auto ack = server_->call("POST", "/api/dev/chat/as-user",
                           {{"email", "demo2@example.com"},
                            {"event", "message:send"},
                            {"payload", {{"conversationId", conv},
                                         {"type", "location"},
                                         {"location", {{"lat", 47.4979}, {"lng", 19.0402}, {"label", "Deák tér"}}}}}});
  const std::string id = ack["message"]["id"].get<std::string>();
  openScreen(conv);
  std::optional<std::array<double, 2>> at;
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return false;
    for (const auto& h : b->layoutAt(b->get_allocated_width())->hits)
      if (h.kind == vantrel::BubbleHit::media) at = std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
    return at.has_value();
  }));
  ASSERT_TRUE(bubbleOf(id)->activateAt((*at)[0], (*at)[1]));
  ASSERT_TRUE(pumpUntilDone([] { return topViewer() != nullptr; }));
  auto& full = topViewer()->mapView();
  ASSERT_TRUE(pumpUntilDone([&] { return full.sharedPoint().has_value(); }));
  EXPECT_NEAR(full.sharedPoint()->lat, 47.4979, 1e-9);
  EXPECT_NEAR(full.sharedPoint()->lng, 19.0402, 1e-9);
  full.closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topViewer() == nullptr; }));
}

}  // namespace
