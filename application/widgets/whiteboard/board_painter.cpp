/*
 * Paints ground, picture tiles and ink in that order, either afresh with paintBoardFrame() or
 * through BoardStrokeCache, which keeps the committed strokes on a surface between paints. Both
 * end in paintBoardStrokes(), so the stroke rules live in one place. Points and tile boxes are
 * fractions of the frame and scale with it, while stroke widths are used as given. An eraser
 * clears pixels instead of painting white, so ink that may hold one is drawn in a separate group
 * and then laid over the pictures.
 */
#include "application/widgets/whiteboard/board_painter.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Reads 0xAARRGGBB: 0xFFE53935 gives 229, 57 and 53 over 255 at full opacity. A given alpha
// replaces the colour's own rather than multiplying it.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, BoardColor c, std::optional<double> alpha = std::nullopt) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      alpha.value_or(((c >> 24) & 0xFF) / 255.0));
}

void strokePath(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<BoardPoint>& points, BoardColor color,
                double width, BoardTool tool, double fw, double fh, std::optional<double> alpha) {
  // A single point has no line to draw, so it leaves no mark.
  if (points.size() < 2) return;
  cr->begin_new_path();
  cr->move_to(points[0].x * fw, points[0].y * fh);
  for (std::size_t i = 1; i < points.size(); ++i) cr->line_to(points[i].x * fw, points[i].y * fh);
  cr->set_line_width(width);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_MITER);
  if (tool == BoardTool::eraser) {
    // CLEAR makes the pixels under the line transparent whatever the source is, so colour and
    // alpha play no part and a live eraser clears fully too.
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->set_source_rgb(1, 1, 1);
  } else {
    cr->set_operator(Cairo::OPERATOR_OVER);
    setArgb(cr, color, alpha);
  }
  cr->stroke();
  // Back to the default, or the next thing painted in this state would erase as well.
  cr->set_operator(Cairo::OPERATOR_OVER);
}

void paintTile(const Cairo::RefPtr<Cairo::Context>& cr, const BoardImageLayer& layer, const BoardLayerPicture& pic,
               double fw, double fh) {
  const double bx = layer.x * fw, by = layer.y * fh, bw = layer.width * fw, bh = layer.height * fh;
  // An empty box has nothing to show and would give a scale of zero below.
  if (bw <= 0 || bh <= 0) return;
  cr->save();
  // Moving to the centre, turning, then moving back rotates the tile about its middle, not its
  // corner. The angle is in degrees.
  cr->translate(bx + bw / 2, by + bh / 2);
  cr->rotate(layer.rotation * M_PI / 180.0);
  cr->translate(-bw / 2, -bh / 2);
  if (pic.kind == BoardLayerPicture::Kind::ready && pic.pixbuf) {
    const double pw = pic.pixbuf->get_width(), ph = pic.pixbuf->get_height();
    // Fits the whole picture in the box without distortion: 400 × 400 in a 200 × 100 box gives
    // min(0.5, 0.25) = 0.25, drawn 100 × 100 and shifted 50 to the right.
    const double s = std::min(bw / pw, bh / ph);
    const double dw = pw * s, dh = ph * s;
    cr->translate((bw - dw) / 2, (bh - dh) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, pic.pixbuf, 0, 0);
    // After the scale one unit is one picture pixel, hence the picture's own size here.
    cr->rectangle(0, 0, pw, ph);
    cr->fill();
  } else {
    cr->set_source_rgb(0xF0 / 255.0, 0xEE / 255.0, 0xF8 / 255.0);
    cr->rectangle(0, 0, bw, bh);
    cr->fill();
    cr->set_source_rgba(0.49, 0.44, 0.94, 0.8);
    cr->set_line_width(2);
    if (pic.kind == BoardLayerPicture::Kind::loading) {
      cr->arc(bw / 2, bh / 2, 9, 0, 1.5 * M_PI);
      cr->stroke();
    } else {
      // A broken picture: a frame with a crack through it.
      const double cx = bw / 2, cy = bh / 2;
      cr->rectangle(cx - 10, cy - 8, 20, 16);
      cr->move_to(cx - 3, cy - 8);
      cr->line_to(cx + 2, cy);
      cr->line_to(cx - 2, cy + 8);
      cr->stroke();
    }
  }
  cr->restore();
}

}  // namespace

bool boardHasEraserStroke(const BoardPaintInput& in) {
  if (in.strokes)
    for (const auto& s : *in.strokes)
      if (s.tool == BoardTool::eraser) return true;
  if (in.liveStrokes)
    for (const auto& [id, s] : *in.liveStrokes)
      if (s.tool == BoardTool::eraser) return true;
  // Uses the two-point minimum of strokePath(): an eraser stroke just begun clears nothing yet and
  // needs no group.
  return in.tool == BoardTool::eraser && in.inProgress && in.inProgress->size() >= 2;
}

// The order matters, since an eraser clears the ink drawn before it and leaves what comes later.
// Other people's live strokes are drawn at kBoardLiveAlpha in place of their own alpha.
void paintBoardStrokes(const Cairo::RefPtr<Cairo::Context>& cr, double fw, double fh, const BoardPaintInput& in) {
  cr->save();
  if (in.strokes)
    for (const auto& s : *in.strokes) strokePath(cr, s.points, s.color, s.width, s.tool, fw, fh, std::nullopt);
  if (in.liveStrokes)
    for (const auto& [id, s] : *in.liveStrokes) strokePath(cr, s.points, s.color, s.width, s.tool, fw, fh, kBoardLiveAlpha);
  if (in.inProgress) strokePath(cr, *in.inProgress, in.color, in.width, in.tool, fw, fh, std::nullopt);
  cr->restore();
}

void paintBoardFrame(const Cairo::RefPtr<Cairo::Context>& cr, double fw, double fh, const BoardPaintInput& in) {
  cr->save();
  cr->rectangle(0, 0, fw, fh);
  // Cuts off strokes and turned tiles that reach past the frame.
  cr->clip();
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  if (in.images && in.pictureOf)
    for (const auto& layer : *in.images) paintTile(cr, layer, in.pictureOf(layer), fw, fh);
  if (boardHasEraserStroke(in)) {
    // Erasing clears this layer only: the ground and the pictures show through.
    cr->push_group();
    paintBoardStrokes(cr, fw, fh, in);
    cr->pop_group_to_source();
    cr->paint();
  } else {
    paintBoardStrokes(cr, fw, fh, in);
  }
  cr->restore();
}

void BoardStrokeCache::paint(const Cairo::RefPtr<Cairo::Context>& cr, double fw, double fh, const BoardPaintInput& in,
                             int deviceScale) {
  static const std::vector<BoardStroke> kNone;
  const auto& strokes = in.strokes ? *in.strokes : kNone;
  deviceScale = std::max(deviceScale, 1);
  // The strokes are compared by value with the copy from the last redraw, so a change made in
  // place in the caller's vector is noticed as well.
  if (!layer_ || fw != width_ || fh != height_ || deviceScale != scale_ || strokes != drawn_) {
    // Sized in device pixels and rounded up so the last partial pixel fits: 300.3 wide at scale 2
    // is 600.6, so 601. Cairo needs at least one pixel to draw on, hence the minimum.
    const int pw = std::max(1, static_cast<int>(std::ceil(fw * deviceScale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(fh * deviceScale)));
    layer_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pw, ph);
    auto lc = Cairo::Context::create(layer_);
    lc->scale(deviceScale, deviceScale);
    // Committed strokes alone go onto the surface; anything still changing would force a redraw at
    // each move.
    BoardPaintInput committed;
    committed.strokes = &strokes;
    paintBoardStrokes(lc, fw, fh, committed);
    layer_->flush();
    drawn_ = strokes;
    width_ = fw;
    height_ = fh;
    scale_ = deviceScale;
    ++redraws_;
  }
  cr->save();
  cr->rectangle(0, 0, fw, fh);
  cr->clip();
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  if (in.images && in.pictureOf)
    for (const auto& layer : *in.images) paintTile(cr, layer, in.pictureOf(layer), fw, fh);
  // The ink layer: the committed strokes as drawn, then the live ones and the user's own over
  // them (an eraser among them clears this layer only).
  cr->push_group();
  cr->save();
  // Undoes the device scale, so at scale 2 a surface pixel covers half a unit, which is one pixel
  // on the screen.
  cr->scale(1.0 / deviceScale, 1.0 / deviceScale);
  cr->set_source(layer_, 0, 0);
  cr->paint();
  cr->restore();
  BoardPaintInput rest = in;
  // The committed strokes are already in the group from the surface; drawn again, translucent ones
  // would darken and erased ones would return.
  rest.strokes = nullptr;
  paintBoardStrokes(cr, fw, fh, rest);
  cr->pop_group_to_source();
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
