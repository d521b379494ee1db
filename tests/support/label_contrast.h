#pragma once
// Which labels of a drawn widget tree cannot be read: each visible label's ink against the colour
// most of its own rectangle is painted in. White text on a white panel scores 1; ordinary text,
// muted text included, scores 3 and more. Drawn with the widget's own drawing (widget_snapshot.h).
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
inline std::vector<std::string> unreadableLabels(Gtk::Widget& root, double minimum = 2.0) {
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
    // The ground: the most frequent colour (4 bits a channel) of the label's visible rectangle.
    std::map<unsigned, int> counts;
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
        const unsigned char* p = data + y * stride + x * 4;  // B, G, R, unused
        ++counts[((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4)];
      }
    if (counts.empty()) continue;
    const unsigned ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const double gr = ((ground >> 8) * 17) / 255.0, gg = (((ground >> 4) & 15) * 17) / 255.0,
                 gb = ((ground & 15) * 17) / 255.0;
    GdkRGBA ink;
    GtkStyleContext* style = gtk_widget_get_style_context(label);
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &ink);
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
