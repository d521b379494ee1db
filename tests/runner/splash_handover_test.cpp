// The runner paints the program's first frame before the application library is loaded; the
// application's splash must then take over from the very same picture.
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "application/screens/shell/splash_screen.h"
#include "application/vantrel_app.h"
#include "engine/view.h"
#include "runner/my_application.h"
#include "support/gui_helpers.h"

namespace {

using testsupport::pumpUntilDone;

// The window's picture as it draws its first painted frame.
Glib::RefPtr<Gdk::Pixbuf> grabFirstFrame(Gtk::Window& window, const std::function<void()>& atFrame = {}) {
  gtk_widget_realize(GTK_WIDGET(window.gobj()));
  struct Grab {
    Gtk::Window* window;
    std::function<void()> atFrame;
    Glib::RefPtr<Gdk::Pixbuf> pixels;
  } grab{&window, atFrame, {}};
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Grab* g) {
                                                    if (g->pixels || !g->window->get_mapped()) return;
                                                    if (g->atFrame) g->atFrame();
                                                    // What the window draws, not the screen: other test
                                                    // processes' windows may lie over it on the display.
                                                    const int w = g->window->get_allocated_width();
                                                    const int h = g->window->get_allocated_height();
                                                    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
                                                    auto cr = Cairo::Context::create(surface);
                                                    gtk_widget_draw(GTK_WIDGET(g->window->gobj()), cr->cobj());
                                                    surface->flush();
                                                    g->pixels = Gdk::Pixbuf::create(surface, 0, 0, w, h);
                                                  }),
                                                  &grab);
  window.show_all();
  pumpUntilDone([&] { return bool(grab.pixels); });
  g_signal_handler_disconnect(clock, handler);
  return grab.pixels;
}

int largestChannelDifference(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
  int worst = 0;
  for (int y = 0; y < a->get_height(); ++y) {
    const guint8* pa = a->get_pixels() + y * a->get_rowstride();
    const guint8* pb = b->get_pixels() + y * b->get_rowstride();
    for (int x = 0; x < a->get_width(); ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(pa[x * a->get_n_channels() + c] - pb[x * b->get_n_channels() + c]));
  }
  return worst;
}

class SplashHandoverTest : public testsupport::GuiTest {};

TEST_F(SplashHandoverTest, TheAppSplashBeginsWithTheRunnersFirstFrame) {
  // What the runner shows: its painter in a view whose library has not loaded.
  Gtk::Window runnerWindow;
  runnerWindow.set_default_size(900, 640);
  EngineView* view = engine_view_new(engine::Project("/nonexistent/libvantrel_app.so", "/nonexistent"));
  engine_view_set_splash_painter(view, runner::paintSplashFirstFrame, nullptr);
  gtk_container_add(GTK_CONTAINER(runnerWindow.gobj()), GTK_WIDGET(view));
  auto runnerFrame = grabFirstFrame(runnerWindow);
  ASSERT_TRUE(runnerFrame);

  // What the application's first frame shows, in a window of the same size.
  auto* app = Gtk::make_managed<vantrel::VantrelApp>(container_);
  window_->add(*app);
  double progressAtFrame = -1;
  auto appFrame = grabFirstFrame(*window_, [&] {
    if (auto* splash = dynamic_cast<vantrel::SplashScreen*>(app->visiblePage())) progressAtFrame = splash->progress();
  });
  ASSERT_TRUE(appFrame);
  ASSERT_EQ(progressAtFrame, 0) << "the first frame is not the splash at the start of its intro";
  runnerFrame->save((testsupport::artifactDir() / "splash_runner_first_frame.png").string(), "png");
  appFrame->save((testsupport::artifactDir() / "splash_app_first_frame.png").string(), "png");

  ASSERT_EQ(runnerFrame->get_width(), appFrame->get_width());
  ASSERT_EQ(runnerFrame->get_height(), appFrame->get_height());
  // A real picture: the gradient runs from violet at the top left to blue at the bottom right.
  EXPECT_GT(largestChannelDifference(Gdk::Pixbuf::create_subpixbuf(runnerFrame, 0, 0, 1, 1),
                                     Gdk::Pixbuf::create_subpixbuf(runnerFrame, runnerFrame->get_width() - 1, runnerFrame->get_height() - 1, 1, 1)),
            8);
  EXPECT_LE(largestChannelDifference(runnerFrame, appFrame), 1);
}

}  // namespace
