#pragma once
// The gram dial: a wheel of whole grams from 50 to 15000 under a large readout, shown in the
// shared dialog to record a weight.
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "platform/async/task.h"

namespace vantrel {

class VetraneWeightGramDial : public Gtk::Box {
 public:
  static constexpr int kMinGrams = 50, kMaxGrams = 15000, kItemHeight = 44, kWheelHeight = 176;
  static constexpr std::uint32_t kAccent = 0xFFF38FB6;
  explicit VetraneWeightGramDial(int initialGrams);
  int selectedGrams() const { return selected_; }
  // Moves the wheel by whole items (positive: heavier), stopping at the ends.
  void step(int items);
  void select(int grams);
  Gtk::DrawingArea& wheel() { return wheel_; }

 private:
  class Wheel;
  void update();
  int selected_;
  Gtk::Label readout_;
  Gtk::DrawingArea wheel_;
  double dragStartY_ = 0;
  int dragStartGrams_ = 0;
};

// The last of the grams (in date order), or 2500 without any.
int vetraneLastWeightGrams(const std::vector<int>& gramsInDateOrder);

// The dialog: the chosen grams, or none for cancel and a tap outside.
platform::Task<std::optional<int>> showVetraneWeightGramPicker(Gtk::Widget* context, int startGrams, std::string title,
                                                               std::string cancelLabel, std::string confirmLabel);

}  // namespace vantrel
