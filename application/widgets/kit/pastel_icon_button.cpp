/*
 * Draws a tinted icon button by hand, round or with rounded corners, and lets GTK draw only the
 * optional badge on top. Everything is collected in a group first, so that a disabled button can
 * be dimmed as one picture.
 */
#include "application/widgets/kit/pastel_icon_button.h"

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <cmath>

#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

PastelIconButton::PastelIconButton(PastelIconButtonOptions options) : o_(std::move(options)) {
  get_style_context()->add_class("pastel-icon-button");
  set_relief(Gtk::RELIEF_NONE);
  set_size_request(o_.size, o_.size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_tooltip_text(o_.tooltip);
  if (o_.badge) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    // An overlay takes its size from its main child, so this empty box gives the badge an area as
    // large as the button to be aligned in.
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_size_request(o_.size, o_.size);
    overlay->add(*space);
    o_.badge->set_halign(Gtk::ALIGN_END);
    o_.badge->set_valign(Gtk::ALIGN_START);
    o_.badge->set_margin_top(1);
    o_.badge->set_margin_end(1);
    overlay->add_overlay(*o_.badge);
    add(*overlay);
  }
  if (!enabled()) {
    // Does nothing on a tap; still drawn by us, only dimmed.
    set_sensitive(false);
  }
  signal_clicked().connect([this] {
    if (o_.onPressed) o_.onPressed();
  });
  show_all();
}

void PastelIconButton::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Button::on_size_allocate(allocation);
  // The shadow is offset by the elevation and blurred by twice that, so elevation 2 means offset
  // 2, blur 4 and a clip extended by 6.
  extendClip(*this, allocation, static_cast<int>(std::ceil(o_.elevation * 3)));
}

bool PastelIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double s = std::min<double>(o_.size, std::min(w, h)), x = (w - s) / 2, y = (h - s) / 2;
  const double r = o_.circle ? s / 2 : o_.cornerRadius;
  const bool on = enabled();
  // Fading each layer by itself would let the lower ones show through the upper ones; the group is
  // faded once, badge included.
  cr->push_group();
  if (on && o_.elevation > 0) paintSoftShadow(cr, x, y, s, s, r, withAlpha(o_.colour, 0.18), o_.elevation, o_.elevation * 2);
  roundedRectPath(cr, x, y, s, s, r);
  auto g = Cairo::LinearGradient::create(x, y, x + s, y + s);
  g->add_color_stop_rgba(0, 1, 1, 1, 0.94);
  g->add_color_stop_rgba(1, o_.tint.get_red(), o_.tint.get_green(), o_.tint.get_blue(), o_.tint.get_alpha());
  cr->set_source(g);
  // Keeps the path, so the outline below follows the same shape.
  cr->fill_preserve();
  setSource(cr, withAlpha(o_.colour, 0.20));
  cr->set_line_width(1);
  cr->stroke();
  if (on && (get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE))) {
    roundedRectPath(cr, x, y, s, s, r);
    // A pressed button is usually hovered too, so the active state is tested first and gives the
    // stronger highlight.
    setSource(cr, withAlpha(o_.colour, (get_state_flags() & Gtk::STATE_FLAG_ACTIVE) ? 0.14 : 0.07));
    cr->fill();
  }
  paintIcon(cr, o_.iconName, o_.iconSize, w / 2, h / 2, o_.colour);
  if (auto* child = get_child()) propagate_draw(*child, cr);
  cr->pop_group_to_source();
  cr->paint_with_alpha(on ? 1.0 : kDisabledOpacity);
  return true;
}

}  // namespace vantrel
