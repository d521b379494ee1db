#pragma once
// Colours and small drawing helpers shared by the upload progress views.
#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <string>

namespace vantrel::upload_style {

// ARGB as in the design (0xAARRGGBB) with an extra opacity factor.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double opacity = 1.0);
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
std::string cssColor(std::uint32_t argb, double opacity = 1.0);
// Loads `css` once per name into the widget's style context.
void applyCss(Gtk::Widget& widget, const std::string& css);

}  // namespace vantrel::upload_style
