// The home's intake of a desktop share: a file the program was started with reaches the share
// sheet once the home is up, after the keyboard focus was let go and the window had 400 ms.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "application/core/shell/launch_args.h"
#include "platform/async/clock.h"
#include "support/fake_clock_steps.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using namespace home_screen_gui;

namespace {

class HomeShareIntakeGuiTest : public HomeGuiTest {
 protected:
  // A plain day: the fake clock's own New Year would start the seasonal decor, whose frames the
  // clock never lets end.
  HomeShareIntakeGuiTest() { clock_.setWallNow(std::chrono::system_clock::time_point(std::chrono::seconds(1773144000))); }
  void TearDown() override {
    captureProcessLaunchArgs({});
    HomeGuiTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(shareDir_, ignored);
  }
  platform::ScopedFakeClock clock_;
  std::filesystem::path shareDir_ =
      std::filesystem::temp_directory_path() / ("vantrel-share-intake-" + std::to_string(::getpid()));
};

TEST_F(HomeShareIntakeGuiTest, AStartedWithFileOpensTheSheetOnceTheFocusIsLetGo) {
  std::filesystem::create_directories(shareDir_);
  const auto file = shareDir_ / "packing list.txt";
  std::ofstream(file) << "tent, stove, map\n";
  // The program was started with the file, as the desktop hands a share over.
  captureProcessLaunchArgs({"--share-file=" + file.string()});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");

  // The home comes with the app and takes the share in its first frame, which runs only once
  // the main loop does: a field placed in it and focused before that holds the focus then.
  app_ = Gtk::make_managed<VantrelApp>(container_);
  window_->add(*app_);
  auto* home = dynamic_cast<HomeScreen*>(app_->visiblePage());
  ASSERT_NE(home, nullptr) << "the home is built with the app";
  auto* field = Gtk::make_managed<Gtk::Entry>();
  home->pack_end(*field, Gtk::PACK_SHRINK);
  window_->show_all();
  field->grab_focus();
  ASSERT_TRUE(field->is_focus());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));

  // The batch lets the focus go after the home's frame, while the sheet still waits on the clock.
  ASSERT_TRUE(pumpUntilDone([&] { return !field->is_focus(); })) << "the share lets the focus go";
  EXPECT_EQ(window_->get_focus(), nullptr) << "no widget holds the focus";
  EXPECT_EQ(topModal(), nullptr);

  // The window has 400 ms before the sheet comes up.
  ASSERT_TRUE(testsupport::advanceSettled(clock_, std::chrono::milliseconds(399)));
  EXPECT_EQ(topModal(), nullptr) << "399 ms after the focus went";
  EXPECT_FALSE(field->is_focus());
  ASSERT_TRUE(testsupport::advanceSettled(clock_, std::chrono::milliseconds(1), {}, [] { return topModal() != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(topModal(), "packing list.txt"); }));
  EXPECT_FALSE(field->is_focus());
}

}  // namespace
