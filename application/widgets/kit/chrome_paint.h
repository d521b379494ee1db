#pragma once
// Cairo helpers shared by the painted kit pieces: rounded shapes, soft shadows and icons drawn
// in a single colour.
#include <cairomm/context.h>
#include <gdkmm/rgba.h>
#include <gtkmm/widget.h>

#include <string>

namespace vantrel {

Gdk::RGBA rgba(unsigned argb);
Gdk::RGBA withAlpha(const Gdk::RGBA& c, double alpha);
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c);

void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r);
// A blurred shadow of the rounded rectangle, offset by dy; spread grows the shape.
void paintSoftShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r,
                     const Gdk::RGBA& colour, double dy, double blur, double spread = 0);
// The themed icon at size px, centred on (cx, cy), in one colour. False when the theme lacks it.
bool paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& iconName, int size, double cx, double cy,
               const Gdk::RGBA& colour);

// Lets a widget paint extent px beyond its allocation (its shadow); call after allocating.
void extendClip(Gtk::Widget& w, const Gtk::Allocation& allocation, int extent);

}  // namespace vantrel
