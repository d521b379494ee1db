#pragma once
// The chat page in a real window, signed in against the development server: the set-up the chat
// page's GUI tests share, and their waits.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/screens/chat/chat_screen.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/prefs/preferences.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace testsupport::chatpage {

using testsupport::pumpUntilDone;
using testsupport::pumpUntilPainted;

// Saves what `w` shows once painted, as test-artifacts/<area>/<name>.png.
inline void screenshot(Gtk::Window& w, const std::string& area, const std::string& name) {
  // What was queued (a theme change restyles in idles) runs first, then a fresh frame paints.
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(pumpUntilPainted(w));
  ASSERT_TRUE(saveDrawing(w, outDir().parent_path() / "test-artifacts" / area, name));
}

// Rows and pictures animate on their own clocks (entrance, fade-in): a drawing is compared with
// its reference once two drawings 100 ms apart are the same.
inline bool pumpUntilStill(Gtk::Widget& w, int limitMs = 15000) {
  std::vector<unsigned char> last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!pumpUntilPainted(w)) return false;
    const auto s = drawWidgetSurface(w);
    if (!s) return false;
    std::vector<unsigned char> now(s->get_data(), s->get_data() + s->get_stride() * s->get_height());
    if (now == last) return true;
    last = std::move(now);
    bool apart = false;
    const auto tick = Glib::signal_timeout().connect([&] { return apart = true, false; }, 100);
    pumpUntilDone([&] { return apart; });
  }
  return false;
}

// What `w` shows once painted and still, against tests/application/screens/chat/reference/<name>.png;
// the picture goes to test-artifacts/<area>/.
inline ::testing::AssertionResult looksLikeChatReference(Gtk::Window& w, const std::string& area, const std::string& name) {
  if (!pumpUntilIdle()) return ::testing::AssertionFailure() << name << ": the main loop never went idle";
  if (!pumpUntilStill(w)) return ::testing::AssertionFailure() << name << ": the drawing never settled";
  return looksLikeReference(w, "tests/application/screens/chat/reference", area, name);
}

// As looksLikeChatReference, with every label under `root` that shows a number (the time of
// sending, a safety number, a size) blanked first: those change from run to run.
inline ::testing::AssertionResult looksLikeChatReferenceBlankingNumbers(Gtk::Window& w, Gtk::Widget& root,
                                                                        const std::string& area, const std::string& name) {
  if (!pumpUntilIdle()) return ::testing::AssertionFailure() << name << ": the main loop never went idle";
  if (!pumpUntilStill(w)) return ::testing::AssertionFailure() << name << ": the drawing never settled";
  auto surface = drawWidgetSurface(w);
  if (!surface) return ::testing::AssertionFailure() << name << ": not shown";
  {
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(0.5, 0.5, 0.5);
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (!widget.get_mapped()) return;
      if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        const std::string text = label->get_text();
        int x = 0, y = 0;
        if (text.find_first_of("0123456789") != std::string::npos && label->translate_coordinates(w, 0, 0, x, y)) {
          cr->rectangle(x, y, label->get_allocated_width(), label->get_allocated_height());
          cr->fill();
        }
      }
      if (auto* c = dynamic_cast<Gtk::Container*>(&widget))
        for (auto* child : c->get_children()) walk(*child);
    };
    walk(root);
  }
  surface->flush();
  return matchesReference(surface->cobj(), sourceDir() / "tests/application/screens/chat/reference" / (name + ".png"),
                          outDir().parent_path() / "test-artifacts" / area, name);
}

// The chat page and the pages pushed over it on one stack, as the root view shows them; the
// navigator's first page stands for the chat page.
class StackHost : public vantrel::NavigatorHost {
 public:
  explicit StackHost(Gtk::Stack& stack) : stack_(stack) {}
  void addPage(Gtk::Widget* page) override {
    if (!home_) {
      home_ = page;
      return;
    }
    stack_.add(*page);
    page->show();
  }
  void showPage(Gtk::Widget* page, bool) override {
    if (page != home_) stack_.set_visible_child(*page);
    else if (auto* chat = stack_.get_child_by_name("chat")) stack_.set_visible_child(*chat);
  }
  void removePage(Gtk::Widget* page) override {
    if (page == home_) home_ = nullptr;
    else stack_.remove(*page);
    Glib::signal_idle().connect_once([page] { delete page; });
  }

 private:
  Gtk::Stack& stack_;
  Gtk::Widget* home_ = nullptr;
};

// The root navigator over a stack in `host`, as the root view shows its pages: the chat page goes
// in as the stack's "chat" child and pushed pages over it; the navigator gets its host back at the
// end, after every pushed page has gone.
class NavigatorStack {
 public:
  NavigatorStack(vantrel::AppOverlayHost& host, const std::string& homePageType)
      : stack_(Gtk::make_managed<Gtk::Stack>()), saved_(vantrel::appNavigator().host()), stackHost_(*stack_) {
    vantrel::appNavigator().setHomePage({homePageType, ""});
    vantrel::appNavigator().setHost(&stackHost_);
    host.add(*stack_);
  }
  ~NavigatorStack() {
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::appNavigator().setHost(saved_);
  }
  NavigatorStack(const NavigatorStack&) = delete;
  NavigatorStack& operator=(const NavigatorStack&) = delete;
  Gtk::Stack& stack() { return *stack_; }

 private:
  Gtk::Stack* stack_;
  vantrel::NavigatorHost* saved_;
  StackHost stackHost_;
};

// A window of the given size holding the overlay host the chat page goes into, with this test's
// container as the process one.
class ChatPageTest : public ChatTest {
 protected:
  ChatPageTest(int width, int height) : width_(width), height_(height) {}

  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((outDir() / "assets").string());
    vantrel::setAppProviderContainerForTesting(container_.get());
    // The pages' pictures do not change with the calendar (tests that want decor preview it).
    platform::state::notifierOf(*container_, vantrel::seasonalTouchesEnabledProvider).setEnabled(false);
    // Map tiles come from the devserver, never the public tile services.
    auto& prefs = platform::prefs::Preferences::instance();
    prefs.setString(vantrel::kMapTileBaseUrlKey, server_->url() + "/tiles");
    prefs.setString(vantrel::kMapSatelliteTileBaseUrlKey, server_->url() + "/satellite");
    // Each test's maps start from an empty disk tile cache, so every tile is asked of its server.
    vantrel::setKittenMapTileCacheForTesting(tiles_.path());
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(width_, height_);
    host_ = Gtk::make_managed<vantrel::AppOverlayHost>();
    window_->add(*host_);
  }
  void TearDown() override {
    closePage();
    vantrel::setKittenMapTileCacheForTesting(std::nullopt);
    ChatTest::TearDown();
  }
  // The window and its pages gone, their work finished; the signed-in fixture still stands.
  void closePage() {
    vantrel::AppToast::hide();
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    while (vantrel::appNavigator().canPop()) vantrel::appNavigator().pop();
    vantrel::setAppProviderContainerForTesting(nullptr);
  }

  // The conversation's page in the window, painted.
  vantrel::ChatScreen& openScreen(const std::string& conv) {
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    host_->add(*screen_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *screen_;
  }

  // The bubble of a message's row, while the list has the row bound.
  vantrel::MessageBubbleRow* bubbleOf(const std::string& id) {
    auto* w = screen_->list().rowOf(id);
    auto* row = w ? vantrel::chatMessageRowOf(*w) : nullptr;
    return row ? &row->bubble() : nullptr;
  }

  std::unique_ptr<Gtk::Window> window_;
  vantrel::AppOverlayHost* host_ = nullptr;
  vantrel::ChatScreen* screen_ = nullptr;

 private:
  int width_, height_;
  TempDir tiles_{"vantrel_tiles_"};
};

}  // namespace testsupport::chatpage
