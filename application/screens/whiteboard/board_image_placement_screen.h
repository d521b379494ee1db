#pragma once
// Places a picked picture on a preview of the board frame before it becomes a layer: pinch (or
// scroll) to size it, drag to move it. Closes with the placement, or with nothing when left.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>
#include <gdkmm/pixbuf.h>

#include <optional>
#include <string>
#include <string_view>

#include "application/core/shell/app_page.h"
#include "application/core/whiteboard/board_layout.h"
#include "platform/async/guarded.h"

namespace vantrel {

class AppLoader;

class BoardImagePlacementScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "BoardImagePlacementScreen";
  // The page's argument: {"path": picked file, "viewport": {"width", "height"}}.
  explicit BoardImagePlacementScreen(const AppPage& page);

  Gtk::Button& addButton() { return add_; }
  Gtk::DrawingArea& preview() { return preview_; }
  double scale() const { return scale_; }
  bool imageKnown() const { return static_cast<bool>(picture_); }
  BoardRect frame() const;
  BoardImagePlacement placement() const;
  // The gesture steps (also what the pinch and drag recognisers call).
  void beginScale();
  void updateScale(double factor);
  void moveBy(double dx, double dy);

 private:
  platform::Task<void> decode(std::string path);
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);

  BoardViewport viewport_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  double scale_ = 1, scaleAtStart_ = 1, offsetX_ = 0, offsetY_ = 0;
  double dragX_ = 0, dragY_ = 0;
  Gtk::Button add_;
  Gtk::DrawingArea preview_;
  AppLoader* loader_ = nullptr;
  Glib::RefPtr<Gtk::GestureZoom> zoom_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
