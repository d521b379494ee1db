/*
 * Fills a fixed vector outline, scaled to the requested size, in a single colour. The widget holds
 * just the colour and size and passes them to the free painting function on each draw, so other
 * code can paint the same shape on its own cairo context.
 */
#include "application/widgets/pets/cat_icon.h"

#include <cmath>

namespace vantrel {

namespace cat_icon {

// The outline in its design box (top left at 40.5, 39.3): a start and 34 cubic curves, each the
// two control points and the end point.
constexpr double kStart[2] = {64.8, 96.5};
// Each curve starts where the one before ended, so the order matters; the last ends on kStart and
// closes the outline.
constexpr double kCurves[][6] = {
    {63.3, 95.6, 58.6, 93.1, 56.6, 91},     {54.6, 88.9, 54.9, 85.4, 53.6, 84.5},   {52.4, 83.6, 50.7, 84.4, 49.4, 86},
    {48.1, 87.6, 47.3, 92.8, 46, 93.5},     {44.8, 94.2, 42, 93.9, 42.3, 90},       {42.5, 86.1, 47.6, 77.3, 47.4, 71},
    {47.1, 64.7, 40.9, 58.9, 40.7, 54},     {40.5, 49.1, 44.2, 45.5, 46.1, 43},     {48.1, 40.5, 49.7, 39.7, 52, 39.5},
    {54.3, 39.3, 58.4, 40.8, 59.5, 42},     {60.6, 43.2, 59.6, 45.4, 58.1, 46.5},   {56.6, 47.6, 52.4, 46.5, 50.9, 48},
    {49.4, 49.5, 49.1, 53, 49.5, 55},       {49.9, 57, 46, 58.4, 53.2, 59.5},       {60.4, 60.6, 81.9, 62.4, 90.8, 61.5},
    {99.7, 60.6, 100.6, 54.4, 104.1, 54.5}, {107.6, 54.6, 109.7, 59.8, 110.7, 62},  {111.7, 64.2, 112, 64.7, 110, 67},
    {108, 69.3, 101.2, 72.4, 99.3, 75},     {97.4, 77.6, 97.8, 79.2, 99.1, 82},     {100.4, 84.8, 105.6, 88.8, 106.8, 91},
    {107.9, 93.2, 107.3, 94.1, 105.8, 94.5}, {104.4, 94.9, 101.8, 95.6, 98.5, 93.5}, {95.1, 91.4, 89.8, 83.3, 86.8, 82.5},
    {83.8, 81.7, 82.2, 87, 81.3, 89},       {80.3, 91, 81.9, 92.9, 81.1, 94},       {80.4, 95.1, 78.1, 95.7, 76.9, 95.5},
    {75.8, 95.3, 74.8, 95.2, 74.6, 93},     {74.3, 90.8, 76.3, 85, 75.5, 83},       {74.7, 81, 72.4, 80.6, 70.1, 81.5},
    {67.7, 82.4, 62.6, 85.8, 62.1, 88},     {61.6, 90.2, 66.6, 92.6, 67.1, 94},     {67.7, 95.4, 65.7, 95.6, 65.3, 96},
    {64.9, 96.4, 66.4, 97.4, 64.8, 96.5},
};

}  // namespace cat_icon

void paintCatIconPath(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, std::uint32_t argb) {
  // A zero scale cannot be inverted and would put the context into an error state.
  if (width <= 0 || height <= 0) return;
  cr->save();
  // Cairo applies the later transform first: points shift in design units, then scale. The box
  // corner (40.5, 39.3) lands on the origin. Width and height scale separately, so other
  // proportions stretch the shape.
  cr->scale(width / kCatIconDesignWidth, height / kCatIconDesignHeight);
  cr->translate(-40.5, -39.3);
  cr->move_to(cat_icon::kStart[0], cat_icon::kStart[1]);
  for (const auto& c : cat_icon::kCurves) cr->curve_to(c[0], c[1], c[2], c[3], c[4], c[5]);
  cr->close_path();
  // The top byte is the opacity: 0x80 paints at about half.
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
  cr->fill();
  cr->restore();
}

CatIcon::CatIcon(std::uint32_t argb, double size) : argb_(argb), size_(size) {
  set_name("CatIcon");
  // Rounded up so a fractional size is not cut off: 16.5 asks for 17 pixels.
  set_size_request(static_cast<int>(std::ceil(iconWidth())), static_cast<int>(std::ceil(size)));
}

void CatIcon::setColour(std::uint32_t argb) {
  if (argb == argb_) return;
  argb_ = argb;
  queue_draw();
}

bool CatIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Uses the icon's own size, not the allocation, so extra room stays empty to the right and
  // below.
  paintCatIconPath(cr, iconWidth(), size_, argb_);
  return true;
}

}  // namespace vantrel
