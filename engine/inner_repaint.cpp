#include "engine/inner_repaint.h"

namespace engine {

namespace {

constexpr int kMaxDepth = 48;
constexpr const char* kPlainKey = "engine-plain-layout";
constexpr const char* kUnderKey = "engine-background-under-children";
constexpr const char* kInkKey = "engine-own-box-ink";

// What a level stepped over paints of its own under its child: a box or a button its CSS box (in
// its allocation less its CSS margin), a marked container its background over its allocation; an
// overlay paints nothing. A stack paints its background a second time under its pages: only a
// stack with no background or border of its own is stepped over.
enum class Own { nothing, box, background };

struct Step {
  bool ok = false;
  GType base = 0;  // the class whose forall lists the children; 0: the widget's own
  Own own = Own::nothing;
  ChildLookup* lookup = nullptr;  // lists the children instead of forall
};

// The mark of a container of its own: the lookup, or none (forall lists its children).
struct UnderMark {
  ChildLookup* lookup;
};

GQuark quark(const char* key) { return g_quark_from_static_string(key); }

// What a level's own box paints at a size, and its CSS margin: most boxes of a layout paint no
// background and no border, yet asking their style to paint them cost more than the badge a
// repaint was for (and a stack is stepped over only when its box paints nothing). Found by
// painting the box once where nothing is kept (a fill in a clear colour leaves no ink; shadows
// and images do), and kept until the style (style-updated, sent as the styles are checked before
// each frame paints), the state or the size changes.
struct OwnBox {
  bool marginKnown = false;
  GtkBorder margin{};
  int width = -1, height = -1;  // the size `none` was found at
  bool none = false;
};

bool readPaintsNothing(GtkStyleContext* style, Own own, double width, double height) {
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  gtk_render_background(style, cr, 0, 0, width, height);
  if (own == Own::box) gtk_render_frame(style, cr, 0, 0, width, height);
  cairo_destroy(cr);
  double x = 0, y = 0, inkWidth = 0, inkHeight = 0;
  cairo_recording_surface_ink_extents(recording, &x, &y, &inkWidth, &inkHeight);
  cairo_surface_destroy(recording);
  return inkWidth <= 0 || inkHeight <= 0;
}

void forgetOwnBox(GtkWidget* w) {
  if (auto* box = static_cast<OwnBox*>(g_object_get_qdata(G_OBJECT(w), quark(kInkKey)))) *box = OwnBox{};
}

OwnBox& ownBoxOf(GtkWidget* w) {
  static const GQuark key = quark(kInkKey);
  if (auto* box = static_cast<OwnBox*>(g_object_get_qdata(G_OBJECT(w), key))) return *box;
  auto* box = new OwnBox;
  g_object_set_qdata_full(G_OBJECT(w), key, box, [](gpointer p) { delete static_cast<OwnBox*>(p); });
  g_signal_connect(w, "style-updated", G_CALLBACK(+[](GtkWidget* self, gpointer) { forgetOwnBox(self); }), nullptr);
  g_signal_connect(w, "state-flags-changed",
                   G_CALLBACK(+[](GtkWidget* self, GtkStateFlags, gpointer) { forgetOwnBox(self); }), nullptr);
  return *box;
}

bool paintsNothingAt(OwnBox& box, GtkStyleContext* style, Own own, double width, double height) {
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (box.width != w || box.height != h) {
    box.none = readPaintsNothing(style, own, width, height);
    box.width = w;
    box.height = h;
  }
  return box.none;
}

// Whether and how a level, at `rect`, can be stepped over.
Step steppable(GtkWidget* w, const GdkRectangle& rect) {
  static const GQuark plainKey = quark(kPlainKey), underKey = quark(kUnderKey);
  const GType type = G_OBJECT_TYPE(w);
  Step step;
  if (auto* mark = static_cast<UnderMark*>(g_object_get_qdata(G_OBJECT(w), underKey))) {
    step = {true, 0, Own::background, mark->lookup};
  } else {
    const bool plain = type == GTK_TYPE_BOX || type == GTK_TYPE_STACK || type == GTK_TYPE_OVERLAY ||
                       type == GTK_TYPE_BUTTON || g_object_get_qdata(G_OBJECT(w), plainKey) != nullptr;
    if (!plain) return {};
    if (GTK_IS_STACK(w)) {
      if (gtk_stack_get_transition_running(GTK_STACK(w)) ||
          !paintsNothingAt(ownBoxOf(w), gtk_widget_get_style_context(w), Own::box, rect.width, rect.height))
        return {};
      step = {true, GTK_TYPE_STACK, Own::nothing};
    } else if (GTK_IS_OVERLAY(w)) {
      step = {true, GTK_TYPE_OVERLAY, Own::nothing};
    } else if (GTK_IS_BOX(w)) {
      step = {true, GTK_TYPE_BOX, Own::box};
    } else if (GTK_IS_BUTTON(w)) {
      step = {true, GTK_TYPE_BUTTON, Own::box};
    } else {
      return {};
    }
  }
  static const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  // A handler, a translucent group or a focus ring draws what the CSS box does not show.
  const bool own = gtk_widget_get_opacity(w) >= 1.0 && !g_signal_has_handler_pending(w, drawSignal, 0, FALSE) &&
                   !gtk_widget_has_visible_focus(w);
  return own ? step : Step{};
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
  // The parent's window, and where its children's allocations start in `root`'s coordinates: a
  // child drawn in that window is placed from its allocation alone, without a walk up the tree
  // for each (a list holds many rows, all but one away from the clip).
  GdkWindow* window;
  int originX, originY;
  GtkWidget* hit = nullptr;
  GdkRectangle hitRect{};
  int touching = 0;
};

Children childrenOf(GtkWidget* parent, const GdkRectangle& parentRect, GtkWidget* root, const GdkRectangle& clip) {
  Children c{root, clip, gtk_widget_get_window(parent), parentRect.x, parentRect.y};
  if (!gtk_widget_get_has_window(parent)) {
    GtkAllocation a;
    gtk_widget_get_allocation(parent, &a);
    c.originX -= a.x;
    c.originY -= a.y;
  }
  return c;
}

void visit(GtkWidget* child, gpointer data) {
  auto* c = static_cast<Children*>(data);
  if (!gtk_widget_is_drawable(child)) return;
  GdkRectangle r;
  if (!gtk_widget_get_has_window(child) && gtk_widget_get_window(child) == c->window) {
    GtkAllocation a;
    gtk_widget_get_allocation(child, &a);
    r = {c->originX + a.x, c->originY + a.y, a.width, a.height};
  } else if (!rectIn(child, c->root, r)) {
    ++c->touching;  // placed where this cannot tell: count it as in the way
    return;
  }
  if (!gdk_rectangle_intersect(&r, &c->clip, nullptr)) return;
  ++c->touching;
  c->hit = child;
  c->hitRect = r;
}

}  // namespace

void markPlainLayout(GtkWidget* widget) { g_object_set_qdata(G_OBJECT(widget), quark(kPlainKey), GINT_TO_POINTER(1)); }

void markBackgroundUnderChildren(GtkWidget* widget, ChildLookup* lookup) {
  g_object_set_qdata_full(G_OBJECT(widget), quark(kUnderKey), new UnderMark{lookup},
                          [](gpointer mark) { delete static_cast<UnderMark*>(mark); });
}

bool drawFromInnermost(GtkWidget* root, cairo_t* cr) {
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return false;
  GtkWidget* top = GTK_IS_BIN(root) ? gtk_bin_get_child(GTK_BIN(root)) : nullptr;
  GdkRectangle rect;
  if (!top || !gtk_widget_is_drawable(top) || !rectIn(top, root, rect) || !holds(rect, clip)) return false;
  struct Level {
    GtkWidget* widget;
    GdkRectangle rect;
    Own own;
  };
  Level path[kMaxDepth];
  int depth = 0;
  GtkWidget* w = top;
  // Down while the widget draws only its box and exactly one child covers the whole clip.
  for (Step step; depth < kMaxDepth && (step = steppable(w, rect)).ok;) {
    Children c = childrenOf(w, rect, root, clip);
    if (step.lookup) {
      step.lookup->childrenTouching({clip.x - rect.x, clip.y - rect.y, clip.width, clip.height}, visit, &c);
    } else {
      // The children as the base class holds them, which a marked subclass does not change: called
      // directly, not through a binding's override of the same function for each level.
      auto* holder = step.base ? GTK_CONTAINER_CLASS(g_type_class_peek(step.base)) : GTK_CONTAINER_GET_CLASS(w);
      holder->forall(GTK_CONTAINER(w), FALSE, visit, &c);
    }
    if (c.touching != 1 || !holds(c.hitRect, clip)) break;
    path[depth++] = {w, rect, step.own};
    w = c.hit;
    rect = c.hitRect;
  }
  if (depth == 0) return false;
  for (int i = 0; i < depth; ++i) {
    if (path[i].own == Own::nothing) continue;
    GtkStyleContext* style = gtk_widget_get_style_context(path[i].widget);
    const GdkRectangle& r = path[i].rect;
    OwnBox& box = ownBoxOf(path[i].widget);
    if (path[i].own == Own::background) {
      if (!paintsNothingAt(box, style, Own::background, r.width, r.height))
        gtk_render_background(style, cr, r.x, r.y, r.width, r.height);
      continue;
    }
    if (!box.marginKnown) {
      gtk_style_context_get_margin(style, gtk_style_context_get_state(style), &box.margin);
      box.marginKnown = true;
    }
    const GtkBorder& margin = box.margin;
    const double x = r.x + margin.left, y = r.y + margin.top;
    const double width = r.width - margin.left - margin.right, height = r.height - margin.top - margin.bottom;
    if (width <= 0 || height <= 0 || paintsNothingAt(box, style, Own::box, width, height)) continue;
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
