// Feedback tickets, seen-status privacy, the status poller and sticker packs against the development server.
#include "application/core/data/feedback_tickets_notifier.h"

#include "application/models/common/parse_error.h"

#include <cstdio>
#include <set>

#include "application/core/data/media_bank_notifier.h"
#include "platform/http/client.h"
#include "support/log_capture.h"
#include "support/shared_state_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

class ListStatesTest : public testsupport::SharedStateTest {
 protected:
  vantrel::FeedbackTicketsNotifier& notifier() {
    return platform::state::notifierOf(*container_, vantrel::feedbackTicketsProvider);
  }
  int count(const std::string& id) {
    int n = 0;
    // A provider that has no data yet also gives 0, so a count of 0 means "not listed" only after
    // the list has loaded. The first test waits for that before it counts.
    if (const auto* l = container_->read(vantrel::feedbackTicketsProvider).valueOrNull())
      for (const auto& t : *l) n += t.id == id;
    return n;
  }
};

TEST_F(ListStatesTest, ATicketPushedBeforeCreateReturnsIsListedOnce) {
  signIn();
  ASSERT_TRUE(waitForValue(vantrel::feedbackTicketsProvider).hasData());
  // With this switch on, the server sends the ticket's push before it answers the create request.
  // The notifier then meets the same ticket twice, first from the push and then from the answer,
  // and has to recognise it by its id.
  server_->call("POST", "/api/dev/state-faults", {{"feedbackPushFirst", true}});
  auto created = platform::blockOn(notifier().create("bug", "The list\n\tshows  twice"));
  server_->call("POST", "/api/dev/state-faults", {{"feedbackPushFirst", false}});
  // Without this wait the count could be taken before a second copy had its chance to appear.
  ASSERT_TRUE(pumpUntilDelivered());  // the ticket's push has been handled
  EXPECT_EQ(count(created.id), 1);
  // A run of white space becomes one blank: the newline with its tab, and the two blanks before
  // "twice".
  EXPECT_EQ(created.listTitle(), "The list shows twice");
  EXPECT_EQ(container_->read(vantrel::feedbackTicketsProvider).valueOrNull()->front().id, created.id);

  // Resolve with an empty version, reopen, delete: the list follows in place.
  auto resolved = platform::blockOn(notifier().resolve(created.id, ""));
  EXPECT_FALSE(resolved.isOpen());
  // An empty version string is treated as no version, so the resolved ticket carries no value
  // instead of an empty one.
  EXPECT_FALSE(resolved.resolvedBuildVersion.has_value());
  EXPECT_TRUE(platform::blockOn(notifier().reopen(created.id)).isOpen());
  EXPECT_EQ(count(created.id), 1);
  platform::blockOn(notifier().deleteTicket(created.id));
  EXPECT_EQ(count(created.id), 0);
  notifier().onChanged({{"deleted", true}, {"ticketId", "t_unknown"}});  // changes nothing
}

TEST(FeedbackTicket, DefaultsAndListTitle) {
  json j = {{"id", "t1"}, {"userId", "u1"}, {"kind", "bug"}, {"body", std::string(91, 'a')},
            {"createdAt", "2026-01-01T00:00:00Z"}, {"updatedAt", "2026-01-01T00:00:00Z"}};
  auto t = vantrel::FeedbackTicket::fromJson(j);
  EXPECT_EQ(t.authorName, "Unknown");
  EXPECT_TRUE(t.isOpen());
  // The title is cut only when the text is longer than 90 letters: 91 letters become the first 87
  // and an ellipsis, while the 90 below stay whole.
  EXPECT_EQ(t.listTitle(), std::string(87, 'a') + "…");
  j["body"] = std::string(90, 'b');
  EXPECT_EQ(vantrel::FeedbackTicket::fromJson(j).listTitle(), std::string(90, 'b'));
  // A summary takes the place of the body as the title, and is trimmed first.
  j["summary"] = "  Short  ";
  EXPECT_EQ(vantrel::FeedbackTicket::fromJson(j).listTitle(), "Short");
  // A missing author name has a default, but a missing update time makes the whole ticket
  // unreadable.
  j.erase("updatedAt");
  EXPECT_THROW(vantrel::FeedbackTicket::fromJson(j), vantrel::ParseError);
}

}  // namespace

#include "application/core/data/privacy_settings_notifier.h"

namespace {

TEST_F(ListStatesTest, PrivacySetIsTheServersAnswer) {
  signIn("demo1@example.com", false);
  const std::string other = userIdOf("demo2@example.com", token_);
  auto& privacy = platform::state::notifierOf(*container_, vantrel::privacySettingsProvider);
  ASSERT_TRUE(waitForValue(vantrel::privacySettingsProvider).hasData());
  platform::blockOn(privacy.setHideSeenFrom(other, true));
  EXPECT_EQ(container_->read(vantrel::privacySettingsProvider).valueOrNull()->count(other), 1u);
  platform::blockOn(privacy.setHideSeenFrom(other, false));
  EXPECT_EQ(container_->read(vantrel::privacySettingsProvider).valueOrNull()->count(other), 0u);
  // The server refuses an unknown user, and blockOn passes that failure on to the caller as an
  // exception.
  EXPECT_THROW(platform::blockOn(privacy.setHideSeenFrom("u_missing", true)), vantrel::ApiException);
}

}  // namespace

#include "application/core/data/stats_providers.h"

namespace {

// The count comes from the server's own log and goes by path alone. The log keeps growing, so
// callers compare with a count taken earlier and not with a fixed number.
int requestsTo(testsupport::DevServer& server, const std::string& path) {
  const auto log = server.call("GET", "/api/dev/requests");
  int n = 0;
  for (const auto& r : log["requests"]) n += r["path"] == path;
  return n;
}

TEST_F(ListStatesTest, StatusPollerKeepsTheLastValueAndStopsWhenUnwatched) {
  signIn("demo1@example.com", false);
  platform::ScopedFakeClock clock;
  // The wall time starts from the real one. From here on the clock moves only when the test
  // advances it, so one kPeriod means one poll.
  clock.setWallNow(std::chrono::system_clock::now());
  std::vector<int> seen;
  auto sub = container_->listen(
      vantrel::serverStatusProvider,
      [&](const auto*, const platform::state::AsyncValue<json>& v) {
        // Loading and error states without data are left out. A status without a sequence would be
        // recorded as -1.
        if (v.hasData()) seen.push_back(v.valueOrNull()->value("sequence", -1));
      },
      true);
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
  // One period on the clock: the poller asks once, and its answer (or failure) is handled.
  auto poll = [&] {
    // The count is taken before the clock moves. The first wait sees the request reach the server
    // and the second sees the client finish with it. The second alone could pass before the
    // request had left, and the first alone could pass before the answer was handled.
    const int asked = requestsTo(*server_, "/api/status");
    clock.advance(vantrel::PollerNotifier::kPeriod);
    return pumpUntil([&] { return requestsTo(*server_, "/api/status") == asked + 1; }) &&
           pumpUntil([] { return platform::http::exchangesInFlight() == 0; });
  };
  ASSERT_TRUE(poll());
  ASSERT_EQ(seen.size(), 2u);
  // One failure is ordered, so the next poll fails and the one after it succeeds. `seen` stays at
  // two entries through the failure, and the third entry must carry a higher sequence than the
  // second.
  server_->call("POST", "/api/dev/state-faults", {{"statusFailures", 1}});
  // The failed poll shows the last value again (an equal value: no change), then polling goes on.
  ASSERT_TRUE(poll());
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(container_->read(vantrel::serverStatusProvider).hasData());
  ASSERT_TRUE(poll());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_GT(seen[2], seen[1]);
  sub.cancel();
  // Work still under way is finished before `before` is taken, so a request sent ahead of the
  // cancel is not mistaken for a later poll.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  const int before = requestsTo(*server_, "/api/status");
  // Half a second more than a period is enough for a poll to come due if a timer had outlived the
  // last listener.
  clock.advance(vantrel::PollerNotifier::kPeriod + 500ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(platform::http::exchangesInFlight(), 0u);
  EXPECT_EQ(requestsTo(*server_, "/api/status"), before);

  // The page goes while the first answer is on its way: the poller is gone when it comes, and
  // nothing polls after it (this read freed memory before).
  server_->call("POST", "/api/dev/stats", {{"delayMs", 400}});
  auto brief = container_->listen(vantrel::serverStatusProvider, [](const auto*, const auto&) {}, true);
  // The server has logged the request but holds its answer for 400 ms, so the cancel that follows
  // falls between the two.
  ASSERT_TRUE(pumpUntil([&] { return requestsTo(*server_, "/api/status") == before + 1; }));
  brief.cancel();
  ASSERT_TRUE(pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // Two periods pass after the late answer. If handling that answer had set a new timer, the count
  // would go beyond before + 1.
  clock.advance(2 * vantrel::PollerNotifier::kPeriod);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(requestsTo(*server_, "/api/status"), before + 1);
  server_->call("POST", "/api/dev/stats", {{"reset", true}});
}

TEST_F(ListStatesTest, StickerPacksFallBackToTheSnapshot) {
  signIn("demo1@example.com", false);
  // This first load also matters for the next step: the fallback shows the packs stored while the
  // server still answered properly.
  const auto& online = waitForValue(vantrel::stickerPacksProvider);
  ASSERT_TRUE(online.hasData());
  EXPECT_EQ(online.valueOrNull()->size(), 2u);
  // A broken answer gives the stored packs.
  server_->call("POST", "/api/dev/state-faults", {{"brokenPacks", true}});
  container_->invalidate(vantrel::stickerPacksProvider);
  // Waiting for the end of loading, and not for data, lets an error end the wait too. The check
  // below can then print what went wrong.
  ASSERT_TRUE(pumpUntil([&] { return !container_->read(vantrel::stickerPacksProvider).isLoading(); }));
  const auto& fallback = container_->read(vantrel::stickerPacksProvider);
  if (fallback.hasError()) ADD_FAILURE() << platform::describeException(fallback.errorOrNull());
  ASSERT_TRUE(fallback.hasData());
  EXPECT_EQ(fallback.valueOrNull()->size(), 2u);
  server_->call("POST", "/api/dev/state-faults", {{"brokenPacks", false}});
  // Offline without a snapshot: an empty list, no request.
  platform::blockOn(db_->clear());
  // The store has just been emptied, so the reload finds neither a server nor stored packs. It
  // still has to end with data, an empty list, and not with an error.
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  container_->invalidate(vantrel::stickerPacksProvider);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::stickerPacksProvider).hasData(); }));
  EXPECT_TRUE(container_->read(vantrel::stickerPacksProvider).valueOrNull()->empty());
}

}  // namespace

#include "application/core/data/media_bank_notifier.h"

namespace {

TEST_F(ListStatesTest, MediaBankFollowsUploadsPushesAndDeletes) {
  signIn("demo2@example.com");
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  ASSERT_TRUE(waitForValue(vantrel::mediaBankProvider).hasData());
  // Items the account already holds would upset the exact counts below, so the shelf is emptied
  // first.
  platform::blockOn(bank.deleteAll());
  EXPECT_TRUE(container_->read(vantrel::mediaBankProvider).valueOrNull()->items.empty());

  const auto file = dir_->path() / "note.txt";
  testsupport::writeFile(file, "bank bytes");
  auto item = platform::blockOn(bank.uploadFile(file.string()));
  ASSERT_TRUE(pumpUntilDelivered());  // the `mediabank:changed` push for the same item adds nothing
  ASSERT_EQ(container_->read(vantrel::mediaBankProvider).valueOrNull()->items.size(), 1u);
  EXPECT_EQ(container_->read(vantrel::mediaBankProvider).valueOrNull()->items[0].id, item.id);
  EXPECT_FALSE(container_->read(vantrel::mediaBankProvider).valueOrNull()->hasMore);

  platform::blockOn(bank.deleteMany({}));  // nothing sent
  platform::blockOn(bank.deleteItem(item.id));
  EXPECT_TRUE(container_->read(vantrel::mediaBankProvider).valueOrNull()->items.empty());

  // An upload from elsewhere arrives as a push; an unknown action refreshes.
  server_->call("POST", "/api/dev/push", {{"email", "demo2@example.com"}, {"event", "mediabank:changed"},
                                          {"payload", {{"action", "renamed"}}}});
  // With updateList false the upload does not list its own item. The item can only appear through
  // the server's push or through the refresh that the unknown action set off.
  auto other = platform::blockOn(bank.uploadFile(file.string(), std::string("second.txt"), /*updateList=*/false));
  ASSERT_TRUE(pumpUntil([&] {
    const auto* v = container_->read(vantrel::mediaBankProvider).valueOrNull();
    return v && v->items.size() == 1 && v->items[0].id == other.id;
  }));
  // Only an event is sent here and no delete goes through the bank, so the list has to empty on
  // the word of the event.
  push("mediabank:changed", {{"action", "cleared"}}, "demo2@example.com");
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::mediaBankProvider).valueOrNull()->items.empty(); }));
}

// A page of `n` items "<prefix>0".., newest first, one minute apart from `minute0` back.
std::string mediaBankPage(int n, const std::string& prefix, int minute0 = 0) {
  json items = json::array();
  for (int i = 0; i < n; ++i) {
    const int minute = minute0 + i;
    char at[40];
    std::snprintf(at, sizeof at, "2026-01-01T%02d:%02d:00Z", 20 - minute / 60, 59 - minute % 60);
    items.push_back({{"id", prefix + std::to_string(i)}, {"type", "image"}, {"media", {{"url", "/x"}}}, {"createdAt", at}});
  }
  return json{{"items", items}}.dump();
}

TEST_F(ListStatesTest, MediaBankPagesOf60AndCoalescedRefreshes) {
  signIn("demo2@example.com");
  auto bankRequests = [&] {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"]) n += r["method"] == "GET" && r["path"] == "/api/media-bank";
    return n;
  };
  auto answer = [&](const std::string& body) {
    server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"path", "/api/media-bank"}, {"body", body}});
  };
  // The view is fetched anew on each call, so a check after a refresh or a loadMore looks at the
  // current state and not at an older one.
  auto view = [&] { return container_->read(vantrel::mediaBankProvider).valueOrNull(); };
  // A full page of 60 may have more behind it; 59 is the end.
  answer(mediaBankPage(60, "a"));
  // The prepared page is set before this test first touches the provider, so the first load
  // already receives it.
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  ASSERT_TRUE(waitForValue(vantrel::mediaBankProvider).hasData());
  ASSERT_EQ(view()->items.size(), 60u);
  EXPECT_TRUE(view()->hasMore);
  // An older page that only repeats what is listed ends the paging, and adds nothing twice.
  answer(mediaBankPage(60, "a"));
  // Going by size alone, this full page would promise more. Since it brings no new id, hasMore has
  // to become false, or the same page could be asked for again and again.
  platform::blockOn(bank.loadMore());
  EXPECT_EQ(view()->items.size(), 60u);
  EXPECT_FALSE(view()->hasMore);
  answer(mediaBankPage(59, "b"));
  // A refresh replaces the list where loadMore adds to it: 59 items remain and none of the earlier
  // 60.
  platform::blockOn(bank.refresh());
  EXPECT_EQ(view()->items.size(), 59u);
  EXPECT_FALSE(view()->hasMore);
  answer(mediaBankPage(60, "c"));
  platform::blockOn(bank.refresh());
  ASSERT_TRUE(view()->hasMore);
  // Half known, half new: the known ones are kept once.
  json older = json::parse(mediaBankPage(60, "d", 60));
  // The first 30 items take the ids c30 to c59, which are already listed, and the other 30 keep
  // their new ones. 60 + 30 gives the 90 expected below. The repeated items carry other times than
  // the listed ones, so only the id can match them.
  for (int i = 0; i < 30; ++i) older["items"][i]["id"] = "c" + std::to_string(30 + i);
  answer(older.dump());
  platform::blockOn(bank.loadMore());
  EXPECT_EQ(view()->items.size(), 90u);
  std::set<std::string> ids;
  for (const auto& i : view()->items) ids.insert(i.id);
  EXPECT_EQ(ids.size(), 90u);
  // The page was full and half of it was new, so paging goes on, unlike with the page that held
  // only repeats.
  EXPECT_TRUE(view()->hasMore);

  // Changes the list cannot apply itself refresh it once, 400 ms after the last of a burst.
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  // Pushes still on their way are handled before the count is taken, so that they do not add to
  // the burst.
  ASSERT_TRUE(pumpUntilDelivered());
  const int before = bankRequests();
  // The pushes come at 0, 100, 200, 300 and 400 ms, and the loop ends at 500. If a push did not
  // start the wait again, the first one would cause a request at 400 already.
  for (int i = 0; i < 5; ++i) {
    push("mediabank:changed", {{"action", "renamed"}}, "demo2@example.com");
    ASSERT_TRUE(pumpUntilDelivered());
    clock.advance(100ms);
  }
  // 299 ms more make 799, which is 399 ms after the last push and still too early. The next
  // millisecond completes the 400.
  clock.advance(299ms);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(bankRequests(), before);
  clock.advance(1ms);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return bankRequests() == before + 1; }));
  ASSERT_TRUE(testsupport::pumpUntil([] { return platform::http::exchangesInFlight() == 0; }));
  // A further second shows that the four earlier pushes left no refresh of their own behind.
  clock.advance(1s);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(bankRequests(), before + 1);
  server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
}

// Items of a page that do not read (no media, a time that is none, an id that is a number) are
// skipped and logged; the rest of the shelf shows, a full page still says more may follow, and
// the next page goes on from the oldest item that read.
TEST_F(ListStatesTest, MediaBankSkipsAnItemThatDoesNotReadAndShowsTheRest) {
  signIn("demo2@example.com");
  auto answer = [&](const json& body) {
    server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"path", "/api/media-bank"}, {"body", body.dump()}});
  };
  auto view = [&] { return container_->read(vantrel::mediaBankProvider).valueOrNull(); };
  json first = json::parse(mediaBankPage(60, "a"));
  first["items"][3].erase("media");
  first["items"][10]["createdAt"] = "yesterday";
  // The oldest item is the one paging would normally go on from. With its id unreadable, a58
  // becomes the last item listed.
  first["items"][59]["id"] = 7;  // the page's oldest
  // The capture has to exist before the first load, because the skipped items are logged while the
  // page is being read.
  LogCapture log;
  answer(first);
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  ASSERT_TRUE(waitForValue(vantrel::mediaBankProvider).hasData());
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(view()->error) << *view()->error;
  // 60 items less the three damaged ones, at positions 3, 10 and 59. With a3 gone, a4 moves up to
  // index 3.
  ASSERT_EQ(view()->items.size(), 57u);
  EXPECT_EQ(view()->items[3].id, "a4");
  EXPECT_EQ(view()->items.back().id, "a58");
  // hasMore goes by the 60 items the server sent and not by the 57 that could be read. Otherwise
  // one damaged item would end the paging early.
  EXPECT_TRUE(view()->hasMore) << "the server listed a full page";
  EXPECT_EQ(log.count("media bank items: skipped element"), 3u);
  // The message names the item's position in the page as it was sent. The colon keeps a position
  // such as 30 from matching.
  EXPECT_EQ(log.count("media bank items: skipped element 3:"), 1u);

  json older = json::parse(mediaBankPage(60, "b", 60));
  // A null type makes this item unreadable too, so the older page adds 59 items to the 57, while
  // its full size still leaves hasMore true.
  older["items"][0]["type"] = nullptr;
  answer(older);
  platform::blockOn(bank.loadMore());
  EXPECT_FALSE(view()->error);
  EXPECT_EQ(view()->items.size(), 57u + 59u);
  EXPECT_TRUE(view()->hasMore);
  server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
}

TEST(MediaBankMerge, ExistingItemsWin) {
  auto item = [](const char* id, const char* url) {
    return vantrel::MediaBankItem::fromJson(
        {{"id", id}, {"type", "image"}, {"media", {{"url", url}}}, {"createdAt", "2026-01-01T00:00:00Z"}});
  };
  // Items are matched by id and the first one met is kept. For b the listed "/2" wins over the
  // incoming "/3", and for c, which comes twice in the incoming list, "/4" wins over "/5". Five
  // items become three, in the order a, b, c.
  auto merged = vantrel::mergeUniqueMediaBankItems({item("a", "/1"), item("b", "/2")},
                                                   {item("b", "/3"), item("c", "/4"), item("c", "/5")});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[1].media.url, "/2");
  EXPECT_EQ(merged[2].media.url, "/4");
}

}  // namespace
