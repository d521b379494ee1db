// The geometry handlers on a real window: debounced save on focus loss, immediate save on close.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "runner/window_geometry.h"
#include "support/test_env.h"
#include "support/wait_limit.h"

namespace {

class GeometrySaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home tree exists before GTK first asks for the config folder.
    unsetenv("FORM_FACTOR");
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 900, 700);
    gtk_window_move(window_, 100, 100);
    gtk_widget_show(GTK_WIDGET(window_));
    ASSERT_TRUE(pumpUntil([this] { return gtk_widget_get_mapped(GTK_WIDGET(window_)) && hasSize(900, 700); }))
        << "the window was never mapped at its default size";
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  // Pumps until `done` or the wait limit of real time; returns done().
  static bool pumpUntil(const std::function<bool()>& done) {
    const gint64 end = g_get_monotonic_time() + gint64{testsupport::kWaitLimitMs} * 1000;
    while (!done() && g_get_monotonic_time() < end) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(1000);
    }
    return done();
  }
  bool hasSize(int w, int h) const {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return width == w && height == h;
  }
  // The debounce timer the focus handler arms: a timeout source holding the window.
  GSource* pendingSave() const {
    return g_main_context_find_source_by_funcs_user_data(nullptr, &g_timeout_funcs, window_);
  }
  std::optional<runner::Rect> saved() const {
    auto p = home_.configDir() / "vantrel" / "linux_window.ini";
    if (!std::filesystem::exists(p)) return std::nullopt;
    return runner::parseGeometryFile(testsupport::readFile(p));
  }
  void resize(int w, int h) {
    gtk_window_resize(window_, w, h);
    ASSERT_TRUE(pumpUntil([&] { return hasSize(w, h); })) << "the window was not resized to " << w << "x" << h;
  }

  testsupport::ScopedHome home_;
  GtkWindow* window_ = nullptr;
};

TEST_F(GeometrySaveTest, FocusLossSavesOnceAfterTheLastLoss) {
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  GSource* first = pendingSave();
  ASSERT_NE(first, nullptr) << "the focus loss armed no save";
  g_source_ref(first);
  const gint64 secondLoss = g_get_monotonic_time();
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  // The second loss replaces the first timer by one that runs its full delay from now.
  EXPECT_TRUE(g_source_is_destroyed(first));
  g_source_unref(first);
  GSource* second = pendingSave();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_GE(g_source_get_ready_time(second), secondLoss + gint64{runner::kSaveDelayMs} * 1000);
  EXPECT_FALSE(saved());
  ASSERT_TRUE(pumpUntil([this] { return saved().has_value(); })) << "the debounced save never came";
  EXPECT_EQ(pendingSave(), nullptr);
  auto s = saved();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 900);
  EXPECT_EQ(s->height, 700);
}

TEST_F(GeometrySaveTest, CloseSavesAtOnceAndCancelsThePendingSave) {
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  on_window_delete(GTK_WIDGET(window_), nullptr, nullptr);
  auto s = saved();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 900);
  // The close took the pending timer away, so no later write can come.
  EXPECT_EQ(pendingSave(), nullptr) << "a timer write is still pending after the close";
  resize(1000, 800);
  EXPECT_EQ(pendingSave(), nullptr);
  EXPECT_EQ(saved()->width, 900) << "no timer write after the close";
}

TEST_F(GeometrySaveTest, TooSmallOrLomiriWindowsAreNotSaved) {
  resize(400, 700);
  on_window_delete(GTK_WIDGET(window_), nullptr, nullptr);
  EXPECT_FALSE(saved());

  resize(900, 700);
  setenv("FORM_FACTOR", "handset", 1);
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  EXPECT_EQ(pendingSave(), nullptr) << "a Lomiri window armed a save";
  on_window_delete(GTK_WIDGET(window_), nullptr, nullptr);
  unsetenv("FORM_FACTOR");
  EXPECT_FALSE(saved());

  gtk_widget_hide(GTK_WIDGET(window_));
  save_geometry_now(window_);
  EXPECT_FALSE(saved());
}

}  // namespace
