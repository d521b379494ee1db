// The storage page's figures against what the app's own folders hold on disk (every regular file
// under them, as du counts): a signed-in session against the devserver with the app's default
// folders, filled by the app's own writers (media cache, the sender's copies of sent files, the
// plaintext views of encrypted media, album members, journal attachments, photos, tiles,
// temporary files, updates), before and after "Empty chats" and "Full reset"; and what those
// leave behind: the database, the preferences and the kept wallpapers, nothing else.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/journal/journal_repository.h"
#include "application/core/local_db/local_db.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/storage/settings_storage_screen.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/services/storage/storage_breakdown_notifier.h"
#include "application/services/storage/storage_service.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/modal_queries.h"
#include "support/scoped_test_prefs.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using json = nlohmann::json;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1048576;

std::string randomBytes(std::size_t n) {
  const auto b = e2ecrypto::randomBytes(n);
  return std::string(b.begin(), b.end());
}

void writeBytes(const fs::path& p, std::size_t n) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << randomBytes(n);
}

// Every regular file under `root` (a file itself counts), links never followed.
void listFiles(const fs::path& root, std::map<fs::path, std::int64_t>& out) {
  std::error_code ec;
  const auto s = fs::symlink_status(root, ec);
  if (fs::is_regular_file(s)) {
    out[root] = static_cast<std::int64_t>(fs::file_size(root, ec));
    return;
  }
  if (!fs::is_directory(s)) return;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (fs::is_regular_file(it->symlink_status(e2))) out[it->path()] = static_cast<std::int64_t>(it->file_size(e2));
  }
}

Gtk::Widget* openDialogChild() { return ModalLayer::top() ? ModalLayer::top()->child() : nullptr; }

class StorageFootprintGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // The process has a home of its own (tests/support/test_main.cpp): the app's default
    // folders are this test's. Only the shared ones are put elsewhere: /tmp holds every test
    // process's "vantrel_..." folders, and the runtime folder every process's private folder.
    for (const auto& d : appFolders())
      if (d != prefsDir_) fs::remove_all(d);
    E2ePrivateFiles::setRootForTesting(runtime_.path());
    MediaCache::setRootsForTesting({}, {});
    // The session's database where the app keeps it, not in the fixture's folder.
    static const auto key = ChatLocalCrypto::randomKey();
    const auto sealer = ChatLocalCrypto::withKey(key);
    setInput(container_, sessionEnvironmentProvider,
             SessionEnvironment{.storage = &storage_,
                                .localDbDirectory = LocalDb::applicationSupportDirectory(),
                                .startOnBuild = false,
                                .readySealer = [sealer] { return platform::readyTask(sealer); }});
    dirs_ = StorageDirectories::current();
    dirs_.temp = temp_.path();
    StorageDirectories::setForTesting(&dirs_);
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
    db_ = container_.read(localDbProvider);
    platform::blockOn(db_->init());
  }
  void TearDown() override {
    HomeGuiFixture::TearDown();
    StorageDirectories::setForTesting(nullptr);
    E2ePrivateFiles::setRootForTesting({});
  }

  static fs::path data() { return g_get_user_data_dir(); }
  static fs::path cache() { return g_get_user_cache_dir(); }
  // The folders the app writes into (and the preferences beside them), named here as the
  // app's own writers name them, not as the storage page lists them.
  std::vector<fs::path> appFolders() const {
    return {data() / "one.brennic.vantrel", data() / "Vantrel", data() / "one.brennic",
            cache() / "one.brennic.vantrel", cache() / "Vantrel", runtime_.path() / "vantrel-e2e",
            temp_.path(), prefsDir_};
  }
  std::map<fs::path, std::int64_t> filesOnDisk() const {
    std::map<fs::path, std::int64_t> files;
    for (const auto& d : appFolders()) listFiles(d, files);
    return files;
  }
  static std::int64_t sum(const std::map<fs::path, std::int64_t>& files) {
    std::int64_t total = 0;
    for (const auto& [p, n] : files) total += n;
    return total;
  }

  // The app's own writers, each with a few hundred KB to MB.
  void fill() {
    auto api = container_.read(apiProvider);
    // A received file in the media cache.
    const std::string served = randomBytes(1 * kMiB);
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(served.data()), served.size());
    const std::string url = server_->call("POST", "/api/dev/media-picture",
                                          {{"base64", std::string(b64)}, {"contentType", "application/octet-stream"},
                                           {"name", "served.bin"}})["url"];
    g_free(b64);
    platform::blockOn(MediaCache::getFile(api, url));
    // An encrypted file sent from here: its copy kept for the sender's own bubble.
    const fs::path sent = outside_.path() / "contract.pdf";
    writeBytes(sent, 2 * kMiB);
    ChatMediaUploadRequest r;
    r.e2e = true;
    r.type = "file";
    r.localPath = sent.string();
    r.fileName = "contract.pdf";
    platform::blockOn(uploadChatMedia(api, r), std::chrono::seconds(60));
    // An encrypted picture opened here: the blob in the cache, its plaintext view in the
    // private folder.
    const fs::path secret = outside_.path() / "secret.jpg";
    writeBytes(secret, 2 * kMiB);
    const MediaInfo media =
        MediaInfo::fromJson(platform::blockOn(E2eMediaTransfer::uploadEncrypted(api, secret, true, false)));
    const fs::path view = platform::blockOn(MediaCache::getForMedia(api, media));
    EXPECT_TRUE(fs::exists(view));
    // A shared album's member as it was opened.
    GalleryAlbumRef album;
    album.albumId = "a1";
    writeBytes(GalleryAlbumClient::cachedMemberFile(album, GalleryAlbumMember{}), 512 * 1024);
    // A ticket's photo in the journal.
    const fs::path ticket = outside_.path() / "ticket.jpg";
    writeBytes(ticket, 700 * 1024);
    auto repo = std::make_shared<JournalRepository>(db_, LocalDb::applicationSupportDirectory());
    platform::blockOn(repo->addAttachment("ticket.jpg", "item1", "image/jpeg", ticket.string()));
    // A contact's photo, map tiles, a temporary file, a downloaded update, a kept wallpaper.
    writeBytes(ContactPrefs::avatarDirectory() / "u1.jpg", 300 * 1024);
    writeBytes(dirs_.support / StorageService::kMapTilesFolder / "1" / "2.png", 200 * 1024);
    writeBytes(temp_.path() / "upload_leftover.jpg", 256 * 1024);
    writeBytes(dirs_.updates / "vantrel-next.tar.gz", 1 * kMiB);
    writeBytes(*localWallpaperFileFor(kWallpaper), 100 * 1024);
    prefs_.prefs().setString("sticker_history", std::string(4096, 's'));
  }

  SettingsStorageScreen* openPage() {
    pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
    SettingsScreen* home = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (home = dynamic_cast<SettingsScreen*>(app_->visiblePage())) != nullptr; }));
    auto* row = home ? home->row(std::string(SettingsStorageScreen::kPageType)) : nullptr;
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->tap();
    SettingsStorageScreen* page = nullptr;
    EXPECT_TRUE(pumpUntilDone(
        [&] { return (page = dynamic_cast<SettingsStorageScreen*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  // The page's total once everything written so far is on disk, measured again.
  std::int64_t pageTotal(SettingsStorageScreen& page) {
    EXPECT_TRUE(pumpUntilDone([&] { return !page.busy(); }));
    platform::blockOn(db_->drain());
    EXPECT_TRUE(pumpUntilIdle());
    platform::blockOn(platform::state::notifierOf(container_, storageBreakdownProvider).refresh());
    const auto* b = container_.read(storageBreakdownProvider).valueOrNull();
    EXPECT_NE(b, nullptr);
    return b ? b->totalBytes() : -1;
  }
  void expectPageMatchesDisk(SettingsStorageScreen& page, const std::string& when) {
    const std::int64_t shown = pageTotal(page);
    const auto files = filesOnDisk();
    const std::int64_t disk = sum(files);
    std::string listing;
    for (const auto& [p, n] : files) listing += "\n  " + p.string() + " " + std::to_string(n);
    EXPECT_LE(std::llabs(shown - disk), disk / 20) << when << ": the page shows " << shown << " bytes, the folders hold "
                                                   << disk << listing;
  }
  void run(SettingsStorageScreen& page, SettingsStorageScreen::Action action, const std::string& confirm) {
    page.actionRow(action).clicked();
    ASSERT_TRUE(pumpUntilDone([] { return dynamic_cast<AppDialog*>(openDialogChild()) != nullptr; }));
    auto* b = testsupport::buttonLabelled(openDialogChild(), confirm);
    ASSERT_NE(b, nullptr) << confirm;
    b->clicked();
    // The unsynced ticket photo is counted first: the wipe asks again.
    ASSERT_TRUE(pumpUntilDone([] { return testsupport::buttonLabelled(openDialogChild(), "Delete anyway") != nullptr; }));
    testsupport::buttonLabelled(openDialogChild(), "Delete anyway")->clicked();
    const std::string done = storageActionTexts(action, false).success;
    ASSERT_TRUE(pumpUntilDone([&] { return testsupport::toastText() == done && !page.busy(); }, 60000))
        << done << " / toast " << testsupport::toastText() << " / busy " << page.busy() << " / dialogs "
        << ModalLayer::openCount();
    AppToast::hide();
  }

  static constexpr const char* kWallpaper = "photo:nature/lake.png";
  testsupport::TempDir runtime_{"footprint_runtime_"}, temp_{"footprint_tmp_"}, outside_{"footprint_src_"};
  const fs::path prefsDir_ = data() / "vantrel";
  testsupport::ScopedTestPrefs prefs_{prefsDir_};
  StorageDirectories dirs_;
  std::shared_ptr<LocalDb> db_;
};

TEST_F(StorageFootprintGuiTest, ThePageShowsWhatTheFoldersHoldAndTheWipesLeaveOnlyWhatTheyKeep) {
  showHome();
  auto* page = openPage();
  ASSERT_NE(page, nullptr);
  const fs::path support = LocalDb::applicationSupportDirectory();
  // What a wipe keeps: the database (with the partners' keys), the preferences, the kept
  // wallpapers; the private folders' locks are empty files.
  auto kept = [&](const fs::path& p, std::int64_t bytes) {
    const std::string name = p.filename().string();
    if (p.parent_path() == support && name.starts_with("vantrel.db")) return true;
    if (p == prefs_.prefs().path()) return true;
    if (p == MediaCache::indexFile()) return true;  // the new, empty store's index
    const auto wallpapers = p.lexically_relative(support / "chat_wallpapers");
    if (!wallpapers.empty() && *wallpapers.begin() != "..") return true;
    return bytes == 0 && name.ends_with(".lock");
  };
  struct Case {
    SettingsStorageScreen::Action action;
    const char* confirm;
  } cases[] = {{SettingsStorageScreen::Action::emptyChats, "Free space"},
               {SettingsStorageScreen::Action::fullReset, "Reset"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confirm);
    fill();
    const std::int64_t before = sum(filesOnDisk());
    EXPECT_GT(before, 8 * kMiB);
    expectPageMatchesDisk(*page, "before");
    run(*page, c.action, c.confirm);
    expectPageMatchesDisk(*page, "after");
    for (const auto& [p, n] : filesOnDisk()) EXPECT_TRUE(kept(p, n)) << p << " (" << n << " bytes) outlived the wipe";
    EXPECT_TRUE(fs::exists(*localWallpaperFileFor(kWallpaper)));
  }
}

}  // namespace
