// The sync page's snapshot line: ages in whole units, truncated, in both languages.
#include <gtest/gtest.h>

#include "application/core/settings_sync/settings_sync_texts.h"

using namespace vantrel;
using namespace std::chrono;

TEST(SettingsSyncTexts, AgesInWholeUnitsAndTheDeviceInBothLanguages) {
  const Timestamp now = *parseIsoTime("2026-12-18T12:00:00Z");
  struct Case {
    microseconds ago;
    const char* en;
    const char* hu;
  };
  // Most rows sit at the edge of a unit: 59 seconds is still "Just now" and 60 is the first
  // minute, while 59 minutes and 59 seconds stays 59 because nothing rounds up. The negative age
  // is a time five minutes in the future, which also reads "Just now". The last row is one second
  // short of a week.
  const Case cases[] = {
      {-minutes(5), "Just now", "Épp most"},
      {seconds(59), "Just now", "Épp most"},
      {seconds(60), "1 minutes ago", "1 perce"},
      {minutes(59) + seconds(59), "59 minutes ago", "59 perce"},
      {hours(1), "1 hours ago", "1 órája"},
      {hours(23) + minutes(59), "23 hours ago", "23 órája"},
      {hours(24), "1 days ago", "1 napja"},
      {hours(24 * 7) - seconds(1), "6 days ago", "6 napja"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsSyncSnapshotTimeText(now - c.ago, now, false), c.en) << c.en;
    EXPECT_EQ(settingsSyncSnapshotTimeText(now - c.ago, now, true), c.hu) << c.hu;
  }
  EXPECT_EQ(settingsSyncSnapshotLine(now, now, "laptop (Linux)", false), "Just now from laptop (Linux)");
  EXPECT_EQ(settingsSyncSnapshotLine(now, now, "laptop (Linux)", true), "Épp most — laptop (Linux)");
  // A week and more: the date with the 24-hour time.
  const auto old = settingsSyncSnapshotTimeText(now - hours(24 * 30), now, false);
  // Thirty days earlier is 18 November, so the year holds in any time zone. The rest of the format
  // is left open.
  EXPECT_NE(old.find("2026"), std::string::npos) << old;
  EXPECT_NE(old.find(':'), std::string::npos) << old;
}
