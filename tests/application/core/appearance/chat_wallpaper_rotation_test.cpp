/*
 * Runs the playlist rotation on a fake clock and checks which photo is shown at which second. The
 * Rotation helper stands in for the disk, the server and the chat: its sets of ids answer the
 * lookups and downloads, and its counters record what the rotation asked for. A test creates the
 * fake clock first, then the helper, and calls draw() to start things off. After that it advances
 * the clock by whole or partial intervals and reads shown(). Changes to the settings take effect
 * at the next frame, so such a test draws again.
 */
#include <gtest/gtest.h>

#include <set>

#include "application/core/appearance/chat_wallpaper_rotation.h"
#include "platform/async/clock.h"
#include "platform/async/main_context.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// A playlist's photos on a pretend disk and server: `local` are on the device, `served` can be
// downloaded. The chat redraws with the same settings whenever the photo changes.
class Rotation {
 public:
  // The hooks capture this, so the object has to stay where it was built. The rotation pointer is
  // still null while its constructor runs, so redraw can only work after that.
  explicit Rotation(ChatWallpaperSettings s, std::set<std::string> local, std::set<std::string> served)
      : settings(std::move(s)), local(std::move(local)), served(std::move(served)) {
    rotation = std::make_unique<ChatWallpaperRotation>(
        ChatWallpaperRotationHooks{
            .localPath = [this](const std::string& id) -> std::optional<std::string> {
              // this-> is needed because the constructor parameter has the same name and is not
              // captured.
              if (!this->local.count(id)) return std::nullopt;
              return "/w/" + id;
            },
            .ensure = [this](std::string id) { return ensure(std::move(id)); },
            .prefetch = [this](std::vector<std::string> ids) { return prefetch(std::move(ids)); },
            .remember = [this](const std::string& id) { remembered.push_back(id); },
            .redraw = [this] { last = rotation->frame(settings); },
        },
        true);
  }
  // Counts attempts, not successes: an id that is already local or cannot be served adds one too.
  // A served id becomes local, so later lookups find it.
  platform::Task<std::optional<std::string>> ensure(std::string id) {
    ++downloads[id];
    if (!local.count(id) && served.count(id)) local.insert(id);
    if (!local.count(id)) co_return std::nullopt;
    co_return "/w/" + id;
  }
  // Goes through ensure, so the background pass also adds to downloads. The list is taken by value
  // and so lives in the coroutine across each co_await.
  platform::Task<void> prefetch(std::vector<std::string> ids) {
    ++prefetches;
    for (auto& id : ids) co_await ensure(id);
  }
  // The first frame may have no file yet. Draining runs the queued work, whose redraw hook
  // overwrites last, so the returned frame is the settled one.
  ChatWallpaperRotation::Frame draw() {
    last = rotation->frame(settings);
    platform::drainMainContext();
    return last;
  }
  std::string shown() const { return rotation->shownId().value_or(""); }

  ChatWallpaperSettings settings;
  std::set<std::string> local, served;
  std::map<std::string, int> downloads;
  int prefetches = 0;
  std::vector<std::string> remembered;
  ChatWallpaperRotation::Frame last;
  // Declared last and so destroyed first, while the sets and counters its hooks use still exist.
  std::unique_ptr<ChatWallpaperRotation> rotation;
};

ChatWallpaperSettings playlist(std::vector<std::string> ids, std::optional<std::string> active, bool shuffle = false,
                               std::int64_t seconds = 15) {
  ChatWallpaperSettings s;
  s.playlist = std::move(ids);
  s.activeId = std::move(active);
  s.shuffle = shuffle;
  s.rotateSeconds = seconds;
  return s;
}

}  // namespace

TEST(ChatWallpaperRotation, ASinglePhotoDrawsItsLocalFileAndRunsNoTimer) {
  platform::ScopedFakeClock clock;
  ChatWallpaperSettings s;
  s.activeId = "photo:a/1.png";
  s.localPath = "/w/photo:a/1.png";
  // Both sets are empty, so the file can only come from the localPath in the settings.
  Rotation r(s, {}, {});
  const auto f = r.draw();
  EXPECT_EQ(f.file, "/w/photo:a/1.png");
  EXPECT_EQ(f.key, "photo:a/1.png");
  EXPECT_FALSE(r.rotation->timerRunning());
  clock.advance(3600s);
  EXPECT_TRUE(r.remembered.empty());
}

TEST(ChatWallpaperRotation, APlaylistStartsAtItsActivePhotoOrItsFirstAndTurnsInOrderEachInterval) {
  // An active id that is not in the playlist is treated like none at all: the rotation starts at
  // the first photo.
  struct Case {
    std::optional<std::string> active;
    std::vector<std::string> shownAfterEachTick;  // from the photo first shown
  } cases[] = {
      {std::nullopt, {"p:1", "p:2", "p:3", "p:1"}},
      {"photo:elsewhere/x.png", {"p:1", "p:2", "p:3", "p:1"}},
      {"p:2", {"p:2", "p:3", "p:1", "p:2"}},
  };
  for (const auto& c : cases) {
    platform::ScopedFakeClock clock;
    Rotation r(playlist({"p:1", "p:2", "p:3"}, c.active, false, 20), {}, {"p:1", "p:2", "p:3"});
    // Called without draining, so the result is the frame before any photo has been resolved.
    EXPECT_EQ(r.rotation->frame(r.settings).file, std::nullopt);  // nothing local yet: resolved after the frame
    r.draw();
    EXPECT_EQ(r.shown(), c.shownAfterEachTick[0]);
    EXPECT_EQ(r.last.key, c.shownAfterEachTick[0]);
    EXPECT_TRUE(r.rotation->timerRunning());
    EXPECT_EQ(r.prefetches, 1);  // every photo made local in the background
    for (std::size_t i = 1; i < c.shownAfterEachTick.size(); ++i) {
      // The interval is 20 seconds: 19 must change nothing, and the 20th brings the next photo.
      clock.advance(19s);
      EXPECT_EQ(r.shown(), c.shownAfterEachTick[i - 1]);
      clock.advance(1s);
      EXPECT_EQ(r.shown(), c.shownAfterEachTick[i]) << i;
      EXPECT_EQ(r.remembered.back(), c.shownAfterEachTick[i]);
    }
    // A mere redraw keeps the timer's phase.
    clock.advance(10s);
    // The loop ended on the same photo it began with, so the next is entry 1. It comes after 10 +
    // 10 seconds; a redraw that restarted the timer would put it off to 30.
    r.draw();
    clock.advance(10s);
    EXPECT_EQ(r.shown(), c.shownAfterEachTick[1]);
  }
}

TEST(ChatWallpaperRotation, APhotoThatCannotBeDownloadedIsPassedOverAndTriedAgainEachTick) {
  platform::ScopedFakeClock clock;
  Rotation r(playlist({"p:ok", "p:gone"}, "p:ok"), {}, {"p:ok"});
  r.draw();
  EXPECT_EQ(r.shown(), "p:ok");
  // Taken after draw(), because the prefetch has already tried the missing photo. Each tick then
  // adds exactly one attempt.
  const int before = r.downloads["p:gone"];
  for (int i = 1; i <= 3; ++i) {
    clock.advance(15s);
    EXPECT_EQ(r.shown(), "p:ok");
    EXPECT_EQ(r.downloads["p:gone"], before + i);
  }
  // Nothing else is changed: the retry at the next tick is enough to bring the photo in.
  r.served.insert("p:gone");
  clock.advance(15s);
  EXPECT_EQ(r.shown(), "p:gone");
}

TEST(ChatWallpaperRotation, ShuffleRunsThePlaylistInOrderFirstThenNewOrdersNeverOpeningWithTheLastPhoto) {
  platform::ScopedFakeClock clock;
  const std::vector<std::string> ids{"p:1", "p:2", "p:3", "p:4"};
  Rotation r(playlist(ids, "p:1", true), {ids.begin(), ids.end()}, {});
  r.draw();
  std::vector<std::string> seen{r.shown()};
  // 3 ticks finish the first pass and 48 more make 12 further passes, so seen holds 52 photos, or
  // 13 passes of 4.
  for (int i = 0; i < 3 + 4 * 12; ++i) {
    clock.advance(15s);
    seen.push_back(r.shown());
  }
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4), ids);
  // Pass 1 covers entries 4 to 7. It must hold four different photos, and entry 4 must differ from
  // entry 3, or one photo would stay up for two intervals.
  for (std::size_t pass = 1; pass * 4 + 4 <= seen.size(); ++pass) {
    const std::vector<std::string> cycle(seen.begin() + static_cast<long>(pass * 4), seen.begin() + static_cast<long>(pass * 4 + 4));
    EXPECT_EQ(std::set<std::string>(cycle.begin(), cycle.end()).size(), 4u) << "pass " << pass;
    EXPECT_NE(cycle.front(), seen[pass * 4 - 1]) << "pass " << pass;
  }
}

TEST(ChatWallpaperRotation, ACoveringPageOrTheBackgroundStopsTheTimerAndReturnStartsAFreshOne) {
  platform::ScopedFakeClock clock;
  Rotation r(playlist({"p:1", "p:2"}, "p:1"), {"p:1", "p:2"}, {});
  r.draw();
  // 10 of the 15 seconds are used up before the page is covered. If the rest were kept, the change
  // would come 5 seconds after the return, and the check at 14 would fail.
  clock.advance(10s);
  r.rotation->setRouteVisible(false);
  EXPECT_FALSE(r.rotation->timerRunning());
  clock.advance(60s);
  EXPECT_EQ(r.shown(), "p:1");
  r.rotation->setRouteVisible(true);
  clock.advance(14s);
  EXPECT_EQ(r.shown(), "p:1");  // the first change comes a full interval later
  clock.advance(1s);
  EXPECT_EQ(r.shown(), "p:2");
  // The second switch behaves like the first: no time is made up for the 60 seconds away, and one
  // full interval leads from p:2 back round to p:1.
  r.rotation->setTicksAllowed(false);
  clock.advance(60s);
  EXPECT_EQ(r.shown(), "p:2");
  r.rotation->setTicksAllowed(true);
  clock.advance(15s);
  EXPECT_EQ(r.shown(), "p:1");
}

TEST(ChatWallpaperRotation, ThePhotoLeavingThePlaylistResolvesAgainAndAShrunkPlaylistStopsTheTimer) {
  platform::ScopedFakeClock clock;
  Rotation r(playlist({"p:1", "p:2", "p:3"}, "p:1"), {"p:1", "p:2", "p:3"}, {});
  r.draw();
  clock.advance(15s);
  ASSERT_EQ(r.shown(), "p:2");
  // The shown photo p:2 is dropped while the timer runs, so the rotation cannot simply continue
  // from its place in the list.
  r.settings.playlist = {"p:1", "p:3"};
  r.draw();
  EXPECT_EQ(r.shown(), "p:1");  // back to the active photo
  r.settings.activeId = "p:3";
  // With an empty playlist the rotation acts as for a single photo: the file comes from localPath
  // and shownId follows activeId.
  r.settings.playlist.clear();
  r.settings.localPath = "/w/p:3";
  const auto f = r.draw();
  EXPECT_FALSE(r.rotation->timerRunning());
  EXPECT_EQ(f.file, "/w/p:3");
  clock.advance(60s);
  EXPECT_EQ(r.shown(), "p:3");
}
