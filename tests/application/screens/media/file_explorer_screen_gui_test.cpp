// The file explorer screen under Xvfb: the root with its shortcuts, multiple choice, folder
// changes that drop the selection, the folder picker, and the shared last folder.
#include "application/screens/media/file_explorer_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include "platform/prefs/preferences.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

// Each test gets its own home folder and preferences file. The fixture owns the screen and the
// window only shows it, so a screen is taken out of the window before it is destroyed.
class FileExplorerScreenTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The instance replaced here is kept and put back in TearDown, because prefs_ dies with the
    // fixture and must not stay installed after it.
    previous_ = platform::prefs::Preferences::setInstanceForTesting(&prefs_);
    fs::create_directories(home_.home() / "Downloads");
    fs::create_directories(home_.home() / "Pictures" / "Trip");
    std::ofstream(home_.home() / "notes.txt") << "hello";
    std::ofstream(home_.home() / "photo.jpg") << std::string(1536, 'x');
    // The dot file is there to be left out: no expected listing names it.
    std::ofstream(home_.home() / ".secret") << "x";
  }
  void TearDown() override {
    window_->remove();
    screen_.reset();
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    GuiTest::TearDown();
  }
  // Replaces the screen of an earlier call, so a reference returned before is dead once this runs
  // again. Returns when the first listing has loaded.
  FileExplorerScreen& open(FileExplorerScreen::Options options) {
    if (screen_) window_->remove();
    screen_ = std::make_unique<FileExplorerScreen>(std::move(options), [this](auto result) {
      done_ = true;
      result_ = std::move(result);
    });
    done_ = false;
    window_->add(*screen_);
    window_->show_all();
    // EXPECT rather than ASSERT, since ASSERT can only return from a void function.
    EXPECT_TRUE(pumpUntilDone([&] { return !screen_->loading(); }));
    return *screen_;
  }
  // Finds a row of the current listing by name. A missing name throws, which ends the test there
  // instead of picking another row.
  const FileExplorerEntry& entry(const std::string& name) {
    for (const auto& e : screen_->entries())
      if (e.name == name) return e;
    throw std::runtime_error("no entry " + name);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : screen_->entries()) out.push_back(e.name);
    return out;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir prefsDir_;
  platform::prefs::Preferences prefs_{prefsDir_.path() / "prefs.json", {.writeInBackground = false}};
  platform::prefs::Preferences* previous_ = nullptr;
  std::unique_ptr<FileExplorerScreen> screen_;
  // Tells a screen that closed without a choice (true, with result_ empty) from one that has not
  // closed yet.
  bool done_ = false;
  std::optional<std::vector<std::string>> result_;
};

TEST_F(FileExplorerScreenTest, MultipleChoiceKeepsTheOrderAndAFolderChangeDropsIt) {
  auto& s = open({.mode = FileExplorerMode::pickFile, .allowMultiple = true});
  const std::string home = home_.home().string();
  EXPECT_EQ(s.currentPath(), home);
  // Folders come before files, each group by name.
  EXPECT_EQ(names(), (std::vector<std::string>{"Downloads", "Pictures", "notes.txt", "photo.jpg"}));
  EXPECT_EQ(s.shortcutCount(), 2u);
  EXPECT_EQ(s.visiblePage(), "list");
  // 1536 / 1024 = 1.5, so the units are steps of 1024 with one decimal.
  EXPECT_EQ(FileExplorerScreen::formatBytes(1536), "1.5 KB");
  testsupport::screenshot(*window_, "file_explorer_root", "media");

  s.pick(entry("photo.jpg"));
  s.pick(entry("notes.txt"));
  EXPECT_EQ(s.confirmButton().get_label(), "Choose a file (2)");
  // The first pick takes the photo out and the second adds it at the end: photo, notes becomes
  // notes, then notes, photo.
  s.pick(entry("photo.jpg"));
  s.pick(entry("photo.jpg"));
  EXPECT_EQ(s.selection(), (std::vector<std::string>{home + "/notes.txt", home + "/photo.jpg"}));
  testsupport::screenshot(*window_, "file_explorer_selection", "media");

  // Back with a selection only empties it; in a sub-folder the shortcuts go away.
  s.goBack();
  EXPECT_TRUE(s.selection().empty());
  EXPECT_FALSE(done_);
  // A file is chosen again first, so that entering Pictures has a selection to drop.
  s.pick(entry("notes.txt"));
  s.pick(entry("Pictures"));
  ASSERT_TRUE(pumpUntilDone([&] { return !s.loading(); }));
  EXPECT_TRUE(s.selection().empty());
  EXPECT_FALSE(s.confirmButton().get_sensitive());
  EXPECT_EQ(s.shortcutCount(), 0u);
  EXPECT_EQ(s.crumbs().back().first, "Pictures");
  // A crumb pairs the label shown with its full path; the trail starts at home.
  EXPECT_EQ(s.crumbs().front().second, home);

  // Two quick folder changes: the later one's listing wins.
  s.openDirectory(home + "/Pictures/Trip");
  // The main loop does not run between the two calls, so the second request is made before any
  // wait for the first.
  s.openDirectory(home + "/Downloads");
  ASSERT_TRUE(pumpUntilDone([&] { return !s.loading(); }));
  EXPECT_EQ(s.currentPath(), home + "/Downloads");
  EXPECT_EQ(s.visiblePage(), "empty");
  s.goBack();
  ASSERT_TRUE(pumpUntilDone([&] { return !s.loading(); }));
  EXPECT_EQ(s.currentPath(), home);
  // At home with nothing selected there is nowhere further back, so this closes the screen without
  // a result.
  s.goBack();
  EXPECT_TRUE(done_);
  EXPECT_FALSE(result_);
}

TEST_F(FileExplorerScreenTest, TheFolderPickerReturnsItsFolderAndSharesTheLastOne) {
  auto& s = open({.mode = FileExplorerMode::pickFolder});
  const std::string home = home_.home().string();
  s.pick(entry("notes.txt"));  // files do nothing here
  EXPECT_FALSE(done_);
  s.pick(entry("Downloads"));
  ASSERT_TRUE(pumpUntilDone([&] { return !s.loading(); }));
  testsupport::screenshot(*window_, "file_explorer_pick_folder", "media");
  s.confirmFolder();
  ASSERT_TRUE(done_);
  // A folder comes back in the same list type as files, with the one path in it.
  EXPECT_EQ(result_, (std::vector<std::string>{home + "/Downloads"}));

  // This destroys the folder picker, so s must not be used below. The new screen picks files, yet
  // starts in the folder chosen there.
  auto& again = open({.mode = FileExplorerMode::pickFile});
  EXPECT_EQ(again.currentPath(), home + "/Downloads");
  EXPECT_EQ(again.shortcutCount(), 0u);

  // A missing folder shows the error text; the sort changes in memory and is kept.
  again.openDirectory(home + "/gone");
  ASSERT_TRUE(pumpUntilDone([&] { return !again.loading(); }));
  EXPECT_EQ(again.visiblePage(), "error");
  EXPECT_EQ(again.errorText(), "This folder cannot be opened.");
  again.openDirectory(home);
  ASSERT_TRUE(pumpUntilDone([&] { return !again.loading(); }));
  again.setSort({FileExplorerSortField::name, FileExplorerSortDirection::descending});
  // Descending turns the names round within each group; folders still stand before files.
  EXPECT_EQ(names(), (std::vector<std::string>{"Pictures", "Downloads", "photo.jpg", "notes.txt"}));
  EXPECT_EQ(loadFileExplorerSort().persistValue(), "name_descending");
}

}  // namespace
