// The phone's video hand-off against real files and real child processes: copies placed in
// $HOME/Videos/Vantrel (a hard link, reused while the size matches, replaced otherwise), the two
// dispatcher programs tried in order (stand-ins on PATH that record their arguments), and the
// copies of end-to-end videos deleted at sign-out, and each hand-off's steps reported to the
// field telemetry.
#include "application/screens/media_viewer/ubuntu_touch_video_handoff.h"

#include <gtest/gtest.h>

#include "application/core/diagnostics/diagnostic_prefs.h"
#include "platform/prefs/preferences.h"
#include <sys/stat.h>

#include <fstream>

#include "platform/async/task.h"
#include "support/devserver_fixture.h"
#include "support/on_scope_exit.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace {

namespace fs = std::filesystem;

class UbuntuTouchVideoHandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHome_ = g_getenv("HOME") ? g_getenv("HOME") : "";
    savedPath_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    // The home directory is named but not created: placing the first video has to make the whole
    // Videos/Vantrel path itself.
    g_setenv("HOME", (dir_.path() / "home").c_str(), TRUE);
    fs::create_directories(dir_.path() / "bin");
    g_setenv("PATH", ((dir_.path() / "bin").string() + ":" + savedPath_).c_str(), TRUE);
  }
  void TearDown() override {
    g_setenv("HOME", savedHome_.c_str(), TRUE);
    g_setenv("PATH", savedPath_.c_str(), TRUE);
  }
  // A stand-in program that writes its arguments, one a line, to <name>.args and exits with `code`.
  void program(const std::string& name, int code) {
    const fs::path p = dir_.path() / "bin" / name;
    // Each run truncates the record, so it holds the last run's arguments, and an empty argument
    // shows as an empty line. The word on stderr is written whatever the exit code, so a note can
    // quote it after a refusal.
    testsupport::writeFile(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  (dir_.path() / (name + ".args")).string() + "\"\necho refused >&2\nexit " +
                                  std::to_string(code) + "\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  // A program that did not run has no record and reads as an empty string, which is how a test
  // tells that the second program was left alone.
  std::string argsOf(const std::string& name) {
    const fs::path p = dir_.path() / (name + ".args");
    return fs::exists(p) ? testsupport::readFile(p) : "";
  }
  fs::path video(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_.path() / name;
    testsupport::writeFile(p, bytes);
    return p;
  }
  fs::path folder() { return dir_.path() / "home" / "Videos" / "Vantrel"; }

  testsupport::TempDir dir_;
  std::string savedHome_, savedPath_;
};

// With no name given, the placed file takes its name from the last part of the URL.
vantrel::MediaInfo clip(std::string url, std::optional<std::string> name = std::nullopt) {
  vantrel::MediaInfo m;
  m.url = std::move(url);
  m.name = std::move(name);
  m.mimeType = "video/mp4";
  return m;
}

// Hard links share one inode number while a copied file gets its own. A path that cannot be read
// gives 0.
ino_t inodeOf(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(UbuntuTouchVideoHandoffTest, TheCopyIsAHardLinkReusedWhileItsSizeMatchesAndReplacedOtherwise) {
  const auto cached = video("abc.view", "twelve bytes");
  const auto placed = vantrel::placeUbuntuTouchVideo(cached, clip("/api/media/files/clip-7.mp4"), false);
  EXPECT_EQ(placed, folder() / "clip-7.mp4");
  EXPECT_EQ(inodeOf(placed), inodeOf(cached)) << "a hard link, not a second copy";
  // Permissions belong to the inode, so through the hard link this check covers the cached file as
  // well.
  EXPECT_EQ(fs::status(placed).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);

  // A file of that name and size is this video again; another size is replaced.
  const auto other = video("other.view", "also 12 byte");
  // Both texts are 12 bytes long but differ, so the match rests on size and name alone: the call
  // returns the same path, and the file there is still the first video.
  EXPECT_EQ(vantrel::placeUbuntuTouchVideo(other, clip("/api/media/files/clip-7.mp4"), false), placed);
  EXPECT_EQ(inodeOf(placed), inodeOf(cached));
  // At 25 bytes against 12 the size no longer matches, so the new content must take over the name.
  const auto longer = video("longer.view", "a longer clip than before");
  vantrel::placeUbuntuTouchVideo(longer, clip("/api/media/files/clip-7.mp4"), false);
  EXPECT_EQ(testsupport::readFile(placed), "a longer clip than before");

  // A HOME of nothing but blanks counts as no home, and placing throws instead of making a folder
  // under a blank name.
  g_setenv("HOME", "  ", TRUE);
  EXPECT_THROW(vantrel::placeUbuntuTouchVideo(cached, clip("/x.mp4"), false), std::exception);
}

TEST_F(UbuntuTouchVideoHandoffTest, TheDispatcherIsTriedThroughGdbusThenItsOwnProgram) {
  const auto placed = vantrel::placeUbuntuTouchVideo(video("a.view", "x"), clip("/f/Holiday 1.mp4"), false);
  const std::string uri = "video:" + folder().string() + "/Holiday%201.mp4";
  // Exit codes for the two programs, then what must follow. Each refusal adds one note: with codes
  // 1 and 3 both programs run, nothing is accepted and there are two notes. With 0 first, the
  // second program is not started.
  struct Case {
    int gdbus, helper;
    bool accepted;
    std::size_t notes;
    bool helperRan;
  } cases[] = {{0, 0, true, 0, false}, {1, 0, true, 1, true}, {1, 3, false, 2, true}};
  for (const auto& c : cases) {
    fs::remove(dir_.path() / "gdbus.args");
    fs::remove(dir_.path() / "lomiri-url-dispatcher.args");
    program("gdbus", c.gdbus);
    program("lomiri-url-dispatcher", c.helper);
    const auto result = platform::blockOn(vantrel::dispatchUbuntuTouchVideo(placed));
    EXPECT_EQ(result.accepted, c.accepted) << c.gdbus << c.helper;
    ASSERT_EQ(result.notes.size(), c.notes);
    EXPECT_EQ(argsOf("gdbus"),
              "call\n--session\n--dest\ncom.lomiri.URLDispatcher\n--object-path\n/com/lomiri/URLDispatcher\n--method\n"
              "com.lomiri.URLDispatcher.DispatchURL\n" + uri + "\n\n");
    EXPECT_EQ(argsOf("lomiri-url-dispatcher"), c.helperRan ? uri + "\n" : "");
    if (c.notes == 2) {
      // A note is a short label, the exit code in brackets and the program's stderr without its
      // line end.
      EXPECT_EQ(result.notes[0], "gdbus(1): refused");
      EXPECT_EQ(result.notes[1], "dispatcher(3): refused");
    }
  }
  // A program that hangs counts as refused once its limit runs out.
  testsupport::writeFile(dir_.path() / "bin" / "gdbus", "#!/bin/sh\nexec sleep 30\n");
  // The script's exec turns the shell itself into the sleep, so the process that was started is
  // the one that hangs.
  fs::permissions(dir_.path() / "bin" / "gdbus", fs::perms::owner_all);
  fs::remove(dir_.path() / "bin" / "lomiri-url-dispatcher");
  const auto hung = platform::blockOn(vantrel::dispatchUbuntuTouchVideo(placed, std::chrono::milliseconds(300)));
  EXPECT_FALSE(hung.accepted);
  ASSERT_EQ(hung.notes.size(), 2u);
  // A program stopped by the limit has no exit code of its own, so the note carries -1.
  EXPECT_EQ(hung.notes[0], "gdbus(-1): timed out");
}

TEST_F(UbuntuTouchVideoHandoffTest, CopiesOfEndToEndVideosGoAtSignOutAndPlainOnesStay) {
  const auto plain = vantrel::placeUbuntuTouchVideo(video("p.view", "plain"), clip("/f/plain.mp4"), false);
  const auto secret = vantrel::placeUbuntuTouchVideo(video("s.view", "secret"), clip("/f/secret.mp4"), true);
  // A list line that names a path outside the folder is not followed.
  const auto outside = video("keep.mp4", "keep");
  // Appending keeps the line already written for the secret video. From home/Videos/Vantrel, three
  // steps up lead to the test's own directory, so the relative and the absolute line both name
  // keep.mp4. The temporary stream closes at the end of the statement, before the list is read.
  std::ofstream(folder() / ".decrypted", std::ios::app) << "../../../keep.mp4\n" << outside.string() << "\n";
  vantrel::removeUbuntuTouchDecryptedVideos();
  EXPECT_TRUE(fs::exists(plain));
  EXPECT_FALSE(fs::exists(secret));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(folder() / ".decrypted"));
  vantrel::removeUbuntuTouchDecryptedVideos();  // nothing listed: nothing happens
  EXPECT_TRUE(fs::exists(plain));
}

// Each hand-off reports its start and how it ended, the refusals' notes joined, to the devserver.
TEST_F(UbuntuTouchVideoHandoffTest, TheHandOffReportsItsStepsToTheFieldTelemetry) {
  testsupport::DevServer server;
  server.start();
  // The phone's user turned the telemetry on in the diagnostic menu.
  auto& prefs = platform::prefs::Preferences::instance();
  prefs.setBool(vantrel::kUtFieldTelemetryKey, true);
  // The preferences are shared by the whole process, so the key is removed even when an assertion
  // leaves the test early.
  testsupport::OnScopeExit off([] { platform::prefs::Preferences::instance().remove(vantrel::kUtFieldTelemetryKey); });
  g_setenv("VANTREL_UT_DEBUG_URL", server.url().c_str(), TRUE);
  testsupport::ScopedEnvironment phone(testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}});
  struct Case {
    int gdbus, helper;
    const char* end;
    const char* error;
  } cases[] = {{0, 0, "external_dispatch_ok", ""},
               {1, 0, "external_dispatch_ok_helper", ""},
               {1, 3, "external_dispatch_failed", "gdbus(1): refused | dispatcher(3): refused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    // Without clearing, the previous round's phases would still be listed and the count of two
    // below would be wrong.
    server.call("POST", "/api/dev/ut-debug", {{"clear", true}});
    program("gdbus", c.gdbus);
    program("lomiri-url-dispatcher", c.helper);
    const bool opened = platform::blockOn(
        vantrel::openUbuntuTouchVideo(video("v.view", "x"), clip("/api/media/files/trip.mp4?token=abc"), true));
    // In these three cases the helper's code alone tells the outcome, since no case pairs an
    // accepting gdbus with a failing helper.
    EXPECT_EQ(opened, c.helper == 0);
    std::map<std::string, nlohmann::json> byPhase;
    // Reports arrive some time after the hand-off returns, so the server is asked again and the
    // map rebuilt until the start and one end phase are both there.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
      byPhase.clear();
      const auto sessions = server.call("GET", "/api/dev/ut-debug")["sessions"];
      for (const auto& s : sessions)
        for (const auto& e : s["events"]) byPhase[e["data"]["phase"]] = e["data"];
      return byPhase.size() == 2;
    }));
    // The map's index operator would insert an empty entry for a missing phase, so presence is
    // settled first.
    ASSERT_TRUE(byPhase.count("external_dispatch") && byPhase.count(c.end));
    EXPECT_EQ(byPhase[c.end]["error"], c.error);
    // The path is kept for the report but the token's value is masked.
    EXPECT_EQ(byPhase[c.end]["urlTail"], "/api/media/files/trip.mp4?token=***");
    EXPECT_EQ(byPhase["external_dispatch"]["encrypted"], true);
  }
  g_unsetenv("VANTREL_UT_DEBUG_URL");
}

}  // namespace
