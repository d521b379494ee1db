#pragma once
// A small repaint drawn from the innermost widget it falls in. A frame repaints its damage from
// the window down, through every container around it: for a badge deep in the shell that walk
// costs more than the badge. Containers that draw nothing but their CSS box and their children
// can be stepped over, their boxes painted directly, when the damage lies inside one child.

#include <gtk/gtk.h>

namespace engine {

// Marks a container (a box, a stack, an overlay or a button, or a subclass of one) whose own
// drawing and children are its base class's: no draw or forall override. Plain GTK boxes, stacks,
// overlays and buttons need no mark.
void markPlainLayout(GtkWidget* widget);

// A container's own listing of the children it draws that may touch `area` (in its allocation's
// coordinates): at least all of those, each drawable child at most once. A list of many rows
// answers from where it placed them, without visiting every row.
class ChildLookup {
 public:
  virtual void childrenTouching(const GdkRectangle& area, GtkCallback visit, gpointer data) = 0;

 protected:
  ~ChildLookup() = default;
};

// Marks a container of its own whose drawing is its CSS background over its whole allocation and
// then its children (those its forall lists, or `lookup` when given, which must outlive the mark),
// each where GTK placed it, with nothing over them.
void markBackgroundUnderChildren(GtkWidget* widget, ChildLookup* lookup = nullptr);

// Draws what `root`'s child shows under cr's clip, from the innermost widget holding the whole
// clip (in `root`'s coordinates); false, drawing nothing, when that widget is the child itself or
// any container on the way paints in a way this cannot repeat (the caller draws as usual).
bool drawFromInnermost(GtkWidget* root, cairo_t* cr);

}  // namespace engine
