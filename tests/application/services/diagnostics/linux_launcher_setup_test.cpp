// The desktop launcher written for a stand-in executable into a temporary HOME and XDG data
// home: the entry, the launch script and the seven theme icons, rewritten only when something is
// missing or the executable moved; the launch script run by bash with a fake executable.
#include "application/services/diagnostics/linux_launcher_setup.h"

#include <gtest/gtest.h>

#include "packages/brennic_ui/assets_root.h"
#include "platform/async/task.h"
#include "platform/prefs/preferences.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantrel::LinuxLauncherSetup;
using testsupport::readFile;
using testsupport::writeFile;

class LinuxLauncherSetupTest : public ::testing::Test {
 protected:
  // Each test gets its own preferences, assets root and bundle "one", so nothing reaches the
  // user's real launcher or settings. The assets root is set again here because one test points it
  // at a directory that does not exist.
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(home_.configDir() / "prefs.json");
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    placeBundle(bundles_.path() / "one");
  }
  void TearDown() override {
    LinuxLauncherSetup::setExecutableForTesting(std::nullopt);
    // The former store goes back before the fixture's members are destroyed, so the global pointer
    // never outlives `prefs_`.
    platform::prefs::Preferences::setInstanceForTesting(previous_);
  }
  // Calling this again plays a moved program: `exe_` changes, and script() and the expected paths
  // follow it, while the files of the earlier bundle stay where they were.
  void placeBundle(const fs::path& dir) {
    fs::create_directories(dir);
    exe_ = dir / "vantrel";
    writeFile(exe_, "#!/bin/sh\necho \"GDK_SCALE=${GDK_SCALE:-} FORM_FACTOR=${FORM_FACTOR:-} DPI=${GDK_DPI_SCALE:-} "
                    "QT=${QT_IM_MODULE:-} PWD=$PWD ARGS=$*\"\n");
    LinuxLauncherSetup::setExecutableForTesting(exe_);
  }
  void install() { platform::blockOn(LinuxLauncherSetup::ensureInstalled(), 20s); }
  fs::path entry() const { return home_.dataDir() / "applications/one.brennic.vantrel.desktop"; }
  fs::path script() const { return exe_.parent_path() / "vantrel-launch.sh"; }
  fs::path themeIcon(int n) const {
    return home_.dataDir() / ("icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/one.brennic.vantrel.png");
  }
  // Runs the launch script as a desktop would, with exactly these session variables.
  std::string launch(const std::map<std::string, std::string>& env) {
    // The child gets this list as its entire environment, so the variables of the test's own
    // session cannot leak in.
    std::vector<std::string> vars = {"PATH=/usr/bin:/bin", "HOME=" + home_.home().string()};
    for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
    std::vector<char*> envp;
    // These pointers refer into `vars`, which must not grow or change after this point. The list
    // ends with a null, as the spawn call requires.
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string s = script().string(), a = "--one", b = "two words";
    char* argv[] = {s.data(), a.data(), b.data(), nullptr};
    gchar* out = nullptr;
    gint status = 0;
    // The start directory is "/", so a PWD equal to the bundle's directory proves that the script
    // changed there itself.
    EXPECT_TRUE(g_spawn_sync("/", argv, envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status, nullptr));
    std::string text = out ? out : "";
    g_free(out);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << text;
    return text;
  }

  testsupport::ScopedHome home_;
  // No values are given for the touch session variables, so a test that wants the touch behaviour
  // sets them itself.
  testsupport::ScopedEnvironment session_{testsupport::ubuntuTouchSessionVariables(), {}};
  testsupport::TempDir bundles_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
  fs::path exe_;
};

TEST_F(LinuxLauncherSetupTest, WritesTheEntryScriptAndSevenIconsOnceAndTheSameBytesWhenRedone) {
  // The counter runs for the whole process, so the tests compare differences and not totals.
  const int before = LinuxLauncherSetup::installsWritten();
  // Two calls at once, as the start-up makes them: the second joins the first.
  auto first = LinuxLauncherSetup::ensureInstalled();
  auto second = LinuxLauncherSetup::ensureInstalled();
  platform::blockOn(std::move(second), 20s);
  platform::blockOn(std::move(first), 20s);
  EXPECT_EQ(LinuxLauncherSetup::installsWritten(), before + 1);

  const std::string entryText = readFile(entry());
  // The text is compared whole, so the order of the keys counts too. Exec and TryExec both name
  // the launch script and not the program itself.
  EXPECT_EQ(entryText,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vantrel\nGenericName=Messenger\n"
            "Comment=Vantrel — private messaging\nExec=" + script().string() + "\nTryExec=" + script().string() +
            "\nPath=" + exe_.parent_path().string() + "\nIcon=one.brennic.vantrel\nTerminal=false\n"
            "Categories=Network;InstantMessaging;Chat;\nStartupNotify=true\nStartupWMClass=one.brennic.vantrel\n"
            "Keywords=chat;message;messenger;\nX-GNOME-UsesNotifications=true\n");
  const std::string iconBytes = readFile(testsupport::outDir() / "assets/icon/app_icon.png");
  // A missing file reads as empty text, so without this check a lost source icon would match seven
  // lost theme icons.
  ASSERT_FALSE(iconBytes.empty());
  // Each size directory receives the same bytes; the picture is not scaled.
  for (int n : {16, 32, 48, 64, 128, 256, 512}) EXPECT_EQ(readFile(themeIcon(n)), iconBytes) << n;
  EXPECT_EQ(readFile(exe_.parent_path() / "share/vantrel/icons/one.brennic.vantrel.png"), iconBytes);
  EXPECT_EQ(fs::status(script()).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::status(entry()).permissions() & fs::perms::mask, fs::perms(0644));
  EXPECT_EQ(prefs_->getBool("linux_launcher_installed_v10"), true);
  // The path is recorded beside the flag so that a later start can tell that the executable has
  // moved.
  EXPECT_EQ(prefs_->getString("linux_launcher_exe_path"), exe_.string());
  EXPECT_EQ(LinuxLauncherSetup::linuxNotificationIconPath(),
            (exe_.parent_path() / "share/vantrel/icons/one.brennic.vantrel.png").string());

  // A second start with everything in place writes nothing.
  const auto stamp = fs::last_write_time(entry());
  install();
  EXPECT_EQ(LinuxLauncherSetup::installsWritten(), before + 1);
  // An unchanged time shows that the entry was not even rewritten with the same bytes.
  EXPECT_EQ(fs::last_write_time(entry()), stamp);
  // A vanished script is written again, byte for byte as before.
  const std::string scriptText = readFile(script());
  // The preferences still say installed here, so the repair must come from looking at the files
  // and not from the record alone.
  fs::remove(script());
  install();
  EXPECT_EQ(LinuxLauncherSetup::installsWritten(), before + 2);
  EXPECT_EQ(readFile(script()), scriptText);
  EXPECT_EQ(readFile(entry()), entryText);
}

TEST_F(LinuxLauncherSetupTest, AProgramNotNamedVantrelGetsNoLauncher) {
  // The script would start "vantrel" beside it, which this program is not.
  const fs::path other = bundles_.path() / "one/vantrel_unit_tests";
  writeFile(other, "");
  LinuxLauncherSetup::setExecutableForTesting(other);
  const int before = LinuxLauncherSetup::installsWritten();
  install();
  EXPECT_EQ(LinuxLauncherSetup::installsWritten(), before);
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(fs::exists(script()));
  // Without a record, the preferences do not claim a launcher that was never written.
  EXPECT_FALSE(prefs_->contains("linux_launcher_installed_v10"));
}

TEST_F(LinuxLauncherSetupTest, AStoreReplacedWhileTheFilesAreWrittenGetsTheRecord) {
  auto run = LinuxLauncherSetup::ensureInstalled();
  // The start-up replaces the store while the run waits for its files and commands.
  auto replacement = std::make_unique<platform::prefs::Preferences>(home_.configDir() / "other.json");
  // The new store is made current before the assignment below destroys the old one; the other way
  // round, the global pointer would dangle in between.
  platform::prefs::Preferences::setInstanceForTesting(replacement.get());
  prefs_ = std::move(replacement);
  platform::blockOn(std::move(run), 20s);
  // `prefs_` is the replacement by now. A run that had kept the store it saw at its start would be
  // writing to a destroyed object.
  EXPECT_EQ(prefs_->getBool("linux_launcher_installed_v10"), true);
  EXPECT_EQ(prefs_->getString("linux_launcher_exe_path"), exe_.string());
}

TEST_F(LinuxLauncherSetupTest, AMovedBundleWithAWeirdPathIsWrittenAgainWithTheQuotedPath) {
  install();
  // The directory is literally called "$HOME", below one with a space in its name, so the path
  // needs both quoting and escaping.
  placeBundle(bundles_.path() / "my apps/$HOME");
  install();
  // In the file the value stands in double quotes with a backslash before the dollar sign. The
  // Path line checked below carries the same directory raw, without quotes or escapes.
  const std::string quoted = "\"" + (bundles_.path() / "my apps/\\$HOME/vantrel-launch.sh").string() + "\"";
  const std::string text = readFile(entry());
  EXPECT_NE(text.find("\nExec=" + quoted + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPath=" + exe_.parent_path().string() + "\n"), std::string::npos) << text;
  EXPECT_EQ(prefs_->getString("linux_launcher_exe_path"), exe_.string());
  EXPECT_TRUE(fs::exists(script()));
}

TEST_F(LinuxLauncherSetupTest, UnderTheLomiriShellTheEntryNamesTheIconFileAndHasTheTouchLines) {
  // The spaces and the capital letter are deliberate: the form factor has to be recognised after
  // trimming and regardless of case.
  testsupport::ScopedEnvironment touch{testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", " Handset "}}};
  install();
  const std::string text = readFile(entry());
  EXPECT_EQ(text.find("TryExec="), std::string::npos);
  // Here the icon is given as the full path of the 256 pixel file, where a desktop entry gives
  // only the theme name.
  EXPECT_NE(text.find("\nIcon=" + themeIcon(256).string() + "\n"), std::string::npos) << text;
  // The touch lines must follow the last line of the desktop entry, in this order, and end the
  // file.
  EXPECT_TRUE(text.ends_with("X-GNOME-UsesNotifications=true\nX-Ubuntu-Touch=true\nX-Lomiri-Touch=true\n"
                             "X-Ubuntu-XMir-Enable=true\nX-Ubuntu-StageHint=MainStage\n"));
}

TEST_F(LinuxLauncherSetupTest, WithoutAnyIconTheEntryIsStillWrittenAndNoIconFiles) {
  brennic_ui::setAssetsRoot((bundles_.path() / "no-assets").string());
  install();
  EXPECT_TRUE(fs::exists(entry()));
  // Not even the directories may be made when there is no icon to put in them. The entry still
  // gives the theme name.
  EXPECT_FALSE(fs::exists(home_.dataDir() / "icons"));
  EXPECT_FALSE(fs::exists(exe_.parent_path() / "share"));
  EXPECT_NE(readFile(entry()).find("\nIcon=one.brennic.vantrel\n"), std::string::npos);
}

TEST_F(LinuxLauncherSetupTest, TheLaunchScriptSetsTheTouchScaleAndNeverRunsAnInstallerBesideIt) {
  install();
  // A file dropped beside the executable must not run with the launch.
  writeFile(exe_.parent_path() / "install-launcher.sh", "touch \"$HOME/ran\"\n");
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  };
  // Under a touch shell, grid units of 8 and 18 give scale 2, and 30 and 40 give 4. A GDK_SCALE
  // already set wins over the grid unit. DPI becomes 1 only where the scale comes from the grid
  // unit, and a given 1.5 is kept. A missing form factor becomes handset. Under GNOME a grid unit
  // alone changes nothing.
  const std::vector<Case> cases = {
      {{}, "GDK_SCALE= FORM_FACTOR= DPI= QT="},
      {{{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"GRID_UNIT_PX", "18"}}, "GDK_SCALE=2 FORM_FACTOR=handset DPI=1 QT=maliitphablet"},
      {{{"FORM_FACTOR", "tablet"}, {"GRID_UNIT_PX", "30"}}, "GDK_SCALE=4 FORM_FACTOR=tablet DPI=1 QT=maliitphablet"},
      {{{"XDG_SESSION_DESKTOP", "ubuntu-touch"}, {"GRID_UNIT_PX", "40"}, {"GDK_DPI_SCALE", "1.5"}},
       "GDK_SCALE=4 FORM_FACTOR=handset DPI=1.5 QT=maliitphablet"},
      {{{"XDG_CURRENT_DESKTOP", "unity"}, {"GRID_UNIT_PX", "8"}}, "GDK_SCALE=2 FORM_FACTOR=handset DPI=1 QT=maliitphablet"},
      {{{"FORM_FACTOR", "handset"}, {"GDK_SCALE", "3"}, {"GRID_UNIT_PX", "40"}}, "GDK_SCALE=3 FORM_FACTOR=handset DPI= QT=maliitphablet"},
      // A malformed grid unit leaves the scale to the runner instead of stopping the launch.
      {{{"FORM_FACTOR", "handset"}, {"GRID_UNIT_PX", "big"}}, "GDK_SCALE= FORM_FACTOR=handset DPI= QT=maliitphablet"},
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GRID_UNIT_PX", "18"}}, "GDK_SCALE= FORM_FACTOR= DPI= QT="},
  };
  for (const auto& c : cases) {
    const std::string out = launch(c.env);
    // The whole output is compared, so the script may print nothing of its own, and the arguments
    // must arrive in order with their text intact.
    EXPECT_EQ(out, c.expected + " PWD=" + exe_.parent_path().string() + " ARGS=--one two words\n");
  }
  // launch() passes the temporary home as HOME, so this is where the dropped file would have left
  // its mark.
  EXPECT_FALSE(fs::exists(home_.home() / "ran"));
}

TEST(LinuxLauncherSetupRules, DesktopExecQuotingAndTheLomiriShellTest) {
  // A plain path stays bare; a space, a tab or a special character puts the whole path in double
  // quotes. Inside them the dollar sign, backtick, double quote and backslash each get a
  // backslash, while a tab stays as it is.
  const std::vector<std::pair<std::string, std::string>> quoting = {
      {"/opt/vantrel/vantrel-launch.sh", "/opt/vantrel/vantrel-launch.sh"},
      {"/opt/my apps/x.sh", "\"/opt/my apps/x.sh\""},
      {"/opt/a\tb", "\"/opt/a\tb\""},
      {"/opt/$x/`y`", "\"/opt/\\$x/\\`y\\`\""},
      {"/opt/a\"b\\c", "\"/opt/a\\\"b\\\\c\""},
  };
  for (const auto& [in, out] : quoting) EXPECT_EQ(LinuxLauncherSetup::escapeDesktopExec(in), out) << in;
  {
    // The variable is a list separated by colons, so the shell's name has to be found in second
    // place too, and in capitals.
    testsupport::ScopedEnvironment env{testsupport::ubuntuTouchSessionVariables(), {{"XDG_CURRENT_DESKTOP", "GNOME:UNITY"}}};
    EXPECT_TRUE(LinuxLauncherSetup::isUbuntuTouchShell());
  }
  {
    testsupport::ScopedEnvironment env{testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "desktop"}}};
    // With "desktop" as the form factor no variable points to a touch shell, and the answer rests
    // on files of the machine. The expected value is worked out from those files, so the test
    // holds on a phone as well as on a desktop.
    EXPECT_EQ(LinuxLauncherSetup::isUbuntuTouchShell(),
              fs::exists("/usr/bin/lomiri") || fs::exists("/usr/share/lomiri") ||
                  readFile("/etc/os-release").find("ubports") != std::string::npos);
  }
}

}  // namespace
