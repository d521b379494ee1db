#pragma once
// A signed-in chat page under a real display, for the composer's pickers.
#include <gtest/gtest.h>

#include <string>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/kit/app_theme.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"
#include "tests/platform/socketio/pump.h"

namespace testsupport {

class PickerChatTest : public chatpage::ChatPageTest {
 protected:
  PickerChatTest() : ChatPageTest(1280, 720) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::AppTheme::light(false).apply();
    // The histories live in the process's preferences store, which outlives a test run.
    clearHistories();
    signIn();
  }
  void TearDown() override {
    clearHistories();
    ChatPageTest::TearDown();
  }

  static void clearHistories() {
    platform::prefs::Preferences::instance().remove("sticker_history");
    platform::prefs::Preferences::instance().remove("animated_emoji_history");
  }

  vantrel::ChatScreen& openScreen(const std::string& conv) {
    open(conv);
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    host_->add(*screen_);
    window_->show_all();
    EXPECT_TRUE(painted(*window_));
    return *screen_;
  }

  // Painted, and what the frame started has run.
  bool painted(Gtk::Widget& widget) { return chatpage::pumpUntilPainted(widget) && pumpUntilIdle(); }

  void shot(const std::string& folder, const std::string& name) {
    ASSERT_TRUE(painted(*window_));
    chatpage::screenshot(*window_, folder, name);
  }

  // The newest server message of `type`, or null json.
  nlohmann::json newestOfType(const std::string& conv, const std::string& type) {
    nlohmann::json found;
    for (const auto& m : serverMessages(conv))
      if (m.value("type", "") == type) found = m;
    return found;
  }
  // The message id arrived in the page's list as a row.
  bool rowShown(const std::string& id) { return screen_ && screen_->list().rowOf(id) != nullptr; }
};

}  // namespace testsupport
