// The Lomiri root layer in a real window under Xvfb: in a phone session the pages keep their
// height when the window grows a little and follow it otherwise; on a desktop, and in a window
// too small to scale, they always fill it.
#include "application/widgets/shell/ubuntu_touch_scaled_shell.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/widgets/shell/app_root_layers.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"

namespace {

using testsupport::pumpUntilDone;

class UbuntuTouchScaledShellGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
};

struct Window {
  Gtk::Window window;
  Gtk::DrawingArea page;
  vantrel::UbuntuTouchScaledShell* shell = nullptr;
  explicit Window(int w, int h) {
    shell = dynamic_cast<vantrel::UbuntuTouchScaledShell*>(&vantrel::applyAppRootLayer("wrapUbuntuTouchUiScale", page));
    window.add(*shell);
    window.set_default_size(w, h);
    window.show_all();
  }
  bool resizedTo(int w, int h) {
    window.resize(w, h);
    return pumpUntilDone([&] { return shell->get_allocated_width() == w && shell->get_allocated_height() == h; });
  }
};

TEST_F(UbuntuTouchScaledShellGui, APhoneSessionHoldsThePageHeightThroughSmallGrowthsOnly) {
  testsupport::ScopedEnvironment env(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
  Window w(700, 1000);
  ASSERT_NE(w.shell, nullptr);
  ASSERT_TRUE(w.resizedTo(700, 1000));
  EXPECT_EQ(w.shell->factor(), 2);
  EXPECT_EQ(w.page.get_allocated_height(), 1000);
  ASSERT_TRUE(w.resizedTo(700, 1060));  // a bar went away: the layout stays
  EXPECT_EQ(w.page.get_allocated_height(), 1000);
  EXPECT_EQ(w.page.get_allocated_width(), 700);
  ASSERT_TRUE(w.resizedTo(700, 1300));  // a real growth is taken
  EXPECT_EQ(w.page.get_allocated_height(), 1300);
  ASSERT_TRUE(w.resizedTo(700, 900));  // shrinking always is
  EXPECT_EQ(w.page.get_allocated_height(), 900);
}

TEST_F(UbuntuTouchScaledShellGui, OnADesktopOrInASmallWindowThePageFillsTheWindow) {
  {
    testsupport::ScopedEnvironment env(testsupport::ubuntuTouchSessionVariables(), {});
    Window w(700, 1000);
    ASSERT_TRUE(w.resizedTo(700, 1000));
    ASSERT_TRUE(w.resizedTo(700, 1060));
    EXPECT_EQ(w.shell->factor(), 1);
    EXPECT_EQ(w.page.get_allocated_height(), 1060);
  }
  testsupport::ScopedEnvironment env(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
  Window w(400, 800);
  ASSERT_TRUE(w.resizedTo(400, 800));
  ASSERT_TRUE(w.resizedTo(400, 860));
  EXPECT_EQ(w.shell->factor(), 1);
  EXPECT_EQ(w.page.get_allocated_height(), 860);
}

}  // namespace
