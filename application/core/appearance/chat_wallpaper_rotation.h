#pragma once
// A conversation's wallpaper playlist taking turns behind the chat: which photo is on screen, the
// rotation timer (only while the app is in front and no page covers the chat), the shuffled
// passes, and the background prefetch that makes every playlist photo local. A single photo
// needs none of it: its local file is drawn as it is. The view that draws the photo owns one
// and asks it what to draw on every redraw.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

// What the rotation uses of the wallpaper files and the per-conversation settings.
struct ChatWallpaperRotationHooks {
  std::function<std::optional<std::string>(const std::string& id)> localPath;           // no download
  std::function<platform::Task<std::optional<std::string>>(std::string id)> ensure;     // downloads
  std::function<platform::Task<void>(std::vector<std::string> ids)> prefetch;
  std::function<void(const std::string& id)> remember;  // the photo shown, for the next opening
  std::function<void()> redraw;                         // the photo on screen changed
};

// The conversation's settings as the chat reads them.
struct ChatWallpaperSettings {
  std::optional<std::string> activeId;
  std::vector<std::string> playlist;  // two or more ids, else empty
  bool shuffle = false;
  std::int64_t rotateSeconds = 60;    // already clamped
  std::optional<std::string> localPath;  // the active photo's local file, when known
};

class ChatWallpaperRotation {
 public:
  ChatWallpaperRotation(ChatWallpaperRotationHooks hooks, bool ticksAllowed);
  ChatWallpaperRotation(const ChatWallpaperRotation&) = delete;
  ChatWallpaperRotation& operator=(const ChatWallpaperRotation&) = delete;

  struct Frame {
    std::optional<std::string> file;  // none: nothing to draw
    std::string key;                  // a new key cross-fades
  };
  // Each redraw, with the settings of the moment.
  Frame frame(const ChatWallpaperSettings& settings);

  // The app's lifecycle (see wallpaperRotationLifecycleAllowsTicks) and whether a page covers
  // the chat; either stops the timer, and a fresh one starts when both allow it again.
  void setTicksAllowed(bool allowed);
  void setRouteVisible(bool visible);

  // One tick of the timer.
  platform::Task<void> advance();

  bool timerRunning() const { return timer_.isActive(); }
  const std::optional<std::string>& shownId() const { return shownId_; }
  const std::optional<std::string>& shownPath() const { return shownPath_; }

 private:
  void scheduleResolve();
  platform::Task<void> resolve(std::optional<std::string> activeId, std::vector<std::string> playlist);
  platform::Task<void> ensureShowing(std::optional<std::string> activeId, std::vector<std::string> playlist);
  void restartTimerIfNeeded();
  void schedulePrefetch(const std::vector<std::string>& playlist);
  platform::Task<void> prefetchLoop();
  platform::Task<void> advanceSteps();
  const std::vector<std::string>& cycleFor(const std::vector<std::string>& playlist, bool shuffle);
  platform::Task<bool> showFirstLocal(std::vector<std::string> cycle, std::optional<std::string> exclude);
  void show(const std::string& id, const std::string& path);

  ChatWallpaperRotationHooks hooks_;
  ChatWallpaperSettings settings_;
  bool ticksAllowed_ = true;
  bool routeVisible_ = true;
  std::optional<std::string> shownId_, shownPath_;
  std::vector<std::string> timerPlaylist_;
  std::int64_t timerSeconds_ = 0;
  std::optional<std::vector<std::string>> cycle_;
  bool advancing_ = false;
  bool resolveScheduled_ = false;
  std::optional<std::vector<std::string>> prefetchList_;
  bool prefetching_ = false;
  platform::Timer timer_;
  // Last: its coroutines never resume once the rotation is gone.
  platform::TaskScope tasks_;
};

}  // namespace vantrel
