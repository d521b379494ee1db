#pragma once
// The controls under the board: tools, image layer, undo, export, share and the board actions
// (row 1), the pen colours (row 2, pen only) and the stroke width (row 3). It holds no state of
// its own: the board screen passes the values in and gets every choice back.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scale.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "application/models/whiteboard/whiteboard_models.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::array<BoardColor, 8> kBoardPalette = {0xFFFFFFFF, 0xFF000000, 0xFFE53935, 0xFFFF9800,
                                                            0xFFFFEB3B, 0xFF4CAF50, 0xFF2196F3, 0xFF9C27B0};
// Relative luminance (sRGB), 0..1.
double boardColorLuminance(BoardColor color);
// The width row's preview dot: the width clamped to 4..22.
double boardWidthDotDiameter(double width);

struct BoardToolbarHandlers {
  std::function<void(BoardTool)> toolChanged;
  std::function<void(BoardColor)> colorChanged;
  std::function<void(double)> widthChanged;
  std::function<void()> undo, exportPng, shareInChat, addImageLayer, clearMine, startBlank, clearAll;
  std::function<void()> restore;  // none while no archive is available
};

class BoardToolbar : public Gtk::Box {
 public:
  explicit BoardToolbar(BoardToolbarHandlers handlers);

  void update(BoardTool tool, BoardColor color, double width, bool undoEnabled, bool archiveAvailable);
  // Opens the board action sheet; runs the chosen handler once it has closed.
  platform::Task<void> openBoardActions();

  Gtk::ToggleButton& penChip() { return pen_; }
  Gtk::ToggleButton& eraserChip() { return eraser_; }
  Gtk::Button& imageChip() { return image_; }
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Button& shareChip() { return share_; }
  Gtk::Button& moreButton() { return more_; }
  Gtk::Revealer& colorRail() { return rail_; }
  Gtk::Button& swatch(std::size_t i) { return *swatches_[i]; }
  std::optional<std::size_t> selectedSwatch() const;
  Gtk::Scale& widthSlider() { return slider_; }
  std::string widthText() const { return widthLabel_.get_text(); }
  double dotDiameter() const { return boardWidthDotDiameter(width_); }
  BoardColor dotColor() const;

 private:
  BoardToolbarHandlers h_;
  BoardTool tool_ = BoardTool::pen;
  BoardColor color_ = 0xFFE53935;
  double width_ = 4;
  bool archive_ = false;
  bool updating_ = false;
  Gtk::Box row1_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Box cluster_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::ToggleButton pen_, eraser_;
  Gtk::Button image_, undo_, export_, share_, more_;
  Gtk::Revealer rail_;
  Gtk::Box railBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::array<Gtk::Button*, 8> swatches_{};
  Gtk::Box row3_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::DrawingArea dot_;
  Gtk::Scale slider_;
  Gtk::Label widthLabel_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
