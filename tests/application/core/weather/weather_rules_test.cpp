// The home weather's pure rules: day and night, condition labels, the wall-clock poll schedule
// and staleness, the forecast and cache readers, place naming and rounding.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/weather/home_weather_state.h"
#include "application/core/weather/home_weather_ui.h"
#include "application/core/weather/weather_cache.h"
#include "application/core/weather/weather_daytime.h"
#include "application/core/weather/weather_places.h"
#include "tests/application/core/weather/local_zone.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::localTime;

namespace {

// Feeds tables of cases to free functions and compares the answers. The functions that depend on
// time are handed the moment as an argument, and localTime builds it as wall-clock time in the
// zone the fixture holds for the length of a test. forecastBody makes one server answer with
// broken parts planted in it. The reader test checks what survives parsing, and the cache test
// encodes that same parsed state, decodes it and then damages the text one field at a time.
class WeatherRulesTest : public ::testing::Test {
 protected:
  // A member, so that it spans the whole test body. The expected values need local time to be two
  // hours ahead of UTC on the May dates.
  testsupport::ScopedLocalZone zone_;
};

// Codes 3 and 95 count as day even at 23:00 and 2:00, while code 2 is night at 2:00. For code 0
// the day runs from 5:00 up to, but not including, 22:00: 4:59 is night, 21:59 is still day.
TEST_F(WeatherRulesTest, DaylightFollowsTheClockOnlyForClearSkies) {
  struct Case {
    int code, hour, minute;
    bool day;
  } cases[] = {{3, 23, 0, true}, {0, 4, 59, false}, {0, 5, 0, true}, {0, 21, 59, true}, {0, 22, 0, false},
               {1, 12, 0, true}, {2, 2, 0, false}, {95, 2, 0, true}};
  for (const auto& c : cases)
    EXPECT_EQ(weatherIsDaylight(c.code, localTime(2026, 5, 1, c.hour, c.minute)), c.day)
        << "code " << c.code << " at " << c.hour << ":" << c.minute;
}

TEST_F(WeatherRulesTest, ConditionLabelsPictogramsAndColours) {
  // At night 0 and 1 give the same label, icon and colour; by day they share the sun but differ in
  // label and colour. Code 3 keeps its daytime answer at 23:00. -1 is answered like 3, whereas 100
  // gets a "Cloudy" answer of its own. 85 and 86 go with 71, not with their neighbour 80.
  struct Case {
    int code, hour;
    const char* en;
    const char* hu;
    WeatherPictogram pictogram;
    std::uint32_t colour;
  } cases[] = {
      {0, 12, "Sunny", "Napos", WeatherPictogram::sun, 0xFFF59E0B},
      {0, 23, "Clear night", "Tiszta éjszaka", WeatherPictogram::moon, 0xFF94A3B8},
      {1, 23, "Clear night", "Tiszta éjszaka", WeatherPictogram::moon, 0xFF94A3B8},
      {1, 12, "Mostly clear", "Többnyire tiszta", WeatherPictogram::sun, 0xFF60A5FA},
      {3, 23, "Partly cloudy", "Részben felhős", WeatherPictogram::cloudOutline, 0xFF60A5FA},
      {-1, 12, "Partly cloudy", "Részben felhős", WeatherPictogram::cloudOutline, 0xFF60A5FA},
      {45, 12, "Foggy", "Ködös", WeatherPictogram::blurredDots, 0xFF94A3B8},
      {51, 12, "Drizzly", "Szitáló eső", WeatherPictogram::fineGrains, 0xFF3B82F6},
      {61, 12, "Rainy", "Esős", WeatherPictogram::waterDrop, 0xFF3B82F6},
      {71, 12, "Snowy", "Havas", WeatherPictogram::snowflake, 0xFF93C5FD},
      {80, 12, "Showers", "Zápor", WeatherPictogram::fineGrains, 0xFF6366F1},
      {85, 12, "Snowy", "Havas", WeatherPictogram::snowflake, 0xFF93C5FD},
      {86, 12, "Snowy", "Havas", WeatherPictogram::snowflake, 0xFF93C5FD},
      {95, 3, "Stormy", "Viharos", WeatherPictogram::thunderstorm, 0xFF6366F1},
      {100, 12, "Cloudy", "Felhős", WeatherPictogram::filledCloud, 0xFF9CA3AF},
  };
  for (const auto& c : cases) {
    const auto at = localTime(2026, 5, 1, c.hour, 0);
    // The first argument chooses the language: false gives the English text, true the Hungarian.
    EXPECT_EQ(homeWeatherLabel(false, c.code, at), c.en) << c.code << " at " << c.hour;
    EXPECT_EQ(homeWeatherLabel(true, c.code, at), c.hu) << c.code << " at " << c.hour;
    EXPECT_EQ(homeWeatherIcon(c.code, at), c.pictogram) << c.code;
    EXPECT_EQ(homeWeatherIconColor(c.code, at), c.colour) << c.code;
  }
}

// -0.5 becomes -1, where rounding halves upward would give 0. 71.49 stays 71, so there is no
// earlier rounding to 71.5 that would push it to 72.
TEST_F(WeatherRulesTest, TemperaturesRoundHalvesAwayFromZero) {
  EXPECT_EQ(roundedDegrees(71.5), 72);
  EXPECT_EQ(roundedDegrees(-0.5), -1);
  EXPECT_EQ(roundedDegrees(71.49), 71);
}

// Slots lie 10 minutes apart from 6:00, 30 minutes apart from 22:00 and an hour apart from
// midnight to 6:00. A moment exactly on a slot waits for the following one: 6:00 gives 6:10, not a
// wait of zero.
TEST_F(WeatherRulesTest, NextPollIsTheNextWallClockSlot) {
  struct Case {
    int h, m, s, ms;
    int nextH, nextM;
  } cases[] = {{21, 55, 0, 0, 22, 0}, {22, 10, 0, 0, 22, 30}, {23, 45, 0, 0, 24, 0}, {0, 20, 0, 0, 1, 0},
               {5, 59, 0, 0, 6, 0},   {6, 0, 0, 0, 6, 10},    {14, 9, 59, 500, 14, 10}};
  for (const auto& c : cases) {
    const auto now = localTime(2026, 5, 1, c.h, c.m, c.s, c.ms);
    // Hour 24 in the table stands for midnight of the next day, so 23:45 has to wait 15 minutes,
    // until 0:00 on 2 May.
    const auto next = c.nextH == 24 ? localTime(2026, 5, 2, 0, 0) : localTime(2026, 5, 1, c.nextH, c.nextM);
    // Seconds and milliseconds count towards the wait: from 14:09:59.500 to 14:10 it is 500 ms.
    EXPECT_EQ(timeUntilNextPollSlot(now), std::chrono::duration_cast<std::chrono::milliseconds>(next - now))
        << c.h << ":" << c.m;
  }
  // The hour that opens a band already has that band's interval: 6:00 is on 10 minutes and 22:00
  // on 30, while 5:59 is still hourly.
  EXPECT_EQ(pollIntervalForAt(localTime(2026, 5, 1, 6, 0)), std::chrono::seconds(600));
  EXPECT_EQ(pollIntervalForAt(localTime(2026, 5, 1, 22, 0)), std::chrono::seconds(1800));
  EXPECT_EQ(pollIntervalForAt(localTime(2026, 5, 1, 5, 59)), std::chrono::seconds(3600));
}

// What counts is a slot boundary between fetch and now, not the age. 14:09 to 14:10 is one minute
// and stale; 3:05 to 3:55 is fifty minutes and fresh, because no hourly slot lies between them.
TEST_F(WeatherRulesTest, AFetchIsStaleOnceItsSlotHasPassed) {
  struct Case {
    int fh, fm, nh, nm;
    bool stale;
  } cases[] = {{14, 7, 14, 9, false}, {14, 9, 14, 10, true}, {22, 29, 22, 31, true}, {3, 5, 3, 55, false},
               {23, 59, 0, 1, true}};
  for (const auto& c : cases) {
    const auto fetched = localTime(2026, 5, 1, c.fh, c.fm);
    // A current hour below the fetch hour is taken as the next day, so 23:59 against 0:01 is two
    // minutes across midnight.
    const auto now = c.nh < c.fh ? localTime(2026, 5, 2, c.nh, c.nm) : localTime(2026, 5, 1, c.nh, c.nm);
    EXPECT_EQ(isFetchStale(fetched, now), c.stale) << c.fh << ":" << c.fm << " vs " << c.nh << ":" << c.nm;
  }
  // A fetch written in UTC is compared by its local wall-clock time (14:07 local is 12:07Z in May).
  const auto utcWritten = parseIsoTime("2026-05-01T12:07:00Z");
  ASSERT_TRUE(utcWritten);
  EXPECT_FALSE(isFetchStale(*utcWritten, localTime(2026, 5, 1, 14, 9)));
  // Read as local digits, 12:07 and 12:09 would share a slot and be fresh. Converted, the fetch is
  // at 14:07, later than this now, and counts as stale.
  EXPECT_TRUE(isFetchStale(*utcWritten, localTime(2026, 5, 1, 12, 9)));
}

// Builds a new body on each call, so a test can erase fields from its own copy. The daily highs
// run from 71 to 80.
json forecastBody() {
  json days = json::array();
  for (int i = 1; i <= 10; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-05-%02d", i);
    days.push_back({{"date", date}, {"highF", 70 + i}, {"lowF", 50 + i}, {"weatherCode", 3}});
  }
  days[1].erase("highF");  // skipped, not counted
  return {{"snapshot", {{"temperatureF", 71.5}, {"feelsLikeF", 70}, {"weatherCode", 61}, {"fetchedAt", "2026-05-01T10:00:00Z"}}},
          {"source", "openweathermap"},
          {"hourlyRestOfToday", json::array({{{"time", "2026-05-01T11:00:00Z"}, {"temperatureF", 72}, {"feelsLikeF", 71}},
                                             {{"time", "nope"}, {"temperatureF", 72}, {"feelsLikeF", 71}},
                                             {{"time", "2026-05-01T12:00:00Z"}, {"temperatureF", 73}}, 5})},
          {"hourlyNext24", "not a list"},
          {"dailyForecast", days}};
}

TEST_F(WeatherRulesTest, TheForecastReaderKeepsSevenReadableDaysAndSkipsBrokenSteps) {
  const auto now = localTime(2026, 5, 1, 12, 0);
  const auto s = parseServerForecast(forecastBody(), now);
  ASSERT_TRUE(s);
  // The asserts end the test here if a value is absent, because the lines below dereference both
  // optionals.
  ASSERT_TRUE(s->snapshot);
  EXPECT_EQ(s->snapshot->weatherCode, 61);
  EXPECT_EQ(s->snapshot->fetchedAt, *parseIsoTime("2026-05-01T10:00:00Z"));
  EXPECT_EQ(s->source, WeatherSource::openweathermap);
  // Of the four entries, one has an unreadable time, one lacks feelsLikeF and one is a bare
  // number, which leaves one.
  EXPECT_EQ(s->hourlyRestOfToday.size(), 1u);
  // A list of the wrong type reads as empty and does not spoil the rest of the answer.
  EXPECT_TRUE(s->hourlyNext24.empty());
  // Nine of the ten days are readable and the reader stops at seven: 1 May, then 3 to 8 May. If
  // the broken day used up a place, six would come back.
  ASSERT_EQ(s->dailyForecast.size(), 7u);
  // A bare date means local midnight, not midnight UTC.
  EXPECT_EQ(s->dailyForecast[0].date, localTime(2026, 5, 1, 0, 0));
  EXPECT_EQ(s->dailyForecast[1].date, localTime(2026, 5, 3, 0, 0)) << "the day without a high is skipped";
  EXPECT_FALSE(s->locationUnavailable);

  auto noTime = forecastBody();
  noTime["snapshot"].erase("fetchedAt");
  // A missing fetch time is filled with the moment passed in, but a missing feels-like value,
  // below, refuses the whole answer.
  EXPECT_EQ(parseServerForecast(noTime, now)->snapshot->fetchedAt, now);
  auto noFeel = forecastBody();
  noFeel["snapshot"].erase("feelsLikeF");
  EXPECT_FALSE(parseServerForecast(noFeel, now));
  EXPECT_FALSE(parseServerForecast(json::object(), now));
  EXPECT_FALSE(parseServerForecast(json(), now));
}

TEST_F(WeatherRulesTest, TheCacheReadsBackWhatItWroteAndRejectsDamagedRecords) {
  auto state = *parseServerForecast(forecastBody(), localTime(2026, 5, 1, 12, 0));
  state.snapshot->city = "Budapest";
  state.snapshot->isDay = true;
  state.manualRefreshAllowedAt = localTime(2026, 5, 1, 12, 5);
  // The day flag is set here so that its loss in the round trip shows.
  state.quarterHourly = {{localTime(2026, 5, 1, 12, 15), 72, 71, 3, true}};
  const auto text = encodeWeatherCache(std::string("Budapest"), std::string("HU"), state, 1000, 47.5, 19.04);
  ASSERT_TRUE(text);
  const auto back = decodeWeatherCache(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fetchedAt, state.snapshot->fetchedAt);
  EXPECT_EQ(back->lat, 47.5);
  EXPECT_EQ(back->accuracyM, 1000);
  EXPECT_EQ(back->city, std::optional<std::string>("Budapest"));
  EXPECT_EQ(back->state.manualRefreshAllowedAt, state.manualRefreshAllowedAt);
  EXPECT_EQ(back->state.dailyForecast, state.dailyForecast);
  EXPECT_EQ(back->state.hourlyRestOfToday, state.hourlyRestOfToday);
  ASSERT_EQ(back->state.quarterHourly.size(), 1u);
  // isDay is an optional, so this checks that it holds no value. The last check of this test is
  // different: it wants a value that is false.
  EXPECT_FALSE(back->state.quarterHourly[0].isDay) << "the writer leaves the quarter-hour day flag out";
  EXPECT_EQ(back->state.snapshot, state.snapshot);
  EXPECT_FALSE(back->state.locationUnavailable);
  // A state marked unavailable gives no text to store.
  EXPECT_FALSE(encodeWeatherCache(std::nullopt, std::nullopt, HomeWeatherState::unavailable(), 0, 0, 0));

  // Parses the good text anew for each change, so a refusal comes from that one change and not
  // from an earlier one.
  const auto edited = [&](auto change) {
    auto j = json::parse(*text);
    change(j);
    return decodeWeatherCache(j.dump());
  };
  EXPECT_FALSE(edited([](json& j) { j["state"]["snapshot"].erase("feelsLikeF"); }));
  // A field of the wrong type refuses the whole record; it is not read as absent.
  EXPECT_FALSE(edited([](json& j) { j["city"] = 5; }));
  EXPECT_FALSE(edited([](json& j) { j.erase("lat"); }));
  EXPECT_FALSE(edited([](json& j) { j["fetchedAt"] = "yesterday"; }));
  EXPECT_FALSE(decodeWeatherCache("[1,2]"));
  EXPECT_FALSE(decodeWeatherCache(""));
  // Accuracy may be missing, unlike lat, and then reads as 0.
  EXPECT_EQ(edited([](json& j) { j.erase("accuracyM"); })->accuracyM, 0);
  // A hand-written record: ten days are read whole; a quarter-hour day flag is kept.
  const auto hand = edited([](json& j) {
    j["state"]["dailyForecast"] = json::array();
    // For i = 10 the remainder is 0, giving 2026-05-00. The nine dates kept show that the cache
    // reader does not apply the server reader's limit of seven.
    for (int i = 1; i <= 10; ++i)
      j["state"]["dailyForecast"].push_back({{"date", "2026-05-0" + std::to_string(i % 10)}, {"highF", 1}, {"lowF", 0}});
    j["state"]["quarterHourly"][0]["isDay"] = false;
  });
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->state.dailyForecast.size(), 9u) << "the entry with day 00 is unreadable";
  EXPECT_EQ(hand->state.quarterHourly[0].isDay, std::optional<bool>(false));
}

TEST_F(WeatherRulesTest, PlaceNamesSkipAdministrativeNoise) {
  // "Municipality of" and "Municipal Unit" are cut off when nothing better is offered, giving
  // "Kifisia" and "Voula", but "Nea Smyrni" is chosen over a village with such a suffix. A blank
  // suburb is passed over for the outer name, which is trimmed and loses "Dimos". Names of a
  // regional unit or a department give no label at all.
  struct Case {
    json body;
    std::optional<std::string> label;
  } cases[] = {
      {{{"address", {{"village", "Kato Municipal Unit"}, {"town", "Nea Smyrni"}}}}, "Nea Smyrni"},
      {{{"address", {{"town", "Municipality of Kifisia"}}}}, "Kifisia"},
      {{{"address", {{"municipality", "Voula Municipal Unit"}}}}, "Voula"},
      {{{"address", json::object()}, {"name", "Attica Regional Unit"}}, std::nullopt},
      {{{"address", {{"suburb", "  "}}}, {"name", " Dimos Athens "}}, "Athens"},
      {{{"address", {{"city", "Department of Paris"}}}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pickNominatimLabel(c.body), c.label) << c.body.dump();
  // List order does not decide: the PPLC entry wins over the ADM1 entry before it, and its name is
  // trimmed.
  EXPECT_EQ(pickBestPlace({{"results", {{{"name", "Pest"}, {"feature_code", "ADM1"}}, {{"name", " Budapest "}, {"feature_code", "PPLC"}}}}}),
            std::optional<std::string>("Budapest"));
  // A blank name falls back to admin2, whose "District" is kept.
  EXPECT_EQ(pickBestPlace({{"results", {{{"name", " "}, {"admin2", "Érd District"}}}}}), std::optional<std::string>("Érd District"));
  // The first result has no country code, so the search goes on to the second; the code is trimmed
  // and put in capitals.
  EXPECT_EQ(pickCountryCode({{"results", {{{"name", "x"}}, {{"country_code", " hu "}}}}}), std::optional<std::string>("HU"));
  // Latitude beyond 90 is refused, and so are numbers sent as text; a longitude of exactly -180 is
  // still accepted.
  EXPECT_FALSE(approxPositionFromIpAnswer({{"latitude", 91}, {"longitude", 0}}));
  EXPECT_FALSE(approxPositionFromIpAnswer({{"latitude", "47"}, {"longitude", 19}}));
  EXPECT_TRUE(approxPositionFromIpAnswer({{"latitude", 47.5}, {"longitude", -180}}));
  // A shift of 0.04 degrees is ignored and one of 0.06 counts, so the threshold lies between them.
  EXPECT_FALSE(weatherCoordsChanged(47.5, 19, 47.54, 19));
  EXPECT_TRUE(weatherCoordsChanged(47.5, 19, 47.5, 19.06));
}

}  // namespace
