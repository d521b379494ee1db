// The prefetch queue's limits: one download at a time, at most 40 waiting (the newest kept), 10
// messages per list, photos up to 3 MiB, no URL twice, nothing while heavy work is held back.
#include "application/core/chat/prefs/media_prefetch.h"

#include <gtest/gtest.h>

#include "application/core/shell/feature_registry.h"
#include "platform/async/async.h"
#include "platform/async/completer.h"

namespace vantrel {
namespace {

// Lives outside the fixture because the guard is registered from a static function, which has no
// fixture object to capture; TearDown puts it back to false.
bool heavyWorkHeld = false;

// Without a size the JSON has no size field at all, which is a case of its own for the size limit.
// The id shapes both addresses: "a" gives /f/a and, with a thumbnail, /t/a.
Message imageMessage(const std::string& id, std::optional<std::int64_t> size = std::nullopt, bool thumb = false,
                     const std::string& type = "image", const std::string& sender = "peer") {
  nlohmann::json media = {{"url", "/f/" + id}};
  if (size) media["size"] = *size;
  if (thumb) media["thumbUrl"] = "/t/" + id;
  return Message::fromJson({{"id", id}, {"conversationId", "c"}, {"senderId", sender}, {"type", type},
                            {"createdAt", "2026-01-01T00:00:00Z"}, {"media", media}});
}

// Replaces the real download with one that ends only when the test says so. Each fetch records its
// URL and hands out the task of a new completer, so a test can look at the queue while a download
// is still running.
class MediaPrefetchLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { featureRegistry().addHeavyWorkGuard([] { return heavyWorkHeld; }); }
  void SetUp() override {
    cached_.clear();
    auto& p = MediaPrefetch::instance();
    p.setFetcher(
        [this](std::shared_ptr<ApiClient>, std::string url) {
          fetched_.push_back(url);
          running_.emplace_back();
          return running_.back().task();
        },
        [](const std::shared_ptr<ApiClient>&, const std::string& url) { return "http://h" + url; },
        [this](const std::shared_ptr<ApiClient>&, const std::string& key) { return cached_.count(key) > 0; });
    p.setEnabled(true);
  }
  // The order matters: switching off first empties the queue, so completing the running fetches
  // starts no new ones. The yield lets them finish before the fetcher, which captures this
  // fixture, is removed from the shared instance.
  void TearDown() override {
    auto& p = MediaPrefetch::instance();
    p.setEnabled(false);
    for (auto& r : running_) r.complete();
    platform::blockOn(platform::yieldToMain());
    p.setFetcher({});
    heavyWorkHeld = false;
  }
  // Completes fetches in the order they started, then yields so that the prefetcher can react and
  // start the next one before the test checks it. With no unfinished fetch recorded, at() throws.
  void finishOne() {
    running_.at(done_++).complete();
    platform::blockOn(platform::yieldToMain());
  }

  std::vector<std::string> fetched_;
  // A deque, so adding a completer leaves the earlier ones where they are.
  std::deque<platform::Completer<void>> running_;
  std::size_t done_ = 0;
  std::set<std::string> cached_;
};

TEST_F(MediaPrefetchLimitsTest, EligibilityAndTheDisplayUrl) {
  using P = MediaPrefetch;
  const std::optional<std::string> me = "me";
  // 3145728 is 3 * 1024 * 1024 and still passes; one byte more is refused. An unknown size is let
  // through.
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("a", 3145728), me), "/f/a");
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("b", 3145729), me), std::nullopt);
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("c"), me), "/f/c");
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("d", 9999999, true), me), "/t/d");  // the thumbnail, whatever the size
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("e", 10, false, "video"), me), std::nullopt);
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("f", 10, true, "video"), me), "/t/f");
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("g", 10, false, "image", "me"), me), std::nullopt);
  EXPECT_EQ(P::prefetchUrlFor(imageMessage("h", 10, false, "file"), me), std::nullopt);
  Message deleted = imageMessage("i");
  deleted.deleted = true;
  EXPECT_FALSE(P::shouldPrefetchMessage(deleted, me));
}

TEST_F(MediaPrefetchLimitsTest, TenPerListOneAtATimeAndNeverTwice) {
  std::vector<Message> page;
  for (int i = 0; i < 30; ++i) {
    page.push_back(imageMessage("p" + std::to_string(i)));
    page.push_back(imageMessage("own" + std::to_string(i), 1, false, "image", "me"));  // never counts
  }
  auto& p = MediaPrefetch::instance();
  // Own messages are skipped without using up the ten: p0 to p9 are taken although they span the
  // first 19 entries of the page. p0 starts at once, which leaves nine waiting.
  p.prefetchMessages(nullptr, page, std::string("me"));
  EXPECT_EQ(fetched_, std::vector<std::string>{"/f/p0"});
  EXPECT_EQ(p.queuedCount(), 9u);
  EXPECT_TRUE(p.isPendingKey("http://h/f/p9"));
  EXPECT_FALSE(p.isPendingKey("http://h/f/p10"));

  p.prefetchUrl(nullptr, "/f/p0");  // in flight
  p.prefetchUrl(nullptr, "/f/p5");  // waiting
  p.prefetchUrl(nullptr, "pending:temp_1");
  cached_.insert("http://h/f/x");
  p.prefetchUrl(nullptr, "/f/x");  // already cached
  EXPECT_EQ(p.queuedCount(), 9u);

  finishOne();
  EXPECT_EQ(fetched_.back(), "/f/p1");
  EXPECT_FALSE(p.isPendingKey("http://h/f/p0"));
  p.prefetchUrl(nullptr, "/f/p0");  // may come again once done
  // p1 left the line to run, leaving eight, and p0 makes nine again.
  EXPECT_EQ(p.queuedCount(), 9u);
}

TEST_F(MediaPrefetchLimitsTest, ABurstKeepsTheNewestFortyWaiting) {
  auto& p = MediaPrefetch::instance();
  // u0 starts at once and u1 to u45 wait, 45 in all; the limit of 40 drops the five oldest, u1 to
  // u5. The rest still run oldest first, so u6 is next.
  for (int i = 0; i < 46; ++i) p.prefetchUrl(nullptr, "/f/u" + std::to_string(i));
  EXPECT_EQ(p.inFlight(), 1u);
  EXPECT_EQ(p.queuedCount(), 40u);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(p.isPendingKey("http://h/f/u" + std::to_string(i))) << i;
  EXPECT_TRUE(p.isPendingKey("http://h/f/u6"));
  finishOne();
  EXPECT_EQ(fetched_.back(), "/f/u6");
  p.prefetchUrl(nullptr, "/f/u1");  // a dropped one may be queued again
  EXPECT_TRUE(p.isPendingKey("http://h/f/u1"));
}

TEST_F(MediaPrefetchLimitsTest, HeldBackWorkAndSwitchingOff) {
  auto& p = MediaPrefetch::instance();
  p.prefetchUrl(nullptr, "/f/a");
  p.prefetchUrl(nullptr, "/f/b");
  heavyWorkHeld = true;
  p.prefetchUrl(nullptr, "/f/c");  // refused while held
  finishOne();                     // the next waits: nothing starts while held
  EXPECT_EQ(fetched_.size(), 1u);
  EXPECT_EQ(p.queuedCount(), 1u);
  heavyWorkHeld = false;
  // Lifting the hold starts nothing by itself. This call queues d behind b, and b, the older one,
  // gets the free slot.
  p.prefetchUrl(nullptr, "/f/d");  // a new entry starts the waiting ones
  EXPECT_EQ(fetched_.back(), "/f/b");

  // Drops the waiting d together with its key, but b is already running and ends only with the
  // finishOne below, which must find nothing to start.
  p.setEnabled(false);
  EXPECT_EQ(p.queuedCount(), 0u);
  EXPECT_FALSE(p.isPendingKey("http://h/f/d"));
  p.setEnabled(true);
  EXPECT_EQ(p.queuedCount(), 0u);  // nothing until new messages come
  finishOne();
  EXPECT_EQ(fetched_.size(), 2u);
}

}  // namespace
}  // namespace vantrel
