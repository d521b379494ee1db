#include "application/core/pet_health/vetrane_date_format_icu.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

extern "C" __attribute__((visibility("default"))) std::size_t vantrel_format_date_skeleton(
    std::int64_t epochMs, const char* skeleton, const char* locale, const char* zone, char* out,
    std::size_t capacity) {
  // A pattern generator costs milliseconds to make: one formatter per skeleton and locale, kept
  // for the process.
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formats;
  auto& fmt = formats[{skeleton, locale}];
  if (!fmt) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(loc, status));
    if (U_FAILURE(status)) return 0;
    const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return 0;
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
    if (U_FAILURE(status)) return 0;
    fmt = std::move(made);
  }
  // The zone as it is now, so a test or the user changing it is followed.
  std::unique_ptr<icu::TimeZone> named;
  if (zone && *zone) {
    named.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    if (*named == icu::TimeZone::getUnknown()) named.reset();
  }
  fmt->adoptTimeZone(named ? named.release() : icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString text;
  fmt->format(static_cast<UDate>(epochMs), text);
  std::string utf8;
  text.toUTF8String(utf8);
  std::memcpy(out, utf8.data(), std::min(utf8.size(), capacity));
  return utf8.size();
}
