#pragma once
// Which labels of a drawn widget tree cannot be read: each visible label's ink against the colour
// most of its own rectangle is painted in, the ink's own pixels left out (a glyph may fill a small
// label). White text on a white panel or a light-grey slab scores 1 to 1.3; ordinary text, muted
// text and white badges on the app's gradients score 1.7 and more. Drawn with the widget's own
// drawing (widget_snapshot.h).
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/widget_snapshot.h"

namespace testsupport {

namespace label_contrast_detail {

inline double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
inline double luminance(double r, double g, double b) {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
inline double contrast(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

inline void collectLabels(GtkWidget* w, std::vector<GtkWidget*>& out) {
  if (!gtk_widget_get_mapped(w)) return;
  if (GTK_IS_LABEL(w)) {
    const char* text = gtk_label_get_text(GTK_LABEL(w));
    if (text && *text) out.push_back(w);
  }
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* c = children; c; c = c->next) collectLabels(GTK_WIDGET(c->data), out);
    g_list_free(children);
  }
}

}  // namespace label_contrast_detail

// Labels under `root` whose ink contrasts less than `minimum` with their ground, each as
// "text: ratio".
inline std::vector<std::string> unreadableLabels(Gtk::Widget& root, double minimum = 1.5) {
  namespace d = label_contrast_detail;
  std::vector<std::string> found;
  auto surface = drawWidgetSurface(root);
  if (!surface) return {"(nothing drawn)"};
  std::vector<GtkWidget*> labels;
  d::collectLabels(root.gobj(), labels);
  const unsigned char* data = surface->get_data();
  const int stride = surface->get_stride(), width = surface->get_width(), height = surface->get_height();
  for (GtkWidget* label : labels) {
    int x0 = 0, y0 = 0;
    if (!gtk_widget_translate_coordinates(label, root.gobj(), 0, 0, &x0, &y0)) continue;
    const int w = gtk_widget_get_allocated_width(label), h = gtk_widget_get_allocated_height(label);
    GdkRGBA ink;
    GtkStyleContext* style = gtk_widget_get_style_context(label);
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &ink);
    if (ink.alpha == 0 || gtk_widget_get_opacity(label) == 0) continue;
    const int ir = static_cast<int>(ink.red * 255) >> 4, ig = static_cast<int>(ink.green * 255) >> 4,
              ib = static_cast<int>(ink.blue * 255) >> 4;
    // The ground: the most frequent colour (4 bits a channel) of the label's visible rectangle
    // that is not the ink's; the ink's own when hardly anything else is (text on its own colour).
    std::map<unsigned, int> counts;
    int all = 0, inked = 0;
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        const unsigned char* p = data + y * stride + x * 4;  // B, G, R, unused
        const int r = p[2] >> 4, g = p[1] >> 4, b = p[0] >> 4;
        ++all;
        if (std::abs(r - ir) <= 1 && std::abs(g - ig) <= 1 && std::abs(b - ib) <= 1) {
          ++inked;
          continue;
        }
        ++counts[(r << 8) | (g << 4) | b];
      }
    if (all == 0) continue;
    const unsigned ground =
        inked * 10 > all * 9 || counts.empty()
            ? static_cast<unsigned>((ir << 8) | (ig << 4) | ib)
            : std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const double gr = ((ground >> 8) * 17) / 255.0, gg = (((ground >> 4) & 15) * 17) / 255.0,
                 gb = ((ground & 15) * 17) / 255.0;
    const double ratio = d::contrast(d::luminance(ink.red, ink.green, ink.blue), d::luminance(gr, gg, gb));
    if (ratio < minimum) {
      std::ostringstream line;
      line.precision(2);
      line << '"' << gtk_label_get_text(GTK_LABEL(label)) << "\": " << std::fixed << ratio;
      found.push_back(line.str());
    }
  }
  return found;
}

}  // namespace testsupport
