#pragma once
// The digits and "+" of one font, shaped once and shared by every count drawn with that font: a
// new count is put together from their glyphs. Shaping a one- or two-digit text again cost more
// than the rest of a badge's update. Only for fonts whose digits neither kern nor combine, so the
// glyphs put together are the ones shaping the whole text gives.
#include <pango/pangocairo.h>

#include <memory>
#include <string_view>

namespace vantrel {

class DigitGlyphs {
 public:
  static constexpr std::string_view kCharacters = "0123456789+";
  static constexpr std::size_t kMaxLength = 16;  // a count's length; a longer text is shaped

  // The set for the context's font and settings, null when that font's digits kern or combine, come
  // from more than one font, or the context is not plain left to right (the caller shapes the text).
  static std::shared_ptr<const DigitGlyphs> forContext(PangoContext* context);
  // True when the text is not empty, at most kMaxLength long, and every character is one of
  // kCharacters.
  static bool covers(std::string_view text);

  ~DigitGlyphs();
  DigitGlyphs(const DigitGlyphs&) = delete;
  DigitGlyphs& operator=(const DigitGlyphs&) = delete;

  // The text's logical size in whole pixels, as pango_layout_get_pixel_size gives it for a layout.
  void pixelSize(std::string_view text, int& width, int& height) const;
  // Draws the text in the current source with its logical box's top left at (x, y), as
  // pango_cairo_show_layout draws a layout of it.
  void draw(cairo_t* cr, double x, double y, std::string_view text) const;

 private:
  DigitGlyphs() = default;
  static std::shared_ptr<const DigitGlyphs> shape(PangoContext* context);

  PangoFont* font_ = nullptr;
  PangoGlyphInfo glyphs_[kCharacters.size()] = {};
  int height_ = 0;    // Pango units
  int baseline_ = 0;  // Pango units from the top
};

}  // namespace vantrel
