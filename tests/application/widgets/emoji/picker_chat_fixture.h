#pragma once
// A signed-in chat page under a real display, for the composer's pickers.
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/common/app_provider_container.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"
#include "tests/application/core/chat/chat_fixture.h"
#include "tests/platform/socketio/pump.h"

namespace testsupport {


class PickerChatTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((outDir() / "assets").string());
    vantrel::AppTheme::light(false).apply();
    vantrel::setAppProviderContainerForTesting(container_.get());
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1280, 720);
    host_ = Gtk::make_managed<vantrel::AppOverlayHost>();
    window_->add(*host_);
    // The histories live in the process's preferences store, which outlives a test run.
    clearHistories();
    signIn();
  }
  void TearDown() override {
    clearHistories();
    vantrel::AppToast::hide();
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::setAppProviderContainerForTesting(nullptr);
    ChatTest::TearDown();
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

  bool painted(Gtk::Widget& widget) {
    if (!pumpUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; })) return false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return false;
    int count = 0;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* c) { ++*c; }), &count);
    widget.queue_draw();
    const bool ok = pumpUntil([&] { return count > 0; });
    g_signal_handler_disconnect(clock, handler);
    return ok && pumpUntilIdle();
  }

  void shot(const std::string& folder, const std::string& name) {
    ASSERT_TRUE(painted(*window_));
    auto pixbuf = Gdk::Pixbuf::create(window_->get_window(), 0, 0, window_->get_allocated_width(),
                                      window_->get_allocated_height());
    ASSERT_TRUE(pixbuf);
    const auto dir = outDir().parent_path() / "test-artifacts" / folder;
    std::filesystem::create_directories(dir);
    pixbuf->save((dir / (name + ".png")).string(), "png");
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

  std::unique_ptr<Gtk::Window> window_;
  vantrel::AppOverlayHost* host_ = nullptr;
  vantrel::ChatScreen* screen_ = nullptr;
};

}  // namespace testsupport
