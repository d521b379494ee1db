// The devserver's weather and assistant calls refuse what the client never sends: a forecast
// without a place or a credential, a morning request without its local date and hour, a weather
// report without its numbers, a position sync without its coordinates.
#include <string>

#include <gtest/gtest.h>

#include "platform/http/request.h"
#include "support/devserver_fixture.h"

namespace {

using nlohmann::json;

// Sends a table of calls to a running devserver, each row with its body, whether it is signed in
// and the status it must get. Afterwards it reads what the server recorded, so a refused request
// that still left a trace would show up.
class AssistantApiContract : public testsupport::WithDevServer<::testing::Test> {
 protected:
  // An answer that does not throw counts as 200, whatever its exact success code. A failure
  // without a status, where no HTTP answer exists to report, becomes 0 and so matches no row.
  static int statusOf(const std::string& method, const std::string& path, const json& body, const std::string& token) {
    try {
      server_->call(method, path, body, token);
      return 200;
    } catch (const platform::http::RequestFailure& f) {
      return f.status().value_or(0);
    }
  }
};

TEST_F(AssistantApiContract, EachCallRefusesMalformedInput) {
  const std::string token = server_->login("demo1@example.com")["accessToken"];
  struct Case {
    const char* method;
    std::string path;
    json body;
    // False sends an empty token, which must give 401 even when the rest of the request is well
    // formed.
    bool signedIn;
    // The 400 rows change one thing each from a well-formed request: a latitude of 91 or 95, an
    // hour of 24, an unpadded month, a number given as a string, or a missing or misnamed key.
    int status;
  } cases[] = {
      {"GET", "/api/weather/forecast?lat=47.5&lon=19", nullptr, false, 401},
      {"GET", "/api/weather/forecast?lat=47.5&lon=19", nullptr, true, 200},
      {"GET", "/api/weather/forecast?lat=91&lon=19", nullptr, true, 400},
      {"GET", "/api/weather/forecast?lon=19", nullptr, true, 400},
      {"POST", "/api/orlaine/routines/morning", {{"localDate", "2026-03-05"}, {"localHour", 7}}, true, 200},
      {"POST", "/api/orlaine/routines/morning", {{"localDate", "2026-3-5"}, {"localHour", 7}}, true, 400},
      {"POST", "/api/orlaine/routines/morning", {{"localDate", "2026-03-05"}, {"localHour", 24}}, true, 400},
      {"POST", "/api/orlaine/routines/morning", {{"localDate", "2026-03-05"}}, true, 400},
      {"POST", "/api/users/me/orlaine-location/weather", {{"currentF", 70}, {"feelsLikeF", 69}, {"weatherCode", 3}}, true, 200},
      {"POST", "/api/users/me/orlaine-location/weather", {{"currentF", "70"}, {"feelsLikeF", 69}, {"weatherCode", 3}}, true, 400},
      {"PATCH", "/api/users/me/orlaine-location", {{"enabled", "no"}}, true, 400},
      {"POST", "/api/users/me/orlaine-location/sync", {{"lat", 47.5}, {"lng", 19.0}}, false, 401},
      {"POST", "/api/users/me/orlaine-location/sync", {{"lat", 47.5}, {"lng", 19.0}}, true, 200},
      {"POST", "/api/users/me/orlaine-location/sync", {{"lat", 47.5}, {"lon", 19.0}}, true, 400},
      {"POST", "/api/users/me/orlaine-location/sync", {{"lat", 95}, {"lng", 19.0}}, true, 400},
      {"POST", "/api/users/me/orlaine-location/sync", {{"lat", "47.5"}, {"lng", 19.0}}, true, 400},
      {"GET", "/api/users/me/orlaine-location/peeks", nullptr, false, 401},
      {"GET", "/api/users/me/orlaine-location/peeks", nullptr, true, 200},
  };
  // The expectations are not fatal, so one wrong row does not hide the rows after it; the message
  // names the row.
  for (const auto& c : cases)
    EXPECT_EQ(statusOf(c.method, c.path, c.body, c.signedIn ? token : std::string()), c.status)
        << c.method << " " << c.path << " " << c.body.dump();
  // The counts below rest on this table alone. server_ is reached from a static method and so does
  // not belong to a single test object; another test making the same calls could change them.
  const auto got = server_->call("GET", "/api/dev/orlaine");
  EXPECT_EQ(got["routines"].size(), 1u) << "only the well-formed request was taken";
  EXPECT_EQ(got["weather"].size(), 1u);
  // Of the five sync rows only one is both signed in and well formed.
  EXPECT_EQ(got["syncs"].size(), 1u);
}

}  // namespace
