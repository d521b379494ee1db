/*
 * Turns a planned bubble into Cairo drawing by walking its ops in order, later ones over earlier
 * ones. Images, cards and emoji come through callbacks from the caller; without one, an image or
 * card op draws nothing and an emoji falls back to its still glyph. A clip opened by one op stays
 * in force until its pop, so the order of the list matters for more than stacking. The rounded
 * path built here is shared by fills, strokes, gradients, shadows and clips.
 */
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "application/core/chat/bubbles/receipt_mark.h"
#include "application/widgets/bubbles/bubble_icons.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {
namespace {

void paintImage(cairo_t* cr, const BubblePaintOp& op, cairo_surface_t* s) {
  const double iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
  // Cairo reports 0 for a surface that is not an image surface, and the scale below divides by
  // both sizes.
  if (iw <= 0 || ih <= 0) return;
  const BubbleRect& r = op.rect;
  // The smaller ratio shows the whole image, the larger one fills the box. For a 400 x 200 image
  // in a 100 x 100 box, contain gives 0.25 and a 100 x 50 picture with 25 px free above and below;
  // otherwise 0.5 gives 200 x 100, and the clip cuts 50 px from each side.
  const double sc = op.imageRequest.contain ? std::min(r.w / iw, r.h / ih) : std::max(r.w / iw, r.h / ih);
  cairo_save(cr);
  bubbleRoundedRect(cr, r, op.radii);
  cairo_clip(cr);
  // The centring offset is in box pixels, so it has to come before the scale.
  cairo_translate(cr, r.x + (r.w - iw * sc) / 2, r.y + (r.h - ih * sc) / 2);
  cairo_scale(cr, sc, sc);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void paintText(cairo_t* cr, const BubblePaintOp& op) {
  PangoLayout* l = op.layout.layout.get();
  if (!l) return;
  cairo_save(cr);
  // A negative clipHeight means no clip. The 2 px on each side leave room for glyphs that reach
  // past their logical box.
  if (op.clipHeight >= 0) {
    cairo_rectangle(cr, op.rect.x - 2, op.rect.y, op.rect.w + 4, op.clipHeight);
    cairo_clip(cr);
  }
  cairo_translate(cr, op.rect.x, op.rect.y);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l, nullptr, &logical);
  // Half a pixel of slack keeps a rounding difference from shrinking the text. A 120 px line in a
  // 90 px box is drawn at 0.75 in both directions, from its top left corner.
  if (logical.width > 0 && op.rect.w < logical.width - 0.5) {  // scaled down to fit its box
    const double sc = op.rect.w / logical.width;
    cairo_scale(cr, sc, sc);
  }
  // The shadow goes down before the text, 1 px lower; the inner restore takes the offset back, or
  // the text would move with it. Under a scale the offset shrinks too.
  if (op.shadow) {
    cairo_save(cr);
    cairo_translate(cr, 0, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
  }
  setSourceArgb(cr, op.colour);
  pango_cairo_show_layout(cr, l);
  cairo_restore(cr);
}

// A blur approximated by stacked rounded rects that shrink inward, each adding a share of the alpha.
void paintSoftShadow(cairo_t* cr, const BubblePaintOp& op) {
  const double blur = std::max(0.0, op.width);
  // At least one layer, so a blur of 0 still paints the box at its own size and the divisions
  // below have a divisor.
  const int layers = std::max(1, static_cast<int>(std::ceil(blur)));
  const double alpha = ((op.colour >> 24) & 0xFF) / 255.0;
  for (int i = 0; i < layers; ++i) {
    // With a blur of 4 the four layers reach 1.75, 1.25, 0.75 and 0.25 px beyond the box. All of
    // them cover the box itself, so the colour builds up there and thins out towards the rim.
    const double grow = blur / 2 * (1 - (i + 0.5) / layers);
    const BubbleRect r{op.rect.x - grow, op.rect.y - grow, op.rect.w + 2 * grow, op.rect.h + 2 * grow};
    const CornerRadii k{op.radii.topLeft + grow, op.radii.topRight + grow, op.radii.bottomRight + grow, op.radii.bottomLeft + grow};
    bubbleRoundedRect(cr, r, k);
    // Each layer carries 1.6 / layers of the colour's alpha, for a blur of 4 that is 0.4 of it.
    // Overlapping layers blend rather than add, so the sum of the shares is not the final alpha.
    cairo_set_source_rgba(cr, ((op.colour >> 16) & 0xFF) / 255.0, ((op.colour >> 8) & 0xFF) / 255.0, (op.colour & 0xFF) / 255.0,
                          alpha / layers * 1.6);
    cairo_fill(cr);
  }
}

// The glyph of an emoji that cannot play, centred in its box.
void paintEmojiGlyph(cairo_t* cr, const BubblePaintOp& op) {
  PangoLayout* l = op.emojiGlyph ? op.emojiGlyph->layout() : nullptr;
  if (!l) return;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(l, nullptr, &logical);
  cairo_save(cr);
  cairo_translate(cr, op.rect.x + (op.rect.w - logical.width) / 2, op.rect.y + (op.rect.h - logical.height) / 2);
  // Colour glyphs bring their own colours; black shows only where the font has a plain outline.
  setSourceArgb(cr, 0xFF000000);
  pango_cairo_show_layout(cr, l);
  cairo_restore(cr);
}

}  // namespace

void bubbleRoundedRect(cairo_t* cr, const BubbleRect& r, const CornerRadii& k) {
  const double x = r.x, y = r.y, w = r.w, h = r.h;
  // A radius is held between 0 and half the shorter side, so neighbouring arcs cannot overlap: 16
  // asked of a 40 x 20 box becomes 10.
  auto clampR = [&](double v) { return std::max(0.0, std::min(v, std::min(w, h) / 2)); };
  const double tl = clampR(k.topLeft), tr = clampR(k.topRight), br = clampR(k.bottomRight), bl = clampR(k.bottomLeft);
  constexpr double pi = std::numbers::pi;
  // Starts without a current point, or Cairo would draw a line from the last one to the first arc.
  // It does not clear a path already begun. The arcs run clockwise from the top right, and Cairo
  // joins them with the straight edges.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - tr, y + tr, tr, -pi / 2, 0);
  cairo_arc(cr, x + w - br, y + h - br, br, 0, pi / 2);
  cairo_arc(cr, x + bl, y + h - bl, bl, pi / 2, pi);
  cairo_arc(cr, x + tl, y + tl, tl, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void paintReceiptMark(cairo_t* cr, double x, double y, ReceiptState state, bool light, std::optional<Argb> colour) {
  const Argb c = receiptMarkColour(light, colour);
  constexpr double pi = std::numbers::pi;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // One offscreen group, so the erasing steps cut only the mark and never the bubble beneath.
  cairo_push_group(cr);
  // The steps depend on their order: an erasing step cuts only what earlier steps have drawn, and
  // later ones can draw into the gap.
  for (const auto& s : receiptMarkSteps(state, 11)) {
    // DEST_OUT removes as much as the source is opaque, so the black below serves only for its
    // alpha of 1.
    cairo_set_operator(cr, s.erase ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
    if (s.erase) cairo_set_source_rgba(cr, 0, 0, 0, 1);
    else setSourceArgb(cr, c);
    switch (s.kind) {
      case ReceiptStep::ring:
        cairo_set_line_width(cr, s.strokeWidth);
        cairo_arc(cr, s.cx, s.cy, s.radius, 0, 2 * pi);
        cairo_stroke(cr);
        break;
      // A disc and a carve trace the same circle; whether it paints or cuts depends on the step's
      // erase flag set above.
      case ReceiptStep::disc:
      case ReceiptStep::carve:
        cairo_arc(cr, s.cx, s.cy, s.radius, 0, 2 * pi);
        cairo_fill(cr);
        break;
      case ReceiptStep::check: {
        const auto p = receiptCheckPoints(s.cx, s.cy);
        cairo_set_line_width(cr, s.strokeWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, p[0].x, p[0].y);
        cairo_line_to(cr, p[1].x, p[1].y);
        cairo_line_to(cr, p[2].x, p[2].y);
        cairo_stroke(cr);
        break;
      }
    }
  }
  // The finished group becomes the source, with its cuts transparent, and lands on the bubble in a
  // single paint.
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_paint(cr);
  cairo_restore(cr);
}

void paintBubbleLayout(cairo_t* cr, const BubbleLayout& layout, const BubbleImageLookup& image, const BubbleImageFailed& failed,
                       const BubbleCardPainter& card, const BubbleEmojiPainter& emoji) {
  for (const auto& op : layout.ops) {
    // Conditional ops ask the callbacks anew at each paint, so a placeholder can give way to its
    // image without a new plan. With neither callback, loading ops are drawn and failed ones are
    // not. A clip's push and pop must carry the same condition, or the saved states no longer pair
    // up.
    if (op.when != BubblePaintOp::When::always) {
      const bool hasFailed = failed && failed(op.imageRequest);
      if (op.when == BubblePaintOp::When::imageFailed && !hasFailed) continue;
      if (op.when == BubblePaintOp::When::imageLoading && (hasFailed || (image && image(op.imageRequest)))) continue;
    }
    switch (op.kind) {
      case BubblePaintOp::fill:
        bubbleRoundedRect(cr, op.rect, op.radii);
        setSourceArgb(cr, op.colour);
        cairo_fill(cr);
        break;
      case BubblePaintOp::stroke:
        if (op.width <= 0) break;
        bubbleRoundedRect(cr, op.rect, op.radii);
        setSourceArgb(cr, op.colour);
        cairo_set_line_width(cr, op.width);
        cairo_stroke(cr);
        break;
      case BubblePaintOp::gradient: {
        // Runs straight down, from the box's top edge to its bottom edge, in the same coordinates
        // as the path.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, op.rect.y, 0, op.rect.y + op.rect.h);
        auto stop = [&](double at, Argb c) {
          cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                            ((c >> 24) & 0xFF) / 255.0);
        };
        stop(0, op.colour);
        stop(1, op.colour2);
        bubbleRoundedRect(cr, op.rect, op.radii);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so only the one made here is
        // released.
        cairo_pattern_destroy(p);
        break;
      }
      case BubblePaintOp::text: paintText(cr, op); break;
      case BubblePaintOp::receipt: paintReceiptMark(cr, op.rect.x, op.rect.y, op.receiptState, op.light, std::nullopt); break;
      case BubblePaintOp::icon: paintBubbleIcon(cr, op.iconKind, op.rect, op.colour); break;
      case BubblePaintOp::image:
        if (image) {
          if (cairo_surface_t* s = image(op.imageRequest)) paintImage(cr, op, s);
        }
        break;
      case BubblePaintOp::clipPush:
        // This save stays open on purpose: clipPop's restore ends it, and every op in between is
        // cut to the shape.
        cairo_save(cr);
        bubbleRoundedRect(cr, op.rect, op.radii);
        cairo_clip(cr);
        break;
      case BubblePaintOp::clipPop: cairo_restore(cr); break;
      case BubblePaintOp::card:
        if (card) {
          cairo_save(cr);
          card(cr, op);
          cairo_restore(cr);
          cairo_new_path(cr);  // a card's painter may leave a current point; text ops draw from none
        }
        break;
      case BubblePaintOp::softShadow: paintSoftShadow(cr, op); break;
      case BubblePaintOp::emoji: {
        cairo_save(cr);
        // The painter reports whether it drew the emoji. Its state is restored and its path
        // dropped first, so the fallback glyph starts from the op's own coordinates.
        const bool played = emoji && emoji(cr, op);
        cairo_restore(cr);
        cairo_new_path(cr);
        if (!played) paintEmojiGlyph(cr, op);
        break;
      }
      case BubblePaintOp::custom:
        // Both the shared pointer and the function in it may be empty; calling an empty
        // std::function would throw.
        if (op.paint && *op.paint) {
          cairo_save(cr);
          (*op.paint)(cr, op.rect);
          cairo_restore(cr);
        }
        break;
    }
  }
}

}  // namespace vantrel
