// The history page's pure rules: the age of a look, the purposes' labels and icons, and the
// pastel each purpose keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "application/core/shell/time_format.h"
#include "application/screens/assistant/orlaine_location_peeks_screen.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

class OrlainePeeksRules : public ::testing::Test {
 protected:
  // A look from earlier the same day is shown as a clock time, so the expected texts hold only in
  // a fixed zone.
  void SetUp() override { setLocalTimeZoneForTesting("UTC"); }
  void TearDown() override { setLocalTimeZoneForTesting(""); }
};

TEST_F(OrlainePeeksRules, AgesReadFromJustNowToTheDate) {
  const Timestamp now = *parseIsoTime("2026-05-10T12:00:00Z");
  struct Case {
    Timestamp::duration age;
    const char* en;
    const char* hu;
  };
  // The cases walk the thresholds. A look five minutes in the future and one of 90 s both count as
  // just now, and minutes start at 2. Three hours before 12:00 shows the clock time 09:00. Six
  // days is still a count, while eight days before 10 May shows the date, 2 May.
  for (const Case& c : {Case{-5min, "Just now", "Épp most"}, Case{90s, "Just now", "Épp most"},
                        Case{2min, "2m", "2m"}, Case{59min, "59m", "59m"}, Case{3h, "09:00", "9:00"},
                        Case{6 * 24h, "6d", "6d"}, Case{8 * 24h, "May 2", "máj. 2."}}) {
    EXPECT_EQ(orlainePeekAgeText(now, now - c.age, "en"), c.en) << c.en;
    EXPECT_EQ(orlainePeekAgeText(now, now - c.age, "hu"), c.hu) << c.hu;
  }
}

TEST_F(OrlainePeeksRules, PurposesHaveTheirLabelsAndEveryOtherIsASync) {
  struct Case {
    const char* purpose;
    const char* en;
    const char* hu;
  };
  // Purposes are matched by exact case: "Weather" with a capital is unknown and falls back to
  // Sync, as the empty purpose does.
  for (const Case& c : {Case{"weather", "Weather", "Időjárás"}, Case{"avatar", "Outfit", "Öltözék"},
                        Case{"nearby", "Nearby", "Közeli helyek"}, Case{"sync", "Sync", "Szinkron"},
                        Case{"Weather", "Sync", "Szinkron"}, Case{"", "Sync", "Szinkron"}}) {
    EXPECT_EQ(orlainePeekPurposeLook(c.purpose, false).label, c.en) << c.purpose;
    EXPECT_EQ(orlainePeekPurposeLook(c.purpose, true).label, c.hu) << c.purpose;
  }
  EXPECT_STREQ(orlainePeekPurposeLook("other", false).icon, orlainePeekPurposeLook("sync", false).icon);
  std::set<unsigned> tints;
  for (const char* p : {"weather", "avatar", "nearby", "sync", "a", "b", "c", "d", "e", "f"}) {
    // The second call passes a fresh copy of the string, so the tint must come from the text and
    // not from its address.
    EXPECT_EQ(orlainePeekPurposeTint(p), orlainePeekPurposeTint(std::string(p))) << "stable";
    tints.insert(orlainePeekPurposeTint(p));
  }
  // Ten purposes share five colours, so repeats are expected. The test asks only that each tint is
  // in the palette and that more than one is used.
  const std::set<unsigned> palette = {0xFFEDE9FF, 0xFFE6F7F2, 0xFFFDEAF2, 0xFFFFF3E0, 0xFFE8F2FE};
  for (unsigned t : tints) EXPECT_TRUE(palette.contains(t)) << std::hex << t;
  EXPECT_GT(tints.size(), 1u) << "purposes spread over the palette";
}

}  // namespace
