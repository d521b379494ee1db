// The GUI program's check that every test leaves the process as it found it. GUI suites share a
// process, so a window, sheet or "the one open X" pointer that a test left (an ASSERT that
// returned before its clean-up) would fail a later test that did nothing wrong. After each test,
// and each suite, this names what was left as a failure of the test (or suite) that left it, then
// closes it through the product's own close path, so the next test starts from a clean process.
#include <cxxabi.h>
#include <glibmm/objectbase.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "application/core/chat/chat_visibility.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/home/incoming_share.h"
#include "application/core/shell/app_navigator.h"
#include "application/screens/chat/chat_reply_preview_popup.h"
#include "application/screens/settings/sync/settings_sync_screen.h"
#include "application/services/audio/nudge_sound.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/home/chat_list_action_menu.h"
#include "application/widgets/nudges/nudge_flying_banner.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/stickers/sticker_size_panel.h"
#include "platform/async/clock.h"
#include "platform/async/worker_pool.h"
#include "support/gui_helpers.h"
#include "support/main_loop_sources.h"
#include "support/program_listeners.h"
#include "support/test_env.h"

namespace testsupport {
namespace {

using namespace vantrel;

// How long the guard waits for the main loop to go idle: a condition, so only a stuck loop
// pays for it.
constexpr int kIdleLimitMs = 60000;
// The test's timers due within this are waited for, for no longer than kSettleMs in all.
constexpr int kDueSoonMs = 3000, kSettleMs = 6000;

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? out.get() : name;
}

// ---- the one-open-X pointers and counts of screens, sheets and overlays ---------------------

struct OpenThing {
  const char* what;
  std::function<int()> count;
  // The product's own close path; none where the thing is closed with the layer or window that
  // holds it.
  std::function<void()> close;
  // What still stands after the close paths and the windows' end is forgotten here where the
  // product has a way to (a record, not a widget).
  std::function<void()> forget = {};
  // Kept for the process by design and only reset between tests, not a test's leftover.
  bool byDesign = false;
};

int isSet(const void* p) { return p ? 1 : 0; }

const std::vector<OpenThing>& openThings() {
  // In closing order: what sits in a layer goes before the layers, what sits in a window before
  // the windows.
  static const std::vector<OpenThing> all = {
      {"a message action overlay (MessageActionOverlay::current())",
       [] { return isSet(MessageActionOverlay::current()); },
       [] {
         if (auto* o = MessageActionOverlay::current()) o->dismiss();
       }},
      {"a toast (AppToast::current())", [] { return isSet(AppToast::current()); }, [] { AppToast::hide(); }},
      {"a snack bar (AppSnackBar::currentWindow())", [] { return isSet(AppSnackBar::currentWindow()); },
       [] { AppSnackBar::hide(); }},
      // One player for the process, which keeps its pipeline after a sound ended: stopped, the
      // next nudge makes a new one. A received nudge cannot wait for its sound.
      {"the nudge sound's pipeline (nudgeSoundProbe())",
       [] { return nudgeSoundProbe().state != AudioPlayerState::stopped ? 1 : 0; }, [] { stopNudgeSound(); }, {},
       true},
      {"a flying nudge banner (NudgeFlyingBanner::current())", [] { return isSet(NudgeFlyingBanner::current()); },
       [] { NudgeFlyingBanner::hide(); }},
      {"a reply preview popup (ChatReplyPreviewPopup::current())",
       [] { return isSet(ChatReplyPreviewPopup::current()); }, {}},
      {"a sticker size sheet (StickerSizePanel::shown())", [] { return isSet(StickerSizePanel::shown()); }, {}},
      {"a bubble effect sheet (BubbleEffectPickerPanel::shown())",
       [] { return isSet(BubbleEffectPickerPanel::shown()); }, {}},
      {"a chat list action menu (openChatListActionMenu())", [] { return isSet(openChatListActionMenu()); }, {}},
      {"a modal layer (dialog or sheet, ModalLayer::openCount())", [] { return ModalLayer::openCount(); },
       [] {
         for (int n = ModalLayer::openCount(); n > 0 && ModalLayer::top(); --n) ModalLayer::closeTop();
       }},
      {"a capture preview (MediaCapturePreviewScreen::current())",
       [] { return isSet(MediaCapturePreviewScreen::current()); },
       [] {
         if (auto* s = MediaCapturePreviewScreen::current()) s->close();
       }},
      {"an in-app camera (TalvoCameraScreen::current())", [] { return isSet(TalvoCameraScreen::current()); },
       [] {
         if (auto* s = TalvoCameraScreen::current()) s->close();
       }},
      {"a settings sync screen (SettingsSyncScreen::openCount())", [] { return SettingsSyncScreen::openCount(); }, {}},
      {"an open share sheet (ShareRouteGuard::openSheets())", [] { return ShareRouteGuard::openSheets(); }, {},
       [] { ShareRouteGuard::resetForTesting(); }},
      {"a chat's claim on the open conversation (ChatVisibility::openConversationId())",
       [] { return ChatVisibility::openConversationId() ? 1 : 0; }, {}, [] { ChatVisibility::resetForTesting(); }},
  };
  return all;
}

// The environment the app reads that tests set for themselves: the server's address, the phone's
// session, the time zone, the buses.
const std::vector<std::string>& watchedVariables() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = ubuntuTouchSessionVariables();
    for (const char* n : {"VANTREL_SERVER_URL", "VANTREL_UT_DEBUG_URL", "VANTREL_ALBUM_SERVICE_URL",
                          "VANTREL_UT_MALIIT", "TZ", "DBUS_SYSTEM_BUS_ADDRESS", "PULSE_SERVER"})
      if (std::find(v.begin(), v.end(), n) == v.end()) v.emplace_back(n);
    return v;
  }();
  return names;
}

// What the process looks like where a test may change it for its duration only.
struct ProcessState {
  std::vector<int> open;  // per openThings()
  AppOverlayHost* rootHost = nullptr;
  platform::state::ProviderContainer* container = nullptr;
  platform::Clock* clockOverride = nullptr;  // none: the real clock
  NavigatorHost* navigatorHost = nullptr;
  std::vector<std::optional<std::string>> env;  // per watchedVariables()

  static ProcessState now() {
    ProcessState s;
    for (const auto& t : openThings()) s.open.push_back(t.count());
    s.rootHost = AppOverlayHost::root();
    s.container = &appProviderContainer();
    s.clockOverride = platform::setClockForTesting(nullptr);
    platform::setClockForTesting(s.clockOverride);
    s.navigatorHost = appNavigator().host();
    for (const auto& name : watchedVariables()) {
      const char* v = g_getenv(name.c_str());
      s.env.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    return s;
  }
};

// ---- toplevel windows -------------------------------------------------------------------------

std::vector<GtkWindow*> toplevels() {
  std::vector<GtkWindow*> out;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) out.push_back(GTK_WINDOW(l->data));
  g_list_free(list);
  return out;
}

// GTK's own per-display windows, created on first use and kept for the process.
bool gtkOwned(GtkWindow* w) {
  const std::string type = G_OBJECT_TYPE_NAME(w);
  return type == "GtkTooltipWindow";
}

void markWindows(GQuark mark) {
  for (auto* w : toplevels()) g_object_set_qdata(G_OBJECT(w), mark, GINT_TO_POINTER(1));
}

// A window the guard has named and ended already: one a C++ owner still holds stays listed.
GQuark endedMark() {
  static const GQuark q = g_quark_from_static_string("vantrel-test-ended-window");
  return q;
}

std::vector<GtkWindow*> unmarkedWindows(GQuark mark) {
  std::vector<GtkWindow*> out;
  for (auto* w : toplevels())
    if (!g_object_get_qdata(G_OBJECT(w), mark) && !g_object_get_qdata(G_OBJECT(w), endedMark()) && !gtkOwned(w))
      out.push_back(w);
  return out;
}

std::string describe(GtkWindow* w) {
  std::string type = G_OBJECT_TYPE_NAME(w);
  if (auto* cpp = Glib::ObjectBase::_get_current_wrapper(G_OBJECT(w))) type = demangle(typeid(*cpp).name());
  std::string s = type;
  if (const char* title = gtk_window_get_title(w); title && *title) s += " \"" + std::string(title) + "\"";
  s += gtk_widget_get_visible(GTK_WIDGET(w)) ? " (shown)" : " (hidden)";
  return s;
}

// ---- the worker pool -------------------------------------------------------------------------

// Waits until every job queued on the worker pool so far has run: one job per worker, which all
// must run at once, can only start once the pool is otherwise empty. Each waits no longer than
// the limit, so a job that never ends cannot take the pool with it. What the finished jobs posted
// to the main loop runs in the idle wait after.
bool drainWorkers(int limitMs) {
  struct Meeting {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<std::size_t> arrived{0};
  };
  const std::size_t n = platform::workerCount();
  auto meeting = std::make_shared<Meeting>();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (std::size_t i = 0; i < n; ++i)
    platform::runInWorker([meeting, n, deadline] {
      std::unique_lock lock(meeting->m);
      ++meeting->arrived;
      meeting->cv.notify_all();
      meeting->cv.wait_until(lock, deadline, [&] { return meeting->arrived >= n; });
    }).detach();
  // The main loop runs meanwhile: a job may be waiting for it.
  return pumpUntilDone([&] { return meeting->arrived >= n; }, limitMs);
}

// ---- the listener -----------------------------------------------------------------------------

class GuiLeakGuard : public ::testing::EmptyTestEventListener {
 public:
  // Before any test installed one of its own: the process's container and the real clock.
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    processContainer_ = &appProviderContainer();
    sources_ = std::make_unique<MainLoopSources>();
  }
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_ = begin(suiteMark()); }
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    const auto left = finish(suite_, suiteMark(), false);
    if (!left.empty())
      ADD_FAILURE() << "suite " << suite.name() << " (its SetUpTestSuite / TearDownTestSuite) left " << left;
  }
  void OnTestStart(const ::testing::TestInfo&) override { test_ = begin(testMark()); }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const auto left = finish(test_, testMark(), true);
    if (!left.empty())
      ADD_FAILURE_AT(info.file(), info.line())
          << info.test_suite_name() << "." << info.name() << " left (now closed where it could be)" << left
          << "\nA fixture's TearDown closes what its test opened, also when an ASSERT returned early.";
  }

 private:
  struct Start {
    ProcessState state;
    MainLoopSources::Mark firstSource;
  };

  static GQuark testMark() {
    static const GQuark q = g_quark_from_static_string("vantrel-test-baseline-window");
    return q;
  }
  static GQuark suiteMark() {
    static const GQuark q = g_quark_from_static_string("vantrel-suite-baseline-window");
    return q;
  }

  static Start begin(GQuark mark) {
    markWindows(mark);
    MainLoopSources::Mark from = MainLoopSources::now();
    ++from.source;
    return Start{ProcessState::now(), from};
  }

  // The test's own timers due soon (a fade's last step, a toast's end) run out first, so that what
  // they finish happens within this test. Bounded: a timer that keeps coming back is named. A
  // coroutine's pause is not waited for: what it resumes is dropped with its owner.
  void settle(const MainLoopSources::Mark& firstSource) {
    const gint64 giveUp = g_get_monotonic_time() + gint64{kSettleMs} * 1000;
    while (g_get_monotonic_time() < giveUp) {
      std::optional<gint64> next;
      const gint64 window = g_get_monotonic_time() + gint64{kDueSoonMs} * 1000;
      for (const auto& s : sources_->attachedSince(firstSource))
        if (s.owner == SourceOwner::app && s.dueUs && *s.dueUs <= window)
          next = std::min(next.value_or(*s.dueUs), *s.dueUs);
      if (!next) return;
      pumpUntilDone([&] { return g_get_monotonic_time() > *next; }, kIdleLimitMs);
      pumpUntilIdle(kIdleLimitMs);
    }
  }

  // What is left compared with `start`, closed now; empty when nothing was. Sources are the
  // tests' to account for: a suite's check would name each test's again.
  std::string finish(const Start& start, GQuark mark, bool withSources) {
    std::vector<std::string> left;
    if (!drainWorkers(kIdleLimitMs)) left.push_back("worker pool jobs still running");
    if (!pumpUntilIdle(kIdleLimitMs)) left.push_back("a main loop that never went idle");
    if (withSources) settle(start.firstSource);
    ProcessState end = ProcessState::now();
    // Overrides first: a window closed below must not read a container or clock that is gone.
    if (end.container != start.state.container) {
      left.push_back("its provider container installed (setAppProviderContainerForTesting)");
      setAppProviderContainerForTesting(start.state.container == processContainer_ ? nullptr : start.state.container);
    }
    if (end.clockOverride != start.state.clockOverride) {
      left.push_back("its clock installed (setClockForTesting)");
      platform::setClockForTesting(start.state.clockOverride);
    }
    if (end.navigatorHost != start.state.navigatorHost) {
      left.push_back("its page host on the app's navigator (appNavigator().setHost)");
      appNavigator().setHost(start.state.navigatorHost);
    }
    for (std::size_t i = 0; i < watchedVariables().size(); ++i) {
      const auto& was = start.state.env[i];
      if (end.env[i] == was) continue;
      const std::string& name = watchedVariables()[i];
      left.push_back("$" + name + " " + (end.env[i] ? "set to \"" + *end.env[i] + "\"" : "unset") +
                     (was ? ", was \"" + *was + "\"" : ", was unset"));
      if (was) g_setenv(name.c_str(), was->c_str(), TRUE);
      else g_unsetenv(name.c_str());
    }
    const auto& things = openThings();
    for (std::size_t i = 0; i < things.size(); ++i) {
      const int extra = end.open[i] - start.state.open[i];
      if (extra <= 0) continue;
      if (!things[i].byDesign)
        left.push_back(extra == 1 ? things[i].what : std::to_string(extra) + " x " + things[i].what);
      if (things[i].close) things[i].close();
    }
    if (!pumpUntilIdle(kIdleLimitMs)) left.push_back("a main loop that never went idle after closing");
    // A window's own close (its delete handler: a screen's back), then, for what is still there,
    // its end.
    const auto windows = unmarkedWindows(mark);
    for (auto* w : windows) {
      left.push_back("a window: " + describe(w));
      g_object_set_qdata(G_OBJECT(w), endedMark(), GINT_TO_POINTER(1));
      gtk_window_close(w);
    }
    pumpUntilIdle(kIdleLimitMs);
    for (auto* w : toplevels())
      if (std::find(windows.begin(), windows.end(), w) != windows.end()) gtk_widget_destroy(GTK_WIDGET(w));
    pumpUntilIdle(kIdleLimitMs);
    // A gtkmm window that C++ code owns outlives its end, hidden, with all it holds.
    for (auto* w : toplevels())
      if (std::find(windows.begin(), windows.end(), w) != windows.end())
        left.push_back("(still there, hidden: its C++ owner holds it) " + describe(w));
    if (auto* host = AppOverlayHost::root(); host && host != start.state.rootHost) {
      std::string where = "in no window";
      if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(host->gobj())); top && GTK_IS_WINDOW(top))
        where = "in " + describe(GTK_WINDOW(top));
      left.push_back("the root overlay host (AppOverlayHost::root()), alive " + where);
    }
    // What the close paths could not close stays, named, for the next test to stumble over.
    const ProcessState after = ProcessState::now();
    for (std::size_t i = 0; i < things.size(); ++i) {
      if (after.open[i] <= start.state.open[i]) continue;
      left.push_back(std::string("(still open after closing) ") + things[i].what);
      if (things[i].forget) things[i].forget();
    }
    if (withSources)
      for (const auto& s : sources_->attachedSince(start.firstSource))
        if (s.owner == SourceOwner::app) left.push_back("a main-loop " + s.text);
    std::string text;
    for (const auto& l : left) text += "\n  - " + l;
    return text;
  }

  platform::state::ProviderContainer* processContainer_ = nullptr;
  std::unique_ptr<MainLoopSources> sources_;
  Start suite_, test_;
};

}  // namespace

void addProgramListeners(::testing::TestEventListeners& listeners) { listeners.Append(new GuiLeakGuard); }

}  // namespace testsupport
