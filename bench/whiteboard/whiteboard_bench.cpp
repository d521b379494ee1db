// A 2,000-stroke board. "board": the first frame after a join (the snapshot's JSON read into the
// board state and painted as the canvas paints it, its committed-ink layer included) and then the
// frame time while a stroke is drawn over it (one point more per frame). "anchor": the same strokes, and the same growing
// stroke, drawn with bare cairo paths onto a plain surface. Prints one line per mode:
//   <mode> first=<ms> frame=<us per frame>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "application/models/whiteboard/whiteboard_models.h"
#include "application/widgets/whiteboard/board_painter.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 2000, kPoints = 40, kFrames = 120;
constexpr double kW = 390, kH = 844;

std::string snapshotText() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  json strokes = json::array();
  const char* colours[] = {"#E53935", "#2196F3", "#4CAF50", "#000000"};
  for (int i = 0; i < kStrokes; ++i) {
    json pts = json::array();
    double x = u(rng), y = u(rng);
    for (int k = 0; k < kPoints; ++k) {
      x = std::clamp(x + (u(rng) - 0.5) * 0.03, 0.0, 1.0);
      y = std::clamp(y + (u(rng) - 0.5) * 0.03, 0.0, 1.0);
      pts.push_back({{"x", x}, {"y", y}});
    }
    strokes.push_back({{"id", "s" + std::to_string(i)}, {"userId", i % 2 ? "a" : "b"}, {"points", pts},
                       {"color", colours[i % 4]}, {"width", 2 + i % 6}, {"tool", "pen"},
                       {"createdAt", "2026-12-01T10:00:00Z"}});
  }
  return json{{"strokes", strokes}, {"images", json::array()}, {"referenceViewport", {{"width", kW}, {"height", kH}}},
              {"archiveAvailable", false}}
      .dump();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void bareStroke(const Cairo::RefPtr<Cairo::Context>& cr, const vantrel::BoardStroke& s) {
  if (s.points.size() < 2) return;
  cr->move_to(s.points[0].x * kW, s.points[0].y * kH);
  for (std::size_t i = 1; i < s.points.size(); ++i) cr->line_to(s.points[i].x * kW, s.points[i].y * kH);
  cr->set_line_width(s.width);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_source_rgba(((s.color >> 16) & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0, (s.color & 0xFF) / 255.0, 1);
  cr->stroke();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "board";
  const std::string text = snapshotText();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(kW), static_cast<int>(kH));
  std::vector<vantrel::BoardPoint> drawing;
  double sink = 0;

  const auto t0 = Clock::now();
  const vantrel::BoardViewState state = vantrel::boardSnapshotFromJson(json::parse(text), vantrel::BoardViewState{});
  vantrel::BoardPaintInput in;
  in.strokes = &state.strokes;
  in.liveStrokes = &state.liveStrokes;
  in.images = &state.images;
  in.inProgress = &drawing;
  vantrel::BoardStrokeCache cache;  // what the canvas paints with
  auto frame = [&] {
    auto cr = Cairo::Context::create(surface);
    if (mode == "anchor") {
      cr->set_source_rgb(1, 1, 1);
      cr->paint();
      for (const auto& s : state.strokes) bareStroke(cr, s);
      vantrel::BoardStroke own{"", "", drawing, 0xFFE53935, 4, vantrel::BoardTool::pen};
      bareStroke(cr, own);
    } else {
      cache.paint(cr, kW, kH, in);
    }
    surface->flush();
    sink += surface->get_data()[(static_cast<int>(kH) / 2) * surface->get_stride()];
  };
  frame();
  const double first = ms(Clock::now() - t0);

  const auto t1 = Clock::now();
  for (int f = 0; f < kFrames; ++f) {
    drawing.push_back({0.1 + 0.8 * f / kFrames, 0.5 + 0.1 * std::sin(f / 8.0)});
    frame();
  }
  const double perFrameUs = ms(Clock::now() - t1) * 1000.0 / kFrames;
  std::printf("%s first=%.1f frame=%.0f (%g)\n", mode.c_str(), first, perFrameUs, sink > -1 ? 0.0 : sink);
  return 0;
}
