#include <X11/Xlib.h>

#include "runner/lomiri_scale.h"
#include "runner/my_application.h"

int main(int argc, char** argv) {
  XInitThreads();
  // Both work through the environment, so they must run before GTK initialises.
  vantrel_apply_lomiri_gdk_scale();
  vantrel_apply_lomiri_maliit_im();
  bool watcher = runner::hasNotifyWatcherFlag(argc, argv);
  g_autoptr(MyApplication) app = my_application_new(watcher);
  return g_application_run(G_APPLICATION(app), argc, argv);
}
