// The GUI program's leak guard, seen from outside: a child run of this program has one test that
// leaves things open (as an ASSERT that returned early would) and one after it; the first fails
// with what it left, the second passes because the guard closed all of it in between.
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/async/clock.h"
#include "platform/async/timer.h"
#include "support/gui_helpers.h"
#include "support/self_child.h"
#include "support/test_env.h"

namespace {

constexpr const char* kChildEnv = "VANTREL_TEST_LEAK_GUARD_CHILD";

bool inChild() { return g_getenv(kChildEnv) != nullptr; }

// The shown windows, GTK's own tooltip windows aside.
int shownWindows() {
  int n = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && std::string(G_OBJECT_TYPE_NAME(l->data)) != "GtkTooltipWindow")
      ++n;
  g_list_free(all);
  return n;
}

TEST(GuiLeakGuardChild, LeavesAWindowASheetAToastAClockAVariableAndATimer) {
  if (!inChild()) GTEST_SKIP() << "runs only in the guard test's child process";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  Gtk::Main::init_gtkmm_internals();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // never destroyed here
  auto* host = Gtk::make_managed<vantrel::AppOverlayHost>();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host->gobj()));
  gtk_widget_show_all(window);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return gtk_widget_get_mapped(window); }));
  vantrel::ModalLayer::open(host, Gtk::make_managed<Gtk::Label>("a sheet"), "", true).detach();
  vantrel::AppToast::info(host, "a toast");
  platform::setClockForTesting(new platform::FakeClock());
  g_setenv("VANTREL_SERVER_URL", "http://127.0.0.1:9", TRUE);
  platform::Clock* fake = platform::setClockForTesting(nullptr);
  new platform::Timer(platform::Timer::periodic(std::chrono::hours(1), [] {}));
  platform::setClockForTesting(fake);
}

TEST(GuiLeakGuardChild, FindsTheProcessAsItWasBeforeTheOneBefore) {
  if (!inChild()) GTEST_SKIP() << "runs only in the guard test's child process";
  EXPECT_EQ(shownWindows(), 0);
  EXPECT_EQ(vantrel::ModalLayer::openCount(), 0);
  EXPECT_EQ(vantrel::AppToast::current(), nullptr);
  EXPECT_EQ(vantrel::AppOverlayHost::root(), nullptr);
  EXPECT_EQ(platform::setClockForTesting(nullptr), nullptr) << "the real clock";
  EXPECT_EQ(g_getenv("VANTREL_SERVER_URL"), nullptr);
}

TEST(GuiLeakGuardTest, WhatATestLeftFailsThatTestAndIsClosedBeforeTheNext) {
  if (inChild()) GTEST_SKIP() << "the child runs only its two tests";
  testsupport::TempDir dir;
  const auto report = dir.path() / "report.json", log = dir.path() / "child.log";
  // Its expected failure stays in its own log: this test's output shows only what went wrong.
  const int status = testsupport::runSelfAsChild(
      "GuiLeakGuardChild.*",
      {std::string(kChildEnv) + "=1", "GTEST_OUTPUT=json:" + report.string(), "ASAN_OPTIONS=detect_leaks=0"},
      std::chrono::seconds(180), log.string());
  EXPECT_EQ(status, 1) << "the child's run fails:\n" << testsupport::readFile(log);
  std::ifstream in(report);
  ASSERT_TRUE(in) << "no report from the child";
  const auto json = nlohmann::json::parse(in);
  std::map<std::string, nlohmann::json> tests;
  for (const auto& suite : json["testsuites"])
    for (const auto& t : suite["testsuite"]) tests[t["name"].get<std::string>()] = t;
  const auto& leaky = tests["LeavesAWindowASheetAToastAClockAVariableAndATimer"];
  ASSERT_TRUE(leaky.contains("failures")) << leaky.dump(2);
  std::string said;
  for (const auto& f : leaky["failures"]) said += f["failure"].get<std::string>();
  for (const char* left : {"a window: ", "a modal layer", "a toast (AppToast::current())",
                           "its clock installed", "$VANTREL_SERVER_URL set to", "a platform::Timer running"})
    EXPECT_NE(said.find(left), std::string::npos) << left << " in:\n" << said;
  const auto& next = tests["FindsTheProcessAsItWasBeforeTheOneBefore"];
  EXPECT_FALSE(next.contains("failures")) << next.dump(2);
}

}  // namespace
