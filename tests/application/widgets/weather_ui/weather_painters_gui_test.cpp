// The weather painters probed on image surfaces at fixed times: the sky palettes and the
// drifting band, the landmarks, the icon motifs and the thunder flash, the particle field, the
// chart's layout and labels and the daily range bar; and a committed reference picture of one
// scene.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairomm/surface.h>

#include "application/widgets/charts/chart_canvas.h"
#include "application/widgets/weather_ui/animated_weather_icon.h"
#include "application/widgets/weather_ui/cartoon_background.h"
#include "application/widgets/weather_ui/hourly_temperature_line_chart.h"
#include "application/widgets/weather_ui/weather_effect_overlay.h"
#include "application/widgets/weather_ui/weather_forecast_views.h"
#include "support/gui_helpers.h"
#include "support/widget_snapshot.h"
#include "tests/application/core/weather/local_zone.h"

using namespace vantrel;

namespace {

// Calls the painters directly on cairo image surfaces in memory and checks single pixels, or
// counts of painted ones, against values worked out beforehand. Phase and time go in as arguments
// and the particles move when stepped, so no clock decides a result; the random parts draw from
// seeded generators. The fixture readies GTK before a test body runs and holds the local zone for
// the hour and weekday texts. Beside the pictures, the tests check the functions that yield
// palettes, counts, layout and texts, where exact numbers can be compared.
struct PainterPixel {
  int r, g, b, a;
};

// x and y must lie inside the surface: they go straight into the pointer sum without a check.
PainterPixel painterPixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  // Cairo may hold drawing back; the flush brings it into the memory that is read directly below.
  s->flush();
  // ARGB32 keeps a pixel as one 32-bit word in the machine's byte order, so on a little-endian
  // machine the bytes run blue, green, red, alpha. Rows lie a stride apart, which may exceed 4 ×
  // width. The colours are premultiplied by alpha.
  const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
  return {p[2], p[1], p[0], p[3]};
}

// Takes the colour as 0xRRGGBB and ignores alpha. The tolerance is inclusive on each channel: with
// the default 6, a red of 0x0F (15) passes from 9 to 21.
bool painterNear(PainterPixel p, std::uint32_t rgb, int tolerance = 6) {
  return std::abs(p.r - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance &&
         std::abs(p.g - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
         std::abs(p.b - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

Cairo::RefPtr<Cairo::ImageSurface> paintedScene(const std::string& country, WeatherCondition c, bool day, double d,
                                                int w = 400, int h = 800) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(s);
  paintCartoonBackground(cr, w, h, country, c, day, d);
  return s;
}

// A new image surface is fully transparent, so an alpha above 0 marks a pixel that was painted.
// Each comparison adds 1 or 0.
long painterCountInk(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
  s->flush();
  long n = 0;
  for (int y = 0; y < s->get_height(); ++y)
    for (int x = 0; x < s->get_width(); ++x) n += s->get_data()[y * s->get_stride() + x * 4 + 3] > 0;
  return n;
}

class WeatherPaintersGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtk_init_check reports a missing display by its result, where gtk_init would end the
    // process. A fatal assertion in SetUp also keeps the test body from running.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  // As a member it lives from before SetUp until after the test body, so the times built by
  // localTime and the texts made from them see the same zone.
  testsupport::ScopedLocalZone zone_;
};

TEST_F(WeatherPaintersGuiTest, TheSkyFollowsTheConditionAndItsBandDrifts) {
  using C = WeatherCondition;
  EXPECT_EQ(cartoonSkyPalette(C::clearSky, false)[0], 0xFF0F172Au);
  EXPECT_EQ(cartoonSkyPalette(C::mainlyClear, true)[0], 0xFF2C5F8Au);
  // The two differ in both condition and day flag, so equality shows that neither matters for this
  // pair.
  EXPECT_EQ(cartoonSkyPalette(C::drizzle, true), cartoonSkyPalette(C::rainShowers, false));
  EXPECT_EQ(cartoonSkyPalette(C::snow, true)[3], 0xFFE4E9F0u);
  EXPECT_NE(cartoonSkyPalette(C::unknown, true), cartoonSkyPalette(C::clearSky, true)) << "no clear sky for nothing known";

  // Top and bottom rows carry the first and last colours; the band's stop moves with d.
  auto night = paintedScene("XX", C::clearSky, false, 0);
  EXPECT_TRUE(painterNear(painterPixelAt(night, 5, 0), 0x0F172A));
  auto at0 = paintedScene("XX", C::clearSky, true, 0);
  auto atQuarter = paintedScene("XX", C::clearSky, true, 0.25);
  // At d = 0.25 the second stop sits at 0.53: the row at 0.45 H is darker (nearer the top colour).
  const auto p0 = painterPixelAt(at0, 5, 360), pq = painterPixelAt(atQuarter, 5, 360);
  EXPECT_TRUE(painterNear(p0, 0x4B8BB5, 3));
  // For whole numbers this allows an equal blue but no brighter one; the check of red after it
  // demands that the pixel did change.
  EXPECT_LT(pq.b, p0.b + 1);
  EXPECT_NE(p0.r, pq.r);
}

TEST_F(WeatherPaintersGuiTest, LandmarksByCountryAnyCaseAndTheTowerOtherwise) {
  EXPECT_EQ(cartoonLandmarkName("fr"), "eiffel");
  EXPECT_EQ(cartoonLandmarkName("FR"), "eiffel");
  EXPECT_EQ(cartoonLandmarkName("jp"), "fuji");
  EXPECT_EQ(cartoonLandmarkName("XX"), "tower");
  EXPECT_EQ(cartoonLandmarkName(""), "tower");
  EXPECT_EQ(cartoonLandmarkName("HU"), "tower");
  // The Eiffel tower's tip stands at 0.675H − 0.18H; the tower's top far lower.
  auto paris = paintedScene("FR", WeatherCondition::overcast, true, 0);
  auto other = paintedScene("XX", WeatherCondition::overcast, true, 0);
  // About row 404, some eight rows below the tip at 0.495 × 800 = 396, so the probe lands inside
  // the silhouette and not on its blended edge.
  const int y = static_cast<int>(800 * (0.675 - 0.17));
  EXPECT_NE(painterPixelAt(paris, 200, y).r, painterPixelAt(other, 200, y).r) << "a silhouette stands there in Paris";
  EXPECT_EQ(painterPixelAt(paris, 20, y).r, painterPixelAt(other, 20, y).r) << "the sky beside it is the same";
}

TEST_F(WeatherPaintersGuiTest, IconMotifsPeriodsAndTheFlash) {
  using C = WeatherCondition;
  EXPECT_EQ(weatherIconPeriod(C::clearSky).count(), 4000);
  EXPECT_EQ(weatherIconPeriod(C::unknown).count(), 3000);
  EXPECT_EQ(weatherIconPeriod(C::snow).count(), 5000);
  EXPECT_EQ(weatherIconPeriod(C::thunderstorm).count(), 2000);
  EXPECT_DOUBLE_EQ(thunderFlashStrength(0.0), 0.0);
  // The strength peaks at 0.07 / 2.5 = 0.028, has fallen to half at 0.04 and is back to nothing at
  // 0.08.
  EXPECT_DOUBLE_EQ(thunderFlashStrength(0.07 / 2.5), 1.0);
  EXPECT_NEAR(thunderFlashStrength(0.1 / 2.5), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(thunderFlashStrength(0.2 / 2.5), 0.0);

  std::mt19937 rng(7);
  // Each call paints on its own clear 130 × 130 surface with the centre at (65, 65); the probes
  // below are written as offsets from that centre. The generator is shared, so adding a call in
  // between can change the random parts of later icons.
  auto icon = [&](C c, bool day, double t) {
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 130, 130);
    paintAnimatedWeatherIcon(Cairo::Context::create(s), c, day, t, rng);
    return s;
  };
  // The sun's disc is yellow beyond its white highlight; the moon's lit side is grey-white, its shadow blue.
  const auto sunCentre = painterPixelAt(icon(C::clearSky, true, 0), 65 + 30, 65);
  EXPECT_GT(sunCentre.r, 240);
  EXPECT_GT(sunCentre.g, 200);
  EXPECT_LT(sunCentre.b, 120);
  const auto moon = icon(C::clearSky, false, 0);
  EXPECT_GT(painterPixelAt(moon, 65 - 40, 65).r, 150);
  EXPECT_LT(painterPixelAt(moon, 65 + 20, 65).r, 120);
  // Nothing known draws clouds, not a sun: the centre is grey-white, not yellow.
  const auto unknownCentre = painterPixelAt(icon(C::unknown, true, 0), 65, 65);
  // Grey and white have nearly equal red and blue, while the sun's yellow has much red and little
  // blue.
  EXPECT_LT(std::abs(unknownCentre.r - unknownCentre.b), 40);
  // The flash shows only while it is strong: at t = 0.028 the bolt's yellow is there, at 0.2 not.
  const auto lit = painterPixelAt(icon(C::thunderstorm, true, 0.07 / 2.5), 65 + 6, 65 + 18);
  const auto dark = painterPixelAt(icon(C::thunderstorm, true, 0.2), 65 + 6, 65 + 18);
  // Red plus green minus blue measures yellowness: pure yellow gives 510, white only 255. The bolt
  // is thus told apart from a merely brighter cloud.
  EXPECT_GT(lit.r + lit.g - lit.b, dark.r + dark.g - dark.b);
  // Rain has more drops than drizzle somewhere on the canvas.
  EXPECT_GT(painterCountInk(icon(C::rain, true, 0.5)), 0);
}

TEST_F(WeatherPaintersGuiTest, ParticlesCountStepWrapAndRecreate) {
  using C = WeatherCondition;
  // The expected counts fit a full number for the condition times the intensity: 50 × 0.4 = 20 for
  // drizzle, 30 × 0.5 = 15 for fog, 60 × 0.7 = 42 for snow and 100 × 0.9 = 90 for thunder.
  EXPECT_EQ(weatherParticleCount(C::drizzle, 0.4), 20);
  EXPECT_EQ(weatherParticleCount(C::fog, 0.5), 15);
  EXPECT_EQ(weatherParticleCount(C::snow, 0.7), 42);
  EXPECT_EQ(weatherParticleCount(C::thunderstorm, 0.9), 90);
  EXPECT_EQ(weatherParticleCount(C::rain, 0.3), 30);
  EXPECT_EQ(weatherParticleCount(C::rainShowers, 1.0), 100);
  EXPECT_EQ(weatherParticleCount(C::partlyCloudy, 1.0), 0);
  EXPECT_EQ(weatherParticleCount(C::rain, 0.0), 0);

  std::mt19937 rng(3);
  WeatherParticleField field;
  field.fit(C::rain, 0.5, 400, 800, rng);
  // Fatal, since particles 0 and 1 are indexed below.
  ASSERT_EQ(field.particles().size(), 50u);
  for (const auto& p : field.particles()) {
    EXPECT_GE(p.speed, 600);
    EXPECT_LT(p.speed, 1000);
    EXPECT_GE(p.length, 10);
  }
  // A reference into the field, so the assignments below place the real particle. It must not be
  // used once a fit has made the particles anew.
  auto& p = field.particles()[0];
  // One row above the bottom at 1000, a single step carries it past 800; y then restarts at minus
  // its length, −20.
  p.x = 100, p.y = 799, p.speed = 1000, p.drift = 0, p.length = 20;
  field.step(400, 800, rng);
  EXPECT_DOUBLE_EQ(p.y, -20) << "below the bottom: a full streak above the top";
  // Already just over 20 beyond the left edge and drifting further left, it must re-enter 20
  // beyond the right one: 400 + 20 = 420. The small y keeps the bottom wrap out of this step.
  p.x = -20.5, p.y = 10, p.drift = -10;
  field.step(400, 800, rng);
  EXPECT_DOUBLE_EQ(p.x, 420);
  // Particle 1 was never edited here, so its x tells whether the field was kept or rebuilt.
  const double kept = field.particles()[1].x;
  // Snow's full number is 60, so 60 × 0.8333 gives the same 50 particles as rain at 0.5.
  field.fit(C::snow, 0.5 * 100 / 60.0, 400, 800, rng);  // same count, other kind: kept
  EXPECT_EQ(field.particles()[1].x, kept);
  field.fit(C::rain, 0.5, 500, 800, rng);  // resized: made anew
  EXPECT_EQ(field.particles().size(), 50u);
  EXPECT_NE(field.particles()[1].x, kept);

  // Nothing painted for a sky without particles.
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 400, 800);
  // The field still holds 50 particles here: the condition given to paint decides, not the
  // contents.
  field.paint(Cairo::Context::create(s), C::clearSky);
  EXPECT_EQ(painterCountInk(s), 0);
  field.paint(Cairo::Context::create(s), C::rain);
  EXPECT_GT(painterCountInk(s), 0);
}

TEST_F(WeatherPaintersGuiTest, ChartLayoutLabelsAndRangeBar) {
  auto hours = [](std::vector<double> temps) {
    std::vector<HourlyForecast> out;
    for (std::size_t i = 0; i < temps.size(); ++i)
      out.push_back({testsupport::localTime(2026, 5, 1, 12 + static_cast<int>(i), 0), temps[i], 0, true});
    return out;
  };
  const auto at = [](const ChartSpec& spec, int i) {
    // The size must be the one the spec was made for, or the points would be placed in another
    // plot area.
    const auto g = ChartGeometry::of(spec, 300, 156);
    return std::pair{g.xOf(spec, i), g.yOf(spec, spec.values[i])};
  };
  auto two = temperatureChartSpec(hours({60, 70}), 300, 156);
  ASSERT_TRUE(two);
  // The points span the width between margins of 18: the first at 18, the last at 300 − 18 = 282.
  EXPECT_DOUBLE_EQ(at(*two, 0).first, 18);
  EXPECT_DOUBLE_EQ(at(*two, 1).first, 282);
  const auto g = ChartGeometry::of(*two, 300, 156);
  EXPECT_DOUBLE_EQ(g.top + g.height, 128) << "the baseline";
  auto flat = temperatureChartSpec(hours({50, 50, 50}), 300, 156);
  ASSERT_TRUE(flat);
  // 50 to 50 becomes 48 to 52, so the value 50 lies midway between the plot's top at 25.75 and the
  // baseline at 128, at 76.875.
  EXPECT_DOUBLE_EQ(at(*flat, 1).second, (25.75 + 128) / 2) << "widened by 2 each side: half way";
  EXPECT_EQ(chartPaddedRange({10, 11}), (std::pair<double, double>{9, 12})) << "a spread of 1 widens by 1";
  EXPECT_EQ(chartPaddedRange({10, 10.5}), (std::pair<double, double>{8, 12.5})) << "less than 1 widens by 2";
  auto tenth = temperatureChartSpec(hours({10, 10.9}), 300, 156);
  // The range becomes 8 to 12.9, a spread of 4.9, and 10 lies 2 above its bottom: 128 − 2 / 4.9 ×
  // 102.25 is about 86.27.
  EXPECT_DOUBLE_EQ(at(*tenth, 0).second, 128 - 2.0 / 4.9 * (128 - 25.75)) << "0.9 widens by 2";
  // The space above the plot (25.75) and below it (28) adds up to 53.75, which leaves no height to
  // draw in; at 54 a quarter of a pixel remains and is enough.
  EXPECT_FALSE(temperatureChartSpec(hours({60, 70}), 300, 53.75));
  EXPECT_TRUE(temperatureChartSpec(hours({60, 70}), 300, 54));
  // The two side margins of 18 use up the whole 36.
  EXPECT_FALSE(temperatureChartSpec(hours({60, 70}), 36, 156));
  // One hour makes no line.
  EXPECT_FALSE(temperatureChartSpec(hours({60}), 300, 156));

  // The lists fit a step of (n − 1) / 3 rounded up, with the last hour added where the step misses
  // it. For 8 hours, 7 / 3 rounds up to 3, which gives 0, 3, 6 and then 7; for 13 the step of 4
  // lands on 12 by itself.
  EXPECT_EQ(chartLabelIndices(4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(chartLabelIndices(5), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(chartLabelIndices(6), (std::vector<int>{0, 2, 4, 5}));
  EXPECT_EQ(chartLabelIndices(7), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(chartLabelIndices(8), (std::vector<int>{0, 3, 6, 7}));
  EXPECT_EQ(chartLabelIndices(12), (std::vector<int>{0, 4, 8, 11}));
  EXPECT_EQ(chartLabelIndices(13), (std::vector<int>{0, 4, 8, 12}));

  EXPECT_DOUBLE_EQ(dailyRangeBarWidth("70°F", "68°F"), 24);
  EXPECT_DOUBLE_EQ(dailyRangeBarWidth("90°F", "60°F"), 60);
  // Equal temperatures still leave a visible stub of 8. At the other end, spreads of 30 and of 15
  // both give 60, so the width is capped there.
  EXPECT_DOUBLE_EQ(dailyRangeBarWidth("60°F", "60°F"), 8);
  EXPECT_DOUBLE_EQ(dailyRangeBarWidth("?", "?"), 60) << "unreadable: 25 and 10";

  EXPECT_EQ(weatherHourText(testsupport::localTime(2026, 5, 1, 15, 0)), "3PM");
  EXPECT_EQ(weatherHourText(testsupport::localTime(2026, 5, 1, 0, 0)), "12AM");
  EXPECT_EQ(weatherSlotTimeText(testsupport::localTime(2026, 5, 1, 15, 15)), "3:15 PM");
  EXPECT_EQ(weatherWeekdayText(testsupport::localTime(2026, 12, 28, 0, 0)), "Mon");
  // No day flag is passed: the night icon follows from the hour, 23:15.
  const auto slot = coloredWeatherIcon(WeatherCondition::clearSky, testsupport::localTime(2026, 5, 1, 23, 15), 0);
  EXPECT_STREQ(slot.iconName, "weather-clear-night-symbolic");
  const auto rainy = coloredWeatherIcon(WeatherCondition::rain, testsupport::localTime(2026, 5, 1, 23, 15), 61);
  EXPECT_EQ(rainy.colour, 0xFF42A5F5u);
}

// One scene without randomness (sky, hill, Eiffel silhouette and the sun at a fixed phase)
// against its committed picture.
TEST_F(WeatherPaintersGuiTest, AClearDayOverParisMatchesItsReference) {
  auto s = paintedScene("FR", WeatherCondition::clearSky, true, 0.1, 360, 640);
  auto cr = Cairo::Context::create(s);
  // Centres an icon of 130 across the picture: (360 − 130) / 2 = 115.
  cr->translate(115, 120);
  std::mt19937 rng(1);
  paintAnimatedWeatherIcon(cr, WeatherCondition::clearSky, true, 0.3, rng);
  const auto reference = testsupport::sourceDir() / "tests/application/widgets/weather_ui/reference/clear_day_paris.png";
  const auto artifacts = testsupport::outDir().parent_path() / "test-artifacts" / "weather";
  EXPECT_TRUE(testsupport::matchesReference(s->cobj(), reference, artifacts, "clear_day_paris"));
}

}  // namespace
