// The journal view notifier over the real store: the save queue collapses edits of one item,
// a deletion wins over queued saves, realtime events coalesce into one refresh, and a save from
// a copy that another device has replaced never overwrites the newer edit.
#include "application/core/journal/journal_notifier.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/async/clock.h"
#include "support/log_capture.h"
#include "tests/application/core/journal/journal_device.h"
#include "tests/platform/socketio/pump.h"

namespace vantrel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct JournalNotifierTest : ::testing::Test {
  testsupport::JournalDevice dev{nullptr};  // signed out: every sync fails at once and is only counted
  platform::StreamController<json> events;
  JournalNotifier notifier{dev.repo, dev.sync};

  void SetUp() override { dev.run(notifier.build(events.stream())); }
  // The store outlives the work it was given, as the providers keep it.
  void TearDown() override { EXPECT_TRUE(testsupport::pumpUntil([&] { return !dev.sync->running(); })); testsupport::pumpUntilIdle(); }
  JournalItem create(JournalKind kind) { return dev.run(notifier.createItem(kind)); }
};

TEST_F(JournalNotifierTest, TenQuickSavesWhileTheFirstIsWrittenGiveTwoWrites) {
  JournalItem item = create(JournalKind::note);
  int writes = 0;  // every write of the queue shows its version in the view
  auto sub = notifier.changes().listen([&](const JournalNotifier::State& s) {
    if (s.view && s.view->find(item.localId) && !s.view->find(item.localId)->body.empty()) ++writes;
  });
  std::vector<platform::Task<bool>> saves;
  for (int i = 0; i < 10; ++i) {
    JournalItem v = item;
    v.body = "version " + std::to_string(i);
    saves.push_back(notifier.saveItem(v));
  }
  for (auto& s : saves) EXPECT_TRUE(dev.run(std::move(s)));
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(dev.view().find(item.localId)->body, "version 9");
  EXPECT_EQ(notifier.state().view->find(item.localId)->body, "version 9");
}

TEST_F(JournalNotifierTest, ADeletionWinsOverSavesQueuedBeforeIt) {
  JournalItem item = create(JournalKind::checklist);
  JournalItem first = item, queued = item;
  first.title = "first";
  queued.title = "queued";
  auto a = notifier.saveItem(first);
  auto b = notifier.saveItem(queued);
  auto del = notifier.deleteItem(item.localId);
  dev.run(std::move(a));
  dev.run(std::move(b));
  dev.run(std::move(del));
  EXPECT_FALSE(dev.run(notifier.saveItem(queued)));
  auto row = dev.run(dev.db->loadJournalItem(item.localId));
  EXPECT_TRUE(row->deleted);
  EXPECT_NE(row->title, "queued");
  EXPECT_FALSE(notifier.state().view->find(item.localId));
}

TEST_F(JournalNotifierTest, EventsOfABurstGiveOneRefresh400msAfterTheLast) {
  platform::ScopedFakeClock clock;
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !dev.sync->running(); }));
  LogCapture log;  // every cycle of this signed-out device fails and says so
  auto cycles = [&] { return log.count("JournalSyncService failed: "); };
  events.add(json::object());
  clock.advance(300ms);
  events.add(json::object());
  clock.advance(399ms);
  EXPECT_EQ(cycles(), 0u);
  clock.advance(1ms);
  EXPECT_EQ(cycles(), 1u);  // a forced sync, also within the back-off
  clock.advance(2s);
  EXPECT_EQ(cycles(), 1u);
}

TEST_F(JournalNotifierTest, ASaveFromAReplacedCopyNeverOverwritesTheNewerEdit) {
  JournalItem item = create(JournalKind::note);
  const int64_t base = item.updatedAtMs;
  // The sync brought another device's newer edit while the editor was open.
  dev.run(dev.repo->markItemSynced(item.localId, "srv", base));
  dev.run(dev.repo->applyRemoteItems(
      {{false, JournalKind::note, item.localId, {.title = "from B", .body = "newer"}, std::string("srv"), base + 60'000}}));
  JournalItem stale = item;
  stale.body = "typed over the old copy";
  EXPECT_FALSE(dev.run(notifier.saveItem(stale, base)));
  auto row = dev.run(dev.db->loadJournalItem(item.localId));
  EXPECT_EQ(row->body, "newer");
  EXPECT_FALSE(row->dirty);
  EXPECT_EQ(notifier.state().view->find(item.localId)->body, "newer");
  // Edited from the newer copy, the save goes through.
  JournalItem fresh = *notifier.state().view->find(item.localId);
  fresh.body = "newer, and mine";
  EXPECT_TRUE(dev.run(notifier.saveItem(fresh, fresh.updatedAtMs)));
  EXPECT_EQ(dev.run(dev.db->loadJournalItem(item.localId))->body, "newer, and mine");
}

TEST_F(JournalNotifierTest, AnEditorsNextSaveAfterThePushOfItsLastGoesThroughWhateverTheWritesDelay) {
  platform::ScopedFakeClock clock;
  JournalItem item = create(JournalKind::checklist);
  JournalItem first = item;
  first.title = "tent";
  auto save = notifier.saveItem(first, item.updatedAtMs);
  clock.advance(7ms);  // the store takes its time with the write
  ASSERT_TRUE(dev.run(std::move(save)));
  const JournalItem shown = *notifier.state().view->find(item.localId);
  const int64_t stored = dev.run(dev.db->loadJournalItem(item.localId))->updatedAtMs;
  EXPECT_EQ(stored, shown.updatedAtMs) << "the view shows the stamp that was stored";
  // The push of the stored row clears its dirty mark; the editor goes on from what it shows.
  dev.run(dev.repo->markItemSynced(item.localId, "srv", stored));
  JournalItem second = shown;
  second.title = "tent, stove";
  clock.advance(5ms);
  EXPECT_TRUE(dev.run(notifier.saveItem(second, shown.updatedAtMs)));
  EXPECT_EQ(dev.run(dev.db->loadJournalItem(item.localId))->title, "tent, stove");
}

TEST_F(JournalNotifierTest, AReloadUnderWayNeverTakesBackAnEditSavedMeanwhile) {
  JournalItem item = create(JournalKind::note);
  // How many main-loop turns a reload takes; the edit then goes in after each of them in turn.
  auto probe = notifier.refresh();
  const int turns = testsupport::turnsUntil([&] { return probe.isDone(); });
  dev.run(std::move(probe));
  ASSERT_GT(turns, 0);
  for (int k = 0; k <= turns; ++k) {
    auto reload = notifier.refresh();
    for (int i = 0; i < k && !reload.isDone(); ++i) g_main_context_iteration(nullptr, TRUE);
    JournalItem edit = *notifier.state().view->find(item.localId);
    edit.body = "edit " + std::to_string(k);
    EXPECT_TRUE(dev.run(notifier.saveItem(edit)));
    dev.run(std::move(reload));
    EXPECT_EQ(notifier.state().view->find(item.localId)->body, edit.body) << "edit after " << k << " turns";
  }
}

TEST_F(JournalNotifierTest, AttachmentsAndProfileArePatchedIntoTheView) {
  JournalItem ticket = create(JournalKind::ticket);
  auto src = dev.dir.path() / "a.png";
  std::ofstream(src) << "png";
  auto a = dev.run(notifier.addAttachment("a.png", ticket.localId, "image/png", src.string()));
  EXPECT_EQ(notifier.state().view->find(ticket.localId)->attachments.back().localId, a.localId);
  dev.run(notifier.addAttachment("b.png", "not-in-view", "image/png", src.string()));
  EXPECT_FALSE(notifier.state().view->find("not-in-view"));
  dev.run(notifier.saveProfile({"+36 1", "Main St", 0, false}));
  EXPECT_EQ(notifier.state().view->profile.phone, "+36 1");
  EXPECT_TRUE(notifier.state().view->profile.dirty);
  EXPECT_GT(notifier.state().view->profile.updatedAtMs, 0);
}

}  // namespace
}  // namespace vantrel
