// The geometry handlers on a real window: debounced save on focus loss, immediate save on close.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>

#include "runner/window_geometry.h"
#include "support/test_env.h"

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
    pump(200);
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  static void pump(int ms) {
    gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }
  std::optional<runner::Rect> saved() const {
    auto p = home_.configDir() / "vantrel" / "linux_window.ini";
    if (!std::filesystem::exists(p)) return std::nullopt;
    return runner::parseGeometryFile(testsupport::readFile(p));
  }
  void resize(int w, int h) {
    gtk_window_resize(window_, w, h);
    pump(200);
  }

  testsupport::ScopedHome home_;
  GtkWindow* window_ = nullptr;
};

TEST_F(GeometrySaveTest, FocusLossSavesOnceAfterTheLastLoss) {
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  pump(300);
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  pump(300);
  // 600 ms after the first loss but only 300 ms after the second: nothing yet.
  EXPECT_FALSE(saved());
  pump(700);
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
  resize(1000, 800);
  pump(800);
  EXPECT_EQ(saved()->width, 900) << "no timer write after the close";
}

TEST_F(GeometrySaveTest, TooSmallOrLomiriWindowsAreNotSaved) {
  resize(400, 700);
  on_window_delete(GTK_WIDGET(window_), nullptr, nullptr);
  EXPECT_FALSE(saved());

  resize(900, 700);
  setenv("FORM_FACTOR", "handset", 1);
  on_window_focus_out(GTK_WIDGET(window_), nullptr, nullptr);
  on_window_delete(GTK_WIDGET(window_), nullptr, nullptr);
  pump(700);
  unsetenv("FORM_FACTOR");
  EXPECT_FALSE(saved());

  gtk_widget_hide(GTK_WIDGET(window_));
  save_geometry_now(window_);
  EXPECT_FALSE(saved());
}

}  // namespace
