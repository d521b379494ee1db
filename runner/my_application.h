#pragma once
// The GTK application of the runner: the interface process or the notify watcher.

#include <string>
#include <vector>

#include <gtk/gtk.h>

G_BEGIN_DECLS
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)
G_END_DECLS

namespace runner {

inline constexpr const char* kNotifyWatcherFlag = "--notify-watcher";

struct ProcessIdentity {
  const char* prgname;
  const char* applicationName;
  const char* applicationId;
  GApplicationFlags flags;
  const char* iconName;
};
const ProcessIdentity& processIdentity(bool watcher);

// True when one of argv[1..argc-1] is exactly "--notify-watcher" (null entries skipped).
bool hasNotifyWatcherFlag(int argc, char** argv);
bool hasNotifyWatcherFlag(const std::vector<std::string>& entryArgs);

enum class TitleMode { headerBar, plainTitle, undecorated };
// `x11` and `wmName` describe the window's screen; `wmName` is empty when unknown.
TitleMode titleMode(bool watcher, bool mobile, bool x11, const std::string& wmName);
// The view's background until the first frame (the watcher's; the interface paints the splash).
const char* backgroundBeforeFirstFrame(bool mobile);
// The interface's first frame: the splash as it looks when its intro begins, painted before the
// application library is loaded (an EngineSplashPainter).
void paintSplashFirstFrame(cairo_t* cr, int width, int height, gpointer data);

}  // namespace runner

MyApplication* my_application_new(gboolean watcher);
void hide_notify_watcher_window(GtkWindow* window);
