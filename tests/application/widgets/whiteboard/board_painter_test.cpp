// The board's ink: erasing clears ink only, live strokes are translucent, and the canvas's cached
// ink layer paints exactly what a fresh paint of the same board does.
#include "application/widgets/whiteboard/board_painter.h"

#include <gtest/gtest.h>

#include <cairomm/surface.h>
#include <gtkmm/main.h>

namespace vantrel {
namespace {

// Paints a small board with one picture, one pen stroke, one eraser stroke and one live stroke,
// and reads the result back from memory surfaces. The fixture owns the board's data, and each
// paint gets a new input pointing at it, so a test changes the board by editing the fixture's
// vectors between paints. One test probes single pixels, the other compares whole frames from the
// cache with frames painted without it.
struct BoardPixel {
  int r, g, b;
};

// fx and fy are fractions of the surface, like the stroke points, and must stay below 1: at 1 the
// index would be one past the last column or row.
BoardPixel boardPixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, double fx, double fy) {
  s->flush();
  const int x = static_cast<int>(fx * s->get_width()), y = static_cast<int>(fy * s->get_height());
  const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
  return {p[2], p[1], p[0]};
}

class BoardPainterTest : public ::testing::Test {
 protected:
  static constexpr double kW = 200, kH = 100;
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();  // the picture wrapper only; no display is needed
    picture_ = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 20, 10);
    // The fill colour is 0xRRGGBBAA, unlike the strokes' 0xAARRGGBB; this pixbuf has no alpha
    // channel.
    picture_->fill(0x0000FFFF);  // blue
    images_ = {BoardImageLayer{"l1", "u", "/m/l1", std::nullopt, 0.0, 0.0, 0.5, 1.0, 0, std::nullopt}};
    // A black line across the middle, then an eraser over its left half (on the picture) and over
    // bare ground at the far right.
    strokes_ = {BoardStroke{"s1", "u", {{0.05, 0.5}, {0.75, 0.5}}, 0xFF000000, 10, BoardTool::pen},
                BoardStroke{"s2", "u", {{0.05, 0.5}, {0.3, 0.5}}, 0xFFFFFFFF, 20, BoardTool::eraser}};
    live_ = {{"u2", LiveBoardStroke{{{0.6, 0.2}, {0.9, 0.2}}, 0xFFFF0000, 10, BoardTool::pen}}};
  }
  // The input only points at the fixture's vectors, so it shows their state at the moment of
  // painting and must not outlive the fixture.
  BoardPaintInput input() {
    BoardPaintInput in;
    in.strokes = &strokes_;
    in.liveStrokes = &live_;
    in.images = &images_;
    in.pictureOf = [this](const BoardImageLayer&) { return BoardLayerPicture{BoardLayerPicture::Kind::ready, picture_}; };
    in.inProgress = &mine_;
    return in;
  }
  Cairo::RefPtr<Cairo::ImageSurface> surface() {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(kW), static_cast<int>(kH));
  }
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  std::vector<BoardImageLayer> images_;
  std::vector<BoardStroke> strokes_;
  std::vector<std::pair<std::string, LiveBoardStroke>> live_;
  std::vector<BoardPoint> mine_;
};

TEST_F(BoardPainterTest, ErasingClearsInkOnlyAndLiveInkIsTranslucent) {
  auto s = surface();
  paintBoardFrame(Cairo::Context::create(s), kW, kH, input());
  auto p = boardPixelAt(s, 0.2, 0.5);
  // The eraser stroke carries white, so if it were painted as ink, red would be 255 here.
  EXPECT_EQ(p.b, 255) << "the picture shows through the erased ink";
  EXPECT_EQ(p.r, 0);
  p = boardPixelAt(s, 0.65, 0.5);
  EXPECT_EQ(p.r + p.g + p.b, 0) << "ink not erased stays";
  p = boardPixelAt(s, 0.75, 0.2);
  EXPECT_EQ(p.r, 255);
  // Red over white ground at 0.55 lets 0.45 of the white's green through, about 115.
  EXPECT_NEAR(p.g, 0.45 * 255, 2) << "a live stroke is drawn at 0.55";
}

TEST_F(BoardPainterTest, TheCachedInkLayerPaintsWhatAFreshPaintDoes) {
  // One cache serves all the comparisons, so each later one starts from the ink kept by the one
  // before.
  BoardStrokeCache cache;
  auto compare = [&](const char* what) {
    auto fresh = surface(), cached = surface();
    paintBoardFrame(Cairo::Context::create(fresh), kW, kH, input());
    cache.paint(Cairo::Context::create(cached), kW, kH, input());
    fresh->flush();
    cached->flush();
    int differing = 0;
    for (int y = 0; y < fresh->get_height(); ++y)
      for (int x = 0; x < fresh->get_width() * 4; ++x) {
        const int a = fresh->get_data()[y * fresh->get_stride() + x], b = cached->get_data()[y * cached->get_stride() + x];
        // Counts bytes, alpha included. Composing by way of a separate layer may round
        // differently, hence the allowance of 2.
        differing += std::abs(a - b) > 2;
      }
    EXPECT_EQ(differing, 0) << what;
  };
  compare("the first frame");
  mine_ = {{0.5, 0.9}, {0.95, 0.9}};
  compare("a stroke of the user's own in progress");
  // Taken after two paints, so that the first drawing of the layer is not counted below.
  const int redraws = cache.redraws();
  mine_.push_back({0.95, 0.1});
  compare("one point more");
  EXPECT_EQ(cache.redraws(), redraws) << "drawing does not redraw the committed ink";
  // The last stroke is the eraser, so the cached ink must get back the part of the line it had
  // cleared.
  strokes_.pop_back();  // an undo
  compare("after a committed stroke went");
  EXPECT_EQ(cache.redraws(), redraws + 1);
}

}  // namespace
}  // namespace vantrel
