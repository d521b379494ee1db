/*
 * Holds the appearance, size and border settings that the keys below look up while drawing, and
 * queues a redraw after each change so that their next frame uses the new values.
 */
#include "application/widgets/keyboard/vantrel_keyboard_key_host.h"

namespace vantrel {

VantrelKeyboardKeyHost::VantrelKeyboardKeyHost(InAppKeyboardAppearance appearance, InAppKeyboardSize size,
                                               InAppKeyboardBorderSettings border)
    : appearance_(appearance), size_(size), border_(border), palette_(vantrelKeyboardPaletteFor(appearance)) {}

void VantrelKeyboardKeyHost::setAppearance(InAppKeyboardAppearance appearance) {
  appearance_ = appearance;
  palette_ = vantrelKeyboardPaletteFor(appearance_);
  queue_draw();
}

void VantrelKeyboardKeyHost::setSize(InAppKeyboardSize size) {
  size_ = size;
  queue_draw();
}

void VantrelKeyboardKeyHost::setBorder(const InAppKeyboardBorderSettings& border) {
  border_ = border;
  queue_draw();
}

// The purple palette follows the theme, which a style update may have replaced.
void VantrelKeyboardKeyHost::on_style_updated() {
  // The base class goes first, so the palette is looked up with the new style in place.
  Gtk::Bin::on_style_updated();
  palette_ = vantrelKeyboardPaletteFor(appearance_);
  queue_draw();
}

}  // namespace vantrel
