// Car mode on a real chat page: the quick replies above the composer send through the chat, one
// at a time, and fold to a pill; the altitude bubble shows the device's altitude and speed from
// a fake location source, publishes them for the presence ping, and keeps where it was dragged.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pets/device_location.h"
#include "platform/async/completer.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

namespace fs = std::filesystem;

class DrivingLocation : public vantrel::DeviceLocationSource {
 public:
  vantrel::PositionFix fix{.lat = 47.5, .lng = 19.04, .altitude = 312.4, .accuracy = 8, .speed = 5};  // 18 km/h
  bool refuse = false;
  int asked = 0;
  platform::Task<vantrel::PositionFix> currentFix() override {
    ++asked;
    if (refuse) throw std::runtime_error("refused");
    co_return fix;
  }
  platform::Subscription watch(std::function<void(const vantrel::PositionFix&)> onFix) override {
    watcher_ = std::move(onFix);
    return platform::Subscription([this] { watcher_ = nullptr; });
  }
  void drive(double altitude, double speedMps) {
    fix.altitude = altitude;
    fix.speed = speedMps;
    if (watcher_) watcher_(fix);
  }
  bool watched() const { return static_cast<bool>(watcher_); }

 private:
  std::function<void(const vantrel::PositionFix&)> watcher_;
};

class ChatCarModeGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatCarModeGuiTest() : ChatPageTest(720, 900) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(prefsDir_.path());
    std::error_code ec;
    fs::remove(vantrel::carReadingPrefsFile(), ec);
    location_ = std::make_shared<DrivingLocation>();
    platform::state::notifierOf(*container_, vantrel::deviceLocationSourceProvider).set(location_);
  }
  void TearDown() override {
    closePage();
    std::error_code ec;
    fs::remove(vantrel::carReadingPrefsFile(), ec);
    ChatPageTest::TearDown();
    prefs_.reset();
  }
  vantrel::CarReadingPrefsNotifier& car() { return platform::state::notifierOf(*container_, vantrel::carReadingPrefsProvider); }
  vantrel::ChatScreen& openScreen(const std::string& conv) {
    open(conv);
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    host_->add(*screen_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *screen_;
  }
  static std::vector<std::string> labels(const vantrel::CarQuickRepliesBar& bar) {
    std::vector<std::string> out;
    for (auto* chip : bar.chips())
      if (auto* l = dynamic_cast<Gtk::Label*>(chip->get_child())) out.push_back(l->get_text());
    return out;
  }
  std::vector<std::string> sentTexts(const std::string& conv) {
    std::vector<std::string> out;
    for (const auto& r : receivedPayloads(conv))
      if (r.payload.contains("text")) out.push_back(r.payload["text"].get<std::string>());
    return out;
  }
  std::optional<double> liveAltitude() { return container_->read(vantrel::carLiveAltitudeMetersProvider); }
  std::optional<double> liveSpeed() { return container_->read(vantrel::carLiveSpeedKmhProvider); }
  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }
  // The bubble's top-left in the message area.
  static std::pair<int, int> placed(vantrel::ChatScreen& screen, Gtk::Widget& bubble) {
    int x = -1, y = -1;
    bubble.translate_coordinates(screen.list().view(), 0, 0, x, y);
    return {x, y};
  }

  std::shared_ptr<DrivingLocation> location_;
  testsupport::TempDir prefsDir_;
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

// The bar alone, with a send that finishes when the test says: while it runs every chip is
// disabled and further taps are ignored, not queued.
TEST(CarQuickRepliesBarGuiTest, OneReplyIsInFlightAtATime) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  Gtk::Main::init_gtkmm_internals();
  std::vector<std::string> sent;
  std::unique_ptr<platform::Completer<void>> done;
  vantrel::CarQuickRepliesBar bar(false, [&](std::string text) {
    sent.push_back(std::move(text));
    done = std::make_unique<platform::Completer<void>>();
    return done->task();
  });
  bar.setReplies({"OK", "On my way"}, vantrel::CarQuickReplySize::compact);
  bar.chips()[0]->clicked();
  EXPECT_TRUE(bar.sending());
  EXPECT_FALSE(bar.chips()[1]->get_sensitive());
  bar.chips()[1]->clicked();
  bar.chips()[0]->clicked();
  EXPECT_EQ(sent, (std::vector<std::string>{"OK"}));
  done->complete();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !bar.sending(); }));
  EXPECT_TRUE(bar.chips()[1]->get_sensitive());
  bar.chips()[1]->clicked();
  EXPECT_EQ(sent, (std::vector<std::string>{"OK", "On my way"}));
  done->complete();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !bar.sending(); }));
}

TEST_F(ChatCarModeGuiTest, QuickRepliesSendThroughTheChatFoldToAPillAndHideWhenEmpty) {
  signIn();
  const auto conv = newGroup("driving");
  peerSays(conv, "where are you?");
  car().setAltitudeBubbleEnabled(false);
  auto& screen = openScreen(conv);
  auto& bar = screen.carQuickReplies();
  EXPECT_FALSE(bar.get_visible()) << "not in car mode";
  car().setMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return bar.get_mapped() && bar.get_allocated_height() > 1; }));
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"OK", "On my way", "Can't talk \u2014 driving", "Call you later"}));
  // Directly above the composer.
  int barX = 0, barY = 0;
  ASSERT_TRUE(bar.translate_coordinates(screen.composer(), 0, bar.get_allocated_height(), barX, barY));
  EXPECT_EQ(barY, 0);
  shot("chat_car_quick_replies");

  // A tap sends the reply through the chat.
  clearReceivedPayloads();
  bar.chips()[1]->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !bar.sending() && sentTexts(conv).size() == 1; }));
  EXPECT_EQ(sentTexts(conv), (std::vector<std::string>{"On my way"}));
  ASSERT_TRUE(pumpUntilDone([&] { return !state(conv).messages.empty() && state(conv).messages.front().text == "On my way"; }));

  // Folded: the pill alone; the pill unfolds it.
  bar.collapseButton().clicked();
  EXPECT_TRUE(bar.collapsed());
  ASSERT_TRUE(pumpUntilDone([&] { return bar.pill().get_mapped() && !bar.chips()[0]->get_mapped(); }));
  EXPECT_EQ(bar.collapseButton().get_tooltip_text(), "Hide quick replies");
  shot("chat_car_quick_replies_folded");
  bar.pill().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return bar.chips()[0]->get_mapped(); }));

  // Large chips: a 60-character reply wraps to two lines within 210 points and ends cut.
  const std::string longReply = "I am driving on the motorway now and will call you back later";  // 61
  car().setQuickReplies({longReply, "OK"});
  car().setQuickReplySize(vantrel::CarQuickReplySize::large);
  ASSERT_TRUE(pumpUntilDone([&] { return bar.chips().size() == 2 && bar.chips()[0]->get_allocated_width() > 1; }));
  auto* label = dynamic_cast<Gtk::Label*>(bar.chips()[0]->get_child());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->get_text(), longReply.substr(0, 60));
  EXPECT_LE(bar.chips()[0]->get_allocated_width(), 210);
  EXPECT_EQ(label->get_layout()->get_line_count(), 2);
  shot("chat_car_quick_replies_large");

  // An empty list hides the bar, also folded; car mode off hides it too.
  bar.collapseButton().clicked();
  car().setQuickReplies({});
  ASSERT_TRUE(pumpUntilDone([&] { return !bar.get_visible(); }));
  car().setQuickReplies({"OK"});
  ASSERT_TRUE(pumpUntilDone([&] { return bar.pill().get_mapped(); }));
  car().setMode(false);
  ASSERT_TRUE(pumpUntilDone([&] { return !bar.get_visible(); }));
  // The file holds what the bar showed.
  const auto file = nlohmann::json::parse(testsupport::readFile(vantrel::carReadingPrefsFile()));
  EXPECT_EQ(file["quickReplies"], nlohmann::json::array({"OK"}));
  EXPECT_EQ(file["quickReplySize"], "large");
}

TEST_F(ChatCarModeGuiTest, TheAltitudeBubbleShowsAndPublishesTheDevicesAltitudeAndKeepsItsPlace) {
  signIn();
  const auto conv = newGroup("altitude");
  peerSays(conv, "drive safe");
  auto& screen = openScreen(conv);
  auto& bubble = screen.altitudeBubble();
  EXPECT_FALSE(bubble.get_visible());
  EXPECT_FALSE(liveAltitude());
  car().setMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return bubble.get_mapped() && bubble.altitudeText() == "312 m"; }))
      << bubble.altitudeText();
  EXPECT_EQ(bubble.speedText(), "18 km/h");
  EXPECT_DOUBLE_EQ(*liveAltitude(), 312.4);
  EXPECT_DOUBLE_EQ(*liveSpeed(), 18);
  // At fx 0.5, fy 0: centred across, 14 under the header; the speed row makes it 94 high.
  const int areaWidth = screen.list().view().get_allocated_width();
  ASSERT_TRUE(pumpUntilDone([&] { return bubble.get_allocated_height() == 94; }));
  EXPECT_EQ(placed(screen, bubble).first, static_cast<int>(std::lround(0.5 * (areaWidth - 172) + 8)));
  EXPECT_EQ(placed(screen, bubble).second, 14);
  shot("chat_car_altitude_bubble");

  // The calibration reaches the bubble and the live value at once; the unit only the bubble.
  car().setAltitudeOffsetMeters(-12);
  EXPECT_EQ(bubble.altitudeText(), "300 m");
  EXPECT_DOUBLE_EQ(*liveAltitude(), 300.4);
  car().setAltitudeUnit(vantrel::CarAltitudeUnit::feet);
  EXPECT_EQ(bubble.altitudeText(), "986 ft");
  // Below 10 km/h the speed row goes; an unknown altitude shows the dash.
  location_->drive(std::numeric_limits<double>::quiet_NaN(), 2);
  EXPECT_FALSE(bubble.speedText());
  EXPECT_EQ(bubble.altitudeText(), "\u2014 ft");
  EXPECT_FALSE(liveAltitude());
  EXPECT_DOUBLE_EQ(*liveSpeed(), 7.2);
  ASSERT_TRUE(pumpUntilDone([&] { return bubble.get_allocated_height() == 72; }));

  // Dragged to the bottom right: 8 from both edges; the place is saved once the drag settles.
  bubble.dragBy(5000, 5000);
  bubble.endDrag();
  EXPECT_EQ(bubble.position(), (vantrel::CarBubbleFractions{1, 1}));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto at = placed(screen, bubble);
    return at.first + bubble.get_allocated_width() == areaWidth - 8 &&
           at.second + bubble.get_allocated_height() == screen.list().view().get_allocated_height() - 8;
  }));
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::carReadingPrefsProvider).altitudeBubbleFx == 1; }));
  const auto file = nlohmann::json::parse(testsupport::readFile(vantrel::carReadingPrefsFile()));
  EXPECT_EQ(file["altitudeBubbleFx"], 1.0);
  EXPECT_EQ(file["altitudeBubbleFy"], 1.0);
  EXPECT_EQ(file["altitudeOffsetMeters"], -12);
  EXPECT_EQ(file["altitudeUnit"], "feet");

  // Car mode off: the bubble goes, the position stream ends and the live values are none.
  car().setMode(false);
  EXPECT_FALSE(bubble.get_visible());
  EXPECT_FALSE(bubble.gpsRunning());
  EXPECT_FALSE(location_->watched());
  EXPECT_FALSE(liveSpeed());

  // A refused position: the dash without a speed row, none published, and it is asked again.
  location_->refuse = true;
  location_->drive(400, 10);
  const int askedBefore = location_->asked;
  car().setMode(true);
  ASSERT_TRUE(pumpUntilDone([&] { return location_->asked > askedBefore + 1; }));
  EXPECT_EQ(bubble.altitudeText(), "\u2014 ft");
  EXPECT_FALSE(bubble.speedText());
  EXPECT_FALSE(liveAltitude());
  location_->refuse = false;
  ASSERT_TRUE(pumpUntilDone([&] { return bubble.altitudeText() == "1273 ft"; }));  // (400 - 12) m
}

}  // namespace
