/*
 * Converts packed ARGB colours for Cairo and CSS, builds rounded paths and attaches CSS to a
 * single widget.
 */
#include "application/widgets/upload/upload_view_style.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdio>

namespace vantrel::upload_style {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double opacity) {
  // The extra opacity multiplies the colour's own alpha: 0x80FF0000 at 0.5 gives 128 / 255 * 0.5,
  // about 0.25.
  const double a = ((argb >> 24) & 0xFF) / 255.0 * opacity;
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, a);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  // Limited to half the shorter side so the corner arcs cannot overlap; a 40 by 20 box asked for
  // 999 gets 10 and becomes a pill.
  r = std::min({r, w / 2, h / 2});
  // Without a new sub-path, Cairo would draw a line from the current point to the first arc. The
  // path is only built here; filling or stroking is left to the caller.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

std::string cssColor(std::uint32_t argb, double opacity) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                ((argb >> 24) & 0xFF) / 255.0 * opacity);
  return buf;
}

void applyCss(Gtk::Widget& widget, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  // A provider added to a widget's own context does not reach its children, so the selectors must
  // match the widget itself.
  widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace vantrel::upload_style
