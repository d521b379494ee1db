// The watcher's decisions and the hand-off record, without a server.
#include "application/core/notifications/ut_notify_watcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include <nlohmann/json.hpp>

#include "application/core/notifications/watcher_control.h"
#include "application/core/notifications/watcher_processes.h"
#include "application/core/session/notify_handoff.h"
#include "platform/async/task.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The title comes from the trimmed displayName, then from senderId, then from the program's name.
// A senderId is shown up to eight characters: "12345678" passes, "123456789" does not, so a long
// generated id never reaches the user. The " in ..." part needs isGroup to be true, on the message
// or on its conversation; a conversation name alone adds nothing, and an empty group name reads
// "Group".
TEST(UtNotifyWatcherRules, TitlesFollowSenderAndGroup) {
  struct Case {
    json message;
    std::string title;
  };
  // nlohmann::json turns a braced list of pairs that each start with a string into an object. The
  // row without fields has to say json::object(), since empty braces would give null.
  const std::vector<Case> cases = {
      {{{"senderId", "u1"}, {"sender", {{"displayName", "  Alice "}}}}, "Alice"},
      {{{"senderId", "u1"}}, "u1"},
      {{{"senderId", "12345678"}}, "12345678"},
      {{{"senderId", "123456789"}}, "Vantrel"},
      {{{"senderId", "65f0c0ffee65f0c0ffee65f0"}}, "Vantrel"},
      {json::object(), "Vantrel"},
      {{{"senderId", "u1"}, {"sender", {{"displayName", "Bob"}}}, {"isGroup", true}, {"conversation", {{"name", "Team"}}}},
       "Bob in Team"},
      {{{"sender", {{"displayName", "Bob"}}}, {"conversation", {{"isGroup", true}, {"name", ""}}}}, "Bob in Group"},
      {{{"sender", {{"displayName", "Bob"}}}, {"conversation", {{"isGroup", false}, {"name", "Team"}}}}, "Bob"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtNotifyWatcher::titleOf(c.message), c.title) << c.message.dump();
}

// The content mode and the encrypted flag are stronger than the text: either one gives "New
// message" even when readable text is there. The same neutral line covers empty text and types
// without a wording of their own, such as "sticker".
TEST(UtNotifyWatcherRules, PreviewsByContentMode) {
  const auto full = UtNotifyContentMode::includeContent;
  struct Case {
    json message;
    UtNotifyContentMode mode;
    std::string body;
  };
  // A message without a type counts as text. For code, the ends are trimmed and each run of
  // blanks, tabs and newlines becomes one space, so "  int\n\tmain()  {\n}\n" fits on a single
  // line as "int main() { }"; code made of whitespace alone leaves nothing and falls back to "New
  // message".
  const std::vector<Case> cases = {
      {{{"type", "text"}, {"text", "hi there"}}, full, "hi there"},
      {{{"text", "no type"}}, full, "no type"},
      {{{"type", "text"}, {"text", "hi"}}, UtNotifyContentMode::newMessageOnly, "New message"},
      {{{"type", "text"}, {"text", "secret"}, {"encrypted", true}}, full, "New message"},
      {{{"type", "text"}, {"text", ""}}, full, "New message"},
      {{{"type", "code"}, {"text", "  int\n\tmain()  {\n}\n"}}, full, "int main() { }"},
      {{{"type", "code"}, {"text", " \n "}}, full, "New message"},
      {{{"type", "image"}}, full, "Photo"},
      {{{"type", "video"}}, full, "Video"},
      {{{"type", "audio"}}, full, "Voice message"},
      {{{"type", "file"}}, full, "File"},
      {{{"type", "location"}}, full, "Location"},
      {{{"type", "live_location"}}, full, "Location"},
      {{{"type", "sticker"}}, full, "New message"},
  };
  for (const auto& c : cases) EXPECT_EQ(UtNotifyWatcher::previewOf(c.message, c.mode), c.body) << c.message.dump();
}

TEST(UtNotifyWatcherRules, OneNotificationPerConversationPer45Seconds) {
  WatcherThrottle throttle;
  // The caller hands shouldNotify the time, so the test covers 94 seconds without waiting. For
  // "c1" the notifications at 0 s and 50 s pass. At 94 s only 44 s have gone by since the last one
  // shown, one short of the limit. Had the refused call at 30 s been recorded, the one at 50 s
  // would be just 20 s later and fail.
  const std::chrono::system_clock::time_point t0{std::chrono::seconds(1'700'000'000)};
  EXPECT_TRUE(throttle.shouldNotify("c1", t0));
  EXPECT_FALSE(throttle.shouldNotify("c1", t0 + 30s));
  EXPECT_TRUE(throttle.shouldNotify("c2", t0 + 30s)) << "each conversation counts on its own";
  EXPECT_TRUE(throttle.shouldNotify("c1", t0 + 50s)) << "the one left out at 30 s did not move the time";
  EXPECT_FALSE(throttle.shouldNotify("c1", t0 + 94s));
}

// Two conditions must both hold: the record names the same origin as this program's own server,
// and that origin is https or a loopback host. Equality alone is not enough, as the two http rows
// with identical addresses on other hosts show.
TEST(UtNotifyWatcherRules, TheRefreshTokenGoesOnlyToThisProgramsServerOverHttpsOrLoopback) {
  struct Case {
    std::string record, own;
    bool allowed;
  };
  // Origins are compared in a normalised form: a trailing slash, the case of the host and the
  // default port 443 make no difference, while 8443 against the implied 443 does. A loopback host
  // still has to match by port, so 9999 against 8787 is refused. An empty record matches nothing.
  const std::vector<Case> cases = {
      {"https://chat.example.org", "https://chat.example.org/", true},
      {"https://chat.example.org:443", "https://CHAT.example.org", true},
      {"http://chat.example.org", "http://chat.example.org", false},
      {"https://evil.example.net", "https://chat.example.org", false},
      {"https://chat.example.org:8443", "https://chat.example.org", false},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787", true},
      {"http://localhost:8787", "http://localhost:8787", true},
      {"http://[::1]:8787", "http://[::1]:8787", true},
      {"http://127.0.0.1:9999", "http://127.0.0.1:8787", false},
      {"http://192.168.1.5:8787", "http://192.168.1.5:8787", false},
      {"ftp://127.0.0.1", "ftp://127.0.0.1", false},
      {"", "https://chat.example.org", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UtNotifyWatcher::mayReceiveRefreshToken(c.record, c.own), c.allowed) << c.record << " vs " << c.own;
}

TEST(WatcherProcessRules, OnlyThisUsersProcessesOfThisExecutableCount) {
  // The process that asks: pid 100, user 1000 and the path of its executable. The rows below are
  // judged against these three values.
  const ProcOwner self{100, 1000, "/opt/vantrel/vantrel"};
  auto proc = [](int pid, uid_t uid, std::string exe, char state, std::vector<std::string> args) {
    return ProcSnapshot{pid, uid, std::move(exe), state, std::move(args)};
  };
  struct Case {
    ProcSnapshot p;
    bool watcher, interface;
    const char* why;
  };
  // The executable decides before the arguments do: python3 started with "vantrel" as its first
  // argument is neither kind. The reverse holds too, since the right executable with a first
  // argument of vantrel-launch.sh does not count as the interface. Stopped ('T'), traced ('t') and
  // zombie ('Z') processes are left out because they cannot serve the user at that moment.
  const std::vector<Case> cases = {
      {proc(7, 1000, "/opt/vantrel/vantrel", 'S', {"/opt/vantrel/vantrel", "--notify-watcher"}), true, false, "watcher"},
      {proc(8, 1000, "/opt/vantrel/vantrel", 'S', {"vantrel"}), false, true, "interface"},
      {proc(8, 1000, "/opt/vantrel/vantrel", 'R', {"/opt/vantrel/vantrel", "--share-file=x"}), false, true, "busy"},
      {proc(8, 1000, "/opt/vantrel/vantrel", 'T', {"vantrel"}), false, false, "a suspended interface"},
      {proc(8, 1000, "/opt/vantrel/vantrel", 't', {"vantrel"}), false, false, "an interface under a debugger"},
      {proc(8, 1000, "/opt/vantrel/vantrel", 'Z', {"vantrel", "--notify-watcher"}), false, false, "a zombie"},
      {proc(9, 1001, "/opt/vantrel/vantrel", 'S', {"vantrel", "--notify-watcher"}), false, false, "another user"},
      {proc(9, 1001, "/opt/vantrel/vantrel", 'S', {"vantrel"}), false, false, "another user's interface"},
      {proc(9, 1000, "/usr/bin/python3", 'S', {"/tmp/vantrel", "--notify-watcher"}), false, false, "another program"},
      {proc(9, 1000, "/usr/bin/python3", 'S', {"vantrel"}), false, false, "another program named so"},
      {proc(9, 1000, "", 'S', {"vantrel", "--notify-watcher"}), false, false, "an unreadable exe"},
      {proc(100, 1000, "/opt/vantrel/vantrel", 'S', {"vantrel"}), false, false, "this process"},
      {proc(9, 1000, "/opt/vantrel/vantrel", 'S', {"/opt/vantrel/vantrel-launch.sh"}), false, false, "not the name"},
  };
  // Both predicates run on every row, so a watcher is also shown not to pass for an interface, and
  // the other way round.
  for (const auto& c : cases) {
    EXPECT_EQ(isWatcherProcess(c.p, self), c.watcher) << c.why;
    EXPECT_EQ(isRunningInterfaceProcess(c.p, self), c.interface) << c.why;
  }
}

TEST(WatcherProcessRules, ReadsOwnerStateAndArgumentsFromAProcTree) {
  // readProcesses takes the root folder as an argument, which lets a temporary folder take the
  // place of /proc.
  testsupport::TempDir proc;
  auto entry = [&](const std::string& pid, const std::string& exe, const std::string& stat, const std::string& uid,
                   const std::string& cmdline) {
    const auto dir = proc.path() / pid;
    std::filesystem::create_directories(dir);
    // The link may dangle: only its target text matters, and no such program has to be installed.
    std::filesystem::create_symlink(exe, dir / "exe");
    testsupport::writeFile(dir / "stat", stat);
    // The Uid line holds the real, effective, saved and filesystem ids in that order. The last two
    // are 0 here, so reading the wrong column would give root instead of the expected user.
    testsupport::writeFile(dir / "status", "Name:\tx\nUmask:\t0022\nUid:\t" + uid + "\t" + uid + "\t0\t0\n");
    // Arguments are separated by NUL bytes, as in the real /proc. The callers pass literals with
    // the s suffix because a plain C string would end at the first NUL.
    testsupport::writeFile(dir / "cmdline", cmdline);
  };
  using namespace std::string_literals;
  // A command name holding ") " must not hide the state letter that follows it.
  entry("41", "/opt/vantrel/vantrel (deleted)", "41 (vant) S rel) T 1 41 41 0", "1000",
        "/opt/vantrel/vantrel\0\0--notify-watcher\0"s);
  entry("42", "/opt/vantrel/vantrel", "42 (vantrel) S 1", "1001", "vantrel\0"s);
  // A folder whose name is not a number is no process. Together with the empty "43" this makes
  // four folders, of which two may be reported.
  std::filesystem::create_directories(proc.path() / "self");
  std::filesystem::create_directories(proc.path() / "43");  // ended while read: no files
  const auto all = readProcesses(proc.path().string());
  // An assertion that stops the test, since both elements are indexed next.
  ASSERT_EQ(all.size(), 2u);
  // Directory iteration has no fixed order, so the two entries are told apart by pid.
  const auto& watcher = all[0].pid == 41 ? all[0] : all[1];
  const auto& other = all[0].pid == 41 ? all[1] : all[0];
  // Linux appends " (deleted)" to the link once the running file has been unlinked. The suffix is
  // cut off, so a watcher started before the program was replaced on disk is still recognised by
  // its path.
  EXPECT_EQ(watcher.exe, "/opt/vantrel/vantrel");
  // The state follows the last ") " of the line. Stopping at the first one in "41 (vant) S rel) T"
  // would give 'S'.
  EXPECT_EQ(watcher.state, 'T');
  EXPECT_EQ(watcher.uid, 1000u);
  // The empty argument between the two NULs in the file is dropped.
  EXPECT_EQ(watcher.args, (std::vector<std::string>{"/opt/vantrel/vantrel", "--notify-watcher"}));
  EXPECT_EQ(other.uid, 1001u);
  EXPECT_EQ(other.state, 'S');
}

TEST(WatcherFiles, AutostartAndUpstartTexts) {
  EXPECT_EQ(watcher_files::autostartEntry("/opt/v/vantrel", true),
            "[Desktop Entry]\nType=Application\nName=Vantrel notifications\n"
            "Comment=Background message notifications for Vantrel\nExec=/opt/v/vantrel --notify-watcher\n"
            "X-GNOME-Autostart-enabled=true\nHidden=false\nNoDisplay=true\n");
  // Switching off changes two keys together, the GNOME one to false and Hidden to true. A path
  // with a space is put in quotes, with the option left outside them; the path without one above
  // stays bare.
  const std::string off = watcher_files::autostartEntry("/opt/my apps/vantrel", false);
  EXPECT_NE(off.find("Exec=\"/opt/my apps/vantrel\" --notify-watcher\n"), std::string::npos);
  EXPECT_NE(off.find("X-GNOME-Autostart-enabled=false\nHidden=true\n"), std::string::npos);
  // Inside the quotes a double quote and a backslash each get a backslash in front: a"b\c is
  // written as a\"b\\c.
  EXPECT_EQ(watcher_files::upstartJob("/opt/a\"b\\c/vantrel"),
            "description \"Vantrel Ubuntu Touch background notifications\"\nstart on started unity8\n"
            "stop on stopping unity8\nexec \"/opt/a\\\"b\\\\c/vantrel\" --notify-watcher\n");
}

class UtNotifyHandoffTest : public ::testing::Test {
 protected:
  // The order matters: prefs_ is built from the path of dir_, and members are destroyed in
  // reverse, so the folder outlives the preferences kept in it.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(UtNotifyHandoffTest, ContentModeAndPathRules) {
  EXPECT_EQ(UtNotifyPrefs::parseContentMode("includeContent"), UtNotifyContentMode::includeContent);
  // The match is exact, case included. Anything unknown or absent falls to newMessageOnly, the
  // mode that reveals less.
  EXPECT_EQ(UtNotifyPrefs::parseContentMode("IncludeContent"), UtNotifyContentMode::newMessageOnly);
  EXPECT_EQ(UtNotifyPrefs::parseContentMode(std::nullopt), UtNotifyContentMode::newMessageOnly);
  EXPECT_EQ(UtNotifyPrefs::contentMode(), UtNotifyContentMode::newMessageOnly);
  prefs_.prefs().setString("utNotifyContentMode", "includeContent");
  EXPECT_EQ(UtNotifyPrefs::contentMode(), UtNotifyContentMode::includeContent);
  EXPECT_FALSE(UtNotifyPrefs::isEnabled());

  const std::vector<std::string> vars{"HOME", "XDG_DATA_HOME"};
  {
    // An empty XDG_DATA_HOME counts as unset and gives the default below HOME.
    testsupport::ScopedEnvironment env(vars, {{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}});
    EXPECT_EQ(UtNotifyHandoff::handoffPath(), "/home/u/.local/share/one.brennic/vantrel/ut_notify_handoff.json");
  }
  {
    testsupport::ScopedEnvironment env(vars, {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}});
    EXPECT_EQ(UtNotifyHandoff::handoffPath(), "/d/one.brennic/vantrel/ut_notify_handoff.json");
  }
  // HOME is listed without a value and so is unset. There is then no path, even though
  // XDG_DATA_HOME is set; write leaves nothing behind and read finds no record.
  testsupport::ScopedEnvironment env(vars, {{"XDG_DATA_HOME", dir_.path().string()}});
  EXPECT_EQ(UtNotifyHandoff::handoffPath(), std::nullopt);
  platform::blockOn(UtNotifyHandoff::write("refresh-secret", "u1"), 5s);
  EXPECT_EQ(platform::blockOn(UtNotifyHandoff::read(), 5s), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "one.brennic"));
}

TEST_F(UtNotifyHandoffTest, TheRecordIsTheOwnersAloneAndHoldsNoToken) {
  testsupport::ScopedEnvironment env({"HOME", "XDG_DATA_HOME", "VANTREL_SERVER_URL"},
                                     {{"HOME", dir_.path().string()}, {"VANTREL_SERVER_URL", "https://chat.example.org/"}});
  const auto path = *UtNotifyHandoff::handoffPath();
  platform::blockOn(UtNotifyHandoff::write("refresh-secret", ""), 5s);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no user id, no record";
  platform::blockOn(UtNotifyHandoff::refreshIfEnabled("refresh-secret", "u1"), 5s);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the watcher is off";

  // Unlike refreshIfEnabled, write does not look at the switch, which is still off here.
  platform::blockOn(UtNotifyHandoff::write("refresh-secret", "u1", UtNotifyContentMode::includeContent), 5s);
  const std::string text = testsupport::readFile(path);
  // The raw text is searched, so the token would be found under any key; the exact count of four
  // fields then makes an added field fail the test.
  EXPECT_EQ(text.find("refresh-secret"), std::string::npos);
  const json record = json::parse(text);
  ASSERT_EQ(record.size(), 4u) << text;
  // The trailing slash of VANTREL_SERVER_URL is not carried into the record.
  EXPECT_EQ(record["serverUrl"], "https://chat.example.org");
  EXPECT_EQ(record["userId"], "u1");
  EXPECT_EQ(record["contentMode"], "includeContent");
  ASSERT_TRUE(record["writtenAt"].is_string());
  EXPECT_TRUE(record["writtenAt"].get<std::string>().ends_with("Z"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the record is left beside it (no temporary copy another user could read).
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(platform::blockOn(UtNotifyHandoff::read(), 5s), std::optional<json>(record));

  UtNotifyPrefs::setEnabled(true);
  platform::blockOn(UtNotifyHandoff::refreshIfEnabled("refresh-secret", "u2"), 5s);
  EXPECT_EQ(json::parse(testsupport::readFile(path))["userId"], "u2");
  // The includeContent passed to the earlier write does not stick. This call names no mode and no
  // preference is set, so the record goes back to newMessageOnly.
  EXPECT_EQ(json::parse(testsupport::readFile(path))["contentMode"], "newMessageOnly");

  testsupport::writeFile(path, "[1,2]");
  EXPECT_EQ(platform::blockOn(UtNotifyHandoff::read(), 5s), std::nullopt) << "a list is no record";
  platform::blockOn(UtNotifyHandoff::clear(), 5s);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vantrel
