/*
 * Connects picture in picture to the shell at registration: player options, the keep-awake port,
 * the clip loader, the overlay layer and the close at sign-out. The work itself runs later, when
 * the shell or the player calls these hooks.
 */
#include "application/screens/media_viewer/pip_video_feature.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/media_viewer/pip_video.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/keep_screen_on.h"
#include "application/core/shell/launch_args.h"
#include "application/screens/media_viewer/gst_video_controller.h"
#include "application/widgets/media_viewer/pip_video_overlay.h"

namespace vantrel {

namespace {

// Null when there is no default application or it is not a GTK one; both port calls then do
// nothing.
GtkApplication* currentApplication() {
  GApplication* app = g_application_get_default();
  return app && GTK_IS_APPLICATION(app) ? GTK_APPLICATION(app) : nullptr;
}

// One inhibit for all holders together, on the application's active window.
KeepScreenOnPort gtkKeepScreenOnPort() {
  return {
      .inhibit = [](const std::string& reason) -> unsigned {
        GtkApplication* app = currentApplication();
        // 0 means nothing is held, the same value GTK returns when an inhibit fails. Any other
        // cookie must come back to `uninhibit` to let the screen sleep again.
        if (!app) return 0;
        return gtk_application_inhibit(app, gtk_application_get_active_window(app), GTK_APPLICATION_INHIBIT_IDLE,
                                       reason.c_str());
      },
      .uninhibit =
          [](unsigned cookie) {
            if (GtkApplication* app = currentApplication()) gtk_application_uninhibit(app, cookie);
          },
  };
}

}  // namespace

void registerPipVideoFeature(FeatureRegistry& r) {
  // The player's options for this platform, before any video opens.
  r.addLaunchWork(LaunchPhase::first,
                  [](const LaunchContext& launch) { configureGstVideoPlayer(buildVideoPlayerOptions(launch.ubuntuTouch)); });
  installKeepScreenOnPort(gtkKeepScreenOnPort());
  installPipClipLoader([](PipVideoClip clip) { return loadGalleryVideoController(std::move(clip)); });
  r.addRootLayer("PipVideoOverlay", [](Gtk::Widget& content) -> Gtk::Widget& {
    return *Gtk::make_managed<PipVideoOverlay>(content);
  });
  // The window's own sign-out watch closes it; this also covers a view without the window.
  r.addSignedInWork({.end = [] {
    // The exists check keeps sign-out from creating the provider merely to close it.
    auto& c = appProviderContainer();
    if (c.exists(pipVideoProvider)) platform::state::notifierOf(c, pipVideoProvider).close();
  }});
}

}  // namespace vantrel
