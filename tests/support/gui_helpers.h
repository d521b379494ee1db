#pragma once
// Shared by the GTK tests: pumping the main loop and saving screenshots as test artifacts.
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "application/core/common/app_provider_container.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/data/state_inputs.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "support/test_env.h"
#include "support/no_keyring.h"

namespace testsupport {

// Lets GTK lay out and paint for a while (real time; the fake clock drives only our timers).
inline void pump(int ms = 250) {
  gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

// Pumps until `done` or `limitMs` of real time; returns done().
inline bool pumpUntilDone(const std::function<bool()>& done, int limitMs = 10000) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(limitMs) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return done();
}

inline std::filesystem::path artifactDir(const std::string& area = "shell") {
  auto dir = outDir().parent_path() / "test-artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

inline Glib::RefPtr<Gdk::Pixbuf> grab(Gtk::Window& w) {
  pump();
  auto gdkWindow = w.get_window();
  if (!gdkWindow) return {};
  return Gdk::Pixbuf::create(gdkWindow, 0, 0, w.get_allocated_width(), w.get_allocated_height());
}

inline void screenshot(Gtk::Window& w, const std::string& name, const std::string& area = "shell") {
  auto pixbuf = grab(w);
  ASSERT_TRUE(pixbuf);
  pixbuf->save((artifactDir(area) / (name + ".png")).string(), "png");
}

// Mean brightness (0..1) of the pixel at x, y.
inline double brightnessAt(const Glib::RefPtr<Gdk::Pixbuf>& pb, int x, int y) {
  const guint8* p = pb->get_pixels() + y * pb->get_rowstride() + x * pb->get_n_channels();
  return (p[0] + p[1] + p[2]) / (3.0 * 255);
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
    // The shell's own rules are under test: the session waits in its starting state and never
    // reaches the keyring; a test that wants the session sets its own environment.
    vantrel::setInput(container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{.storage = &storage_, .startOnBuild = false});
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 640);
  }
  void TearDown() override {
    window_.reset();
    pump(50);
    vantrel::setAppProviderContainerForTesting(nullptr);
  }
  platform::ScopedFakeClock clock_;
  vantrel::AppSecureStorage storage_{std::make_unique<NoKeyring>()};
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
};

}  // namespace testsupport
