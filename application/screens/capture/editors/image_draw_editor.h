#pragma once
// The draw editor: freehand strokes over a still image in eight colours and three brush sizes,
// with undo back through every stroke (those it was given too). It answers the whole stroke list
// on confirm and none on close; the given list is never changed. Strokes are kept in image
// fractions, so the caller paints them anywhere with paintStrokes and bakes them with
// bakeDrawingStrokes.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/widgets/capture_editors/drawing_overlay.h"
#include "application/widgets/capture_editors/editor_image_io.h"
#include "platform/async/task.h"

namespace vantrel {

class EditorPictureStage;
class TalvoRoundMediaButton;

inline constexpr std::array<std::uint32_t, 8> kDrawPalette = {0xFFFFFFFFu, 0xFF000000u, 0xFFE53935u, 0xFFFF9800u,
                                                             0xFFFFEB3Bu, 0xFF4CAF50u, 0xFF2196F3u, 0xFF9C27B0u};
inline constexpr std::array<double, 3> kBrushSizes = {3, 7, 14};

class ImageDrawArea : public Gtk::DrawingArea {
 public:
  ImageDrawArea();
  void setImage(PixbufPtr shown, int width, int height);
  bool hasImage() const { return width_ > 0 && height_ > 0; }
  std::optional<MediaImageLayout> layout() const;
  // The gesture's steps, in area coordinates; `changed` follows every change of the strokes.
  void panStart(MediaPoint p);
  void panUpdate(MediaPoint p);
  void panEnd();
  std::vector<DrawingStroke> strokes;
  std::uint32_t colour = 0xFFE53935u;
  double brush = 7;
  std::function<void()> changed;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<MediaPoint> map(MediaPoint p) const;
  PixbufPtr shown_;
  int width_ = 0, height_ = 0;
  StrokeInProgress current_;
  Glib::RefPtr<Gtk::GestureDrag> gesture_;
  double startX_ = 0, startY_ = 0;
};

class ImageDrawEditorScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ImageDrawEditorScreen";
  explicit ImageDrawEditorScreen(const AppPage& page);
  // Pushes the editor over `imagePath` with `strokes`; the edited list, or none on close.
  static platform::Task<std::optional<std::vector<DrawingStroke>>> open(std::string imagePath,
                                                                        std::vector<DrawingStroke> strokes);

  ImageDrawArea& area() { return area_; }
  void pickColour(std::uint32_t colour);
  void pickBrush(double size);
  void undo();
  bool canUndo() const { return !area_.strokes.empty(); }
  void confirm();
  void close();

 private:
  void sync();

  ImageDrawArea area_;
  EditorPictureStage* stage_ = nullptr;
  TalvoRoundMediaButton* undo_ = nullptr;
  std::vector<Gtk::DrawingArea*> brushButtons_;
  std::vector<Gtk::DrawingArea*> swatches_;
};

}  // namespace vantrel
