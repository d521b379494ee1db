// Starts the real program under the test display and looks at its windows through Xlib.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "application/core/notifications/watcher_processes.h"
#include "runner/window_geometry.h"
#include "support/private_bus.h"
#include "support/program_copy.h"
#include "support/test_env.h"

namespace {

using namespace std::chrono_literals;

struct XWin {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  std::string resName;
};

class RunnerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X display";
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    // Windows come and go while we look at them; a vanished one is simply skipped.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    stop();
    if (display_) XCloseDisplay(display_);
  }

  // The program (or `exe`, a copy of it) with `env` on top of the test's own.
  void start(std::vector<std::string> args, const std::filesystem::path& exe = {},
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::vector<std::string> argv{(exe.empty() ? testsupport::outDir() / "vantrel" : exe).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    gchar** envp = g_get_environ();
    envp = g_environ_setenv(envp, "HOME", home_.home().c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_CONFIG_HOME", home_.configDir().c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_CACHE_HOME", home_.cacheDir().c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_DATA_HOME", home_.dataDir().c_str(), TRUE);
    envp = g_environ_setenv(envp, "ASAN_OPTIONS", "detect_leaks=0", TRUE);
    // The program reports its start-up milestones on stdout, which goes to a file of the test.
    envp = g_environ_setenv(envp, "VANTREL_STARTUP_MARKS", "1", TRUE);
    marksFile_ = (home_.home() / ("marks-" + std::to_string(++starts_) + ".txt")).string();
    for (const char* v : {"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX", "GDK_SCALE"})
      envp = g_environ_unsetenv(envp, v);
    for (const auto& [name, value] : env) envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
    GError* error = nullptr;
    GPid pid = 0;
    // The child dies with the test, so a failed test never leaves a window (or a pipe) behind.
    auto inChild = [](gpointer marks) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int fd = open(static_cast<const char*>(marks), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) dup2(fd, 1);
    };
    ASSERT_TRUE(g_spawn_async(nullptr, cargv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, inChild,
                              marksFile_.data(), &pid, &error))
        << (error ? error->message : "");
    g_strfreev(envp);
    pid_ = pid;
  }

  // Whether the program printed the start-up milestone `name` within the limit: "sign-in" means
  // the application library is loaded and its first screen takes input.
  bool waitForMark(const std::string& name, std::chrono::milliseconds limit = 120s) {
    const std::string wanted = "startup-mark " + name + " ";
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (testsupport::readFile(marksFile_).find(wanted) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // Exit status once the process ended by itself within the limit, or -1.
  int waitExit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(20ms);
    }
  }

  std::vector<XWin> windowsOfChild() {
    std::vector<XWin> out;
    Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned n = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                             &after, &data) != Success || !data)
        continue;
      long pid = count ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : 0;
      XFree(data);
      if (pid != pid_) continue;
      XWindowAttributes attrs;
      if (!XGetWindowAttributes(display_, children[i], &attrs)) continue;
      XWin w{children[i], attrs.x, attrs.y, attrs.width, attrs.height, attrs.map_state == IsViewable, {}};
      XClassHint hint;
      if (XGetClassHint(display_, children[i], &hint)) {
        w.resName = hint.res_name ? hint.res_name : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      out.push_back(w);
    }
    if (children) XFree(children);
    return out;
  }

  // The child's viewable window once it has the expected geometry (or the last seen one after
  // the limit), so a slow start under load is not mistaken for a wrong placement.
  std::optional<XWin> waitForGeometry(int x, int y, int width, int height) {
    auto end = std::chrono::steady_clock::now() + 120s;
    std::optional<XWin> last;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& w : windowsOfChild())
        if (w.viewable && w.width > 1) last = w;
      if (last && last->x == x && last->y == y && last->width == width && last->height == height) {
        // Still so a moment later: nothing moves it afterwards.
        std::this_thread::sleep_for(300ms);
        for (const auto& w : windowsOfChild())
          if (w.viewable && w.width > 1) last = w;
        return last;
      }
      std::this_thread::sleep_for(20ms);
    }
    return last;
  }

  // The child's viewable window once its geometry has settled.
  std::optional<XWin> waitForViewableWindow() {
    auto end = std::chrono::steady_clock::now() + 120s;
    std::optional<XWin> last;
    int stable = 0;
    while (std::chrono::steady_clock::now() < end) {
      std::optional<XWin> now;
      for (const auto& w : windowsOfChild())
        if (w.viewable && w.width > 1) now = w;
      if (now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
          now->height == last->height) {
        if (++stable >= 10) return now;
      } else {
        stable = 0;
      }
      last = now;
      std::this_thread::sleep_for(50ms);
    }
    return last;
  }

  void closeWindow(Window w) {
    Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(del);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &ev);
    XFlush(display_);
  }

  std::filesystem::path geometryFile() const { return home_.configDir() / "vantrel" / "linux_window.ini"; }

  // The app reads its credential store at start: its own bus keeps it from claiming the Secret
  // Service of the bus the keyring tests share.
  testsupport::PrivateSessionBus bus_;
  testsupport::ScopedHome home_;
  Display* display_ = nullptr;
  Atom pidAtom_ = 0;
  GPid pid_ = 0;
  std::string marksFile_;
  int starts_ = 0;
};

TEST_F(RunnerProcessTest, FreshConfigOpensDefaultWindowAndSavesOnClose) {
  start({});
  auto w = waitForGeometry(80, 60, 1280, 720);
  ASSERT_TRUE(w);
  // The test display has no window manager: the work area is the whole 1920x1080 screen.
  EXPECT_EQ(w->width, 1280);
  EXPECT_EQ(w->height, 720);
  EXPECT_EQ(w->x, 80);
  EXPECT_EQ(w->y, 60);
  EXPECT_EQ(w->resName, "one.brennic.vantrel");

  // Closed once the application runs: the exit is then the program's own shutdown.
  ASSERT_TRUE(waitForMark("sign-in")) << "the application never showed its first screen";
  // The phases a start-up trace reads come once each, in the order the start takes them.
  {
    const std::string marks = testsupport::readFile(marksFile_);
    std::size_t at = 0;
    for (const char* name : {"first-frame", "library-loaded", "view-built", "page-built", "sign-in"}) {
      const std::string line = std::string("startup-mark ") + name + " ";
      const std::size_t found = marks.find(line);
      ASSERT_NE(found, std::string::npos) << name;
      EXPECT_GE(found, at) << name << " came out of order";
      EXPECT_EQ(marks.find(line, found + 1), std::string::npos) << name << " came twice";
      at = found;
    }
  }
  closeWindow(w->id);
  EXPECT_EQ(waitExit(10s), 0);
  auto saved = runner::parseGeometryFile(testsupport::readFile(geometryFile()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, (runner::Rect{80, 60, 1280, 720}));
  auto perms = std::filesystem::status(geometryFile().parent_path()).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// The sizes of the window's _NET_WM_ICON (each entry: width, height, then its pixels).
std::vector<std::pair<long, long>> iconSizes(Display* display, Window window) {
  std::vector<std::pair<long, long>> sizes;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display, window, icon, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success || !data)
    return sizes;
  const auto* v = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long i = 0; i + 2 <= count;) {
    const long w = static_cast<long>(v[i]), h = static_cast<long>(v[i + 1]);
    if (w <= 0 || h <= 0) break;
    sizes.emplace_back(w, h);
    i += 2 + static_cast<unsigned long>(w * h);
  }
  XFree(data);
  return sizes;
}

// The icon the theme holds reaches the window manager at every size, from the one large file
// the launcher puts in each size's folder.
TEST_F(RunnerProcessTest, TheWindowGetsTheThemesIconAtEverySize) {
  const auto icon = testsupport::outDir() / "share/vantrel/icons/one.brennic.vantrel.png";
  if (!std::filesystem::exists(icon)) GTEST_SKIP() << "no bundled icon";
  for (int size : {16, 48, 512}) {
    const auto dir = home_.dataDir() / "icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(icon, dir / "one.brennic.vantrel.png");
  }
  start({});
  ASSERT_TRUE(waitForMark("sign-in")) << "the application never showed its first screen";
  std::vector<std::pair<long, long>> sizes;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (sizes.empty() && std::chrono::steady_clock::now() < end) {
    for (const auto& w : windowsOfChild())
      if (w.viewable && w.width > 1) sizes = iconSizes(display_, w.id);
    if (sizes.empty()) std::this_thread::sleep_for(20ms);
  }
  const std::vector<std::pair<long, long>> expected{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
  EXPECT_EQ(sizes, expected);
}

TEST_F(RunnerProcessTest, ReopensAtSavedGeometryWithClamps) {
  testsupport::writeFile(geometryFile(), runner::geometryFileText({200, 150, 300, 5000}));
  start({});
  auto w = waitForGeometry(200, 150, 420, 4096);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, 200);
  EXPECT_EQ(w->y, 150);
  EXPECT_EQ(w->width, 420);
  EXPECT_EQ(w->height, 4096);
}

TEST_F(RunnerProcessTest, OffScreenSavedGeometryFallsBackToDefault) {
  testsupport::writeFile(geometryFile(), runner::geometryFileText({5000, 5000, 900, 700}));
  start({"--share-file", "/tmp/x.png"});
  auto w = waitForGeometry(80, 60, 1280, 720);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, 80);
  EXPECT_EQ(w->y, 60);
  EXPECT_EQ(w->width, 1280);
}

TEST_F(RunnerProcessTest, NeverSavesATooSmallWindow) {
  testsupport::writeFile(geometryFile(), runner::geometryFileText({100, 100, 900, 700}));
  std::string before = testsupport::readFile(geometryFile());
  start({});
  auto w = waitForViewableWindow();
  ASSERT_TRUE(w);
  XResizeWindow(display_, w->id, 400, 700);
  XFlush(display_);
  auto end = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < end) {
    auto now = waitForViewableWindow();
    if (now && now->width == 400) break;
  }
  // Closed once the application runs: the exit is then the program's own shutdown.
  ASSERT_TRUE(waitForMark("sign-in")) << "the application never showed its first screen";
  closeWindow(w->id);
  EXPECT_EQ(waitExit(10s), 0);
  EXPECT_EQ(testsupport::readFile(geometryFile()), before);
}

TEST_F(RunnerProcessTest, NotifyWatcherNeverMapsAWindow) {
  for (auto args : {std::vector<std::string>{"--notify-watcher"},
                    std::vector<std::string>{"--share-file", "/tmp/a", "--notify-watcher"}}) {
    start(args);
    // Watched until its window exists however slowly it starts, then for a while longer.
    bool sawWindow = false;
    std::optional<std::chrono::steady_clock::time_point> end;
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (end ? std::chrono::steady_clock::now() < *end : std::chrono::steady_clock::now() < giveUp) {
      for (const auto& w : windowsOfChild()) {
        // The class hint is set a moment after the X window is created.
        if (w.resName.empty()) continue;
        if (!sawWindow) end = std::chrono::steady_clock::now() + 3s;
        sawWindow = true;
        // Mapped at all only for a moment, far off every screen.
        if (w.viewable) {
          EXPECT_LE(w.x + w.width, 0) << w.x << "," << w.y << " " << w.width << "x" << w.height;
        }
        EXPECT_EQ(w.resName, "one.brennic.vantrel.notify");
      }
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(waitExit(0ms), -1) << "the watcher keeps running";
    stop();
    EXPECT_FALSE(std::filesystem::exists(geometryFile()));
  }
}

TEST_F(RunnerProcessTest, FlagPrefixIsNotTheWatcher) {
  start({"--notify-watcher=1"});
  auto w = waitForViewableWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->resName, "one.brennic.vantrel");
}

// On Ubuntu Touch (here a convergence session) with the watcher switched on, closing the
// interface hands the notifications to the watcher: the close pauses the app, the hand-over starts
// the watcher (no service manager answers here, so detached under setsid), and the interface stays
// until it has done so, then exits.
TEST_F(RunnerProcessTest, ClosingTheInterfaceOnUbuntuTouchStartsTheNotifyWatcher) {
  testsupport::ProgramCopy program;
  vantrel::setProgramExecutableForTesting(program.exe().string());
  struct Cleanup {
    ~Cleanup() {
      for (int pid : vantrel::watcherProcessIds()) kill(pid, SIGKILL);
      vantrel::setProgramExecutableForTesting(std::nullopt);
    }
  } cleanup;
  // Service managers that refuse at once; a runtime folder without a user manager.
  const auto bin = home_.home() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(home_.home() / "run");
  for (const char* tool : {"systemctl", "start", "stop"}) {
    testsupport::writeFile(bin / tool, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
  }
  testsupport::writeFile(home_.dataDir() / "vantrel" / "prefs.json", R"({"utNotifyWatcherEnabled": true})");
  const char* path = g_getenv("PATH");
  start({}, program.exe(),
        {{"FORM_FACTOR", "desktop"},
         {"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")},
         {"XDG_RUNTIME_DIR", (home_.home() / "run").string()},
         {"VANTREL_SERVER_URL", "http://127.0.0.1:9"}});
  auto w = waitForViewableWindow();
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitForMark("sign-in")) << "the application never showed its first screen";
  EXPECT_TRUE(vantrel::watcherProcessIds().empty());
  closeWindow(w->id);
  EXPECT_EQ(waitExit(60s), 0) << "the interface did not exit after its hand-over";
  const auto log = home_.cacheDir() / "Vantrel" / "notify-watcher.log";
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (testsupport::readFile(log).find("UT notify watcher starting") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(testsupport::readFile(log).find("UT notify watcher starting"), std::string::npos)
      << "no watcher started: " << testsupport::readFile(log);
}

TEST_F(RunnerProcessTest, TwoInterfaceProcessesRunIndependently) {
  start({});
  ASSERT_TRUE(waitForViewableWindow());
  GPid first = pid_;
  pid_ = 0;
  start({});
  EXPECT_TRUE(waitForViewableWindow());
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first process is still running";
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
}

}  // namespace
