/*
 * Paints single-colour icons from short outline strings on a 24-unit grid. An IconGrid sets scale,
 * colour and pen for its lifetime, and the path reader turns each command into cairo calls under
 * that state. Icons that need more than one colour or computed shapes mix in direct cairo calls.
 */
#include "application/widgets/bubbles/bubble_icons.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <numbers>

namespace vantrel {

namespace {

constexpr double kPi = std::numbers::pi;

// How many numbers a command takes; -1 for no command.
int operandCount(char command) {
  switch (command) {
    case 'Z':
    case 'S':
    case 'F': return 0;
    case 'M':
    case 'L': return 2;
    case 'O': return 3;
    case 'R': return 4;
    case 'A':
    case 'B': return 5;
    case 'C': return 6;
    default: return -1;
  }
}

}  // namespace

void setSourceArgb(cairo_t* cr, Argb c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

IconGrid::IconGrid(cairo_t* cr, const BubbleRect& r, Argb colour) : cr_(cr) {
  // Saved before anything changes, so the destructor's restore undoes all of it. An 18 x 18 box
  // gives a scale of 0.75 and a 1.5 px pen; a box that is not square stretches icon and pen alike.
  cairo_save(cr);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, r.w / 24, r.h / 24);
  setSourceArgb(cr, colour);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

IconGrid::~IconGrid() { cairo_restore(cr_); }

void drawIconPath(cairo_t* cr, std::string_view path) {
  const char* at = path.data();
  const char* const end = at + path.size();
  auto skipSpaces = [&] {
    while (at < end && *at == ' ') ++at;
  };
  while (true) {
    skipSpaces();
    if (at >= end) return;
    const char command = *at++;
    const int count = operandCount(command);
    // A malformed outline stops a debug build here. With asserts off, drawing ends quietly and
    // what was already added to the path stays there.
    assert(count >= 0 && "unknown outline command");
    if (count < 0) return;
    double v[6] = {};
    for (int i = 0; i < count; ++i) {
      // std::from_chars does not skip leading blanks itself. It also ignores the locale, so "4.5"
      // reads the same under a decimal comma.
      skipSpaces();
      const auto read = std::from_chars(at, end, v[i]);
      assert(read.ec == std::errc() && "outline number expected");
      if (read.ec != std::errc()) return;
      at = read.ptr;
    }
    switch (command) {
      case 'M': cairo_move_to(cr, v[0], v[1]); break;
      case 'L': cairo_line_to(cr, v[0], v[1]); break;
      case 'C': cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case 'Z': cairo_close_path(cr); break;
      // Cairo joins an arc to the current point with a straight line, which lets A continue an
      // outline; O opens a new sub-path to avoid that line.
      case 'A': cairo_arc(cr, v[0], v[1], v[2], v[3] * kPi, v[4] * kPi); break;
      case 'O':
        cairo_new_sub_path(cr);
        cairo_arc(cr, v[0], v[1], v[2], 0, 2 * kPi);
        break;
      case 'R': cairo_rectangle(cr, v[0], v[1], v[2], v[3]); break;
      case 'B': bubbleRoundedRect(cr, {v[0], v[1], v[2], v[3]}, {v[4], v[4], v[4], v[4]}); break;
      case 'S': cairo_stroke(cr); break;
      case 'F': cairo_fill(cr); break;
    }
  }
}

void paintBubbleIcon(cairo_t* cr, BubbleIcon icon, const BubbleRect& r, Argb colour) {
  const IconGrid grid(cr, r, colour);
  switch (icon) {
    case BubbleIcon::play: drawIconPath(cr, "M7 4 L20 12 L7 20 Z F"); break;
    case BubbleIcon::forward: drawIconPath(cr, "M14 5 L21 12 L14 19 M21 12 C10 12 4 13 3 20 S"); break;
    case BubbleIcon::replyArrow: drawIconPath(cr, "M10 5 L3 12 L10 19 M3 12 C14 12 20 13 21 20 S"); break;
    case BubbleIcon::pencil: drawIconPath(cr, "M4 20 L5 15 L16 4 L20 8 L9 19 Z S"); break;
    case BubbleIcon::globe: drawIconPath(cr, "A11 11 7 0 2 M4 11 L18 11 M16 16 L21 21 S"); break;
    case BubbleIcon::translate:
      drawIconPath(cr, "M3 6 L13 6 M8 3 L8 6 M11 6 C10 12 7 15 3 17 M12 21 L16.5 10 L21 21 S");
      break;
    case BubbleIcon::person: drawIconPath(cr, "A12 8 4.5 0 2 F M3 21 C4 13 20 13 21 21 Z F"); break;
    case BubbleIcon::pin:
      // The arc's half turns 1 to 2 trace the pin's head: from (4, 9), over the top at (12, 1), to
      // (20, 9), where the next curve picks up.
      drawIconPath(cr, "M12 22 C5 14 4 11 4 9 A12 9 8 1 2 C20 11 19 14 12 22 F");
      cairo_set_source_rgba(cr, 1, 1, 1, 0.9);  // the hole, whatever the pin's colour
      drawIconPath(cr, "A12 9 3 0 2 F");
      break;
    case BubbleIcon::expand: drawIconPath(cr, "M14 4 L20 4 L20 10 M20 4 L13 11 M10 20 L4 20 L4 14 M4 20 L11 13 S"); break;
    case BubbleIcon::file: drawIconPath(cr, "M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 S"); break;
    case BubbleIcon::copy: drawIconPath(cr, "R8 8 12 13 M5 16 L4 16 L4 3 L15 3 L15 5 S"); break;
    case BubbleIcon::download: drawIconPath(cr, "M12 3 L12 15 M7 10 L12 15 L17 10 M4 20 L20 20 S"); break;
    // The line joining the two eyes, from (11, 13) to (16, 13), is retraced when the fill closes
    // the path, so it encloses no area and shows nothing.
    case BubbleIcon::robot: drawIconPath(cr, "R5 8 14 11 M12 4 L12 8 S A9.5 13 1.5 0 2 A14.5 13 1.5 0 2 F"); break;
    case BubbleIcon::sparkle:
      drawIconPath(cr, "M12 1 C13 9 15 11 23 12 C15 13 13 15 12 23 C11 15 9 13 1 12 C9 11 11 9 12 1 F");
      break;
    case BubbleIcon::album: drawIconPath(cr, "R3 5 18 14 S M5 17 L10 11 L14 15 L16 13 L19 17 Z F"); break;
    case BubbleIcon::wave:
      for (int i = 0; i < 24; ++i) {
        // Bar heights run from 3 to at most 11 units, centred on y = 12. The first bar is 3 high
        // and spans 10.5 to 13.5.
        const double hgt = 3 + 8 * std::fabs(std::sin(i * 0.9));
        cairo_rectangle(cr, i * 1.0, 12 - hgt / 2, 0.6, hgt);
      }
      cairo_fill(cr);
      break;
  }
}

}  // namespace vantrel
