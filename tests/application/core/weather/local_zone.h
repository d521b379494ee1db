#pragma once
// A fixed local time zone for the wall-clock rules (central European, with summer time), and
// times built from local wall-clock parts in it.
#include <cstdlib>
#include <ctime>
#include <string>

#include "application/models/common/json_time.h"

namespace testsupport {

class ScopedLocalZone {
 public:
  explicit ScopedLocalZone(const char* zone = "CET-1CEST,M3.5.0,M10.5.0/3") {
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedLocalZone() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

inline vantrel::Timestamp localTime(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return vantrel::Timestamp(std::chrono::seconds(std::mktime(&tm))) + std::chrono::milliseconds(ms);
}

}  // namespace testsupport
