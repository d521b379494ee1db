#pragma once
// Shared by the GTK tests: pumping the main loop and saving screenshots as test artifacts.
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/core/appearance/seasonal_theme.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_inputs.h"
#include "support/idle_marker.h"
#include "support/main_loop_pumps.h"
#include "support/wait_limit.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "support/memory_keyring.h"
#include "support/no_keyring.h"

namespace testsupport {

// Pumps until `widget` is mapped with a size and its window has painted a frame that began after
// this call, so what the widget shows now is on the screen.
inline bool pumpUntilPainted(Gtk::Widget& widget, int limitMs = kWaitLimitMs) {
  if (!pumpUntilDone([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }, limitMs)) return false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (!clock) return false;
  int painted = 0;
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
  widget.queue_draw();
  const bool ok = pumpUntilDone([&] { return painted > 0; }, limitMs);
  g_signal_handler_disconnect(clock, handler);
  return ok;
}

// The test processes share one display and its one pointer, and many of them move it with real
// input events: passing over this window it would prelight what lies beneath and repaint that.
// While a shield lives the window takes no pointer input (an empty input shape), so a count of
// what a change repaints measures the change. A crossing the shape itself causes comes before
// the count: pump until painted after making one.
class PointerShield {
 public:
  explicit PointerShield(Gtk::Window& window) : window_(window.get_window()) {
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(window_->gobj(), none, 0, 0);
    cairo_region_destroy(none);
  }
  ~PointerShield() { gdk_window_input_shape_combine_region(window_->gobj(), nullptr, 0, 0); }
  PointerShield(const PointerShield&) = delete;
  PointerShield& operator=(const PointerShield&) = delete;

 private:
  Glib::RefPtr<Gdk::Window> window_;  // held: the shield may outlive the widget's window
};

// Counts the X server's exposes of `window` while it lives, and the focus or the pointer moving
// in or out of it. The test windows share one display without a window manager: another test's
// window moving over this one makes the server expose it, and one taking the focus restyles it
// (backdrop); either repaints all of it. A count of repaints taken while one came says nothing
// about the change, so the round is taken again.
class ExposeWatch {
 public:
  explicit ExposeWatch(Gtk::Window& window) : widget_(window), window_(window.get_window()) {
    gdk_window_add_filter(window_->gobj(), &ExposeWatch::filter, &exposes_);
  }
  ~ExposeWatch() { gdk_window_remove_filter(window_->gobj(), &ExposeWatch::filter, &exposes_); }
  ExposeWatch(const ExposeWatch&) = delete;
  ExposeWatch& operator=(const ExposeWatch&) = delete;
  int exposes() const { return exposes_; }
  void reset() { exposes_ = 0; }
  // At a round's end: whether no expose came. After one, what it invalidated may paint only after
  // the round's idle, so it is painted now, before the next round counts.
  bool cleanRound() {
    if (exposes_ == 0) return true;
    if (!pumpUntilPainted(widget_)) ADD_FAILURE() << "the window never painted what an expose left";
    return false;
  }

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    // An XEvent starts with its type: EnterNotify 7, LeaveNotify 8, FocusIn 9, FocusOut 10,
    // Expose 12, GraphicsExpose 13, VisibilityNotify 15.
    const int type = *static_cast<const int*>(xevent);
    if ((type >= 7 && type <= 10) || type == 12 || type == 13 || type == 15) ++*static_cast<int*>(data);
    return GDK_FILTER_CONTINUE;
  }
  Gtk::Window& widget_;
  Glib::RefPtr<Gdk::Window> window_;
  int exposes_ = 0;
};

inline std::filesystem::path artifactDir(const std::string& area = "shell") {
  auto dir = outDir().parent_path() / "test-artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

// The window as it draws itself, once it has painted.
inline Glib::RefPtr<Gdk::Pixbuf> grab(Gtk::Window& w) {
  // What was queued (a theme change restyles in idles) runs first, then a fresh frame paints.
  if (!pumpUntilIdle() || !pumpUntilPainted(w)) return {};
  return drawWidget(w);
}

inline void screenshot(Gtk::Window& w, const std::string& name, const std::string& area = "shell") {
  auto pixbuf = grab(w);
  ASSERT_TRUE(pixbuf);
  pixbuf->save((artifactDir(area) / (name + ".png")).string(), "png");
}

// The pixel at (x, y) of the widget's own drawing as {r, g, b}, or {-1, -1, -1} while it is not
// shown. Unlike a grab of the screen, windows of tests running beside this one cannot cover it.
inline std::array<int, 3> drawnPixel(Gtk::Widget& w, int x, int y) {
  const int width = w.get_allocated_width(), height = w.get_allocated_height();
  if (!w.get_mapped() || x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(w.gobj(), cr->cobj());
  surface->flush();
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return {p[2], p[1], p[0]};  // RGB24 lies in memory as B, G, R, unused
}

// Mean brightness (0..1) of the pixel at x, y.
inline double brightnessAt(const Glib::RefPtr<Gdk::Pixbuf>& pb, int x, int y) {
  const guint8* p = pb->get_pixels() + y * pb->get_rowstride() + x * pb->get_n_channels();
  return (p[0] + p[1] + p[2]) / (3.0 * 255);
}

// The first widget of type W under root (root included) that matches.
template <class W>
W* findWidget(Gtk::Widget* root, const std::function<bool(W&)>& match) {
  if (!root) return nullptr;
  if (auto* w = dynamic_cast<W*>(root); w && match(*w)) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
    for (auto* child : c->get_children())
      if (auto* found = findWidget<W>(child, match)) return found;
  }
  return nullptr;
}

// A button whose label, or a label inside it, reads `text`.
inline Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& text) {
  return findWidget<Gtk::Button>(root, [&](Gtk::Button& b) {
    if (b.get_label() == text) return true;
    return findWidget<Gtk::Label>(&b, [&](Gtk::Label& l) { return l.get_text() == text; }) != nullptr;
  });
}

// The icon names under root that the icon theme lacks (GTK draws a broken image for each).
inline std::vector<std::string> iconsMissingFromTheme(Gtk::Widget* root) {
  std::vector<std::string> missing;
  auto theme = Gtk::IconTheme::get_default();
  findWidget<Gtk::Image>(root, [&](Gtk::Image& image) {
    const gchar* name = nullptr;
    if (image.get_storage_type() == Gtk::IMAGE_ICON_NAME) gtk_image_get_icon_name(image.gobj(), &name, nullptr);
    if (name && !theme->has_icon(name)) missing.emplace_back(name);
    return false;
  });
  return missing;
}

// A window of 900 x 640 on the test display, a fresh provider container as the process one and
// a fake clock for our timers.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((outDir() / "assets").string());
    vantrel::setAppProviderContainerForTesting(&container_);
    // The fake clock's first day is New Year's, whose seasonal layer repaints the whole window
    // every frame: pages do not change with the calendar here (tests that want decor preview it).
    platform::state::notifierOf(container_, vantrel::seasonalTouchesEnabledProvider).setEnabled(false);
    // The shell's own rules are under test: the session waits in its starting state and never
    // reaches the keyring; a test that wants the session sets its own environment.
    vantrel::setInput(container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &storage_, .startOnBuild = false});
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 640);
  }
  void TearDown() override {
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle()) << "the closed window's work did not finish";
    vantrel::setAppProviderContainerForTesting(nullptr);
  }
  platform::ScopedFakeClock clock_;
  vantrel::AppSecureStorage storage_{std::make_unique<MemoryKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
};

}  // namespace testsupport
