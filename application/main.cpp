// Entry of the application library, called by the engine once its view is realised.

#include <gtkmm/container.h>
#include <gtkmm/main.h>

#include "application/app_startup.h"
#include "application/core/common/platform_channels.h"
#include "application/core/shell/startup_marks.h"
#include "application/core/secure_storage/secret_backend.h"
#include "engine/app_host.h"
#include "platform/system/heap_release.h"

extern "C" __attribute__((visibility("default"))) int vantrel_app_main(engine::AppHost* host) {
  if (!host) return 1;
  // The library and everything it links are loaded and relocated by now.
  vantrel::startupMark("library-loaded");
  platform::keepHeapThresholdsFixed();
  // GTK is already running in the runner; gtkmm only needs its wrappers registered.
  Gtk::Main::init_gtkmm_internals();
  // Platform capabilities are reached through the runner's plug-ins on this messenger.
  vantrel::setPlatformMessenger(&host->messenger());
  // The runner began the first keyring reads while this library loaded.
  vantrel::setStartupKeyringPrefetch(host->keyringPrefetch());
  // The notify watcher builds no interface; runAppMain hands it to its hook.
  Gtk::Container* surface = Glib::wrap(host->surface());
  return vantrel::runAppMain(host->entryArguments(), host->assetsPath(), surface);
}
