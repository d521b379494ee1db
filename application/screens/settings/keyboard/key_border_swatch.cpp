/*
 * Draws a round colour sample with a caption under it and reports primary-button releases to a
 * callback. A tap does not mark the swatch itself: the owner hears of the choice and later calls
 * setSelected(), which asks for a redraw. on_draw() works downwards with fixed offsets, from the
 * circle through the optional ring and check to the caption.
 */
#include "application/screens/settings/keyboard/key_border_swatch.h"

#include <pangomm/layout.h>

#include <cmath>

#include "application/widgets/kit/settings_style.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

namespace {
constexpr double kDiameter = 34;
}

KeyBorderSwatch::KeyBorderSwatch(InAppKeyboardBorderColor color, std::string label, unsigned argb,
                                 std::function<void()> onTap)
    : color_(color), label_(std::move(label)), argb_(argb), onTap_(std::move(onTap)) {
  // The circle spans y 4 to 38, the ring's outer edge runs from 0 to 42 and the caption starts at
  // 44, which leaves it 18 pixels. A new kDiameter needs a new height here.
  set_size_request(72, 62);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

void KeyBorderSwatch::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  queue_draw();
}

void KeyBorderSwatch::tap() {
  if (enabled_ && onTap_) onTap_();
}

bool KeyBorderSwatch::on_button_release_event(GdkEventButton* event) {
  if (event->button == 1) tap();
  return true;
}

bool KeyBorderSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double cx = w / 2, cy = 4 + kDiameter / 2;
  const auto accent = rgba(kSettingsAccent);
  cr->arc(cx, cy, kDiameter / 2, 0, 2 * M_PI);
  setSource(cr, rgba(argb_));
  // Keeps the circle as the current path, so the hairline stroke below follows the same edge.
  cr->fill_preserve();
  setSource(cr, rgba(kSettingsHairline));
  cr->set_line_width(1);
  cr->stroke();
  if (selected_) {
    cr->arc(cx, cy, kDiameter / 2 + 3, 0, 2 * M_PI);
    setSource(cr, accent);
    cr->set_line_width(2);
    cr->stroke();
    // The check contrasts with the swatch: dark on white, white on the others.
    const bool light = argb_ == 0xFFFFFFFF;
    cr->set_line_width(2.2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(cx - 6, cy + 0.5);
    cr->line_to(cx - 1.5, cy + 5);
    cr->line_to(cx + 7, cy - 5);
    setSource(cr, light ? accent : rgba(0xFFFFFFFF));
    cr->stroke();
  }
  auto layout = create_pango_layout(label_);
  Pango::FontDescription font;
  font.set_absolute_size(11.5 * PANGO_SCALE);
  font.set_weight(selected_ ? Pango::WEIGHT_BOLD : Pango::WEIGHT_SEMIBOLD);
  layout->set_font_description(font);
  int lw = 0, lh = 0;
  layout->get_pixel_size(lw, lh);
  cr->move_to((w - lw) / 2, 4 + kDiameter + 6);
  setSource(cr, rgba(kSettingsSubtitle));
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace vantrel
