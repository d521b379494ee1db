#pragma once
// The keyboard's colours for each appearance, the scope that hands them (with the border and the
// circular-key flag) to the keys below it, and the tray colour other panels paint behind them.
#include <gdkmm/rgba.h>

#include "application/core/keyboard/keyboard_prefs_types.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

struct AppColours;

struct KeyboardPalette {
  Gdk::RGBA tray, key, functionalKey, highlightedKey, highlightedText, keyText, primaryKey, primaryText, shadow;
};

// The palette of `appearance` under the given theme colours (the purple one follows the theme).
KeyboardPalette vantrelKeyboardPaletteFor(const AppColours& theme, InAppKeyboardAppearance appearance);
// Under the theme installed now.
KeyboardPalette vantrelKeyboardPaletteFor(InAppKeyboardAppearance appearance);

// The palette's tray; a translucent one is composited onto opaque 0xFFF2F2F7 so panels that take
// the keyboard's place can paint it as an opaque background. The keyboard paints its own tray
// uncomposited. `context` stands for the view the colour is for (the theme in force there).
Gdk::RGBA vantrelKeyboardTrayColor(const Gtk::Widget& context, InAppKeyboardAppearance appearance);
Gdk::RGBA vantrelKeyboardTrayColorFor(const AppColours& theme, InAppKeyboardAppearance appearance);

// Source-over of `top` onto `bottom`.
Gdk::RGBA keyboardCompositeOver(const Gdk::RGBA& top, const Gdk::RGBA& bottom);

// What every key below a scope draws with. Keys find the nearest scope among their ancestors.
class KeyboardPaletteScope {
 public:
  virtual ~KeyboardPaletteScope() = default;
  virtual const KeyboardPalette& keyboardPalette() const = 0;
  virtual const InAppKeyboardBorderSettings& keyboardBorder() const = 0;
  // True exactly for the miniRound size: keys are circles, elongated ones stadiums.
  virtual bool keyboardCircularKeys() const = 0;

  // The nearest scope at or above `w`, or nullptr.
  static const KeyboardPaletteScope* of(const Gtk::Widget& w);
};

}  // namespace vantrel
