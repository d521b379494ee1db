#include "application/screens/chat/chat_header_glyphs.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

ChatHeaderGlyph::ChatHeaderGlyph(Kind kind, int size) : kind_(kind), size_(size) {
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void ChatHeaderGlyph::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  queue_draw();
}

bool ChatHeaderGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Gdk::RGBA ink = get_style_context()->get_color(get_state_flags());
  const double w = get_allocated_width(), h = get_allocated_height();
  const double s = size_ / 24.0;
  cr->translate((w - size_) / 2, (h - size_) / 2);
  cr->scale(s, s);
  cr->set_line_width(1.8);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  setSource(cr, ink);
  switch (kind_) {
    case Kind::readAloud: {
      // A person in outline; while active a filled person (white on a dark theme, black on a
      // light one) of 0.92 of the size, with two green arcs opening to the right from an area
      // at the right edge (0.3 x 0.4 of the size, 0.14 of it from the top).
      const auto person = [&](bool filled) {
        cr->arc(9, 8, 3.6, 0, 2 * M_PI);
        filled ? cr->fill() : cr->stroke();
        cr->move_to(2.5, 20.5);
        cr->curve_to(2.5, 15, 5.5, 13.5, 9, 13.5);
        cr->curve_to(12.5, 13.5, 15.5, 15, 15.5, 20.5);
        if (filled) {
          cr->close_path();
          cr->fill();
        } else {
          cr->stroke();
        }
      };
      if (!active_) {
        person(false);
        break;
      }
      const bool darkTheme = 0.299 * ink.get_red() + 0.587 * ink.get_green() + 0.114 * ink.get_blue() > 0.5;
      cr->save();
      cr->translate(12 * 0.08, 12 * 0.08);
      cr->scale(0.92, 0.92);
      cr->set_source_rgb(darkTheme ? 1.0 : 0.0, darkTheme ? 1.0 : 0.0, darkTheme ? 1.0 : 0.0);
      person(true);
      cr->restore();
      const double aw = 24 * 0.3, ah = 24 * 0.4, ax = 24 - aw, ay = 24 * 0.14;
      // Stroke: 0.12 of the area's width, at least 1.25 px on screen.
      cr->set_line_width(std::max(0.12 * aw, 1.25 / s));
      setSource(cr, rgba(0xFF2E7D32));
      for (double r : {0.36 * aw, 0.68 * aw}) {
        cr->begin_new_sub_path();
        cr->arc(ax + 0.08 * aw, ay + 0.5 * ah, r, -5 * M_PI / 14, 5 * M_PI / 14);
        cr->stroke();
      }
      break;
    }
    case Kind::car: {
      // Body with its roof, two wheels; solid while car mode is on.
      cr->move_to(3, 16.5);
      cr->line_to(3, 12.5);
      cr->line_to(5.5, 7.5);
      cr->line_to(18.5, 7.5);
      cr->line_to(21, 12.5);
      cr->line_to(21, 16.5);
      cr->close_path();
      active_ ? cr->fill() : cr->stroke();
      if (!active_) {
        cr->move_to(4.5, 12);
        cr->line_to(19.5, 12);
        cr->stroke();
      }
      for (double x : {7.0, 17.0}) {
        cr->arc(x, 17.5, 2.2, 0, 2 * M_PI);
        cr->fill();
      }
      break;
    }
    case Kind::paw: {
      // An outlined pad and four toes.
      cr->save();
      cr->translate(12, 16);
      cr->scale(1.25, 1);
      cr->arc(0, 0, 3.6, 0, 2 * M_PI);
      cr->restore();
      cr->stroke();
      const double toes[4][2] = {{5, 10}, {9, 5.5}, {15, 5.5}, {19, 10}};
      for (const auto& t : toes) {
        cr->arc(t[0], t[1], 1.9, 0, 2 * M_PI);
        cr->stroke();
      }
      break;
    }
  }
  return true;
}

}  // namespace vantrel
