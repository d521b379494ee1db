#pragma once
// Gives the keys below it the palette of an appearance, the key borders and the circular flag of
// the miniRound size. Changing any of them redraws every key below.
#include <gtkmm/bin.h>

#include "application/widgets/keyboard/keyboard_palette.h"

namespace vantrel {

class VantrelKeyboardKeyHost : public Gtk::Bin, public KeyboardPaletteScope {
 public:
  VantrelKeyboardKeyHost(InAppKeyboardAppearance appearance, InAppKeyboardSize size,
                         InAppKeyboardBorderSettings border = {});

  void setAppearance(InAppKeyboardAppearance appearance);
  void setSize(InAppKeyboardSize size);
  void setBorder(const InAppKeyboardBorderSettings& border);
  InAppKeyboardAppearance appearance() const { return appearance_; }
  InAppKeyboardSize size() const { return size_; }

  const KeyboardPalette& keyboardPalette() const override { return palette_; }
  const InAppKeyboardBorderSettings& keyboardBorder() const override { return border_; }
  bool keyboardCircularKeys() const override { return size_ == InAppKeyboardSize::miniRound; }

 private:
  void on_style_updated() override;
  InAppKeyboardAppearance appearance_;
  InAppKeyboardSize size_;
  InAppKeyboardBorderSettings border_;
  KeyboardPalette palette_;
};

}  // namespace vantrel
