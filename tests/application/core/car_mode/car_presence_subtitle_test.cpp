// The driving partner's subtitle: which lines take turns, what each says, and the altitude and
// speed readouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "application/core/car_mode/car_presence_subtitle.h"

namespace vantrel {
namespace {

using P = CarSubtitlePhase;

// The presence line comes first, then altitude, then speed. Known and zero are different things:
// altitude 0 still earns its line, while speed 0 is known but falls under the threshold of 10, as
// 9 does.
TEST(CarPresenceSubtitleRules, PhasesFollowWhatIsKnownAndTheSpeedCountsFromTenKmh) {
  struct Case {
    std::optional<std::int64_t> altitude, speed;
    std::vector<P> phases;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {P::presence}},
      {300, std::nullopt, {P::presence, P::altitude}},
      {300, 9, {P::presence, P::altitude}},
      {300, 10, {P::presence, P::altitude, P::speed}},
      {std::nullopt, 87, {P::presence, P::speed}},
      {std::nullopt, 9, {P::presence}},
      {0, 0, {P::presence, P::altitude}},
  };
  // In the failure text -1 stands for an absent value; none of the cases uses it as a real
  // reading.
  for (const auto& c : cases)
    EXPECT_EQ(carPresenceSubtitlePhases(c.altitude, c.speed), c.phases)
        << (c.altitude ? *c.altitude : -1) << " m, " << (c.speed ? *c.speed : -1) << " km/h";
}

TEST(CarPresenceSubtitleRules, EachPhaseSaysItsLineInTheViewersUnitAndLanguage) {
  // All three phases are present with these values, so indexes 0, 1 and 2 select presence,
  // altitude and speed.
  const CarPresenceSubtitleInputs in{"online", 300, 87};
  struct Case {
    std::size_t index;
    CarAltitudeUnit unit;
    bool hungarian;
    std::string text;
  };
  // The altitude is converted before it is rounded: 300 m is about 984.25 ft, printed as 984.
  const Case cases[] = {
      {0, CarAltitudeUnit::meters, false, "online"},
      {1, CarAltitudeUnit::meters, false, "Altitude: 300 m"},
      {1, CarAltitudeUnit::feet, false, "Altitude: 984 ft"},
      {1, CarAltitudeUnit::meters, true, "Magasság: 300 m"},
      {2, CarAltitudeUnit::meters, false, "Speed: 87 km/h"},
      {2, CarAltitudeUnit::meters, true, "Sebesség: 87 km/h"},
      // An index past the phases there are is held at the last one.
      {7, CarAltitudeUnit::meters, false, "Speed: 87 km/h"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(carPresenceSubtitleText(in, c.index, c.unit, c.hungarian), c.text) << c.index;
  // The speed gone below 10 km/h: the line after the altitude is the presence again.
  EXPECT_EQ(carPresenceSubtitleText({"online", 300, 9}, 2, CarAltitudeUnit::meters, false), "Altitude: 300 m");
  // With one phase left, index 1 is held at 0, so an index kept from a longer list still gives a
  // line.
  EXPECT_EQ(carPresenceSubtitleText({"online", std::nullopt, std::nullopt}, 1, CarAltitudeUnit::meters, false), "online");
}

// Halves round away from zero, so 100.5 gives 101 and -12.5 gives -13. Feet are converted from
// metres first: 1234 m is about 4048.56 ft, shown as 4049. An absent or NaN reading keeps the unit
// and shows a dash for the number.
TEST(CarPresenceSubtitleRules, AltitudeAndSpeedReadouts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::feet, 1234), "4049 ft");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::meters, 299.5), "300 m");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::meters, -12.5), "-13 m");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::meters, std::nullopt), "\u2014 m");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::feet, nan), "\u2014 ft");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::meters, 100.5), "101 m");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::feet, 100), "328 ft");
  EXPECT_EQ(formatAltitudeMeters(CarAltitudeUnit::meters, -0.5), "-1 m");
  EXPECT_EQ(formatCarSpeedKmh(std::nullopt), "\u2014 km/h");
  EXPECT_EQ(formatCarSpeedKmh(nan), "\u2014 km/h");
  // The threshold is applied before rounding: 9.99 would round to 10 but still shows the dash.
  EXPECT_EQ(formatCarSpeedKmh(9.99), "\u2014 km/h");
  EXPECT_EQ(formatCarSpeedKmh(10.4), "10 km/h");
  EXPECT_EQ(formatCarSpeedKmh(87.5), "88 km/h");
  EXPECT_EQ(carAltitudeUnitFromStorage(std::string("feet")), CarAltitudeUnit::feet);
  EXPECT_EQ(carAltitudeUnitFromStorage(std::string("Feet")), CarAltitudeUnit::meters);
  EXPECT_EQ(carAltitudeUnitFromStorage(std::nullopt), CarAltitudeUnit::meters);
}

}  // namespace
}  // namespace vantrel
