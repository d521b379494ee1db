// The storage page under Xvfb against the devserver, reached from the settings home: the media
// cache measured and cleared to nothing from the page (cancel first, then confirm), and the full
// reset that counts unsent messages and asks again before it drops them. The page is compared
// with its reference pictures in both themes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_theme_mode.h"
#include "application/screens/settings/storage/settings_storage_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/storage/storage_service.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/screens/settings/storage/storage_bucket_rows.h"
#include "application/screens/settings/storage/storage_wallpapers_panel.h"
#include "platform/prefs/preferences.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/storage/storage_cylinder_chart.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"
#include "support/modal_queries.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
namespace fs = std::filesystem;

namespace {

// Null while no layer is open, so the waits below can poll it from the moment a button is clicked
// until the dialog arrives.
Gtk::Widget* topDialog() { return ModalLayer::top() ? ModalLayer::top()->child() : nullptr; }
// The cast gives null both for no layer and for a top layer whose child is some other widget, so
// `dialog() != nullptr` means an AppDialog is on top.
AppDialog* dialog() { return dynamic_cast<AppDialog*>(topDialog()); }

// Returns void because the ASSERT macros need it. A failed ASSERT ends this helper and not the
// calling test, so callers go on to wait for the outcome of the press themselves.
void pressDialog(const std::string& label) {
  auto* b = testsupport::buttonLabelled(topDialog(), label);
  ASSERT_NE(b, nullptr) << label;
  b->clicked();
  ASSERT_TRUE(pumpUntilIdle()) << label;
}

using testsupport::toastText;

// Gives a file an exact length without writing that much data: one byte is written, then the
// resize extends it with zeros. The stream is a temporary, closed at the end of its statement, so
// the byte is flushed before the resize. The content is no real picture or archive; what counts is
// the name and the size.
void writeFile(const fs::path& p, std::int64_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).put('x');
  fs::resize_file(p, static_cast<std::uintmax_t>(bytes));
}

// Puts the storage folders under the fixture's own directory. The tests write through the same
// `dirs_` that the override hands to the app, so a file placed there is one the page measures.
class SettingsStorageGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // Comes before `filesDir()` and `indexFile()` are read below, so that both name paths under
    // these roots.
    MediaCache::setRootsForTesting(dir_.path(), dir_.path() / "cache");
    dirs_.support = dir_.path();
    dirs_.temp = dir_.path() / "tmp";
    dirs_.documents = dir_.path() / "docs";
    dirs_.updates = dir_.path() / "updates";
    dirs_.mediaFiles = MediaCache::filesDir();
    dirs_.mediaIndex = MediaCache::indexFile();
    dirs_.contactAvatars = dir_.path() / "contact_avatars";
    fs::create_directories(dirs_.temp);
    // `permissions` replaces the mode by default, so the folder ends up as exactly 0700 whatever
    // the umask made of it.
    fs::permissions(dirs_.temp, fs::perms::owner_all);
    // The override is given the address of a member, so it has to be taken back before the fixture
    // is destroyed; TearDown does that.
    StorageDirectories::setForTesting(&dirs_);
    clearChatWallpapersDisk();  // the suite's data folder outlives a run
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
    db_ = container_.read(localDbProvider);
    // Waits for the database to be ready, since a test may use `db_` in its first line, before the
    // home is shown.
    platform::blockOn(db_->init());
  }
  // The base goes first, while the test folders are still in force, so whatever it closes does not
  // fall back to the default ones. The overrides are dropped afterwards.
  void TearDown() override {
    HomeGuiFixture::TearDown();
    StorageDirectories::setForTesting(nullptr);
    MediaCache::setRootsForTesting({}, {});
  }
  // Returns a pointer, so it cannot use ASSERT: it records the failure with EXPECT and gives back
  // null where it cannot go on. Callers check the result before they use it.
  SettingsStorageScreen* openFromSettingsHome() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    // The predicate assigns `home` on each poll, so after a timeout it holds the last cast, which
    // is null if another page was in front.
    EXPECT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
    if (!home) return nullptr;
    auto* row = home->row(std::string(SettingsStorageScreen::kPageType));
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->tap();
    SettingsStorageScreen* page = nullptr;
    EXPECT_TRUE(pumpUntilDone(
        [&] { return (page = dynamic_cast<SettingsStorageScreen*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  // Takes a picture for people to look at; nothing is compared here, unlike in
  // `looksLikeReference`.
  void shot(const std::string& name) {
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name, "settings");
  }
  // The page's own drawing against tests/.../storage/reference/<name>.png.
  ::testing::AssertionResult looksLikeReference(const std::string& name) {
    // Reports a failure as a result instead of asserting, so the caller can wrap it in
    // EXPECT_TRUE, add its own message and carry on.
    if (!pumpUntilIdle() || !testsupport::pumpUntilPainted(*window_)) return ::testing::AssertionFailure() << "not painted";
    return testsupport::looksLikeReference(*window_, "tests/application/screens/settings/storage/reference", "settings",
                                           name);
  }
  // What the app's start stores (the conversation list in the database, the web apps catalog in
  // the preferences) is on disk before the page measures it: on a loaded machine it came later,
  // and the sizes the reference pictures show were smaller.
  void waitForTheStartsWrites() {
    // Searches the raw file and not the preferences in memory, because the file's size is what
    // gets measured. The quotes around the key keep a longer key that merely contains it from
    // matching.
    auto prefsHold = [&](const std::string& key) {
      return testsupport::readFile(dir_.path() / "prefs.json").find("\"" + key + "\"") != std::string::npos;
    };
    ASSERT_TRUE(pumpUntilDone([&] {
      const auto& list = container_.read(conversationsProvider);
      // A value can be present while a reload is still running, so both the value and the end of
      // loading are needed.
      return list.hasValue() && !list.isLoading() && prefsHold("web_apps_cache_v1");
    }));
    // Drained last: before the list has settled its writes may not be queued yet, and a drain
    // would return too early.
    platform::blockOn(db_->drain());
  }
  // Asks the devserver for its request log each time and counts exact matches of method and path.
  // The count covers the whole log, so a later check includes what earlier steps sent.
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) ++n;
    return n;
  }

  // `dir_` belongs to the base class, so it exists before this member is built and outlives it.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  StorageDirectories dirs_;
  std::shared_ptr<LocalDb> db_;
};

TEST_F(SettingsStorageGuiTest, ClearingAllCachesTakesTheMediaCacheToZero) {
  // The files are written before the page opens, so its first measurement already finds them.
  writeFile(dirs_.mediaFiles / "photo_1.jpg", 3 * 1048576);
  writeFile(dirs_.mediaFiles / "voice_2.m4a", 512 * 1024);
  writeFile(dirs_.temp / "upload_leftover.jpg", 256 * 1024);
  writeFile(dirs_.updates / "vantrel-next.tar.gz", 2 * 1048576);
  showHome();
  waitForTheStartsWrites();
  auto* page = openFromSettingsHome();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageTitle(), "Storage");
  // The text is empty until the bucket has been measured, so this wait has to come before the
  // dereferences below.
  ASSERT_TRUE(pumpUntilDone([&] { return page->bucketSizeText(StorageCategory::mediaCache).has_value(); }));
  // Units are 1024-based: 3 * 1048576 + 512 * 1024 = 3670016 bytes, which is 3.5 * 1048576.
  EXPECT_EQ(*page->bucketSizeText(StorageCategory::mediaCache), "3.5 MB");
  EXPECT_EQ(*page->bucketSizeText(StorageCategory::tempFiles), "256 KB");
  EXPECT_EQ(*page->bucketSizeText(StorageCategory::appUpdates), "2.0 MB");
  ASSERT_NE(page->chart(), nullptr);
  EXPECT_GE(page->chart()->segments().size(), 4u);  // database, media, temp, updates (and other)
  EXPECT_TRUE(looksLikeReference("storage_light"));
  // Through the app, as the theme choice does: it follows the mode, not a table set by hand.
  auto& mode = platform::state::notifierOf(container_, appThemeModeProvider);
  mode.set(AppThemeMode::dark);
  ASSERT_TRUE(pumpUntilDone([&] { return AppTheme::applied().colours().dark; }));
  EXPECT_TRUE(looksLikeReference("storage_dark")) << "the page and the legend take the dark table";
  mode.set(AppThemeMode::light);
  ASSERT_TRUE(pumpUntilDone([&] { return !AppTheme::applied().colours().dark; }));

  // The temporary-files row lists what it holds, once per measurement.
  ASSERT_NE(page->tempFilesRow(), nullptr);
  page->tempFilesRow()->toggle();
  // The first toggle starts the load, which ends later; `entries()` stays an optional so that "not
  // loaded" differs from "nothing there".
  ASSERT_TRUE(pumpUntilDone([&] { return !page->tempFilesRow()->loading(); }));
  ASSERT_TRUE(page->tempFilesRow()->entries().has_value());
  ASSERT_EQ(page->tempFilesRow()->entries()->size(), 1u);
  EXPECT_EQ(page->tempFilesRow()->entries()->front().name, "upload_leftover.jpg");
  page->tempFilesRow()->toggle();
  page->tempFilesRow()->toggle();
  // The two toggles close and reopen the row, and the count stays at 1 because the first list is
  // reused.
  EXPECT_EQ(page->tempFilesRow()->loads(), 1);

  // Cancelling runs nothing.
  page->actionRow(SettingsStorageScreen::Action::clearAllCaches).clicked();
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->messageText(),
            "Remove cached media, images, and Tivolan map tiles from this device? Your messages stay on the server.");
  pressDialog("Cancel");
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; }));
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(fs::exists(dirs_.mediaFiles / "photo_1.jpg"));

  page->actionRow(SettingsStorageScreen::Action::clearAllCaches).clicked();
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  pressDialog("Clear");
  // A bucket at zero loses its size text. Waiting for that as well as for `busy()` to end means
  // the page has measured again after the wipe.
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && !page->bucketSizeText(StorageCategory::mediaCache); }));
  EXPECT_EQ(toastText(), "Storage cleared");
  // Measures the folders afresh, so the check does not rest on what the page shows.
  EXPECT_EQ(StorageService::measureNow(dirs_).bytesOf(StorageCategory::mediaCache), 0);
  // Only the caches went: the other buckets keep their rows.
  EXPECT_EQ(page->bucketSizeText(StorageCategory::tempFiles), "256 KB");
  // Compares the optional itself, so a missing row fails the check instead of being dereferenced.
  EXPECT_EQ(page->bucketSizeText(StorageCategory::appUpdates), "2.0 MB");
  EXPECT_TRUE(page->bucketSizeText(StorageCategory::localDatabase).has_value());
  shot("storage_cleared");
}

TEST_F(SettingsStorageGuiTest, TheFullResetSaysHowManyUnsentMessagesItWouldDropAndAsksAgain) {
  ASSERT_TRUE(platform::blockOn(db_->enqueueOutbox("c1", "temp_1", {{"text", "still unsent"}})));
  showHome();
  auto* page = openFromSettingsHome();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return page->bucketSizeText(StorageCategory::localDatabase).has_value(); }));

  page->actionRow(SettingsStorageScreen::Action::fullReset).clicked();
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  pressDialog("Reset");
  // Looks for the word as well as the dialog, because the first question may still be on top just
  // after "Reset" is pressed.
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr && dialog()->messageText().find("unsent") != std::string::npos; }));
  EXPECT_EQ(dialog()->messageText(), "1 unsent message exists only on this device and would be lost for good.");
  shot("storage_unsent_confirm");
  pressDialog("Cancel");
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::openCount() == 0; }));
  // Cancelling at the second question leaves both sides alone: the message is still queued and the
  // server has had no restore request.
  EXPECT_EQ(platform::blockOn(db_->outboxCount()), 1);
  EXPECT_EQ(requestsTo("POST", "/api/conversations/restore-all-for-me"), 0);

  // Starts again from the first question; the earlier "Reset" does not carry over.
  page->actionRow(SettingsStorageScreen::Action::fullReset).clicked();
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  pressDialog("Reset");
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr && dialog()->messageText().find("unsent") != std::string::npos; }));
  pressDialog("Delete anyway");
  ASSERT_TRUE(pumpUntilDone([&] { return !page->busy() && toastText() == "Local data reset — chats will reload from the server"; }));
  EXPECT_EQ(platform::blockOn(db_->outboxCount()), 0);
  // Exactly one over the whole log, so the cancelled round sent nothing and the confirmed one sent
  // a single request.
  EXPECT_EQ(requestsTo("POST", "/api/conversations/restore-all-for-me"), 1);
}

}  // namespace

namespace {

// The downloaded-wallpapers panel: absent with nothing kept, the "none recorded" note for files
// on disk without an id, the recorded wallpapers as thumbnails, and "Clear wallpapers" that asks,
// empties the folder and the record, and takes the panel away.
TEST_F(SettingsStorageGuiTest, TheWallpapersPanelShowsWhatIsKeptAndClearsItAfterAsking) {
  auto& downloads = platform::state::notifierOf(container_, chatWallpaperDownloadsProvider);
  // SetUp cleared the files on disk; this clears the record of ids, so both start out empty.
  downloads.clearAll();
  showHome();
  auto* page = openFromSettingsHome();
  ASSERT_NE(page, nullptr);
  auto* panel = page->wallpapersPanel();
  ASSERT_NE(panel, nullptr);
  // The panel could also be hidden because nothing has been measured yet, so the visibility check
  // waits for a figure.
  ASSERT_TRUE(pumpUntilDone([&] { return panel->measuredBytes().has_value(); }));
  EXPECT_FALSE(panel->get_visible()) << "nothing kept";

  const std::string id = "photo:nature/lake.png";
  const fs::path file = *localWallpaperFileFor(id);
  fs::create_directories(file.parent_path());
  // A real PNG, as the panel is to show it as a thumbnail once its id is recorded.
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 90, 160);
  pixels->fill(0x3F8CC8FF);
  pixels->save(file.string(), "png");
  // The encoded size depends on the PNG writer, so the expected text is worked out from the file
  // instead of being fixed.
  const auto bytes = static_cast<std::int64_t>(fs::file_size(file));
  // The file was written behind the panel's back, so it is told to measure again.
  panel->remeasure();
  ASSERT_TRUE(pumpUntilDone([&] { return panel->get_visible(); }));
  EXPECT_TRUE(panel->showsNoneNote()) << "files on disk, no id recorded";
  EXPECT_EQ(panel->sizeText(), formatByteSize(bytes));

  downloads.markDownloaded(id);
  // No remeasure is asked for here: recording the id is enough for the panel to swap the note for
  // the thumbnail.
  ASSERT_TRUE(pumpUntilDone([&] { return panel->shownIds() == std::vector<std::string>{id}; }));
  EXPECT_FALSE(panel->showsNoneNote());
  shot("storage_wallpapers");

  page->actionRow(SettingsStorageScreen::Action::clearWallpapers).clicked();
  ASSERT_TRUE(pumpUntilDone([] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->messageText(),
            "Remove downloaded Wallpaper Store photos from this device? You can download them again when you need them.");
  pressDialog("Clear");
  ASSERT_TRUE(pumpUntilDone([] { return toastText() == "Storage cleared"; }));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(container_.read(chatWallpaperDownloadsProvider).empty());
  // The key stays in the preferences with an empty list; a removed key would read as nullopt and
  // fail this comparison.
  EXPECT_EQ(platform::prefs::Preferences::instance().getStringList(kChatWallpaperDownloadedKey),
            std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  // The panel may hide some time after the toast, so this is waited for and not checked at once.
  ASSERT_TRUE(pumpUntilDone([&] { return !panel->get_visible(); }));
}

}  // namespace
