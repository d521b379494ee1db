// The desktop hand-off against real files: argument order, de-duplication, stale and broken
// hand-off files, and hand-off paths outside the app's own hand-off folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/home/desktop_share_handoff.h"
#include "platform/async/clock.h"
#include "support/log_capture.h"
#include "support/test_env.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Drives the share hand-off from command-line arguments and JSON files to the list of files to
// share, inside a temporary home. The helpers write shareable files under one folder and hand-off
// documents under the app's own folder, and a fake clock fixes the time against which their age is
// judged. Reading a hand-off also deletes it, so tests check both the returned list and what is
// left on disk. A test that needs a second hand-off has to write it again.
class DesktopShareHandoff : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = home_.home() / ".local/share/brindlo";
    fs::create_directories(folder_);
    files_ = home_.home() / "files";
    fs::create_directories(files_);
  }
  // The content is a dummy on purpose: a "x" named a.jpg is still expected to be an image, so the
  // type does not depend on the bytes.
  fs::path file(const std::string& name, const std::string& content = "x") {
    const auto p = files_ / name;
    std::ofstream(p) << content;
    return p;
  }
  void writeHandoff(const fs::path& at, const nlohmann::json& doc) {
    fs::create_directories(at.parent_path());
    std::ofstream(at) << doc.dump();
  }
  fs::path defaultHandoff() const { return folder_ / "vantrel-share.json"; }
  // Cuts the time to whole seconds, which can make a hand-off look older by less than a second.
  // The ages used below, 299 and 301 seconds, stay on their own sides of the limit in spite of
  // that. Both the date and the string belong to the caller and are released here.
  static std::string iso(std::chrono::system_clock::time_point t) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    GDateTime* d = g_date_time_new_from_unix_utc(secs);
    gchar* s = g_date_time_format_iso8601(d);
    std::string out(s);
    g_free(s);
    g_date_time_unref(d);
    return out;
  }
  // Joins path, type and name into one string per item, so a single comparison checks all three
  // and the order.
  static std::vector<std::string> paths(const std::vector<IncomingShareFile>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.path + "|" + i.type + "|" + i.name);
    return out;
  }

  testsupport::ScopedHome home_;
  platform::ScopedFakeClock clock_;
  fs::path folder_;
  fs::path files_;
};

}  // namespace

TEST_F(DesktopShareHandoff, ArgumentsParse) {
  // Spaces around an argument and around its value are removed, empty values are ignored, and
  // "--share-file" without "=" gives nothing. Of several hand-off arguments the first with a value
  // wins, here /x/h.json after an empty one.
  const std::vector<std::string> args = {" --share-file= /tmp/a.jpg ", "--share-file=", "--share-file=  ",
                                         "--share-handoff=", "--share-handoff= /x/h.json", "--share-handoff=/y.json",
                                         "--share-file", " --share-pending"};
  EXPECT_EQ(parseDesktopShareFileArgs(args), std::vector<std::string>{"/tmp/a.jpg"});
  EXPECT_EQ(parseDesktopShareHandoffArg(args), "/x/h.json");
  EXPECT_TRUE(desktopSharePendingRequested({"--share-pending"}));
  // This flag is matched exactly: the leading space that the file arguments tolerate makes it not
  // count.
  EXPECT_FALSE(desktopSharePendingRequested({" --share-pending", "--share-file=", "--share-file"}));
  EXPECT_EQ(defaultDesktopShareHandoffPath(), defaultHandoff().string());
}

TEST_F(DesktopShareHandoff, FilesFromArgumentsAndTheDefaultFileOnceEachInOrder) {
  const auto a = file("a.jpg");
  const auto b = file("b.pdf");
  const auto c = file("c.mp3");
  fs::create_directories(files_ / "dir");
  // The list mixes entries that must be dropped with one that must stay. The doubled slash names
  // the same a.jpg as the argument, the empty text, directory, missing file and number are
  // skipped, and the path of c.mp3 is trimmed.
  writeHandoff(defaultHandoff(), {{"createdAt", iso(clock_.wallNow())},
                                  {"files", {(files_.string() + "//a.jpg"), "", "  " + c.string() + "  ",
                                             (files_ / "dir").string(), (files_ / "missing.png").string(), 7}}});
  // Files from arguments come before those from the hand-off, so the expected order is a, b, c.
  const auto items = consumeDesktopShareHandoff({"--share-file=" + a.string(), "--share-file=" + b.string()});
  EXPECT_EQ(paths(items), (std::vector<std::string>{a.string() + "|image|a.jpg", b.string() + "|file|b.pdf",
                                                    c.string() + "|audio|c.mp3"}));
  EXPECT_FALSE(fs::exists(defaultHandoff())) << "the hand-off file is used once";
  EXPECT_TRUE(consumeDesktopShareHandoff({}).empty());
}

// Only a creation time that can be read and is too old rejects a hand-off: 301 seconds is refused
// and 299 accepted. A time in the future, unreadable text, an empty string or no time at all still
// lets the files through.
TEST_F(DesktopShareHandoff, StaleBrokenAndFutureHandoffs) {
  const auto a = file("a.jpg");
  const auto now = clock_.wallNow();
  struct Case {
    nlohmann::json createdAt;
    bool shared;
  } cases[] = {
      {iso(now - std::chrono::seconds(301)), false}, {iso(now - std::chrono::seconds(299)), true},
      {iso(now + std::chrono::hours(1)), true},      {"not a time", true},
      {"", true},                                    {nullptr, true},
  };
  for (const auto& c : cases) {
    nlohmann::json doc = {{"files", {a.string()}}};
    // A null row means that the key is left out of the document, not written as null.
    if (!c.createdAt.is_null()) doc["createdAt"] = c.createdAt;
    writeHandoff(defaultHandoff(), doc);
    EXPECT_EQ(consumeDesktopShareHandoff({}).size(), c.shared ? 1u : 0u) << c.createdAt.dump();
    // A stale hand-off is deleted too, so it can't be looked at again on the next start.
    EXPECT_FALSE(fs::exists(defaultHandoff())) << c.createdAt.dump();
  }
  std::ofstream(defaultHandoff()) << "{broken";
  LogCapture log;
  EXPECT_TRUE(consumeDesktopShareHandoff({}).empty());
  EXPECT_FALSE(fs::exists(defaultHandoff())) << "a broken hand-off is deleted all the same";
  EXPECT_TRUE(log.mentions("desktop share handoff read failed: "));
  // Valid JSON of the wrong shape, first in "files" and then at the top level, shares nothing and
  // must not throw.
  writeHandoff(defaultHandoff(), {{"files", "not a list"}});
  EXPECT_TRUE(consumeDesktopShareHandoff({}).empty());
  writeHandoff(defaultHandoff(), nlohmann::json::array({a.string()}));
  EXPECT_TRUE(consumeDesktopShareHandoff({}).empty());
}

// An explicit hand-off takes the place of the default one instead of adding to it, so b.pdf is
// shared and a.jpg is not. Subfolders of the hand-off folder are allowed.
TEST_F(DesktopShareHandoff, AnExplicitHandoffInsideTheFolderLeavesTheDefaultFile) {
  const auto a = file("a.jpg");
  const auto b = file("b.pdf");
  const auto other = folder_ / "sub" / "h.json";
  writeHandoff(other, {{"files", {b.string()}}});
  writeHandoff(defaultHandoff(), {{"files", {a.string()}}});
  const auto items = consumeDesktopShareHandoff({"--share-handoff=" + other.string()});
  EXPECT_EQ(paths(items), std::vector<std::string>{b.string() + "|file|b.pdf"});
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(defaultHandoff())) << "kept for a later start";
}

TEST_F(DesktopShareHandoff, HandoffPathsOutsideTheFolderAreNeitherReadNorDeleted) {
  const auto a = file("a.jpg");
  const auto outside = files_ / "h.json";
  writeHandoff(outside, {{"files", {a.string()}}});
  // The link itself lies in the folder and its target does not, so a check of the path text alone
  // would let it pass.
  fs::create_symlink(outside, folder_ / "link.json");
  fs::create_directories(folder_ / "sub");
  const std::vector<std::string> refused = {
      outside.string(),
      (folder_ / ".." / ".." / ".." / "files" / "h.json").string(),  // climbs out of the folder
      (folder_ / "link.json").string(),                              // a link that leads out
      folder_.string(),
      "relative/h.json",
  };
  for (const auto& path : refused) {
    // A new capture for each path, so that every refusal has to log its own message.
    LogCapture log;
    EXPECT_TRUE(consumeDesktopShareHandoff({"--share-handoff=" + path}).empty()) << path;
    EXPECT_TRUE(log.mentions("desktop share handoff refused")) << path;
    EXPECT_TRUE(fs::exists(outside)) << path;
  }
  // Looks at the link and not its target: a refused hand-off must leave the link in place as well.
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.json"));
  // Files listed in a hand-off may live anywhere; only the hand-off file itself is confined.
  EXPECT_EQ(consumeDesktopShareHandoff({"--share-file=" + a.string()}).size(), 1u);
}

TEST_F(DesktopShareHandoff, WithoutHomeOnlyExplicitArgumentsCount) {
  const auto a = file("a.jpg");
  writeHandoff(defaultHandoff(), {{"files", {a.string()}}});
  // Copied into a string because the pointer from g_getenv may become invalid once the variable is
  // set again.
  const std::string saved = g_getenv("HOME");
  // A HOME of blanks counts as none, so there is no default path, while files named in arguments
  // are still shared.
  g_setenv("HOME", "  ", TRUE);
  EXPECT_EQ(defaultDesktopShareHandoffPath(), std::nullopt);
  EXPECT_TRUE(consumeDesktopShareHandoff({}).empty());
  EXPECT_EQ(consumeDesktopShareHandoff({"--share-file=" + a.string()}).size(), 1u);
  g_setenv("HOME", saved.c_str(), TRUE);
  EXPECT_TRUE(fs::exists(defaultHandoff()));
}
