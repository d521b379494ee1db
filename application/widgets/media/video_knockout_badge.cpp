/*
 * Measures and paints a small label plate whose letters are holes. Both public functions build
 * their text through badgeLayout() and take its size from textSize(), so a caller can reserve room
 * with the first and paint with the second. Painting happens in a temporary group, where the plate
 * is filled, the glyphs are erased from it, and the result is laid over the picture.
 */
#include "application/widgets/media/video_knockout_badge.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace vantrel {

namespace {

constexpr double kPadX = 5, kPadY = 2, kRadius = 4;

using LayoutPtr = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

// Measuring passes no cairo context, and the layout then comes from the default font map. The
// result holds the layout's one reference and drops it when it goes out of scope.
LayoutPtr badgeLayout(cairo_t* cr, const std::string& label) {
  PangoLayout* layout = cr ? pango_cairo_create_layout(cr) : nullptr;
  if (!layout) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    layout = pango_layout_new(context);
    g_object_unref(context);
  }
  PangoFontDescription* font = pango_font_description_from_string("Sans 10px");
  // An absolute size is in device units, not points, so the screen's DPI setting does not scale
  // the text.
  pango_font_description_set_absolute_size(font, 10 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Tabular figures, so a ticking duration does not jitter.
  PangoAttrList* attrs = pango_attr_list_new();
  // The list takes over the attribute, and the layout keeps its own reference to the list; hence
  // the list is released here and the attribute is not.
  pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum"));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(layout, label.c_str(), -1);
  return {layout, &g_object_unref};
}

// Line height exactly the font size: the ink sits in a 10 px line.
std::pair<double, double> textSize(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  return {static_cast<double>(w), 10.0};
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Starts a fresh subpath, since the first arc would otherwise be joined by a line to any current
  // point left by the caller. Cairo itself draws the straight sides between the four arcs.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

std::pair<double, double> videoKnockoutBadgeSize(const std::string& label) {
  auto layout = badgeLayout(nullptr, label);
  const auto [w, h] = textSize(layout.get());
  // A label 14 px wide gives a badge of 24 by 14.
  return {w + 2 * kPadX, h + 2 * kPadY};
}

void paintVideoKnockoutBadge(cairo_t* cr, double x, double y, const std::string& label) {
  auto layout = badgeLayout(cr, label);
  const auto [tw, th] = textSize(layout.get());
  int inkH = 0;
  pango_layout_get_pixel_size(layout.get(), nullptr, &inkH);
  cairo_save(cr);
  // The group keeps the erasing away from the picture: without it the cut-out below would remove
  // the pixels already on the target as well.
  cairo_push_group(cr);
  roundedRect(cr, x, y, tw + 2 * kPadX, th + 2 * kPadY, kRadius);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
  cairo_fill(cr);
  // This operator removes the plate where the source covers it, so the opaque source leaves full
  // holes and antialiased glyph edges leave partial ones. Its colour does not matter.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  // The layout's own line is taller than 10 px: centre it on the 10 px line.
  cairo_move_to(cr, x + kPadX, y + kPadY + (th - inkH) / 2);
  pango_cairo_show_layout(cr, layout.get());
  // Ending the group also brings back the operator from before it, so the paint below composes
  // normally.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace vantrel
