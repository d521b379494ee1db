/*
 * Converts freehand strokes to and from JSON, collects touches into strokes, paints them and bakes
 * them into a JPEG. Points and line widths stay fractions of the image until drawStroke multiplies
 * them by a target rectangle. The screen and the export therefore share paintStrokes and differ in
 * the rectangle they pass. The export decodes, paints and writes in a worker on its own copies of
 * the data.
 */
#include "application/widgets/capture_editors/drawing_overlay.h"

#include <cairomm/surface.h>
#include <gdk/gdk.h>

#include <stdexcept>

#include "application/widgets/capture_editors/editor_image_io.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

// The tool is not written; strokes read back get the default pen.
nlohmann::json strokesToJson(const std::vector<DrawingStroke>& strokes) {
  auto out = nlohmann::json::array();
  for (const auto& s : strokes) {
    auto points = nlohmann::json::array();
    for (const auto& p : s.points) points.push_back({p.x, p.y});
    out.push_back({{"points", points}, {"colour", s.colour}, {"width", s.width}});
  }
  return out;
}

// Tolerant by design of its checks: a malformed point is skipped, a bad colour or width keeps its
// default, and a stroke left with fewer than two points is dropped.
std::vector<DrawingStroke> strokesFromJson(const nlohmann::json& j) {
  std::vector<DrawingStroke> out;
  if (!j.is_array()) return out;
  for (const auto& s : j) {
    if (!s.is_object()) continue;
    DrawingStroke stroke;
    const auto points = s.value("points", nlohmann::json::array());
    if (!points.is_array()) continue;
    for (const auto& p : points)
      if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
        stroke.points.push_back({p[0].get<double>(), p[1].get<double>()});
    if (s.contains("colour") && s["colour"].is_number_unsigned()) stroke.colour = s["colour"].get<std::uint32_t>();
    if (s.contains("width") && s["width"].is_number()) stroke.width = s["width"].get<double>();
    if (stroke.points.size() >= 2) out.push_back(std::move(stroke));
  }
  return out;
}

void StrokeInProgress::start(std::optional<MediaPoint> p) {
  if (!p) return;
  points.assign(1, *p);
}

void StrokeInProgress::extend(std::optional<MediaPoint> p) {
  if (points.empty() || !p) return;
  points.push_back(*p);
}

std::optional<DrawingStroke> StrokeInProgress::end(std::uint32_t colour, double width) {
  std::optional<DrawingStroke> out;
  if (points.size() >= 2) out = DrawingStroke{points, colour, width, DrawingTool::pen};
  points.clear();
  return out;
}

// A brush of 8 on an image shown 400 wide gives 0.02; drawStroke turns that into 80 on a 4000 px
// export, so the line keeps its proportion.
double normalizedBrushWidth(double brush, double imageRectWidth) {
  return imageRectWidth > 0 ? brush / imageRectWidth : 0;
}

namespace {

void drawStroke(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<MediaPoint>& points, std::uint32_t colour,
                double width, const MediaRect& r) {
  if (points.size() < 2) return;
  auto map = [&r](const MediaPoint& p) { return MediaPoint{r.left + p.x * r.width, r.top + p.y * r.height}; };
  const auto first = map(points.front());
  cr->move_to(first.x, first.y);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto q = map(points[i]);
    cr->line_to(q.x, q.y);
  }
  // Splits ARGB into channels from 0 to 1: 0xFFE53935 gives red 229/255, green 57/255, blue 53/255
  // and alpha 1.
  cr->set_source_rgba(((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0,
                      ((colour >> 24) & 0xFF) / 255.0);
  cr->set_line_width(width * r.width);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();
}

}  // namespace

void paintStrokes(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<DrawingStroke>& strokes,
                  const std::vector<MediaPoint>& current, std::uint32_t colour, double width, const MediaRect& imageRect) {
  cr->save();
  // The strokes are drawn into a group and laid over the picture in one paint; save and restore
  // keep the caller's source and line settings.
  cr->push_group();
  for (const auto& s : strokes) drawStroke(cr, s.points, s.colour, s.width, imageRect);
  drawStroke(cr, current, colour, width, imageRect);
  cr->pop_group_to_source();
  cr->paint();
  cr->restore();
}

platform::Task<std::string> bakeDrawingStrokes(std::string path, std::vector<DrawingStroke> strokes) {
  // The lambda holds copies of the path and strokes, so the worker shares no data with the editor.
  auto bake = platform::runInWorker([path, strokes] {
    auto image = decodeUprightImage(path);
    if (!image) throw std::runtime_error("the picture does not decode");
    const int w = gdk_pixbuf_get_width(image.get()), h = gdk_pixbuf_get_height(image.get());
    // RGB24 has no alpha and starts black, so transparent parts of a picture come out black, as
    // JPEG has no transparency.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    auto cr = Cairo::Context::create(surface);
    gdk_cairo_set_source_pixbuf(cr->cobj(), image.get(), 0, 0);
    cr->paint();
    // The rectangle is the full pixel size, so fractions map straight to image pixels.
    paintStrokes(cr, strokes, {}, 0, 0, MediaRect{0, 0, static_cast<double>(w), static_cast<double>(h)});
    // Pending drawing must reach the surface's memory before its pixels are read.
    surface->flush();
    auto flat = adoptPixbuf(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
    return writeEditorJpeg(flat.get(), 88, "drawn_");
  });
  co_return co_await std::move(bake);
}

}  // namespace vantrel
