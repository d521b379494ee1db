#pragma once
// The in-app camera of the phone layout: a full-screen window over the chat with the live
// preview, a shutter that takes a photo, the flash, gallery and flip controls. A photo goes to
// the opener's preview (the same preview and send as a picked one); sent, the camera closes, and
// backed out of, it opens again on the same lens.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/services/camera/camera_devices.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class CameraController;

struct TalvoCameraActions {
  // The preview and send of a capture; true when the user sent it.
  std::function<platform::Task<bool>(std::string path, std::string fileName)> preview;
  // The gallery button: the camera has closed without a result when this runs.
  std::function<void()> onGallery;
};

enum class CameraInitError { notFound, couldNotOpen };
enum class CameraFlashMode { off, autoFlash, always };

class TalvoCameraScreen : public Gtk::Window {
 public:
  TalvoCameraScreen(platform::state::ProviderContainer& container, Gtk::Window* parent, TalvoCameraActions actions);
  ~TalvoCameraScreen() override;

  // Resolves once the camera closes: true when a capture was sent, false when closed or when
  // the gallery was chosen. One awaiter.
  platform::Task<bool> result() { return done_.task(); }
  // The camera showing now (tests drive it).
  static TalvoCameraScreen* current();

  Gtk::Button& shutterButton() { return shutter_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& flashButton() { return flash_; }
  Gtk::Button& galleryButton() { return gallery_; }
  Gtk::Button& flipButton() { return flip_; }
  Gtk::Button& errorCloseButton() { return errorClose_; }
  Gtk::Widget& previewArea() { return preview_; }
  bool initializing() const { return initializing_; }
  std::optional<CameraInitError> initError() const { return initError_; }
  std::string errorText() const { return errorLabel_.get_text(); }
  // The open camera, or none (released under the preview).
  const CameraDescription* openCamera() const;
  // Frames drawn since the screen opened, from every camera it opened.
  int framesShown() const { return framesShown_; }
  CameraFlashMode flashMode() const { return flashMode_; }

  // "capture_" + the time in ms + "." + extension.
  static std::string captureFileName(const std::string& extension);

 private:
  platform::Task<void> initCamera(std::optional<CameraDescription> description,
                                  std::optional<CameraLensDirection> preferredLens);
  void releaseController();
  platform::Task<void> takePhoto();
  platform::Task<void> openPreview(std::string path, std::string fileName);
  void flipCamera();
  void toggleFlash();
  void finish(bool sent);
  void refresh();
  bool drawPreview(const Cairo::RefPtr<Cairo::Context>& cr);

  platform::state::ProviderContainer& container_;
  TalvoCameraActions actions_;
  platform::Completer<bool> done_;
  bool finished_ = false;

  std::vector<CameraDescription> cameras_;
  std::unique_ptr<CameraController> controller_;
  std::optional<CameraLensDirection> lastLensDirection_;
  int initGeneration_ = 0;
  bool switchingCamera_ = false;
  bool initializing_ = true;
  std::optional<CameraInitError> initError_;
  bool takingPhoto_ = false;
  bool processingPhoto_ = false;
  CameraFlashMode flashMode_ = CameraFlashMode::off;
  int framesShown_ = 0;
  guint tick_ = 0;

  Gtk::Overlay overlay_;
  Gtk::DrawingArea preview_;
  Gtk::Box chrome_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button close_, flash_;
  Gtk::Box shutterRow_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button shutter_;
  Gtk::DrawingArea shutterFace_;
  Gtk::Box bottomBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button gallery_, flip_;
  Gtk::Spinner spinner_;
  Gtk::Box errorBox_{Gtk::ORIENTATION_VERTICAL, 16};
  Gtk::Label errorLabel_;
  Gtk::Button errorClose_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
