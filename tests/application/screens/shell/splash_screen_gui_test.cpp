#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

#include "application/core/shell/app_identity.h"
#include "application/screens/shell/splash_screen.h"
#include "packages/brennic_ui/bird_loader.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

class SplashScreenGuiTest : public testsupport::GuiTest {};

// The intro grows the icon and name in the middle of a full-window backdrop. Its frames repaint
// that middle (and the fading loader below it) alone: a whole 1280x720 window painted and sent to the display server on every
// frame took the start-up's turns on a machine of few cores.
TEST_F(SplashScreenGuiTest, IntroFramesRepaintOnlyTheGrowingGroup) {
  Gtk::Window& window = *window_;
  window.set_default_size(1280, 720);
  auto* splash = Gtk::make_managed<SplashScreen>(appIdentityOption(0), true);
  window.add(*splash);
  struct Box {
    double x1, y1, x2, y2;
  };
  std::vector<Box> painted;
  window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>& cr) {
        Box b{};
        cr->get_clip_extents(b.x1, b.y1, b.x2, b.y2);
        if (splash->progress() > 0) painted.push_back(b);
        return false;
      },
      false);
  window.show_all();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return splash->progress() >= 1; }));
  ASSERT_GE(painted.size(), 3u) << "the intro drew too few frames to tell";
  const double windowArea = 1280.0 * 720.0;
  int small = 0;
  for (const auto& b : painted) {
    const double area = (b.x2 - b.x1) * (b.y2 - b.y1);
    if (area < windowArea / 4) ++small;
  }
  // A few frames may repaint everything: the window's first frame, the group's first picture, an
  // expose from the display server, which a loaded machine can fold into more frames than one.
  // Drawing the backdrop on every frame, as before, leaves no frame small.
  const int frames = static_cast<int>(painted.size());
  EXPECT_GE(small, 3) << frames << " frames";
  EXPECT_LE(frames - small, std::max(3, frames / 4)) << frames << " frames";
}

// The icon and the bird's pictures are decoded once the splash has stayed on screen a while: one
// that goes at once (before a restored home) costs the start-up no decoding.
TEST_F(SplashScreenGuiTest, PicturesAreDecodedOnlyForASplashThatStays) {
  Gtk::Window& window = *window_;
  window.set_default_size(1280, 720);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* brief = Gtk::make_managed<SplashScreen>(appIdentityOption(0), false);
  auto* staying = Gtk::make_managed<SplashScreen>(appIdentityOption(0), false);
  box->pack_start(*brief, Gtk::PACK_EXPAND_WIDGET);
  box->pack_start(*staying, Gtk::PACK_EXPAND_WIDGET);
  window.add(*box);
  // Read as each is mapped, not after a pump: a loaded machine may take longer than the delay to
  // come back from one.
  bool requestedAtMap = true;
  staying->signal_map().connect([&] { requestedAtMap = staying->bird().layersRequested() || staying->iconRequested(); },
                                true);
  brief->signal_map().connect([&] { brief->hide(); }, true);  // gone as soon as it shows
  bool briefShown = false;
  brief->signal_map().connect([&] { briefShown = true; }, false);
  window.show_all();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return staying->get_mapped() && briefShown; }));
  EXPECT_FALSE(requestedAtMap) << "decoded before the splash had stayed";
  EXPECT_FALSE(brief->get_mapped());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return staying->bird().layersRequested() && staying->iconRequested(); }));
  EXPECT_FALSE(brief->bird().layersRequested());
  EXPECT_FALSE(brief->iconRequested());
}

}  // namespace
