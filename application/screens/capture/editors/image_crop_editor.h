#pragma once
// The crop editor: cut a rectangle out of a still image, turn it a quarter turn to the left or
// mirror it. Opened with a file; confirming writes "crop_<ms>.jpg" (quality 90) and answers its
// path, closing answers none. Turns and mirrors are baked at once into an "xfm_<ms>.jpg" working
// copy (quality 92) and reset the frame; the editor deletes its own working copies. Every decode,
// transform and encode runs on a worker; the picture is always the upright one (EXIF applied).
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>
#include <string_view>

#include "application/core/shell/app_page.h"
#include "application/screens/capture/editors/image_crop_rules.h"
#include "application/screens/capture/editors/image_crop_work.h"
#include "application/widgets/capture_editors/editor_image_io.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class EditorPictureStage;
class TalvoRoundMediaButton;

class ImageCropArea : public Gtk::DrawingArea {
 public:
  ImageCropArea();
  void setImage(PixbufPtr shown, int width, int height);
  bool hasImage() const { return width_ > 0 && height_ > 0; }
  int imageWidth() const { return width_; }
  int imageHeight() const { return height_; }
  const CropRect& crop() const { return crop_; }
  void setCrop(CropRect c);
  void setInteractive(bool on) { interactive_ = on; }
  // The image's place in the area, the 32 px margin kept free for the handles.
  std::optional<MediaImageLayout> layout() const;
  // The gesture's steps, in area coordinates (what the pan gesture calls).
  void panStart(MediaPoint p);
  void panUpdate(double dx, double dy);
  void panEnd() { drag_.reset(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  PixbufPtr shown_;
  int width_ = 0, height_ = 0;
  CropRect crop_;
  std::optional<CropDrag> drag_;
  bool interactive_ = true;
  Glib::RefPtr<Gtk::GestureDrag> gesture_;
  double lastX_ = 0, lastY_ = 0;
};

class ImageCropEditorScreen : public Gtk::Overlay {
 public:
  static constexpr std::string_view kPageType = "ImageCropEditorScreen";
  explicit ImageCropEditorScreen(const AppPage& page);
  ~ImageCropEditorScreen() override;
  // Pushes the editor (a full-screen dialog route without animation) for `sourcePath`; the crop
  // file's path, or none.
  static platform::Task<std::optional<std::string>> open(std::string sourcePath);

  ImageCropArea& area() { return area_; }
  bool busy() const { return busy_; }
  using Turn = EditorImageTurn;
  platform::Task<void> transform(Turn turn);
  platform::Task<void> applyCrop();
  void close();

 private:
  void setBusy(bool busy);
  void syncButtons();
  bool shown() const;

  std::string working_;
  std::string ownedWorking_;  // an xfm_ copy of this editor's, deleted when superseded or left
  bool busy_ = false;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  ImageCropArea area_;
  EditorPictureStage* stage_ = nullptr;
  Gtk::EventBox veil_;
  Gtk::Spinner veilSpinner_;
  TalvoRoundMediaButton* close_ = nullptr;
  TalvoRoundMediaButton* confirm_ = nullptr;
  TalvoRoundMediaButton* rotate_ = nullptr;
  TalvoRoundMediaButton* flipH_ = nullptr;
  TalvoRoundMediaButton* flipV_ = nullptr;
  platform::Lifetime life_;
};

}  // namespace vantrel
