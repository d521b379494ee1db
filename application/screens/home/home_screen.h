#pragma once
// The signed-in home: the compact layout (Home, Media Bank and Notes tabs over a bottom bar) or
// the expanded one (the left rail and a main panel showing the empty home, a chat or a module,
// and a Server tab). It owns the shell's back rule, saves the session position, restores it
// once per process, and takes the desktop share hand-off at its first frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include "application/core/home/home_shell_model.h"
#include "application/core/home/incoming_share.h"
#include "application/widgets/appearance/seasonal_decor_overlay.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class HomeList;
class DesktopLeftRail;
class HomeAmbientDecor;

class HomeScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "HomeScreen";
  HomeScreen();
  ~HomeScreen() override;

  const HomeShellModel& model() const { return model_; }
  // The selection operation of the expanded layout (none clears it).
  void selectWindowsConversation(std::optional<std::string> id);
  void selectTab(int tab);
  bool handleShellBack();
  void persistSessionPosition();
  HomeList* homeList() { return list_; }
  DesktopLeftRail* rail() { return rail_; }
  // The compact home tab's glows (null in the expanded layout) and the seasonal layer over all.
  HomeAmbientDecor* ambientDecor() { return ambient_; }
  SeasonalDecorOverlay& seasonalDecor() { return seasonal_; }
  // While a conversation is about to be reopened the home keeps the splash up, at most 5 s.
  bool splashHold() const { return splash_ != nullptr; }
  void releaseSessionRestoreHold();
  // Whether a frame has drawn the built layout with the loaded conversation list (its rows, or
  // its empty or failed state).
  bool conversationsDrawn() const { return conversationsDrawn_; }
  static constexpr std::chrono::milliseconds kSplashHoldLimit{5000};
  static constexpr std::chrono::milliseconds kWarmListLimit{3000};
  static constexpr std::chrono::milliseconds kWarmChatLimit{1200};
  static constexpr std::chrono::milliseconds kRestorePushLimit{8000};
  static constexpr std::chrono::milliseconds kRestoreRoutesLimit{5000};

  // The notification tap handlers: each first returns to the home root.
  void onNotificationConversation(const std::string& conversationId);
  platform::Task<void> onNotificationJournalTicket(std::string ticketId);
  void onNotificationKittenTracking();
  static constexpr std::chrono::milliseconds kStartupRoutineDelay{2000};

  // Whether this process already restored a session and took the desktop share hand-off (tests
  // reset both).
  static void resetRestoreForTesting();
  // How long the restore waits for the list and the chat before it opens the chat anyway; a test
  // under a loaded machine widens it so the wait, not the machine's speed, decides what it sees.
  static void setWarmLimitsForTesting(std::optional<std::chrono::milliseconds> limit);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  // Whether `width` asks for a layout other than the one built (or for the first one); if so,
  // the model takes the new mode.
  bool takeLayoutFor(int width);
  void buildLayout();
  // A tab's page is made when the tab first shows (the Server page, the compact Media Bank and
  // Notes), not with the layout.
  void ensureTabPage(int tab);
  void applyModel();
  void firstFrame();
  // Whether the conversations (the rail's in the expanded layout) show their loaded list.
  bool conversationsListed() const;
  void onDrawnForListed();
  void onRouteCovered(bool covered);
  platform::Task<void> maybeRestoreSession(bool afterShare);
  platform::Task<void> restoreSession(bool afterShare, int generation);
  // Compact layout: the chat's controller starts loading before its page is pushed, so the page
  // opens on loaded messages (at most 3 s for the list, then 1200 ms for the chat).
  platform::Task<void> warmSessionRestoreChat(std::string conversationId);
  platform::Task<void> takeShares();
  // The one entry for a batch of shared items; share-APK links alone are imported instead.
  platform::Task<void> onIncomingShare(std::vector<IncomingShareFile> items);
  void onShareApkToken(const std::string& token);
  platform::Task<void> importSharedApk(std::string token);

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  // Start-up work that reads the container: dropped at its next step once the home is gone.
  platform::TaskScope tasks_;
  HomeShellModel model_;
  bool built_ = false;
  bool builtExpanded_ = false;
  Gtk::Overlay decorated_;
  SeasonalDecorOverlay seasonal_;
  Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Stack tabs_;
  Gtk::Stack panel_;
  Gtk::Box navBar_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box uploadSlot_{Gtk::ORIENTATION_VERTICAL};  // the media-bank upload banner (compact)
  HomeList* list_ = nullptr;
  HomeAmbientDecor* ambient_ = nullptr;
  DesktopLeftRail* rail_ = nullptr;
  std::optional<std::string> panelShows_;
  Gtk::Widget* panelWidget_ = nullptr;
  Gtk::Widget* splash_ = nullptr;
  platform::Timer holdTimer_;
  std::uint64_t routeSubscription_ = 0;
  platform::Timer routineTimer_;
  // Taps that came before the first layout, run once the layout (compact or expanded) is known.
  void whenLaidOut(std::function<void()> step);
  bool laidOut_ = false;
  sigc::connection listedDraw_;
  bool conversationsDrawn_ = false;
  std::vector<std::function<void()>> afterLayout_;
  static constexpr std::chrono::seconds kShareTokenRepeatWindow{180};
  std::string lastShareToken_;
  std::chrono::steady_clock::time_point lastShareTokenAt_;
};

}  // namespace vantrel
