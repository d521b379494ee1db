/*
 * Exercises how a clipboard picture is offered and then kept quiet for ten minutes once it is
 * dismissed. A dismissal is an id with a time, written as a text row to the preferences and parsed
 * again when a new container builds the notifier, so one test opens several containers over the
 * same preferences. A fake clock moves the time along without waiting. The screenshot scanner and
 * the cache folder are tested apart; the folder is prepared once per process, so its test has to
 * allow for an earlier call.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/media/media_quick_offer.h"
#include "platform/async/clock.h"
#include "platform/state/state.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

std::int64_t ms(const platform::Clock& c) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(c.wallNow().time_since_epoch()).count();
}

}  // namespace

// Each row is an id, a bar and a time in milliseconds. The split is at the last bar because an id
// may contain bars itself, as a|b does. Rows with an empty id, no time, no bar or a time that is
// not wholly digits are dropped.
TEST(MediaQuickOfferRules, DismissedRowsSplitAtTheLastBarAndLastTenMinutes) {
  const std::int64_t t = 1'700'000'000'000;
  const std::vector<std::string> rows = {
      "clip:/a.png|" + std::to_string(t),
      "a|b|" + std::to_string(t),
      "|" + std::to_string(t),
      "nothing after|",
      "no bar at all",
      "letters|12x4",
      "future|" + std::to_string(t + 5000),
      "clip:/a.png|" + std::to_string(t - 10),  // a later row replaces the value, not the place
  };
  // At this moment the row stamped t - 10 is exactly 600000 ms old, which still counts; one
  // millisecond more and a row is pruned. A time in the future is kept.
  const DismissedOffers atEdge = parseDismissedOfferRows(rows, t + 600000 - 10);
  EXPECT_EQ(atEdge, (DismissedOffers{{"clip:/a.png", t - 10}, {"a|b", t}, {"future", t + 5000}}));
  EXPECT_EQ(parseDismissedOfferRows({"x|" + std::to_string(t)}, t + 600000).size(), 1u);
  EXPECT_TRUE(parseDismissedOfferRows({"x|" + std::to_string(t)}, t + 600001).empty());
  EXPECT_EQ(encodeDismissedOfferRows(atEdge),
            (std::vector<std::string>{"clip:/a.png|" + std::to_string(t - 10), "a|b|" + std::to_string(t),
                                      "future|" + std::to_string(t + 5000)}));
  EXPECT_EQ(clipboardImageOfferId("/tmp/x.png"), "clip:/tmp/x.png");
  // The limit of 90 is inclusive and works in both directions: 90 flings, 89 does not.
  for (auto [offset, fling] : {std::pair{89.0, false}, {90.0, true}, {-89.9, false}, {-90.0, true}, {0.0, false}})
    EXPECT_EQ(mediaQuickOfferShouldFling(offset), fling) << offset;
}

TEST(MediaQuickOfferNotifier, RemembersDismissalsForTenMinutesAcrossRuns) {
  testsupport::TempDir dir;
  testsupport::ScopedTestPrefs prefs(dir.path());
  platform::ScopedFakeClock clock;
  const auto picture = (dir.path() / "clipboard_paste_1.png").string();
  // The file must really exist, because an offer for a missing one is not shown.
  std::ofstream(picture) << "png";
  const auto other = (dir.path() / "other.png").string();
  std::ofstream(other) << "png";
  {
    platform::state::ProviderContainer c;
    auto& offers = platform::state::notifierOf(c, mediaQuickOfferProvider);
    offers.showClipboardImage("pasted_image.png", (dir.path() / "missing.png").string());
    EXPECT_FALSE(c.read(mediaQuickOfferProvider));  // no file, no offer
    offers.showClipboardImage("pasted_image.png", picture);
    ASSERT_TRUE(c.read(mediaQuickOfferProvider));
    const MediaQuickOffer shown = *c.read(mediaQuickOfferProvider);
    EXPECT_EQ(shown.id, "clip:" + picture);
    EXPECT_EQ(shown.displayName, "pasted_image.png");
    // Another offer dismissed only records it; the one shown stays.
    platform::blockOn(offers.dismiss(MediaQuickOffer::clipboardImage("other.png", other)));
    EXPECT_EQ(c.read(mediaQuickOfferProvider), shown);
    // A missing file hides it without remembering: it may come back.
    offers.hideMissingFile(shown);
    EXPECT_FALSE(c.read(mediaQuickOfferProvider));
    offers.showClipboardImage("pasted_image.png", picture);
    ASSERT_TRUE(c.read(mediaQuickOfferProvider));
    // Dismissing the offer on display both hides it and records its id with the current time,
    // which is minute zero for the steps below.
    platform::blockOn(offers.dismiss(shown));
    EXPECT_FALSE(c.read(mediaQuickOfferProvider));
    clock.advance(5min);
    // Five minutes later the same picture is still held back.
    offers.showClipboardImage("pasted_image.png", picture);
    EXPECT_FALSE(c.read(mediaQuickOfferProvider));
  }
  const auto stored = prefs.prefs().getStringList("media_quick_offer_dismissed");
  ASSERT_TRUE(stored);
  // Both dismissals are stored, the other picture's too, although it was never on display.
  EXPECT_EQ(stored->size(), 2u);
  {
    // The next run reads the rows: still within ten minutes.
    clock.advance(4min);
    // A new container has no memory of the first one, so the dismissal can only come from the
    // stored rows. It is nine minutes old here.
    platform::state::ProviderContainer c;
    auto& offers = platform::state::notifierOf(c, mediaQuickOfferProvider);
    offers.showClipboardImage("pasted_image.png", picture);
    EXPECT_FALSE(c.read(mediaQuickOfferProvider));
  }
  {
    // Past ten minutes the load prunes it and the same picture is offered again.
    clock.advance(1min + 1ms);
    // The clock now stands at ten minutes and one millisecond, just past the limit.
    platform::state::ProviderContainer c;
    auto& offers = platform::state::notifierOf(c, mediaQuickOfferProvider);
    EXPECT_TRUE(offers.dismissed().empty());
    offers.showClipboardImage("pasted_image.png", picture);
    EXPECT_TRUE(c.read(mediaQuickOfferProvider));
  }
  EXPECT_GT(ms(clock), 0);
}

TEST(RecentScreenshotScanner, CountsUsersAndDefersScansWhileTheKeyboardHostIsBound) {
  platform::state::ProviderContainer c;
  auto& scanner = platform::state::notifierOf(c, recentScreenshotScannerProvider);
  scanner.start();
  scanner.start();
  scanner.stop();
  scanner.stop();
  EXPECT_EQ(scanner.users(), 0);
  // One stop too many must not push the count below zero, or the next start would only bring it
  // back to zero.
  scanner.stop();
  EXPECT_EQ(scanner.users(), 0);
  auto& host = platform::state::notifierOf(c, inAppKeyboardHostBoundProvider);
  host.setBound(true);
  // While the keyboard host is bound, the scan is only noted as pending and not run.
  scanner.scan();
  EXPECT_TRUE(scanner.scanPending());
  host.setBound(false);
  // The release is handled on the main context, so its queue has to be drained before the pending
  // flag is checked.
  platform::drainMainContext();
  EXPECT_FALSE(scanner.scanPending());
  EXPECT_FALSE(c.read(recentScreenshotScannerProvider));
}

TEST(MediaQuickOfferCache, TheFolderIsWipedOncePerRun) {
  const auto dir = std::filesystem::temp_directory_path() / "media_quick_offer";
  // Another test in the same process may already have prepared the folder, and then it need not be
  // empty; emptiness is checked only if this is the first call.
  const bool first = !MediaQuickOfferCache::preparedForTesting();
  MediaQuickOfferCache::prepareOnAppStart();
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  if (first) {
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
  std::ofstream(dir / "kept.png") << "x";
  MediaQuickOfferCache::prepareOnAppStart();
  EXPECT_TRUE(std::filesystem::exists(dir / "kept.png"));  // a second call starts no wipe
  // The marker is removed by hand because the folder lies in the system's temporary directory and
  // outlives the test.
  std::filesystem::remove(dir / "kept.png");
}
