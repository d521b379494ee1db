/*
 * Draws the file cards with Cairo and Pango from values handed in by the caller; nothing is kept
 * between calls. Positions are worked out from the card's box with fixed pixel distances, and most
 * colours depend on whether the card lies on a light, a dark own or a received bubble. Small
 * helpers set colours, draw circles and place text, and they clear the current path so that one
 * shape does not run into the next. Clips and transforms are wrapped in save and restore, which
 * leaves them unchanged for the next card.
 */
#include "application/widgets/file_cards/file_card_paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "application/widgets/bubbles/bubble_text.h"

namespace vantrel {
namespace {

void setArgb(cairo_t* cr, Argb c) {
  // The highest byte is the opacity, followed by red, green and blue: 0xFFE53935 is opaque with
  // red 229 / 255, about 0.9.
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// The opacity multiplies the colour's own alpha, so one list of colours can serve for full and for
// faded gradients.
void addStop(cairo_pattern_t* p, double at, Argb c, double opacity = 1) {
  cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                    ((c >> 24) & 0xFF) / 255.0 * opacity);
}

void circle(cairo_t* cr, double cx, double cy, double r, Argb c) {
  // Without a fresh path the arc would be joined by a line to whatever point was current before.
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  setArgb(cr, c);
  cairo_fill(cr);
}

// A still circular progress mark (three quarters of a ring).
void spinner(cairo_t* cr, double cx, double cy, double size, Argb c) {
  cairo_new_path(cr);
  // The line grows with the mark but stays at least 2 px wide. At size 22 it is 2.2 px on a radius
  // of 9.5, which reaches 10.6 and so stays inside the half size of 11.
  cairo_set_line_width(cr, std::max(2.0, size / 10));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, cx, cy, size / 2 - 1.5, -M_PI / 2, M_PI);
  setArgb(cr, c);
  cairo_stroke(cr);
}

void text(cairo_t* cr, const BuiltText& t, double x, double y, Argb c) {
  cairo_move_to(cr, x, y);
  setArgb(cr, c);
  pango_cairo_show_layout(cr, t.layout.layout.get());
  // Drops the current point set for the text, so that a following arc does not start with a line
  // from it.
  cairo_new_path(cr);
}

// Centres by giving the layout the full width. The result reports that width and not the width of
// the letters, so callers place it at the left edge of their area.
BuiltText centred(const std::string& s, TextSpec spec, double width, double letterSpacing = 0) {
  spec.maxWidth = width;
  BuiltText t = buildPlainText(s, spec);
  PangoLayout* l = t.layout.layout.get();
  pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
  if (letterSpacing > 0) {
    // The attributes are copied and extended, because a fresh list alone would discard those the
    // layout already has. The layout holds its own reference, so ours is released.
    PangoAttrList* attrs = pango_layout_get_attributes(l) ? pango_attr_list_copy(pango_layout_get_attributes(l))
                                                          : pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
  }
  int w = 0, h = 0;
  // Measured last, because letter spacing can change where lines break and so the height.
  pango_layout_get_pixel_size(l, &w, &h);
  t.width = width;
  t.height = h;
  return t;
}

}  // namespace

FileCardVariant fileCardVariant(const BubbleRowInput& row) {
  // The bubble's brightness is asked first, so an own message on a light bubble gets the light
  // colours too.
  if (isOnLightBubble(row)) return FileCardVariant::light;
  return row.isMine ? FileCardVariant::ownDark : FileCardVariant::received;
}

void paintAudioCard(cairo_t* cr, const BubbleRect& box, const AudioCardView& view, FileCardVariant variant, bool bare) {
  const bool dark = variant == FileCardVariant::ownDark;
  const Argb accent = 0xFF2C6BED;
  const Argb label = dark ? withOpacity(0xFFFFFFFF, 0.85) : 0xFF6B6B70;
  // Play / pause.
  circle(cr, box.x + 20, box.y + 20, 20, dark ? withOpacity(0xFFFFFFFF, 0.22) : withOpacity(accent, 0.12));
  const Argb iconC = dark ? 0xFFFFFFFF : accent;
  if (view.playing()) {
    // The two strokes reach from 13.5 to 18 and from 22 to 26.5, which puts their common middle at
    // 20, the centre of the button.
    setArgb(cr, iconC);
    bubbleRoundedRect(cr, {box.x + 13.5, box.y + 13, 4.5, 14}, {1.2, 1.2, 1.2, 1.2});
    cairo_fill(cr);
    bubbleRoundedRect(cr, {box.x + 22, box.y + 13, 4.5, 14}, {1.2, 1.2, 1.2, 1.2});
    cairo_fill(cr);
  } else {
    paintBubbleIcon(cr, BubbleIcon::play, {box.x + 8, box.y + 8, 24, 24}, iconC);
  }
  // Save.
  const double sx = box.x + 44, sy = box.y + 9;
  circle(cr, sx + 11, sy + 11, 11, dark ? withOpacity(0xFFFFFFFF, 0.14) : withOpacity(accent, 0.08));
  if (view.saving) spinner(cr, sx + 11, sy + 11, 12, label);
  else paintBubbleIcon(cr, BubbleIcon::download, {sx + 3.5, sy + 3.5, 15, 15}, label);
  // Waveform: 28 bars of 2.6 with gaps of 2, centred; played bars in the full gradient.
  const double W = std::clamp(box.w - 124, 0.0, 130.0), H = 30;
  // The 124 px taken off the box are the 72 before the wave, the 8 after it and the 44 of the
  // label. A box of 254 leaves the full 130; one of 124 or less has no wave.
  const double wx = box.x + 72, wy = box.y + 5;
  if (W > 0 && !view.bars.empty()) {
    std::vector<Argb> colours;
    switch (variant) {
      case FileCardVariant::light: colours = {0xFF2C6BED, 0xFF7C6FF0, 0xFFF38FB6}; break;
      case FileCardVariant::ownDark: colours = {0xFFFFFFFF, 0xFFCFE0FF}; break;
      case FileCardVariant::received: colours = {0xFF9B7BFF, 0xFF7C6FF0, 0xFFF38FB6}; break;
    }
    const double unplayed = dark ? 0.55 : 0.5;
    const int n = static_cast<int>(view.bars.size());
    const double progress = view.progress();
    // At half of 28 bars the index is 14, so bars 0 to 14 count as played. At the very end it is
    // 28, one past the last bar, which does no harm since it is only compared.
    const int playedIndex = static_cast<int>(std::floor(n * progress));
    // 28 bars take 126.8 px, so in 130 px they start 1.6 px in. In a narrower area the start lies
    // left of it and the clip cuts both ends evenly.
    const double left = wx + (W - (2.6 * n + 2 * (n - 1))) / 2;
    cairo_save(cr);
    cairo_rectangle(cr, wx, wy, W, H);
    cairo_clip(cr);
    // The faded bars are drawn first, then the played ones. Each pass gathers its bars in one path
    // and fills them with one gradient, which differs between the passes only in opacity.
    for (int pass = 0; pass < 2; ++pass) {
      const bool played = pass == 1;
      cairo_pattern_t* p = cairo_pattern_create_linear(0, wy, 0, wy + H);
      // The stops are spread evenly, three colours at 0, 0.5 and 1. A single colour is put at 0,
      // as the division would otherwise be by zero.
      for (std::size_t i = 0; i < colours.size(); ++i)
        addStop(p, colours.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(colours.size() - 1), colours[i],
                played ? 1 : unplayed);
      cairo_new_path(cr);
      for (int i = 0; i < n; ++i) {
        // At progress 0 the index is 0 as well, so without the first condition the first bar would
        // look played before playback began.
        const bool isPlayed = progress > 0 && i <= playedIndex;
        if (isPlayed != played) continue;
        // A full bar is 27.6 of the 30 px high, and a nearly silent one is raised to 3 px so that
        // it can still be seen.
        const double h = std::max(3.0, view.bars[static_cast<std::size_t>(i)] * H * 0.92);
        bubbleRoundedRect(cr, {left + i * 4.6, wy + H / 2 - h / 2, 2.6, h}, {1.3, 1.3, 1.3, 1.3});
      }
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    // Lifts the clip to the wave, which would otherwise cut away the time label beside it.
    cairo_restore(cr);
  }
  // Time label, right-aligned in its 44 px box.
  TextSpec ts;
  ts.size = 12;
  ts.weight = 500;
  ts.lineHeight = 1.0;
  const BuiltText t = buildPlainText(view.timeLabel(), ts);
  const double lx = wx + W + 8;
  // A bare card has its label near the top; otherwise the label is centred on the 40 px height of
  // the play button.
  text(cr, t, lx + 44 - t.width, bare ? box.y + 2 : box.y + (40 - t.height) / 2, label);
}

// A page wins over the loading flag; without one, the flag decides between the progress mark and a
// file icon. Background, page and shade are all clipped to the rounded box.
void paintPdfPage(cairo_t* cr, const BubbleRect& box, cairo_surface_t* page, bool loading, bool ownDark) {
  const CornerRadii r{10, 10, 10, 10};
  cairo_save(cr);
  bubbleRoundedRect(cr, box, r);
  cairo_clip(cr);
  setArgb(cr, ownDark ? withOpacity(0xFFFFFFFF, 0.14) : 0xFFF3F3F5);
  cairo_paint(cr);
  if (page) {
    const double iw = cairo_image_surface_get_width(page), ih = cairo_image_surface_get_height(page);
    if (iw > 0 && ih > 0) {
      // The smaller scale fits the whole page. A 1000 by 1000 page in a box of 200 by 280 is drawn
      // at 0.2, with 40 px of background above and below.
      const double scale = std::min(box.w / iw, box.h / ih);
      cairo_save(cr);
      cairo_translate(cr, box.x + (box.w - iw * scale) / 2, box.y + (box.h - ih * scale) / 2);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, page, 0, 0);
      // The filter belongs to the current source, so it has to be set after the surface was made
      // the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      // Takes back the page's scale, so that the shade below is again measured in the card's
      // coordinates.
      cairo_restore(cr);
    }
  } else if (loading) {
    spinner(cr, box.x + box.w / 2, box.y + box.h / 2, 22, ownDark ? withOpacity(0xFFFFFFFF, 0.7) : 0xFF7C6FF0);
  } else {
    paintBubbleIcon(cr, BubbleIcon::file, {box.x + box.w / 2 - 20, box.y + box.h / 2 - 20, 40, 40},
                    ownDark ? withOpacity(0xFFFFFFFF, 0.54) : 0xFF79747E);
  }
  // A light darkening towards the lower edge, from nothing to an alpha of 20 / 255, laid over
  // whatever was drawn above.
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, box.y, 0, box.y + box.h);
  addStop(shade, 0, 0x00000000);
  addStop(shade, 1, 0x14000000);
  cairo_rectangle(cr, box.x, box.y, box.w, box.h);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  cairo_restore(cr);
  // The "PDF" badge, 8 px from the lower right corner.
  TextSpec bs;
  bs.size = 11;
  bs.weight = 700;
  bs.lineHeight = 1.0;
  BuiltText t = buildPlainText("PDF", bs);
  {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(0.6 * PANGO_SCALE)));
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    // This list replaces the layout's attributes instead of adding to them, so the weight is given
    // again. The spacing widens the text, hence the new measurement.
    pango_layout_set_attributes(t.layout.layout.get(), attrs);
    pango_attr_list_unref(attrs);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(t.layout.layout.get(), &w, &h);
    t.width = w;
    t.height = h;
  }
  // The padding is 7 px at each side and 3 px above and below: a text of 26 by 13 gets a badge of
  // 40 by 19.
  const double bw = t.width + 14, bh = t.height + 6;
  const BubbleRect badge{box.x + box.w - 8 - bw, box.y + box.h - 8 - bh, bw, bh};
  // The shadow is the same shape 2 px lower and has to be drawn before the badge covers it.
  bubbleRoundedRect(cr, {badge.x, badge.y + 2, badge.w, badge.h}, {6, 6, 6, 6});
  setArgb(cr, 0x22000000);
  cairo_fill(cr);
  bubbleRoundedRect(cr, badge, {6, 6, 6, 6});
  setArgb(cr, withOpacity(0xFFE53935, 0.94));
  cairo_fill(cr);
  text(cr, t, badge.x + 7, badge.y + 3, 0xFFFFFFFF);
}

void paintEpubBook(cairo_t* cr, const BubbleRect& box, const std::string& title, const std::string& author) {
  // The page block behind, with a soft shadow.
  const BubbleRect pages{box.x + 12, box.y + 5, box.w - 12, box.h - 10};
  // Three faint shapes, from the widest to the narrowest, imitate a blur. Where all three overlap,
  // next to the pages, they add up to roughly 0.14 opacity, and further out it fades.
  for (int i = 3; i >= 1; --i) {
    bubbleRoundedRect(cr, {pages.x + 1 - i, pages.y + 2 - i, pages.w + 2 * i, pages.h + 2 * i}, {0, 3.0 + i, 3.0 + i, 0});
    setArgb(cr, withOpacity(0xFF1A1430, 0.14 / 3));
    cairo_fill(cr);
  }
  bubbleRoundedRect(cr, pages, {0, 3, 3, 0});
  setArgb(cr, 0xFFE7DCC8);
  cairo_fill(cr);
  // The cover, 7 px short of the right edge, with its spine.
  const BubbleRect cover{box.x, box.y, box.w - 7, box.h};
  cairo_save(cr);
  bubbleRoundedRect(cr, cover, {2, 10, 10, 2});
  cairo_clip(cr);
  setArgb(cr, 0xFFF8F3EA);
  cairo_paint(cr);
  cairo_rectangle(cr, cover.x, cover.y, 11, cover.h);
  setArgb(cr, 0xFF3E3560);
  cairo_fill(cr);
  // The text starts after the 11 px spine and a 10 px margin. A box 120 wide has a cover of 113,
  // which leaves 84 px for the text.
  const double left = cover.x + 11 + 10, right = cover.x + cover.w - 8, top = cover.y + 12, bottom = cover.y + cover.h - 12;
  const double w = right - left;
  TextSpec ks;
  ks.size = 10;
  ks.weight = 800;
  ks.lineHeight = 1.0;
  const BuiltText kicker = centred("EPUB", ks, w, 1.1);
  text(cr, kicker, left, top, 0xFF7C6FF0);
  double y = top + kicker.height + 8;
  // The author's line is measured before the title is laid out, because the title may use only the
  // height left over.
  std::optional<BuiltText> by;
  if (!author.empty()) {
    TextSpec as;
    as.size = 12;
    as.weight = 600;
    as.maxLines = 1;
    by = centred(author, as, w);
  }
  const double room = bottom - y - (by ? 4 + by->height : 0);
  TextSpec tsp;
  tsp.size = 16;
  tsp.weight = 800;
  tsp.lineHeight = 1.15;
  tsp.maxLines = 6;
  BuiltText t = centred(title, tsp, w);
  // Pango reads a negative height as a number of lines, so the room is kept at 1 px or more.
  // Together with the ellipsis it shortens a title that is too tall, which is why the layout is
  // measured again.
  pango_layout_set_height(t.layout.layout.get(), static_cast<int>(std::max(1.0, room) * PANGO_SCALE));
  pango_layout_set_ellipsize(t.layout.layout.get(), PANGO_ELLIPSIZE_END);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(t.layout.layout.get(), &tw, &th);
  const double blockH = th + (by ? 4 + by->height : 0);
  // Title and author are centred as one block in the space under the kicker. If they are taller
  // than it, the shift is 0, so they do not move up into the kicker.
  y += std::max(0.0, (bottom - y - blockH) / 2);
  text(cr, t, left, y, 0xFF1A1430);
  if (by) text(cr, *by, left, y + th + 4, withOpacity(0xFF1A1430, 0.62));
  cairo_restore(cr);
}

void paintApkIcon(cairo_t* cr, const BubbleRect& box, cairo_surface_t* icon) {
  const CornerRadii r{14, 14, 14, 14};
  cairo_save(cr);
  bubbleRoundedRect(cr, box, r);
  cairo_clip(cr);
  // A surface without width or height is treated like a missing icon, which also keeps the scale
  // from dividing by zero.
  if (icon && cairo_image_surface_get_width(icon) > 0 && cairo_image_surface_get_height(icon) > 0) {
    const double iw = cairo_image_surface_get_width(icon), ih = cairo_image_surface_get_height(icon);
    const double scale = std::max(box.w / iw, box.h / ih);  // covers the square
    // A 96 by 48 icon in a 48 px square keeps scale 1 and is shifted 24 px to the left, so the
    // clip cuts the same amount from both sides.
    cairo_translate(cr, box.x + (box.w - iw * scale) / 2, box.y + (box.h - ih * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, icon, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  } else {
    cairo_pattern_t* g = cairo_pattern_create_linear(box.x, box.y, box.x + box.w, box.y + box.h);
    addStop(g, 0, 0xFFF6E7A8);
    addStop(g, 1, 0xFFD4A017);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    TextSpec s;
    s.size = 11;
    s.weight = 700;
    s.lineHeight = 1.0;
    const BuiltText t = centred("APK", s, box.w, 0.4);
    text(cr, t, box.x, box.y + (box.h - t.height) / 2, 0xFF1A1430);
  }
  cairo_restore(cr);
}

void paintApkTrack(cairo_t* cr, const BubbleRect& box, std::optional<double> progress) {
  // No progress means that nothing is being transferred, and then not even the empty track is
  // drawn.
  if (!progress) return;
  const double h = 3, y = box.y + (box.h - h) / 2;
  // At least 4 percent is filled, so a transfer that has just begun shows: on a 200 px track that
  // is 8 px.
  const double fraction = std::clamp(*progress, 0.04, 1.0);
  bubbleRoundedRect(cr, {box.x, y, box.w, h}, {h / 2, h / 2, h / 2, h / 2});
  setArgb(cr, withOpacity(0xFFC62828, 0.28));
  cairo_fill(cr);
  bubbleRoundedRect(cr, {box.x, y, box.w * fraction, h}, {h / 2, h / 2, h / 2, h / 2});
  setArgb(cr, 0xFFC62828);
  cairo_fill(cr);
}

void paintPendingSend(cairo_t* cr, const BubbleRect& box, PendingSendState state, double fraction) {
  cairo_save(cr);
  const double r = box.h / 2;
  // The ring sits 8 px inside the left end when a percentage follows; otherwise it is centred in
  // the circle at the right end. In a box 60 wide and 24 high the centre is at 15 or at 48.
  const double ring = 14, cx0 = state == PendingSendState::progress ? box.x + 8 + ring / 2 : box.x + box.w - r;
  // Without a percentage the pill is a circle at its right end.
  const BubbleRect pill = state == PendingSendState::progress ? box : BubbleRect{box.x + box.w - box.h, box.y, box.h, box.h};
  bubbleRoundedRect(cr, pill, {r, r, r, r});
  setArgb(cr, withOpacity(0xFF000000, 0.55));
  cairo_fill(cr);
  const double cy = box.y + r;
  switch (state) {
    case PendingSendState::scheduled: {
      cairo_set_line_width(cr, 1.6);
      setArgb(cr, 0xFFFFFFFF);
      cairo_arc(cr, cx0, cy, 6.5, 0, 2 * M_PI);
      cairo_stroke(cr);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      // The clock's hands: from the upper end to the centre, then on to the lower right.
      cairo_move_to(cr, cx0, cy - 4);
      cairo_line_to(cr, cx0, cy);
      cairo_line_to(cr, cx0 + 3, cy + 2);
      cairo_stroke(cr);
      break;
    }
    case PendingSendState::indeterminate: spinner(cr, cx0, cy, ring, 0xFFFFFFFF); break;
    case PendingSendState::progress: {
      const double f = std::clamp(fraction, 0.0, 1.0);
      cairo_set_line_width(cr, 2);
      setArgb(cr, withOpacity(0xFFFFFFFF, 0.3));
      cairo_arc(cr, cx0, cy, ring / 2 - 1, 0, 2 * M_PI);
      cairo_stroke(cr);
      // At zero the arc is left out, because round line ends could leave a dot even without any
      // length.
      if (f > 0) {
        setArgb(cr, 0xFFFFFFFF);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Starts at the top and runs clockwise; 0.25 ends at the three o'clock position.
        cairo_arc(cr, cx0, cy, ring / 2 - 1, -M_PI / 2, -M_PI / 2 + 2 * M_PI * f);
        cairo_stroke(cr);
      }
      TextSpec spec;
      spec.size = 11;
      spec.weight = 700;
      // Rounded down, so 0.999 still reads 99% and 100% appears only when the whole is reached.
      const BuiltText t = buildPlainText(std::to_string(static_cast<int>(std::floor(f * 100))) + "%", spec);
      text(cr, t, cx0 + ring / 2 + 5, cy - t.height / 2, 0xFFFFFFFF);
      break;
    }
  }
  cairo_restore(cr);
}

void paintMdxButton(cairo_t* cr, const BubblePaintOp& op, bool saving) {
  const BubbleRect& box = op.rect;
  const Argb ink = saving ? withOpacity(op.colour, 0.5) : op.colour;
  cairo_save(cr);
  // Moved in by half a pixel, so the 1 px line falls on whole pixels and is not blurred over two.
  bubbleRoundedRect(cr, {box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1}, op.radii);
  cairo_set_line_width(cr, 1);
  setArgb(cr, ink);
  cairo_stroke(cr);
  int lw = 0, lh = 0;
  if (op.layout.layout) pango_layout_get_pixel_size(op.layout.layout.get(), &lw, &lh);
  const double icon = 18, gap = 6;
  // Icon, gap and label are centred together: a 76 px label makes 100 px, which in a box of 160
  // starts 30 px in.
  const double x = box.x + (box.w - (icon + gap + lw)) / 2, cy = box.y + box.h / 2;
  // The mark is centred in the slot of the icon, so the label does not move when saving begins or
  // ends.
  if (saving) spinner(cr, x + icon / 2, cy, 16, ink);
  else paintBubbleIcon(cr, BubbleIcon::download, {x, cy - icon / 2, icon, icon}, ink);
  if (op.layout.layout) {
    cairo_move_to(cr, x + icon + gap, cy - lh / 2.0);
    setArgb(cr, ink);
    pango_cairo_show_layout(cr, op.layout.layout.get());
    cairo_new_path(cr);
  }
  cairo_restore(cr);
}

}  // namespace vantrel
