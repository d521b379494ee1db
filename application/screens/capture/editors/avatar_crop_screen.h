#pragma once
// "Edit photo": the picked picture placed in a 300 px round frame by pinching (or the wheel) and
// dragging, zoom 0.6 to 5; Done writes what the frame shows as a 600 x 600 JPEG
// ("avatar_crop_<ms>.jpg", quality 90, in the private folder) and closes with its path. The
// picture is decoded upright on a worker; the caller owns (and deletes) the written file.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>
#include <string_view>

#include "application/core/shell/app_page.h"
#include "application/screens/capture/editors/avatar_crop_geometry.h"
#include "application/widgets/capture_editors/editor_image_io.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class AvatarCropFrame : public Gtk::DrawingArea {
 public:
  AvatarCropFrame();
  void setPicture(PixbufPtr picture);
  const PixbufPtr& picture() const { return picture_; }
  const AvatarCropView& view() const { return view_; }
  void setView(AvatarCropView v);
  // Pans and zooms in frame coordinates (what the gestures call).
  void pan(double dx, double dy);
  void zoom(double factor, double fx, double fy);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  double frameLeft() const;
  double frameTop() const;
  PixbufPtr picture_;
  AvatarCropView view_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  double dragX_ = 0, dragY_ = 0, pinchScale_ = 1;
};

// Paints the frame's content (the picture clipped to the circle) into a side x side square.
void paintAvatarFrame(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* picture, const AvatarCropView& view,
                      double side);

class AvatarCropScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AvatarCropScreen";
  explicit AvatarCropScreen(const AppPage& page);
  // Pushes the screen for the picture at `imagePath`; the written JPEG's path, or none on back.
  static platform::Task<std::optional<std::string>> open(std::string imagePath);

  AvatarCropFrame& frame() { return frame_; }
  Gtk::Button& doneButton() { return done_; }
  bool busy() const { return busy_; }
  bool pictureShown() const { return static_cast<bool>(frame_.picture()); }
  platform::Task<void> done();

 private:
  platform::Task<void> load(std::string path);
  void setBusy(bool busy);

  Gtk::Label title_;
  Gtk::Button back_;
  Gtk::Button done_;
  Gtk::Label doneLabel_;
  Gtk::Spinner spinner_;
  AvatarCropFrame frame_;
  Gtk::Label hint_;
  bool busy_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
