#pragma once
// Freehand drawing held as vector strokes in fractions of the image (x of its width, y of its
// height, the line width of its width), so the same list fits the editor, the preview and the
// full-size export; the rules that turn touches into strokes; the painter; and the export that
// bakes the strokes into a JPEG.
#include <cairomm/context.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/widgets/capture_editors/media_image_layout.h"
#include "platform/async/task.h"

namespace vantrel {

enum class DrawingTool { pen };

struct DrawingStroke {
  std::vector<MediaPoint> points;
  std::uint32_t colour = 0xFFE53935u;  // ARGB
  double width = 0;
  DrawingTool tool = DrawingTool::pen;
  bool operator==(const DrawingStroke&) const = default;
};

nlohmann::json strokesToJson(const std::vector<DrawingStroke>& strokes);
std::vector<DrawingStroke> strokesFromJson(const nlohmann::json& j);

// The stroke being drawn. A touch is a point in image fractions, none outside the image.
struct StrokeInProgress {
  std::vector<MediaPoint> points;
  // Outside the image nothing starts; inside, a new stroke of that point alone.
  void start(std::optional<MediaPoint> p);
  // Only a started stroke grows; points outside the image are skipped.
  void extend(std::optional<MediaPoint> p);
  // A stroke of two points or more, else none (a tap draws nothing); the points are emptied.
  std::optional<DrawingStroke> end(std::uint32_t colour, double width);
};

// The brush in logical pixels as a fraction of the shown image's width; 0 for no width.
double normalizedBrushWidth(double brush, double imageRectWidth);

// Paints the strokes, then the current points (with the current colour and width), as one layer
// over `imageRect`.
void paintStrokes(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<DrawingStroke>& strokes,
                  const std::vector<MediaPoint>& current, std::uint32_t colour, double width, const MediaRect& imageRect);

// The upright picture at `path` with the strokes drawn over it, as "drawn_<ms>.jpg" (quality 88)
// in the private folder; on a worker. Fails when the picture does not decode or cannot be written.
platform::Task<std::string> bakeDrawingStrokes(std::string path, std::vector<DrawingStroke> strokes);

}  // namespace vantrel
