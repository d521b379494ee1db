#pragma once
// Paints the board frame's content: the white ground, the picture layers, then every stroke.
// The canvas and the PNG export share it, so the exported picture is what the frame shows.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "application/models/whiteboard/whiteboard_models.h"

namespace vantrel {

// A layer's picture as the tile shows it: loading, failed, or the decoded picture.
struct BoardLayerPicture {
  enum class Kind { loading, failed, ready } kind = Kind::loading;
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
};

struct BoardPaintInput {
  const std::vector<BoardStroke>* strokes = nullptr;
  const std::vector<std::pair<std::string, LiveBoardStroke>>* liveStrokes = nullptr;
  const std::vector<BoardImageLayer>* images = nullptr;
  std::function<BoardLayerPicture(const BoardImageLayer&)> pictureOf;
  const std::vector<BoardPoint>* inProgress = nullptr;
  BoardColor color = 0xFFE53935;
  double width = 4;  // already doubled for the eraser
  BoardTool tool = BoardTool::pen;
};

inline constexpr double kBoardLiveAlpha = 0.55;

// Whether the strokes need their own layer (an eraser clears ink only, never the ground).
bool boardHasEraserStroke(const BoardPaintInput& in);
// `cr` is at the frame's top-left, in frame pixels; draws frameWidth x frameHeight.
void paintBoardFrame(const Cairo::RefPtr<Cairo::Context>& cr, double frameWidth, double frameHeight,
                     const BoardPaintInput& in);
// Strokes only, over whatever is below (the bench's anchor draws them onto a bare surface too).
void paintBoardStrokes(const Cairo::RefPtr<Cairo::Context>& cr, double frameWidth, double frameHeight,
                       const BoardPaintInput& in);

// What the canvas paints with: the same picture as paintBoardFrame, but the committed strokes are
// kept drawn in a layer of their own, redrawn only when they (or the frame) change, so a frame
// while someone draws costs the live strokes and a composite, not the whole board again.
class BoardStrokeCache {
 public:
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double frameWidth, double frameHeight, const BoardPaintInput& in,
             int deviceScale = 1);
  // Times the committed layer was drawn (the bench and tests read it).
  int redraws() const { return redraws_; }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> layer_;
  std::vector<BoardStroke> drawn_;
  double width_ = 0, height_ = 0;
  int scale_ = 0;
  int redraws_ = 0;
};

}  // namespace vantrel
