#include "application/widgets/pets/cat_icon.h"

#include <cmath>

namespace vantrel {

void paintCatIcon(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double h, std::uint32_t c) {
  const double w = h * kCatIconAspect;
  cr->save();
  cr->translate(x, y);
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      ((c >> 24) & 0xFF) / 255.0);
  // Ears: two rounded triangles rising from the head's top corners.
  for (int side : {-1, 1}) {
    const double baseOuter = w / 2 + side * w * 0.44, baseInner = w / 2 + side * w * 0.12;
    cr->move_to(baseOuter, h * 0.52);
    cr->line_to(w / 2 + side * w * 0.40, h * 0.02);
    cr->line_to(baseInner, h * 0.30);
    cr->close_path();
    cr->fill();
  }
  // The head: a wide ellipse filling the lower part of the box.
  cr->save();
  cr->translate(w / 2, h * 0.60);
  cr->scale(w * 0.46, h * 0.40);
  cr->arc(0, 0, 1, 0, 2 * M_PI);
  cr->restore();
  cr->fill();
  // Eyes and nose cut out of the head.
  cr->set_operator(Cairo::OPERATOR_CLEAR);
  for (int side : {-1, 1}) {
    cr->save();
    cr->translate(w / 2 + side * w * 0.17, h * 0.56);
    cr->scale(h * 0.055, h * 0.085);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    cr->restore();
    cr->fill();
  }
  cr->move_to(w / 2 - h * 0.06, h * 0.72);
  cr->line_to(w / 2 + h * 0.06, h * 0.72);
  cr->line_to(w / 2, h * 0.79);
  cr->close_path();
  cr->fill();
  cr->restore();
}

CatIcon::CatIcon(std::uint32_t argb, double height) : argb_(argb), height_(height) {
  set_name("CatIcon");
  set_size_request(static_cast<int>(std::ceil(height * kCatIconAspect)), static_cast<int>(std::ceil(height)));
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

bool CatIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The eyes are cut out of a group, so the page behind shows through them.
  cr->push_group();
  paintCatIcon(cr, (get_allocated_width() - height_ * kCatIconAspect) / 2, (get_allocated_height() - height_) / 2,
               height_, argb_);
  cr->pop_group_to_source();
  cr->paint();
  return true;
}

}  // namespace vantrel
