/*
 * Exercises the preference store through real files in temporary folders: values survive
 * reopening, flush() leaves the newest state on disk, damaged files are set aside, and a writer
 * killed midway leaves parseable JSON. Tests that read the file while the store is open either
 * wait on flush() first or turn background writing off. Log lines are captured around loading and
 * refused values to show whether a problem was reported. The last test calls the atomic file
 * writer directly.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "platform/async/async.h"
#include "platform/prefs/atomic_file.h"
#include "platform/prefs/preferences.h"
#include "support/test_env.h"

using platform::prefs::Preferences;
using testsupport::TempDir;

namespace {

// Collects GLib log lines for the lifetime of the object.
struct LogCapture {
  std::vector<std::string> lines;
  GLogFunc previous;
  gpointer previousData;
  LogCapture() {
    // The default handler is process-wide and gets this object as its data, so it sees only what
    // is logged while the object lives. It has to be declared before the store whose loading is to
    // be observed.
    previous = g_log_set_default_handler(
        [](const gchar*, GLogLevelFlags, const gchar* msg, gpointer self) {
          static_cast<LogCapture*>(self)->lines.emplace_back(msg);
        },
        this);
    (void)previousData;
  }
  ~LogCapture() { g_log_set_default_handler(previous, nullptr); }
};

// Uses the library's parser rather than Preferences, so the file itself is judged. It throws on
// text that is not JSON, which the kill test turns into a failure.
nlohmann::json parseFile(const std::filesystem::path& p) {
  return nlohmann::json::parse(testsupport::readFile(p));
}

}  // namespace

TEST(Preferences, EveryTypeRoundTripsThroughTheFile) {
  TempDir dir;
  const auto file = dir.path() / "sub" / "prefs.json";
  {
    Preferences p(file);
    p.setBool("chat_enter_sends", true);
    p.setInt("font_scale_step", -3);
    // A double cannot hold INT64_MAX exactly and would round it to 2^63, so this shows that
    // integers keep their full range.
    p.setInt("big", INT64_MAX);
    p.setDouble("text_scale", 1.25);
    p.setString("app_language", "hu");
    // Text that is itself JSON has to come back as the same string, not as an object.
    p.setString("home_weather_cache_v1", R"({"t":21.5})");
    p.setStringList("recent_emoji", {"a", "", "ő"});
    p.setStringList("empty_list", {});
    p.setString("gone", "x");
    p.remove("gone");
    platform::blockOn(p.flush());
    EXPECT_TRUE(parseFile(file).is_object());  // on disk already, before the store closes
  }
  // The first store is closed by now, so everything read from here on comes from the file.
  Preferences q(file);
  EXPECT_EQ(q.getBool("chat_enter_sends"), true);
  EXPECT_EQ(q.getInt("font_scale_step"), -3);
  EXPECT_EQ(q.getInt("big"), INT64_MAX);
  EXPECT_EQ(q.getDouble("text_scale"), 1.25);
  EXPECT_EQ(q.getString("app_language"), "hu");
  EXPECT_EQ(q.getString("home_weather_cache_v1"), R"({"t":21.5})");
  EXPECT_EQ(q.getStringList("recent_emoji"), (std::vector<std::string>{"a", "", "ő"}));
  EXPECT_EQ(q.getStringList("empty_list"), std::vector<std::string>{});
  EXPECT_FALSE(q.contains("gone"));
  // Absent keys and other types give nothing; an integer reads as a double.
  EXPECT_EQ(q.getBool("missing"), std::nullopt);
  // Nothing is rounded: 1.25 asked for as an integer gives no value rather than 1.
  EXPECT_EQ(q.getInt("text_scale"), std::nullopt);
  EXPECT_EQ(q.getString("chat_enter_sends"), std::nullopt);
  EXPECT_EQ(q.getStringList("app_language"), std::nullopt);
  EXPECT_EQ(q.getDouble("font_scale_step"), -3.0);
  // The mode must be exactly 0600: a read bit for the group or others fails the comparison as
  // well.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Preferences, ManyBackgroundWritesEndWithTheNewestState) {
  TempDir dir;
  const auto file = dir.path() / "prefs.json";
  Preferences p(file);
  // The test does not ask that each of the 201 values reach the disk, only that the last one, 200,
  // is there once flush() is done.
  for (int i = 0; i <= 200; ++i) p.setInt("counter", i);
  p.setString("bad_utf8", std::string("a\xff") + "b");  // must not make the file unwritable
  platform::blockOn(p.flush());
  auto j = parseFile(file);
  EXPECT_EQ(j["counter"], 200);
  // A raw 0xff cannot stand in JSON text, so the stored string must differ from the one set; how
  // it differs is left open here.
  EXPECT_TRUE(j["bad_utf8"].is_string());
  LogCapture log;
  // JSON has no way to write NaN, so the value is refused with one log line and the key stays
  // absent.
  p.setDouble("nan", std::nan(""));
  EXPECT_FALSE(p.contains("nan"));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Preferences, CorruptFileIsMovedAsideReportedAndReplaced) {
  struct Case {
    const char* name;
    const char* content;
  };
  // Nested past the depth limit: refused before the parser could recurse into it.
  static const std::string deep = "{\"a\":" + std::string(150000, '[') + std::string(150000, ']') + "}";
  // "[1,2]" is valid JSON and still counts as corrupt, because the store needs an object at the
  // top.
  const Case cases[] = {{"truncated", "{\"app_language\": \"h"},
                        {"not an object", "[1,2]"},
                        {"binary", "\x01\x02garbage"},
                        {"nested too deeply", deep.c_str()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.path() / "prefs.json";
    testsupport::writeFile(file, c.content);
    LogCapture log;
    // With background writing off, the setBool() below is on disk when it returns, so the file can
    // be read without a flush().
    Preferences p(file, {.writeInBackground = false});
    EXPECT_TRUE(p.keys().empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("corrupt"), std::string::npos);
    std::vector<std::filesystem::path> aside;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testsupport::readFile(aside[0]), c.content);  // kept as it was
    p.setBool("ok", true);
    EXPECT_EQ(parseFile(file)["ok"], true);
  }
}

TEST(Preferences, FileStaysParseableWhenTheWriterIsKilledMidWrite) {
  TempDir dir;
  const auto file = dir.path() / "prefs.json";
  const std::string blob(64 * 1024, 'x');  // large enough that writes take a while
  // The waits before the kill are 30, 55, 80 and 105 ms, which stops the writer at different
  // points. The file is kept between rounds, so a later child starts from what the killed one
  // before it left.
  for (int round = 0; round < 4; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Preferences p(file, {.writeInBackground = false});
      // The loop has no exit, so the child does not run on into the parent's half of the round.
      for (long i = 0;; ++i) {
        p.setString("blob", blob + std::to_string(i));
        p.setInt("counter", i);
      }
    }
    // Let it write for a while (a varying number of writes), then kill it without warning.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30 + 25 * round);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting until the child is gone means nothing writes to the file while it is checked below.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (!std::filesystem::exists(file)) continue;  // killed before the first rename
    nlohmann::json j;
    ASSERT_NO_THROW(j = parseFile(file)) << "round " << round;
    EXPECT_TRUE(j.is_object());
    LogCapture log;
    Preferences reread(file);
    // A silent log means the store took the file as it was and did not set it aside as corrupt.
    EXPECT_TRUE(log.lines.empty());
    // The child sets "blob" before "counter", so even the first file it completes holds it.
    EXPECT_TRUE(reread.getString("blob").has_value());
  }
}

TEST(Preferences, ProcessInstanceCanBeReplacedForTests) {
  TempDir dir;
  Preferences mine(dir.path() / "prefs.json");
  EXPECT_EQ(Preferences::defaultPath().filename(), "prefs.json");
  EXPECT_EQ(Preferences::defaultPath().parent_path().filename(), "vantrel");
  auto* previous = Preferences::setInstanceForTesting(&mine);
  Preferences::instance().setString("k", "v");
  EXPECT_EQ(mine.getString("k"), "v");
  // Put back before `mine` is destroyed, or instance() would go on referring to a dead store.
  Preferences::setInstanceForTesting(previous);
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNoTemporaryFiles) {
  TempDir dir;
  testsupport::writeFile(dir.path() / "plain", "x");
  std::string error;
  // The folder is a regular file: no temporary file can be made.
  EXPECT_FALSE(platform::prefs::writeFileAtomically(dir.path() / "plain" / "f.json", "new", &error));
  EXPECT_NE(error.find("temporary file"), std::string::npos);
  // The target is a folder: the rename fails and the temporary file is removed again.
  std::filesystem::create_directories(dir.path() / "target" / "child");
  EXPECT_FALSE(platform::prefs::writeFileAtomically(dir.path() / "target", "new", &error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos);
  int entries = 0;
  // The iterator does not enter subfolders, so "child" is not counted; a temporary file left
  // beside the target would make three.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
  EXPECT_EQ(entries, 2);  // "plain" and "target" only
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "target" / "child"));
}
