#pragma once
// GUI test helpers: pump the main loop in real time and save the window as a PNG artifact
// under <build>/test-artifacts/<area>/.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/test_env.h"

namespace testsupport {

// Lets GTK lay out and paint for a while (real time; a fake clock drives only our timers).
inline void pumpGui(int ms = 250) {
  gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

// Pumps until `done` or `limitMs` of real time; returns done().
inline bool pumpGuiUntil(const std::function<bool()>& done, int limitMs = 10000) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(limitMs) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return done();
}

inline std::filesystem::path guiArtifactDir(const std::string& area) {
  auto dir = outDir().parent_path() / "test-artifacts" / area;
  std::filesystem::create_directories(dir);
  return dir;
}

inline void saveWindowPng(Gtk::Window& w, const std::string& area, const std::string& name) {
  pumpGui();
  auto gdkWindow = w.get_window();
  ASSERT_TRUE(gdkWindow);
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, w.get_allocated_width(), w.get_allocated_height());
  ASSERT_TRUE(pixbuf);
  pixbuf->save((guiArtifactDir(area) / (name + ".png")).string(), "png");
}

}  // namespace testsupport
