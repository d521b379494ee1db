#pragma once
// One button of the home footer: a 48 × 48 slot with the shared pastel icon button centred in it
// (a rounded square of 42, radius 14, elevation 3, the icon at 25), the badge at its top right.
#include <cstdint>
#include <functional>
#include <string>

#include <gtkmm/box.h>

namespace vantrel {

class PastelIconButton;

struct HomeFooterIconButtonOptions {
  std::string label;  // the tooltip
  std::string iconName;
  std::uint32_t iconColour = 0xFF7C6FF0;
  std::uint32_t tintColour = 0xFFEDE9FF;
  std::function<void()> onTap;
  Gtk::Widget* badge = nullptr;  // managed
};

class HomeFooterIconButton : public Gtk::Box {
 public:
  explicit HomeFooterIconButton(HomeFooterIconButtonOptions options);
  PastelIconButton& button() { return *button_; }
  const std::string& label() const { return label_; }

 private:
  PastelIconButton* button_ = nullptr;
  std::string label_;
};

}  // namespace vantrel
