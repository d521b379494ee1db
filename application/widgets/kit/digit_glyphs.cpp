/*
 * Shapes a small set of characters once per font setup, then measures and draws short texts by
 * adding up the stored advances, with no layout per text. A caller first checks the text with
 * covers(), then asks forContext() for the glyphs, which may be null. The result is shared through
 * a cache keyed by all that affects shaping. Shaping accepts a font only if each character looks
 * the same next to every other, as the adding up relies on that.
 */
#include "application/widgets/kit/digit_glyphs.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace vantrel {
namespace {

constexpr std::size_t kKeptFonts = 16;

int indexOf(char c) {
  const auto at = DigitGlyphs::kCharacters.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// What the shaped glyphs depend on: the font, the output's resolution and font options, the font
// map's generation and the language.
std::string keyOf(PangoContext* context) {
  std::string key;
  if (char* font = pango_font_description_to_string(pango_context_get_font_description(context))) {
    key = font;
    g_free(font);
  }
  key += '|' + std::to_string(pango_cairo_context_get_resolution(context));
  if (const cairo_font_options_t* options = pango_cairo_context_get_font_options(context))
    key += '|' + std::to_string(cairo_font_options_hash(options));
  PangoFontMap* map = pango_context_get_font_map(context);
  // The map can change its fonts and stay at the same address; its serial changes then, so glyphs
  // shaped earlier no longer match.
  key += '|' + std::to_string(reinterpret_cast<std::uintptr_t>(map)) + ':' + std::to_string(pango_font_map_get_serial(map));
  key += '|' + std::string(pango_language_to_string(pango_context_get_language(context)));
  return key;
}

}  // namespace

bool DigitGlyphs::covers(std::string_view text) {
  if (text.empty() || text.size() > kMaxLength) return false;
  for (const char c : text)
    if (indexOf(c) < 0) return false;
  return true;
}

std::shared_ptr<const DigitGlyphs> DigitGlyphs::forContext(PangoContext* context) {
  // Glyphs are placed left to right and unrotated, so a right-to-left or neutral base direction,
  // or a context with a matrix, gets null before the cache is touched.
  const PangoDirection dir = pango_context_get_base_dir(context);
  if (dir != PANGO_DIRECTION_LTR && dir != PANGO_DIRECTION_WEAK_LTR) return nullptr;
  if (pango_context_get_matrix(context)) return nullptr;
  // Main thread only, as the widgets asking.
  static auto* kept = new std::map<std::string, std::shared_ptr<const DigitGlyphs>>;
  std::string key = keyOf(context);
  if (auto it = kept->find(key); it != kept->end()) return it->second;
  // Empties the whole cache when full. Glyphs still held by a caller live on through their shared
  // pointer.
  if (kept->size() >= kKeptFonts) kept->clear();
  auto glyphs = shape(context);
  kept->emplace(std::move(key), glyphs);  // a font that cannot be put together is not tried again
  return glyphs;
}

std::shared_ptr<const DigitGlyphs> DigitGlyphs::shape(PangoContext* context) {
  // Every ordered pair of the characters: a font that kerns or combines any of them shapes some
  // character differently somewhere in the line.
  std::string probe;
  // For two characters a and b the probe would be "aaabbabb".
  for (const char a : kCharacters)
    for (const char b : kCharacters) (probe += a) += b;
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, probe.data(), static_cast<int>(probe.size()));
  std::shared_ptr<DigitGlyphs> out(new DigitGlyphs);
  bool seen[kCharacters.size()] = {};
  bool fits = pango_layout_get_line_count(layout) == 1;
  PangoLayoutLine* line = fits ? pango_layout_get_line_readonly(layout, 0) : nullptr;
  // A second run means that part of the text took another font or direction, and only one font is
  // kept.
  fits = fits && line->runs && !line->runs->next;
  const auto* run = fits ? static_cast<const PangoGlyphItem*>(line->runs->data) : nullptr;
  // One glyph per byte rules out ligatures, and an even level means left to right.
  fits = fits && run->glyphs->num_glyphs == static_cast<int>(probe.size()) && run->item->analysis.level % 2 == 0;
  for (int i = 0; fits && i < run->glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& g = run->glyphs->glyphs[i];
    const int c = indexOf(probe[static_cast<std::size_t>(i)]);
    // Each glyph must stand for its own character, unshifted and present in the font, as only
    // glyph and advance are used when drawing.
    fits = run->glyphs->log_clusters[i] == i && g.geometry.x_offset == 0 && g.geometry.y_offset == 0 &&
           g.attr.is_cluster_start && !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && g.glyph != PANGO_GLYPH_EMPTY;
    if (!fits) break;
    if (!seen[c]) {
      out->glyphs_[c] = g;
      seen[c] = true;
    } else {
      // A kerned pair shows up here as a different advance, a contextual form as a different
      // glyph; either rejects the font.
      fits = out->glyphs_[c].glyph == g.glyph && out->glyphs_[c].geometry.width == g.geometry.width;
    }
  }
  PangoRectangle logical{};
  if (fits) {
    pango_layout_get_extents(layout, nullptr, &logical);
    int width = 0;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) width += run->glyphs->glyphs[i].geometry.width;
    // The layout's own width must equal the sum of advances, or pixelSize() would disagree with a
    // real layout.
    fits = logical.x == 0 && logical.y == 0 && logical.width == width;
  }
  if (fits) {
    // The layout owns the run, so the font needs its own reference before the layout is freed
    // below.
    out->font_ = PANGO_FONT(g_object_ref(run->item->analysis.font));
    out->height_ = logical.height;
    out->baseline_ = pango_layout_get_baseline(layout);
  }
  g_object_unref(layout);
  return fits ? out : nullptr;
}

DigitGlyphs::~DigitGlyphs() {
  if (font_) g_object_unref(font_);
}

// The text must have passed covers(), since an unknown character would index with -1. Rounding up
// comes after the sum: three advances of 7.5 px make 22.5, so 23 px, not 24.
void DigitGlyphs::pixelSize(std::string_view text, int& width, int& height) const {
  int w = 0;
  for (const char c : text) w += glyphs_[indexOf(c)].geometry.width;
  width = PANGO_PIXELS_CEIL(w);
  height = PANGO_PIXELS_CEIL(height_);
}

void DigitGlyphs::draw(cairo_t* cr, double x, double y, std::string_view text) const {
  const std::size_t n = std::min(text.size(), kMaxLength);
  // y is the top of the text, while cairo places glyphs by their baseline.
  const double baseline = y + static_cast<double>(baseline_) / PANGO_SCALE;
  // Straight to cairo, as Pango's renderer ends up drawing them: acquiring that renderer and
  // setting it up for a few glyphs cost as much as drawing them.
  if (cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font_))) {
    cairo_glyph_t glyphs[kMaxLength];
    // Summed in whole Pango units and divided only for each position, so no rounding error builds
    // up along the text.
    int advance = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const PangoGlyphInfo& g = glyphs_[indexOf(text[i])];
      glyphs[i] = {g.glyph, x + static_cast<double>(advance) / PANGO_SCALE, baseline};
      advance += g.geometry.width;
    }
    cairo_save(cr);
    cairo_set_scaled_font(cr, scaled);
    cairo_show_glyphs(cr, glyphs, static_cast<int>(n));
    cairo_restore(cr);
    return;
  }
  // Without a scaled font, Pango draws the same glyphs from arrays on the stack, which need only
  // last for the call.
  PangoGlyphInfo infos[kMaxLength];
  gint clusters[kMaxLength];
  for (std::size_t i = 0; i < n; ++i) {
    infos[i] = glyphs_[indexOf(text[i])];
    clusters[i] = static_cast<gint>(i);
  }
  PangoGlyphString glyphs{};
  glyphs.num_glyphs = static_cast<gint>(n);
  glyphs.glyphs = infos;
  glyphs.log_clusters = clusters;
  cairo_move_to(cr, x, baseline);
  pango_cairo_show_glyph_string(cr, font_, &glyphs);
}

}  // namespace vantrel
