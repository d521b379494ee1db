/*
 * Paints a sky gradient, a hill and a flat landmark from the country code, condition, day flag and
 * drift phase alone, so equal input gives an equal picture. The palette colours the sky and also
 * tints hill and landmark, which is why those follow the weather too. Landmarks come from a table
 * of small drawing functions that work through Scene, in a unit derived from the canvas height.
 * The widget keeps the inputs and the phase; its ticker advances the phase and asks for a redraw,
 * and on_draw hands everything to the painter.
 */
#include "application/widgets/weather_ui/cartoon_background.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <map>

#include "application/widgets/weather_ui/weather_paint.h"

namespace vantrel {

using namespace weatherpaint;
using Ctx = Cairo::RefPtr<Cairo::Context>;

// Colours are 0xAARRGGBB. The day flag matters for the two clear cases alone; a cloudy or wet
// night has the colours of its day.
std::array<std::uint32_t, 4> cartoonSkyPalette(WeatherCondition c, bool isDay) {
  using C = WeatherCondition;
  switch (c) {
    case C::clearSky:
    case C::mainlyClear:
      if (!isDay) return {0xFF0F172A, 0xFF1E293B, 0xFF334155, 0xFF475569};
      return {0xFF2C5F8A, 0xFF4B8BB5, 0xFF7BB3D9, 0xFFB8D8ED};
    case C::partlyCloudy: return {0xFF3D5E80, 0xFF5C7D9E, 0xFF8BA4BF, 0xFFBCC7D6};
    // Nothing known: a grey sky rather than a clear one.
    case C::unknown:
    case C::overcast: return {0xFF4A5568, 0xFF697584, 0xFF909BA6, 0xFFBEC4CB};
    case C::fog: return {0xFF7F8C96, 0xFF99A5AF, 0xFFB8C0C8, 0xFFD4D9DE};
    case C::drizzle:
    case C::rain:
    case C::rainShowers: return {0xFF2D3A48, 0xFF445361, 0xFF657180, 0xFF8E98A5};
    case C::snow: return {0xFF8495A5, 0xFFA5B4C2, 0xFFC8D3DD, 0xFFE4E9F0};
    case C::thunderstorm: return {0xFF1A1D3A, 0xFF2A3055, 0xFF3F4570, 0xFF515880};
  }
  // Reached by a value that has no case above; it gets the clear day colours whatever isDay says.
  return {0xFF2C5F8A, 0xFF4B8BB5, 0xFF7BB3D9, 0xFFB8D8ED};
}

namespace {

// Landmark coordinates: x right of the centre line, y up from the baseline.
struct Scene {
  // Held by reference, so a Scene must not outlive the context handle it was made from.
  const Ctx& cr;
  double c, b;
  double X(double x) const { return c + x; }
  double Y(double y) const { return b - y; }
  // Joins the points in the order given, then closes the outline back to the first one. Filling
  // clears cairo's path, so the next shape starts fresh.
  void poly(std::initializer_list<std::pair<double, double>> pts) const {
    bool first = true;
    for (const auto& [x, y] : pts) {
      if (first)
        cr->move_to(X(x), Y(y));
      else
        cr->line_to(X(x), Y(y));
      first = false;
    }
    cr->close_path();
    cr->fill();
  }
  // (x, y) is the centre of the box, not a corner: y = 8 with h = 16 stands on the baseline and
  // reaches up to 16.
  void box(double x, double y, double w, double h, double r) const {
    roundedRect(cr, X(x) - w / 2, Y(y) - h / 2, w, h, r);
    cr->fill();
  }
  void round(double x, double y, double r) const {
    disc(cr, X(x), Y(y), r);
    cr->fill();
  }
  void line(double x1, double y1, double x2, double y2, double width) const {
    cr->set_line_width(width);
    cr->move_to(X(x1), Y(y1));
    cr->line_to(X(x2), Y(y2));
    cr->stroke();
  }
};

struct Landmark {
  const char* name;
  // The drawing functions receive this times the canvas height as u: 0.18 on a 600 px high canvas
  // gives u = 108.
  double unit;  // of the canvas height
  std::function<void(const Scene&, double u)> draw;
};

// Built on the first call and kept from then on, so references into it stay valid. Keys must be
// upper case, because landmarkFor raises the code before it looks it up.
const std::map<std::string, Landmark>& landmarks() {
  static const std::map<std::string, Landmark> table = {
      {"FR", {"eiffel", 0.18, [](const Scene& s, double u) {
                s.poly({{-0.42 * u, 0}, {-0.112 * u, 0.42 * u}, {-0.0504 * u, 0.72 * u}, {0, u},
                        {0.0504 * u, 0.72 * u}, {0.112 * u, 0.42 * u}, {0.42 * u, 0}});
              }}},
      {"GB", {"bigBen", 0.17, [](const Scene& s, double u) {
                s.box(0, 0.46 * u, 0.18 * u, 0.85 * u, 3);
                s.box(0, 0.78 * u, 0.16 * u, 0.2 * u, 2);
              }}},
      {"GR", {"columns", 0.14, [](const Scene& s, double u) {
                s.poly({{-0.35 * u - 6, 0.65 * u}, {0.35 * u + 6, 0.65 * u}, {0, u}});
                // The half step centres the row: the five columns stand at -0.28u, -0.14u, 0,
                // 0.14u and 0.28u.
                for (int k = 0; k < 5; ++k) s.box(-0.35 * u + 0.14 * u * (k + 0.5), 0.3 * u, 0.042 * u, 0.55 * u, 1);
              }}},
      {"IT", {"colosseum", 0.15, [](const Scene& s, double u) {
                s.box(0, 0.45 * u, 0.6 * u, 0.8 * u, 5);
                s.line(-0.2 * u, 0.85 * u, 0.1 * u, 0.78 * u, 2.5);
              }}},
      {"ES", {"spires", 0.16, [](const Scene& s, double u) {
                s.box(0, 0.25 * u, 0.55 * u, 0.4 * u, 2);
                const double hs[] = {0.55, 0.7, 0.85, 0.7, 0.55};
                for (int k = 0; k < 5; ++k) {
                  const double x = (k - 2) * 0.12 * u;
                  // Each spire starts at 0.45u, the top edge of the box below it. The middle one
                  // ends at 0.45u + 0.85u = 1.3u, so u is a scale and not an upper limit on
                  // height.
                  s.poly({{x - 0.045 * u, 0.45 * u}, {x + 0.045 * u, 0.45 * u}, {x, 0.45 * u + hs[k] * u}});
                }
              }}},
      {"JP", {"fuji", 0.18, [](const Scene& s, double u) { s.poly({{-0.65 * u, 0}, {0, u}, {0.65 * u, 0}}); }}},
      {"US", {"liberty", 0.16, [](const Scene& s, double u) {
                // The plinth is 16 px high on every canvas, and the figure starts at that same 16;
                // change both together or a gap opens.
                s.box(0, 8, 0.22 * u, 16, 2);
                s.poly({{-0.04 * u, 16}, {-0.05 * u, 0.75 * u}, {0.05 * u, 0.75 * u}, {0.04 * u, 16}});
                s.line(0, 0.55 * u, 0.12 * u, 0.62 * u, 2.5);
              }}},
      {"IN", {"taj", 0.15, [](const Scene& s, double u) {
                s.box(0, 8, 0.8 * u, 14, 2);
                s.round(0, 0.35 * u, 0.18 * u);
                s.box(0, 0.5 * u, 0.32 * u, 0.4 * u, 2);
              }}},
      {"EG", {"pyramid", 0.17, [](const Scene& s, double u) { s.poly({{-0.45 * u, 0}, {0, u}, {0.45 * u, 0}}); }}},
      {"AU", {"shells", 0.14, [](const Scene& s, double u) {
                s.box(0, 8, 0.7 * u, 16, 2);
                for (int k = 0; k < 3; ++k) {
                  const double x = (k - 1) * 0.14 * u;
                  // Each shell is 0.14u wide at its foot and the next one is 0.14u further on, so
                  // neighbours just touch.
                  s.cr->move_to(s.X(x - 0.07 * u), s.Y(16));
                  s.cr->curve_to(s.X(x - 0.09 * u), s.Y(0.35 * u), s.X(x), s.Y(0.65 * u), s.X(x + 0.07 * u), s.Y(16));
                  s.cr->close_path();
                  s.cr->fill();
                }
              }}},
      {"BR", {"redeemer", 0.15, [](const Scene& s, double u) {
                s.box(0, 6, 0.18 * u, 12, 2);
                s.poly({{-0.04 * u, 12}, {-0.05 * u, 0.6 * u}, {0.05 * u, 0.6 * u}, {0.04 * u, 12}});
                s.line(0, 0.52 * u, -0.14 * u, 0.45 * u, 2.5);
                s.line(0, 0.52 * u, 0.14 * u, 0.45 * u, 2.5);
              }}},
      {"DE", {"gate", 0.12, [](const Scene& s, double u) {
                for (int k = 0; k < 5; ++k) s.box(-0.55 * u + 0.27 * u * (k + 0.5), 0.5 * u, 0.06 * u, 0.8 * u, 1);
                s.box(0, u, 1.2 * u, 8, 2);
              }}},
      {"NL", {"mill", 0.15, [](const Scene& s, double u) {
                s.poly({{-0.08 * u, 0}, {-0.04 * u, 0.78 * u}, {0.04 * u, 0.78 * u}, {0.08 * u, 0}});
                s.poly({{-0.05 * u, 0.78 * u}, {0.05 * u, 0.78 * u}, {0, 0.92 * u}});
              }}},
      {"RU", {"domes", 0.14, [](const Scene& s, double u) {
                s.round(0, 0.6 * u, 0.14 * u);
                s.round(-0.18 * u, 0.5 * u, 0.1 * u);
                s.round(0.18 * u, 0.5 * u, 0.1 * u);
                s.box(0, 0.2 * u, 0.4 * u, 0.3 * u, 2);
              }}},
  };
  return table;
}

const Landmark& tower() {
  static const Landmark t{"tower", 0.13, [](const Scene& s, double u) {
                            s.box(0, 0.4 * u, 0.22 * u, 0.65 * u, 2);
                            // The body ends at 0.725u and these three blocks span 0.68u to 0.76u,
                            // so they overlap it and stand out 0.035u as battlements.
                            for (int k = 0; k < 3; ++k) s.box((k - 1) * 0.07 * u, 0.72 * u, 0.05 * u, 0.08 * u, 1);
                          }};
  return t;
}

const Landmark& landmarkFor(const std::string& code) {
  std::string upper = code;
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the cast to unsigned char first.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const auto it = landmarks().find(upper);
  return it == landmarks().end() ? tower() : it->second;
}

}  // namespace

std::string cartoonLandmarkName(const std::string& countryCode) { return landmarkFor(countryCode).name; }

void paintCartoonBackground(const Ctx& cr, double w, double h, const std::string& countryCode, WeatherCondition c,
                            bool isDay, double d) {
  const auto pal = cartoonSkyPalette(c, isDay);
  cr->save();
  auto sky = Cairo::LinearGradient::create(w / 2, 0, w / 2, h);
  addStop(sky, 0, pal[0]);
  // The stop swings between 0.37 (d = 0.75) and 0.53 (d = 0.25), so it stays between its
  // neighbours at 0 and 0.85. The sine has the same value at d = 0 and d = 1, so the wrap of the
  // phase causes no jump.
  addStop(sky, 0.45 + 0.08 * std::sin(2 * M_PI * d), pal[1]);
  addStop(sky, 0.85, pal[2]);
  addStop(sky, 1.0, pal[3]);
  cr->set_source(sky);
  cr->rectangle(0, 0, w, h);
  cr->fill();

  const double g = 0.68 * h;
  // Quadratic curves as cairo's cubics: control points two thirds of the way to the quad's.
  auto quad = [&](double x0, double y0, double qx, double qy, double x1, double y1) {
    // cairo starts the curve at its current point; x0 and y0 serve only to work out the control
    // points. They must therefore equal the end of the previous segment, or the curve bends
    // wrongly.
    cr->curve_to(x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), x1 + 2.0 / 3 * (qx - x1),
                 y1 + 2.0 / 3 * (qy - y1), x1, y1);
  };
  // The crest line runs in two arcs that meet at mid-width, 4 px below g, then the outline goes
  // round the two bottom corners to enclose the ground.
  cr->move_to(0, g + 8);
  quad(0, g + 8, 0.3 * w, g - 12, 0.5 * w, g + 4);
  quad(0.5 * w, g + 4, 0.7 * w, g + 20, w, g - 4);
  cr->line_to(w, h);
  cr->line_to(0, h);
  cr->close_path();
  setColour(cr, pal[3], 0.35);
  cr->fill();

  const Landmark& mark = landmarkFor(countryCode);
  // Set once for the whole landmark, as the drawing functions choose no colour themselves. They
  // fill part by part, so this thin tint is laid down twice where two parts overlap.
  setColour(cr, pal[1], 0.22);
  // Butt caps make the strokes of arms and edges end exactly at their given coordinates.
  cr->set_line_cap(Cairo::LINE_CAP_BUTT);
  mark.draw(Scene{cr, 0.5 * w, 0.675 * h}, mark.unit * h);
  cr->restore();
}

CartoonBackground::CartoonBackground()
    : ticker_(*this, [this](double elapsed) {
        // The remainder keeps the phase below 1: 0.99 plus 0.6 s of 30 s gives 1.01, stored as
        // 0.01. ticker_ is declared last in the class, so d_ exists before it and outlasts it.
        d_ = std::fmod(d_ + elapsed / kCartoonDriftSeconds, 1.0);
        queue_draw();
      }) {
  set_hexpand(true);
  set_vexpand(true);
}

// Equal values cause no redraw. The phase is left alone, so a change of weather or place doesn't
// restart the drift.
void CartoonBackground::set(std::string countryCode, WeatherCondition condition, bool isDay) {
  if (countryCode == countryCode_ && condition == condition_ && isDay == isDay_) return;
  countryCode_ = std::move(countryCode);
  condition_ = condition;
  isDay_ = isDay;
  queue_draw();
}

bool CartoonBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintCartoonBackground(cr, get_allocated_width(), get_allocated_height(), countryCode_, condition_, isDay_, d_);
  return true;
}

}  // namespace vantrel
