#pragma once
// The six-digit PIN of a transfer code: six visible cells over one hidden digits-only field. The
// sixth digit submits at once; "Link device" submits an exactly six-digit text and is disabled
// before.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

class E2ePinCells : public Gtk::Overlay {
 public:
  static constexpr int kLength = 6;
  // `screenWidth` sizes the cells: w = clamp(width - 128, 180, 296), cell = clamp((w - 40) / 6, 28, 46).
  E2ePinCells(int screenWidth, std::function<void(const std::string&)> submit);
  Gtk::Entry& field() { return field_; }
  std::string cellText(int i) const { return cells_[static_cast<size_t>(i)]->get_text(); }
  int activeCell() const;
  static int cellWidthFor(int screenWidth);
  // Called whenever the typed text changes (the dialog enables its button).
  std::function<void(const std::string&)> onChanged;

 private:
  void refresh();

  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::array<Gtk::Label*, kLength> cells_{};
  Gtk::Entry field_;
  std::function<void(const std::string&)> submit_;
};

// The PIN dialog; none when cancelled (the barrier, Escape or "Cancel").
platform::Task<std::optional<std::string>> askTransferPin(Gtk::Widget* context, bool hungarian);

}  // namespace vantrel
