/*
 * Builds a fixed slot around one PastelIconButton: the constructor unpacks the two colours, passes
 * the options on and centres the result. The tap handler moves straight into that button, so
 * nothing here deals with clicks; the label is copied for label() as well as used for the tooltip.
 */
#include "application/widgets/home/home_footer_icon_button.h"

#include <gdkmm/rgba.h>

#include "application/widgets/kit/pastel_icon_button.h"

namespace vantrel {

namespace {

// Splits 0xAARRGGBB into channels of 0..1, alpha from the top byte: 0xFF7C6FF0 gives red 124/255,
// green 111/255, blue 240/255 and alpha 1. A colour written without its top byte comes out fully
// transparent.
Gdk::RGBA rgba(std::uint32_t argb) {
  Gdk::RGBA c;
  c.set_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
             ((argb >> 24) & 0xFF) / 255.0);
  return c;
}

}  // namespace

HomeFooterIconButton::HomeFooterIconButton(HomeFooterIconButtonOptions o) : label_(o.label) {
  set_name("HomeFooterIconButton");
  set_size_request(48, 48);
  button_ = Gtk::make_managed<PastelIconButton>(PastelIconButtonOptions{.tooltip = o.label,
                                                                        .iconName = o.iconName,
                                                                        .colour = rgba(o.iconColour),
                                                                        .tint = rgba(o.tintColour),
                                                                        .onPressed = std::move(o.onTap),
                                                                        .size = 42,
                                                                        .iconSize = 25,
                                                                        .cornerRadius = 14,
                                                                        .circle = false,
                                                                        .elevation = 3,
                                                                        .badge = o.badge});
  // The expanding pack below gives the button the whole slot; centring keeps it from being
  // stretched to fill it.
  button_->set_halign(Gtk::ALIGN_CENTER);
  button_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*button_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
