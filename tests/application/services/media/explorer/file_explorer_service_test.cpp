// Listing, filtering and sorting a folder, the standard folders from the environment, and the
// free names the media saver copies into.
#include "application/services/media/explorer/file_explorer_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Tries the explorer's listing, sorting, folder lookup and name reservation on real files in
// temporary folders. Small helpers build the folder, the JSON request and a plain list of names,
// so order and content are checked in one comparison. Filtering goes through the synchronous JSON
// call, while the capped listing goes through the task, which blockOn drives to its end. Sorting
// runs on entries made up in memory. The environment is handed over as a map, so the HOME of the
// test process plays no part. Every touched file holds one byte, which the size check relies on.
void touch(const fs::path& p, std::int64_t mtimeSec = 0) {
  std::ofstream(p) << "x";
  if (mtimeSec) fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(mtimeSec))));
}

std::vector<std::string> names(const std::vector<FileExplorerEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// The default null asks for no filter; an empty array gives the same three entries below.
nlohmann::json request(const fs::path& dir, nlohmann::json extensions = nullptr, std::string sort = "name_ascending") {
  return {{"directory", dir.string()}, {"allowedExtensions", extensions}, {"sort", sort}};
}

TEST(FileExplorerService, ListsWithoutHiddenItemsOrLinksAndFiltersFilesOnly) {
  testsupport::TempDir dir;
  touch(dir.path() / "Report.PDF");
  touch(dir.path() / "README");
  touch(dir.path() / ".hidden.txt");
  fs::create_directory(dir.path() / ".config");
  fs::create_directory(dir.path() / "Photos");
  fs::create_directory_symlink(dir.path() / "Photos", dir.path() / "link_to_photos");
  fs::create_symlink(dir.path() / "README", dir.path() / "link_to_readme");

  // Seven items go in and three come out: the two dot names and the two links are dropped, and the
  // folder leads.
  EXPECT_EQ(names(listFileExplorerDirectorySync(request(dir.path()))), (std::vector<std::string>{"Photos", "README", "Report.PDF"}));
  // The braces make a one-element JSON array. "pdf" and ".PDF" both match Report.PDF, so the dot
  // and the case do not matter; README has no extension and drops out, while the folder stays.
  for (const auto& filter : {nlohmann::json{"pdf"}, nlohmann::json{".PDF"}})
    EXPECT_EQ(names(listFileExplorerDirectorySync(request(dir.path(), filter))), (std::vector<std::string>{"Photos", "Report.PDF"}));
  EXPECT_EQ(listFileExplorerDirectorySync(request(dir.path(), nlohmann::json::array())).size(), 3u);
  const auto entries = listFileExplorerDirectorySync(request(dir.path()));
  EXPECT_EQ(entries[0].size, 0);  // folders have no size
  EXPECT_EQ(entries[1].size, 1);
  EXPECT_EQ(entries[1].path, (dir.path() / "README").string());
  // A folder that cannot be read is an error, not an empty listing.
  EXPECT_THROW(listFileExplorerDirectorySync(request(dir.path() / "missing")), std::exception);
}

TEST(FileExplorerService, SortsFoldersFirstAndBreaksTiesByName) {
  auto e = [](std::string name, bool dir, std::int64_t modified) { return FileExplorerEntry{"/x/" + name, name, dir, 0, modified}; };
  // zdir has the last name and the oldest time, so its lead under ascending names and descending
  // dates can come only from being a folder. alpha and Beta share time 5 to force a tie.
  const std::vector<FileExplorerEntry> list = {e("Beta", false, 5), e("alpha", false, 5), e("zdir", true, 1), e("gamma", false, 9)};
  using F = FileExplorerSortField;
  using D = FileExplorerSortDirection;
  // Case is ignored: by bytes, "Beta" (66) would come before "alpha" (97).
  EXPECT_EQ(names(sortFileExplorerEntries(list, {F::name, D::ascending})), (std::vector<std::string>{"zdir", "alpha", "Beta", "gamma"}));
  EXPECT_EQ(names(sortFileExplorerEntries(list, {F::name, D::descending})), (std::vector<std::string>{"zdir", "gamma", "Beta", "alpha"}));
  // Same time: ascending names, also under a descending date sort.
  EXPECT_EQ(names(sortFileExplorerEntries(list, {F::date, D::descending})), (std::vector<std::string>{"zdir", "gamma", "alpha", "Beta"}));
  EXPECT_EQ(names(sortFileExplorerEntries(list, {F::date, D::ascending})), (std::vector<std::string>{"zdir", "alpha", "Beta", "gamma"}));

  // Unknown or empty text gives the default-constructed sort instead of an error.
  for (const auto& [text, sort] : std::vector<std::pair<std::string, FileExplorerSort>>{
           {"name_descending", {F::name, D::descending}}, {"date_ascending", {F::date, D::ascending}},
           {"date_descending", {F::date, D::descending}}, {"bogus", {}}, {"", {}}}) {
    EXPECT_EQ(FileExplorerSort::fromPersistValue(text), sort) << text;
  }
  EXPECT_EQ((FileExplorerSort{F::date, D::descending}.persistValue()), "date_descending");
}

TEST(FileExplorerService, CapsAListingAfterSortingTheWholeFolder) {
  testsupport::TempDir dir;
  for (int i = 0; i < 10; ++i) fs::create_directory(dir.path() / ("dir" + std::to_string(i)));
  // Names are created backwards, f2499 first and f0000 last, so creation order cannot pass for
  // sorted order. The zero padding makes name order equal number order.
  for (int i = 0; i < 2500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", 2499 - i);
    touch(dir.path() / name);
  }
  const auto entries = platform::blockOn(listFileExplorerDirectory(dir.path().string(), std::nullopt, {}));
  // Of 2510 items 2000 remain: 10 folders and 1990 files, f0000 to f1989. A cut made before
  // sorting could lose f0000.
  ASSERT_EQ(entries.size(), 2000u);
  EXPECT_TRUE(entries[9].isDirectory);
  EXPECT_EQ(entries[10].name, "f0000.txt");
  EXPECT_EQ(entries.back().name, "f1989.txt");
}

TEST(FileExplorerService, StandardFoldersComeFromTheEnvironment) {
  testsupport::TempDir home;
  fs::create_directories(home.path() / "Pictures");
  fs::create_directories(home.path() / "Bilder");
  fs::create_directories(home.path() / "Music");
  const std::string h = home.path().string();
  // HOME's trailing slash must not double up in the results, and the XDG values cover a quoted
  // $HOME, a ${HOME} and a folder that does not exist.
  Environment env = {{"HOME", h + "/"},
                     {"XDG_PICTURES_DIR", "\"$HOME/Bilder\""},
                     {"XDG_MUSIC_DIR", "${HOME}/Music"},
                     {"XDG_VIDEOS_DIR", h + "/NoSuch"}};
  const auto shortcuts = fileExplorerShortcuts(env);
  // Folders under HOME come first. XDG music is the same folder as HOME's and is listed once,
  // Bilder is a second pictures folder and gets its own id, and the missing video folder is left
  // out.
  EXPECT_EQ(shortcuts, (std::vector<FileExplorerShortcut>{{"pictures", "pictures", h + "/Pictures"},
                                                           {"music", "music", h + "/Music"},
                                                           {"pictures_xdg", "pictures", h + "/Bilder"}}));
  EXPECT_EQ(fileExplorerDefaultRoot(env), h);
  // Both picture folders exist, and the one under HOME wins.
  EXPECT_EQ(desktopLibraryDirectoryFor("image", env), h + "/Pictures");
  EXPECT_EQ(desktopLibraryDirectoryFor("video", env), std::nullopt);
  EXPECT_EQ(desktopLibraryDirectoryFor("sticker", env), std::nullopt);

  // Without HOME: root "/", only the XDG folders.
  Environment noHome = {{"XDG_PICTURES_DIR", h + "/Bilder"}};
  EXPECT_EQ(fileExplorerDefaultRoot(noHome), "/");
  EXPECT_EQ(desktopLibraryDirectoryFor("image", noHome), h + "/Bilder");
  EXPECT_EQ(fileExplorerShortcuts(noHome).size(), 1u);
  // Purely textual, as the path need not exist: doubled slashes and "." vanish, ".." takes "c"
  // with it, and the last slash goes except for the root.
  EXPECT_EQ(normalizeExplorerPath("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(normalizeExplorerPath("/"), "/");
}

TEST(FileExplorerService, FreeNamesAreReservedExclusivelyAndFoldersCountAsTaken) {
  testsupport::TempDir dir;
  const std::string d = dir.path().string();
  touch(dir.path() / "photo.jpg");
  touch(dir.path() / "photo_1.jpg");
  fs::create_directory(dir.path() / "clip.mp4");
  // photo.jpg and photo_1.jpg are taken, so 2 is the first free number.
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo_2.jpg"}, {"notes", "notes"}, {".bashrc", ".bashrc"}, {"a.tar.gz", "a.tar.gz"},
      {"clip.mp4", "clip_1.mp4"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(uniquePathInDirectory(d, name), d + "/" + expected) << name;
  // Each call reserved its file, so the same names again move on.
  EXPECT_EQ(uniquePathInDirectory(d, "notes"), d + "/notes_1");
  // A leading dot does not start an extension, so the number goes to the end.
  EXPECT_EQ(uniquePathInDirectory(d, ".bashrc"), d + "/.bashrc_1");
  // Only the last extension counts: the number lands before ".gz", not before ".tar.gz".
  EXPECT_EQ(uniquePathInDirectory(d, "a.tar.gz"), d + "/a.tar_1.gz");
  EXPECT_TRUE(fs::is_regular_file(d + "/photo_2.jpg"));
  // A link in the way is never followed.
  fs::create_symlink("/nowhere/target", dir.path() / "x.txt");
  // The link's target does not exist, so a check that follows links would call x.txt free, and
  // writing there would aim at the target.
  EXPECT_EQ(uniquePathInDirectory(d, "x.txt"), d + "/x_1.txt");
  EXPECT_THROW(uniquePathInDirectory(d + "/missing", "a.txt"), std::system_error);
}

}  // namespace
}  // namespace vantrel
