/*
 * Installs the function that opens the capture preview for a request, placing it over the window
 * the request names or, without one, over the first visible toplevel that fits. Registering the
 * feature does no more than this, and the registry it is given goes unused.
 */
#include "application/screens/capture/preview/capture_preview_feature.h"

#include <gtkmm/window.h>

#include "application/core/shell/feature_registry.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"

namespace vantrel {

namespace {

// The app's own window: the visible toplevel that stands over no other.
Gtk::Window* appWindow() {
  Gtk::Window* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_widget_get_visible(GTK_WIDGET(w)) && !gtk_window_get_transient_for(w) &&
        gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL) {
      found = Glib::wrap(w);
      break;
    }
  }
  // GTK gives away the list but not the windows in it, so the list alone is freed.
  g_list_free(windows);
  return found;
}

}  // namespace

void installMediaCapturePreviewOpener() {
  setMediaCapturePreviewOpener([](platform::state::ProviderContainer& container, MediaCapturePreviewRequest request) {
    Gtk::Window* over = request.over ? request.over : appWindow();
    return showMediaCapturePreview(container, over, std::move(request));
  });
}

void registerCapturePreviewFeature(FeatureRegistry&) { installMediaCapturePreviewOpener(); }

}  // namespace vantrel
