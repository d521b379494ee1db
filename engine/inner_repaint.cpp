#include "engine/inner_repaint.h"

namespace engine {

namespace {

constexpr int kMaxDepth = 48;
constexpr const char* kPlainKey = "engine-plain-layout";

// A box paints its CSS box (in its allocation less its CSS margin) under its children; an
// overlay paints nothing of its own. A stack paints its background a second time under its
// pages: only a stack with no background or border of its own is stepped over.

bool paintsNothing(GtkWidget* w) {
  GtkStyleContext* style = gtk_widget_get_style_context(w);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GdkRGBA* colour = nullptr;
  cairo_pattern_t* image = nullptr;
  gtk_style_context_get(style, state, "background-color", &colour, "background-image", &image, nullptr);
  const bool clear = (!colour || colour->alpha == 0) && !image;
  if (colour) gdk_rgba_free(colour);
  if (image) cairo_pattern_destroy(image);
  GtkBorder border{};
  gtk_style_context_get_border(style, state, &border);
  return clear && border.left == 0 && border.right == 0 && border.top == 0 && border.bottom == 0;
}

GQuark plainQuark() {
  static const GQuark quark = g_quark_from_static_string(kPlainKey);
  return quark;
}

// The GTK class whose drawing and children a level has (GtkBox, GtkStack or GtkOverlay), or 0
// when it cannot be stepped over.
GType steppable(GtkWidget* w) {
  const GType type = G_OBJECT_TYPE(w);
  const bool plain = type == GTK_TYPE_BOX || type == GTK_TYPE_STACK || type == GTK_TYPE_OVERLAY ||
                     g_object_get_qdata(G_OBJECT(w), plainQuark()) != nullptr;
  if (!plain) return 0;
  GType base = 0;
  if (GTK_IS_STACK(w)) {
    if (gtk_stack_get_transition_running(GTK_STACK(w)) || !paintsNothing(w)) return 0;
    base = GTK_TYPE_STACK;
  } else if (GTK_IS_OVERLAY(w)) {
    base = GTK_TYPE_OVERLAY;
  } else if (GTK_IS_BOX(w)) {
    base = GTK_TYPE_BOX;
  } else {
    return 0;
  }
  static const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  // A handler, a translucent group or a focus ring draws what the CSS box does not show.
  const bool own = gtk_widget_get_opacity(w) >= 1.0 && !g_signal_has_handler_pending(w, drawSignal, 0, FALSE) &&
                   !gtk_widget_has_visible_focus(w);
  return own ? base : 0;
}

bool rectIn(GtkWidget* w, GtkWidget* root, GdkRectangle& r) {
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(w, root, 0, 0, &x, &y)) return false;
  r = {x, y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
  return true;
}

bool holds(const GdkRectangle& outer, const GdkRectangle& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

struct Children {
  GtkWidget* root;
  GdkRectangle clip;
  GtkWidget* hit = nullptr;
  GdkRectangle hitRect{};
  int touching = 0;
};

void visit(GtkWidget* child, gpointer data) {
  auto* c = static_cast<Children*>(data);
  if (!gtk_widget_is_drawable(child)) return;
  GdkRectangle r;
  if (!rectIn(child, c->root, r)) {
    ++c->touching;  // placed where this cannot tell: count it as in the way
    return;
  }
  if (!gdk_rectangle_intersect(&r, &c->clip, nullptr)) return;
  ++c->touching;
  c->hit = child;
  c->hitRect = r;
}

}  // namespace

void markPlainLayout(GtkWidget* widget) { g_object_set_qdata(G_OBJECT(widget), plainQuark(), GINT_TO_POINTER(1)); }

bool drawFromInnermost(GtkWidget* root, cairo_t* cr) {
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return false;
  GtkWidget* top = GTK_IS_BIN(root) ? gtk_bin_get_child(GTK_BIN(root)) : nullptr;
  GdkRectangle rect;
  if (!top || !gtk_widget_is_drawable(top) || !rectIn(top, root, rect) || !holds(rect, clip)) return false;
  struct Level {
    GtkWidget* widget;
    GdkRectangle rect;
  };
  Level path[kMaxDepth];
  int depth = 0;
  GtkWidget* w = top;
  // Down while the widget draws only its box and exactly one child covers the whole clip.
  for (GType base; depth < kMaxDepth && (base = steppable(w));) {
    Children c{root, clip};
    // The children as the base class holds them, which a marked subclass does not change: called
    // directly, not through a binding's override of the same function for each level.
    GTK_CONTAINER_CLASS(g_type_class_peek(base))->forall(GTK_CONTAINER(w), FALSE, visit, &c);
    if (c.touching != 1 || !holds(c.hitRect, clip)) break;
    path[depth++] = {w, rect};
    w = c.hit;
    rect = c.hitRect;
  }
  if (depth == 0) return false;
  // Of the levels stepped over, only the boxes paint something of their own.
  for (int i = 0; i < depth; ++i) {
    if (!GTK_IS_BOX(path[i].widget)) continue;
    GtkStyleContext* style = gtk_widget_get_style_context(path[i].widget);
    GtkBorder margin{};
    gtk_style_context_get_margin(style, gtk_style_context_get_state(style), &margin);
    const GdkRectangle& r = path[i].rect;
    const double x = r.x + margin.left, y = r.y + margin.top;
    const double width = r.width - margin.left - margin.right, height = r.height - margin.top - margin.bottom;
    if (width <= 0 || height <= 0) continue;
    gtk_render_background(style, cr, x, y, width, height);
    gtk_render_frame(style, cr, x, y, width, height);
  }
  cairo_save(cr);
  cairo_translate(cr, rect.x, rect.y);
  gtk_widget_draw(w, cr);
  cairo_restore(cr);
  return true;
}

}  // namespace engine
