// The home's intake of a desktop share: a file the program was started with reaches the share
// sheet once the home is up, after the keyboard focus was let go and the window had 400 ms.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "application/core/shell/launch_args.h"
#include "tests/application/screens/home/home_screen_gui_fixture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using namespace home_screen_gui;

namespace {

class HomeShareIntakeGuiTest : public HomeGuiTest {};

TEST_F(HomeShareIntakeGuiTest, AStartedWithFileOpensTheSheetOnceTheFocusIsLetGo) {
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-share-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "packing list.txt";
  std::ofstream(file) << "tent, stove, map\n";
  captureProcessLaunchArgs({"--share-file=" + file.string()});
  layout(AppLayoutPreference::mobile);
  signIn("demo1@example.com");
  // A field holds the keyboard focus when the share comes in.
  auto* field = Gtk::make_managed<Gtk::Entry>();
  const auto shownAt = std::chrono::steady_clock::now();
  auto& home = showHome();
  home.pack_end(*field, Gtk::PACK_SHRINK);
  field->show();
  field->grab_focus();
  ASSERT_TRUE(pumpUntilDone([&] { return topModal() != nullptr; }));
  EXPECT_GE(std::chrono::steady_clock::now() - shownAt, std::chrono::milliseconds(400));
  EXPECT_NE(window_->get_focus(), field) << "the focus is let go before the sheet";
  EXPECT_FALSE(field->has_focus());
  ASSERT_TRUE(pumpUntilDone([&] { return testsupport::showsLabel(topModal(), "packing list.txt"); }));
  captureProcessLaunchArgs({});
  std::filesystem::remove_all(dir);
}

}  // namespace
