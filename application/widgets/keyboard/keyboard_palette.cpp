/*
 * Works out the set of colours the keyboard paints with. Two of the five appearances take their
 * surfaces from theme colours or fixed opaque greys, and the see-through and frosted ones use
 * translucent whites; the theme's primary colour reaches all five through the primary key. A tray
 * colour for other panels is derived from the same palette, so the two cannot drift apart. Keys
 * get the finished palette by climbing their widget ancestors to the nearest scope.
 */
#include "application/widgets/keyboard/keyboard_palette.h"

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {

Gdk::RGBA css(const std::string& colour) { return Gdk::RGBA(colour); }

Gdk::RGBA alpha(unsigned argb, double a) { return withAlpha(rgba(argb), a); }

// The accent and text roles the fixed appearances share.
constexpr unsigned kLavender = 0xFFD9D2FF;
constexpr unsigned kInk = 0xFF202124;

}  // namespace

Gdk::RGBA keyboardCompositeOver(const Gdk::RGBA& top, const Gdk::RGBA& bottom) {
  const double a = top.get_alpha() + bottom.get_alpha() * (1 - top.get_alpha());
  Gdk::RGBA out;
  // Two fully transparent colours would otherwise lead to a division by zero in mix.
  if (a <= 0) {
    out.set_rgba(0, 0, 0, 0);
    return out;
  }
  auto mix = [&](double t, double b) {
    return (t * top.get_alpha() + b * bottom.get_alpha() * (1 - top.get_alpha())) / a;
  };
  out.set_rgba(mix(top.get_red(), bottom.get_red()), mix(top.get_green(), bottom.get_green()),
               mix(top.get_blue(), bottom.get_blue()), a);
  return out;
}

KeyboardPalette vantrelKeyboardPaletteFor(const AppColours& theme, InAppKeyboardAppearance appearance) {
  // The theme leaves the container roles unset: primaryContainer falls back to primary and its
  // text to onPrimary, which is white on our purple.
  const Gdk::RGBA primary = css(theme.primary), onPrimary = rgba(0xFFFFFFFF);
  const Gdk::RGBA black = rgba(0xFF000000);
  switch (appearance) {
    case InAppKeyboardAppearance::purple: {
      const Gdk::RGBA surface = css(theme.surface), onSurface = css(theme.ink);
      // The tints are flattened onto opaque theme colours here, so with an opaque theme the purple
      // tray and functional keys stay opaque.
      return {.tray = keyboardCompositeOver(withAlpha(primary, 0.025), css(theme.surfaceHighest)),
              .key = surface,
              .functionalKey = keyboardCompositeOver(withAlpha(onSurface, 0.055), surface),
              .highlightedKey = primary,
              .highlightedText = onPrimary,
              .keyText = onSurface,
              .primaryKey = primary,
              .primaryText = onPrimary,
              .shadow = withAlpha(black, 0.2)};
    }
    case InAppKeyboardAppearance::white:
      // These initialisers are positional and follow the field order of KeyboardPalette: tray,
      // key, functional key, highlighted key and text, key text, primary key and text, shadow.
      // Reordering the struct would silently swap colours here.
      return {rgba(0xFFFFFFFF), rgba(0xFFF5F5F7), rgba(0xFFE5E5EA), rgba(kLavender), rgba(kInk), rgba(kInk),
              primary, onPrimary, withAlpha(black, 0.16)};
    case InAppKeyboardAppearance::gray:
      return {rgba(0xFFD5D6DC), rgba(0xFFF8F8FA), rgba(0xFFBEC0C8), rgba(0xFFD2CBFF), rgba(kInk), rgba(kInk),
              primary, onPrimary, withAlpha(black, 0.18)};
    case InAppKeyboardAppearance::seeThrough:
      return {alpha(0xFFFFFFFF, 0.16), alpha(0xFFFFFFFF, 0.84), alpha(0xFFFFFFFF, 0.66), alpha(kLavender, 0.9),
              rgba(kInk), rgba(kInk), withAlpha(primary, 0.94), onPrimary, withAlpha(black, 0.2)};
    case InAppKeyboardAppearance::frostedWhite:
      return {alpha(0xFFFFFFFF, 0.42), alpha(0xFFFFFFFF, 0.9), alpha(0xFFFFFFFF, 0.76), alpha(kLavender, 0.94),
              rgba(kInk), rgba(kInk), withAlpha(primary, 0.94), onPrimary, withAlpha(black, 0.18)};
  }
  // Reached only by a value outside the enum, which gets default-constructed colours.
  return {};
}

KeyboardPalette vantrelKeyboardPaletteFor(InAppKeyboardAppearance appearance) {
  return vantrelKeyboardPaletteFor(AppTheme::applied().colours(), appearance);
}

Gdk::RGBA vantrelKeyboardTrayColorFor(const AppColours& theme, InAppKeyboardAppearance appearance) {
  const Gdk::RGBA tray = vantrelKeyboardPaletteFor(theme, appearance).tray;
  if (appearance == InAppKeyboardAppearance::seeThrough || appearance == InAppKeyboardAppearance::frostedWhite)
    return keyboardCompositeOver(tray, rgba(0xFFF2F2F7));
  return tray;
}

// One theme is in force for the whole window, so the context only stands for where it is read.
Gdk::RGBA vantrelKeyboardTrayColor(const Gtk::Widget& /*context*/, InAppKeyboardAppearance appearance) {
  return vantrelKeyboardTrayColorFor(AppTheme::applied().colours(), appearance);
}

// The search starts at the widget itself, so a scope widget finds itself. The dynamic_cast crosses
// from the widget to an unrelated base, which works for a widget class that also derives from
// KeyboardPaletteScope.
const KeyboardPaletteScope* KeyboardPaletteScope::of(const Gtk::Widget& w) {
  for (const Gtk::Widget* at = &w; at; at = static_cast<const Gtk::Widget*>(at->get_parent()))
    if (auto* scope = dynamic_cast<const KeyboardPaletteScope*>(at)) return scope;
  return nullptr;
}

}  // namespace vantrel
