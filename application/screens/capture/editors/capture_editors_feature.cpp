/*
 * Registers the editor pages and gives the capture preview its crop and draw functions. Each
 * function hides the preview window, opens an editor page and passes its result back; the window
 * returns when the function ends.
 */
#include "application/screens/capture/editors/capture_editors_feature.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/core/shell/feature_registry.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/capture/editors/image_draw_editor.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"

namespace vantrel {

namespace {

// The preview window stands over the app's window, where the editors' pages open: it steps
// aside while an editor is shown and comes back after, unless it was closed meanwhile.
class PreviewAside {
 public:
  explicit PreviewAside(Gtk::Window* over) : window_(over ? over->gobj() : nullptr) {
    if (!window_) return;
    // GObject sets window_ to null if the window is destroyed meanwhile, which is how the
    // destructor knows not to touch it.
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_widget_hide(GTK_WIDGET(window_));
  }
  ~PreviewAside() {
    if (!window_) return;
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    // Without this GObject would later write null into memory that is already freed.
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  // The weak pointer is registered for the address of this object's own field, so a copy would not
  // be tracked.
  PreviewAside(const PreviewAside&) = delete;
  PreviewAside& operator=(const PreviewAside&) = delete;

 private:
  GtkWindow* window_;
};

platform::Task<std::optional<std::string>> cropInPreview(Gtk::Window* over, std::string path) {
  // Lives in the coroutine's frame, so the window comes back whether the editor returns a result,
  // is left or throws.
  auto aside = std::make_unique<PreviewAside>(over);
  auto edit = ImageCropEditorScreen::open(std::move(path));
  co_return co_await std::move(edit);
}

platform::Task<std::optional<std::vector<DrawingStroke>>> drawInPreview(Gtk::Window* over, std::string path,
                                                                        std::vector<DrawingStroke> strokes) {
  auto aside = std::make_unique<PreviewAside>(over);
  auto edit = ImageDrawEditorScreen::open(std::move(path), std::move(strokes));
  co_return co_await std::move(edit);
}

}  // namespace

void registerCaptureEditorsFeature(FeatureRegistry& r) {
  r.registerPage<AvatarCropScreen>();
  r.registerPage<ImageCropEditorScreen>();
  r.registerPage<ImageDrawEditorScreen>();
  MediaCapturePreviewScreen::setImageEditors({.draw = &drawInPreview, .crop = &cropInPreview});
}

}  // namespace vantrel
