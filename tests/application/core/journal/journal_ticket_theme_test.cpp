// The ticket category theme: one style and label per category, and the ticket time's text.
#include "application/core/journal/journal_ticket_theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace vantrel {
namespace {

// The process time zone set for the object's lifetime.
class ScopedTimeZone {
 public:
  // The constructor keeps the previous TZ in `old_` before replacing it. The text is copied
  // because the pointer from `getenv` may stop being valid once `setenv` runs.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // `tzset` makes the C library take up the changed variable; `localtime_r`, for one, need not
    // reread TZ by itself.
    tzset();
  }
  ~ScopedTimeZone() {
    // An empty `old_` means there is nothing to put back, so the variable is removed.
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

TEST(TicketTheme, DatesAreWrittenInLocalTimeWithEnglishNames) {
  ScopedTimeZone utc("UTC");
  EXPECT_EQ(formatTicketDate(0), "Thu, 1 Jan 1970 \u00b7 00:00");
  EXPECT_EQ(formatTicketDate(1767618300000), "Mon, 5 Jan 2026 \u00b7 13:05");  // 13:05 UTC
  // The hour is padded to two digits, the day of the month is not.
  EXPECT_EQ(formatTicketDate(1769936700000), "Sun, 1 Feb 2026 \u00b7 09:05");
  // Nested on purpose: `budapest` is destroyed first and puts back "UTC", then `utc` puts back the
  // original zone. The same instant now reads one hour later, 14:05, as Budapest is at UTC+1 in
  // January.
  ScopedTimeZone budapest("Europe/Budapest");
  EXPECT_EQ(formatTicketDate(1767618300000), "Mon, 5 Jan 2026 \u00b7 14:05");
}

TEST(TicketTheme, EveryCategoryHasItsOwnStyleAndLabels) {
  std::set<uint32_t> accents;
  for (TicketCategory c : kTicketCategoryOrder) {
    const auto& s = ticketCategoryStyle(c);
    accents.insert(s.accent);
    EXPECT_EQ(s.gradient[1], s.accent);
    EXPECT_EQ(s.gradient[2], s.deep);
  }
  // A set drops duplicates, so two categories sharing an accent would leave fewer than four
  // entries.
  EXPECT_EQ(accents.size(), 4u);
  EXPECT_EQ(ticketCategoryStyle(TicketCategory::ferry).accent, 0xFF5CCBB4u);
  struct Case {
    TicketCategory c;
    const char* en;
    const char* hu;
  };
  for (const Case& k : {Case{TicketCategory::flight, "Flight", "Repülő"}, Case{TicketCategory::ferry, "Ferry", "Komp"},
                        Case{TicketCategory::train, "Train", "Vonat"}, Case{TicketCategory::other, "Other", "Egyéb"}}) {
    EXPECT_EQ(ticketCategoryLabel(k.c, false), k.en);
    EXPECT_EQ(ticketCategoryLabel(k.c, true), k.hu);
  }
}

}  // namespace
}  // namespace vantrel
