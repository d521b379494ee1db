// The bubble row as the chat list uses it: recycling binds without new widgets, plans are cached
// by message and width, and taps, swipes and the collapse toggle do what the bubble promises.
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/label.h>
#include <gtkmm/box.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <stdexcept>

#include "application/widgets/bubbles/bubble_lift_layer.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/message_bubble_row_factory.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/file_cards/file_card_host.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"

using namespace vantrel;

namespace {

BubbleRowInput textRow(std::string id, std::string text, bool mine = false) {
  Message m;
  m.id = std::move(id);
  m.senderId = mine ? "me" : "ana";
  m.type = "text";
  m.text = std::move(text);
  m.createdAt = Timestamp(std::chrono::seconds(1584187200));
  m.encrypted = true;
  m.ciphertext = "x";
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(std::move(m));
  in.isMine = mine;
  in.viewerId = "me";
  return in;
}

class BubbleRowTest : public testsupport::GuiTest {
 protected:
  BubbleRowContext ctx_;
  std::vector<MessageAction> actions_;
  std::vector<std::string> reactions_;
  void SetUp() override {
    GuiTest::SetUp();
    offscreen_ = std::make_unique<Gtk::OffscreenWindow>();  // after GTK is up
    ctx_.images = std::make_shared<BubbleImageStore>(nullptr);
    ctx_.callbacks.onAction = [this](MessageAction a, const Message&) { actions_.push_back(a); };
    ctx_.callbacks.onReact = [this](const std::string&, const std::string& e) { reactions_.push_back(e); };
  }
  MessageBubbleRow& shown(const BubbleRowInput& in) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->bind(in);
    offscreen_->add(*row);
    offscreen_->set_size_request(400, -1);
    offscreen_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return row->get_allocated_width() == 400; }));
    return *row;
  }
  std::unique_ptr<Gtk::OffscreenWindow> offscreen_;
};

BubbleRowInput withMessage(BubbleRowInput in, const std::function<void(Message&)>& change) {
  Message m = *in.message;
  change(m);
  in.message = std::make_shared<const Message>(std::move(m));
  return in;
}

// Rows on a mapped window under the window's overlay host, packed at their own height, with the
// fake clock driving the motion.
class BubbleMotionTest : public BubbleRowTest {
 protected:
  void SetUp() override {
    BubbleRowTest::SetUp();
    host_ = Gtk::make_managed<AppOverlayHost>();  // after GTK is up
    box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    host_->add(*box_);
    window_->add(*host_);
    window_->show_all();
  }
  void TearDown() override {
    if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_enable_animations() = true;
    BubbleRowTest::TearDown();
  }
  MessageBubbleRow& mapped(const BubbleRowInput& in, BubbleMotionInput motion = {}) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->set_size_request(400, -1);
    row->set_halign(Gtk::ALIGN_START);
    row->bind(in, motion);
    box_->pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
    EXPECT_TRUE(testsupport::pumpUntilDone([&] { return row->get_mapped() && row->get_allocated_width() == 400; }));
    return *row;
  }
  static double fullHeight(MessageBubbleRow& row) { return std::ceil(row.layoutAt(400)->height); }
  // Moves the fake clock and lets the next frame lay the rows out.
  bool after(int ms, const std::function<bool()>& done) {
    clock_.advance(std::chrono::milliseconds(ms));
    return testsupport::pumpUntilDone(done);
  }
  Gtk::Box* box_ = nullptr;
  AppOverlayHost* host_ = nullptr;
};

TEST_F(BubbleMotionTest, AFreshRowOpensUpwardOnceAndHistoryOrARecycledRowDoesNot) {
  auto& row = mapped(textRow("n1", "new here"), {.animateEnter = true});
  const double full = fullHeight(row);
  EXPECT_TRUE(row.moving());
  EXPECT_LT(row.get_allocated_height(), full);
  ASSERT_TRUE(after(90, [&] { return row.get_allocated_height() > 0; }));
  EXPECT_LT(row.get_allocated_height(), full);
  ASSERT_TRUE(after(220, [&] { return !row.moving() && row.get_allocated_height() == full; }));
  // Bound again (recycled, or the list rebuilt): it stands at rest.
  row.bind(textRow("h1", "history"), {});
  row.bind(textRow("n1", "new here"), {.animateEnter = true});
  EXPECT_EQ(row.enterProgress(), 1);
  EXPECT_FALSE(row.moving());
  auto& old = mapped(textRow("h2", "older"), {});
  EXPECT_FALSE(old.moving());
  EXPECT_EQ(old.get_allocated_height(), fullHeight(old));
}

TEST_F(BubbleMotionTest, TheNewestIncomingRowStartsInTheTypingSlot) {
  const double slot = chatIncomingOneLineSlotHeight(true, false, ctx_.style.fontSize);
  auto& twoLines = mapped(textRow("t2", "a message long enough to need a second line of text in its bubble, surely"),
                          {.animateEnter = true, .typingSlotHeight = slot});
  ASSERT_GT(fullHeight(twoLines), slot + 2);
  EXPECT_EQ(twoLines.get_allocated_height(), std::ceil(slot));
  // Full height within the first 58 % of the 300 ms.
  ASSERT_TRUE(after(175, [&] { return twoLines.get_allocated_height() == fullHeight(twoLines); }));
  auto& oneLine = mapped(textRow("t1", "hi"), {.animateEnter = true, .typingSlotHeight = slot});
  ASSERT_LE(fullHeight(oneLine), slot + 2);
  EXPECT_EQ(oneLine.get_allocated_height(), fullHeight(oneLine));  // it only fades in
  EXPECT_TRUE(oneLine.moving());
}

TEST_F(BubbleMotionTest, ADeletedRowCrossFadesUnlessAnimationsAreOff) {
  const auto text = textRow("d1", "soon gone\nand its second line\nand a third");
  auto& row = mapped(text);
  const double before = fullHeight(row);
  const auto gone = withMessage(text, [](Message& m) { m.deleted = true; });
  row.bind(gone);
  const double placeholder = fullHeight(row);
  ASSERT_LT(placeholder, before);
  EXPECT_TRUE(row.moving());
  ASSERT_TRUE(after(100, [&] { return row.get_allocated_height() == before; }));  // the height holds until 28 %
  ASSERT_TRUE(after(100, [&] { return row.get_allocated_height() < before && row.get_allocated_height() > placeholder; }));
  ASSERT_TRUE(after(200, [&] { return !row.moving() && row.get_allocated_height() == placeholder; }));
  EXPECT_EQ(row.deleteProgress(), 1);
  // With animations off the placeholder stands at once.
  auto& still = mapped(textRow("d2", "also gone\nsecond line"), {.animationsEnabled = false});
  still.bind(withMessage(still.input(), [](Message& m) { m.deleted = true; }), {.animationsEnabled = false});
  EXPECT_FALSE(still.moving());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return still.get_allocated_height() == fullHeight(still); }));
}

TEST_F(BubbleMotionTest, ARowRecycledMidMotionStopsAndComesBackAtRest) {
  const auto text = textRow("r1", "deleted while scrolling");
  auto& row = mapped(text);
  row.bind(withMessage(text, [](Message& m) { m.deleted = true; }));
  ASSERT_TRUE(row.moving());
  row.set_child_visible(false);  // what the list does to a recycled row
  EXPECT_FALSE(row.moving());
  row.bind(textRow("r2", "another message"));
  row.set_child_visible(true);
  EXPECT_FALSE(row.moving());
  clock_.advance(std::chrono::milliseconds(400));
  row.bind(withMessage(text, [](Message& m) { m.deleted = true; }));
  EXPECT_EQ(row.deleteProgress(), 1);
  EXPECT_FALSE(row.moving());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.get_allocated_height() == fullHeight(row); }));
}

TEST_F(BubbleMotionTest, AnArrivingEffectWaitsForTheRowToSettleAndReplacesTheEntrance) {
  const auto sent = withMessage(textRow("e1", "with a bang", true), [](Message& m) { m.bubbleEffect = "shake"; });
  auto& row = mapped(sent, {.animateEnter = true});
  EXPECT_EQ(row.enterProgress(), 1);  // no slide-in
  EXPECT_EQ(row.get_allocated_height(), fullHeight(row));
  // Three frames, then 120 ms, then 180 ms.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return clock_.nextDue() == std::chrono::milliseconds(120); }));
  clock_.advance(std::chrono::milliseconds(120 + 179));
  EXPECT_FALSE(row.effectPlaying());
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(row.effectPlaying());
  ASSERT_TRUE(after(1000, [&] { return row.effectProgress() > 0.4; }));
  ASSERT_TRUE(after(1200, [&] { return !row.effectPlaying() && row.effectProgress() == 1; }));
  // Bound again with the same inputs, the arrival does not play twice.
  row.bind(textRow("x", "other"));
  row.bind(sent, {.animateEnter = true});
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(clock_.pendingTimers(), 0u);
}

TEST_F(BubbleMotionTest, TapsReplayTheEffectWhenAllowed) {
  const auto failedOwn = withMessage(textRow("f1", "retry me", true), [](Message& m) {
    m.bubbleEffect = "sight";
    m.failed = true;
  });
  auto& row = mapped(failedOwn);
  auto tap = [&] {
    const auto& b = row.layoutAt(400)->bubble;
    row.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  };
  EXPECT_FALSE(row.replayAllowed());  // the tap retries instead
  row.bind(withMessage(failedOwn, [](Message& m) { m.failed = false; }));
  EXPECT_TRUE(row.replayAllowed());
  // Without read-aloud a second tap restarts a play still waiting, and is ignored once it moves.
  tap();
  clock_.advance(std::chrono::milliseconds(100));
  tap();
  clock_.advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(row.effectPlaying());  // the first play's wait was cancelled
  clock_.advance(std::chrono::milliseconds(80));
  ASSERT_TRUE(row.effectPlaying());
  ASSERT_TRUE(after(500, [&] { return row.effectProgress() > 0; }));
  const double progress = row.effectProgress();
  tap();
  clock_.advance(std::chrono::milliseconds(200));
  EXPECT_TRUE(row.effectPlaying());
  EXPECT_GE(row.effectProgress(), progress);
  // With read-aloud the second of two taps 300 ms apart reads instead.
  int reads = 0;
  ctx_.callbacks.onReadAloudTap = [&](const Message&) { ++reads; };
  auto& theirs = mapped(withMessage(textRow("i1", "incoming"), [](Message& m) { m.bubbleEffect = "slap"; }));
  const auto& b = theirs.layoutAt(400)->bubble;
  theirs.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  clock_.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(theirs.effectPlaying());
  theirs.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  EXPECT_EQ(reads, 1);
}

TEST_F(BubbleMotionTest, TheDesktopsReducedMotionStopsEveryMotion) {
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  const auto in = withMessage(textRow("m1", "calm"), [](Message& m) { m.bubbleEffect = "shake"; });
  auto& row = mapped(in, {.animateEnter = true});
  EXPECT_FALSE(row.replayAllowed());
  row.bind(withMessage(in, [](Message& m) { m.deleted = true; }), {.animateEnter = true});
  EXPECT_FALSE(row.moving());
  auto& fresh = mapped(textRow("m2", "new"), {.animateEnter = true});
  EXPECT_FALSE(fresh.moving());
  EXPECT_EQ(fresh.enterProgress(), 1);
}

TEST_F(BubbleMotionTest, AReactionTapRipplesInsideItsStrip) {
  auto in = withMessage(textRow("p1", "liked"), [](Message& m) { m.reactions = {{"bo", "❤️"}}; });
  auto& row = mapped(in);
  const BubbleHit* hit = nullptr;
  for (const auto& h : row.layoutAt(400)->hits)
    if (h.kind == BubbleHit::reaction) hit = &h;
  ASSERT_TRUE(hit);
  EXPECT_GE(hit->ink.w, hit->rect.w);  // the whole pill
  EXPECT_FALSE(row.rippleProgress());
  row.activateAt(hit->rect.x + 2, hit->rect.y + 4);
  EXPECT_EQ(row.rippleProgress(), 0.0);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(after(400, [&] { return !row.rippleProgress(); }));
}

TEST_F(BubbleRowTest, ThePlanCacheKeepsTheRecentPlansWithinItsCapacity) {
  BubbleLayoutCache cache(8);
  const BubbleStyle style;
  std::vector<BubbleRowInput> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back(textRow("m" + std::to_string(i), "message " + std::to_string(i)));
  std::shared_ptr<const BubbleLayout> newest;
  for (const auto& in : inputs) {
    auto plan = cache.get(in, 400, style, false);
    if (&in == &inputs.back()) newest = plan;
    EXPECT_LE(cache.size(), 8u);
  }
  const auto misses = cache.misses();
  EXPECT_EQ(cache.get(inputs.back(), 400, style, false), newest);  // still cached
  EXPECT_EQ(cache.misses(), misses);
  cache.get(inputs.front(), 400, style, false);  // long evicted: planned again
  EXPECT_EQ(cache.misses(), misses + 1);
  // One plan goes per new one, the least recently used: 33..39 and 0 are kept now; with 33 used
  // again, the next new plan pushes out 34 instead.
  cache.get(inputs[33], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 1);
  cache.get(inputs[1], 400, style, false);
  EXPECT_EQ(cache.size(), 8u);
  cache.get(inputs[33], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 2);
  cache.get(inputs[34], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 3);
}

TEST_F(BubbleRowTest, RecycledRowBindsWithoutNewWidgetsAndReusesPlans) {
  std::map<std::string, BubbleRowInput> inputs = {{"a", textRow("a", "first")}, {"b", textRow("b", "second, a bit longer")}};
  MessageBubbleRowFactory factory([&](const std::string& k) -> const BubbleRowInput* { return &inputs.at(k); }, ctx_);
  EXPECT_EQ(factory.kindOf("a"), factory.kindOf("b"));
  auto* row = static_cast<MessageBubbleRow*>(factory.create(0));
  offscreen_->add(*row);
  offscreen_->show_all();
  factory.bind(*row, "a");
  const auto planA = row->layoutAt(400);
  factory.unbind(*row, "a");
  factory.bind(*row, "b");
  const auto planB = row->layoutAt(400);
  EXPECT_NE(planA, planB);
  factory.bind(*row, "a");
  EXPECT_EQ(row->layoutAt(400), planA);  // the cached plan of a at this width
  EXPECT_EQ(ctx_.cache.misses(), 2u);
  // A new copy of the message (an edit) plans again; another width too.
  inputs["a"] = textRow("a", "first, edited");
  factory.bind(*row, "a");
  EXPECT_NE(row->layoutAt(400), planA);
  EXPECT_NE(row->layoutAt(300), row->layoutAt(400));
}

TEST_F(BubbleRowTest, FailedOwnMessageRetriesOnTapAndIncomingNever) {
  auto failed = textRow("f", "did not send", true);
  Message m = *failed.message;
  m.failed = true;
  failed.message = std::make_shared<const Message>(m);
  auto& row = shown(failed);
  const auto& b = row.layoutAt(400)->bubble;
  EXPECT_TRUE(row.activateAt(b.x + 5, b.y + b.h / 2));
  EXPECT_EQ(actions_, std::vector<MessageAction>{MessageAction::retry});
  auto theirs = textRow("g", "incoming", false);
  Message t = *theirs.message;
  t.failed = true;
  theirs.message = std::make_shared<const Message>(t);
  row.bind(theirs);
  const auto& tb = row.layoutAt(400)->bubble;
  row.activateAt(tb.x + 5, tb.y + tb.h / 2);
  EXPECT_EQ(actions_.size(), 1u);
}

TEST_F(BubbleRowTest, LongTextCollapsesAtTwelveLinesAndExpands) {
  std::string text;
  for (int i = 0; i < 13; ++i) text += "line\n";
  text += "last";
  auto& row = shown(textRow("l", text));
  const auto collapsed = row.layoutAt(400);
  ASSERT_TRUE(collapsed->collapsible);
  const BubbleHit* toggle = nullptr;
  for (const auto& h : collapsed->hits)
    if (h.kind == BubbleHit::toggle) toggle = &h;
  ASSERT_TRUE(toggle);
  const double fontLine = 15 * 1.2;
  EXPECT_LE(toggle->rect.y - collapsed->bubble.y, 12 * fontLine + 4 + 8 + 1);
  row.activateAt(toggle->rect.x + 2, toggle->rect.y + 2);
  const auto expanded = row.layoutAt(400);
  EXPECT_GT(expanded->height, collapsed->height + fontLine);
  // Twelve lines exactly never collapse.
  std::string twelve;
  for (int i = 0; i < 11; ++i) twelve += "line\n";
  twelve += "last";
  row.bind(textRow("k", twelve));
  EXPECT_FALSE(row.layoutAt(400)->collapsible);
}

TEST_F(BubbleRowTest, ReactionTapsReactAndLinksAreTapTargets) {
  auto in = textRow("r", "see https://example.org/x. ok");
  Message m = *in.message;
  m.reactions = {{"bo", "🤣"}, {"ana", "❤️"}, {"zed", "🫠"}};
  in.message = std::make_shared<const Message>(m);
  auto& row = shown(in);
  const auto plan = row.layoutAt(400);
  std::vector<std::string> emojis;
  const BubbleHit* link = nullptr;
  for (const auto& h : plan->hits) {
    if (h.kind == BubbleHit::reaction) emojis.push_back(h.value);
    if (h.kind == BubbleHit::link) link = &h;
  }
  EXPECT_EQ(emojis, (std::vector<std::string>{"❤️", "🤣"}));  // fixed order, unknown emoji left out
  ASSERT_TRUE(link);
  EXPECT_EQ(link->value, "https://example.org/x");
  for (const auto& h : plan->hits)
    if (h.kind == BubbleHit::reaction && h.value == "🤣") row.activateAt(h.rect.x + 2, h.rect.y + 4);
  EXPECT_EQ(reactions_, std::vector<std::string>{"🤣"});
}

TEST_F(BubbleRowTest, UnknownKindsAndMissingRecordsFallBackQuietly) {
  for (const char* type : {"contact", "location", "mystery"}) {
    auto in = textRow(std::string("x") + type, "plain words");
    Message m = *in.message;
    m.type = type;
    in.message = std::make_shared<const Message>(m);
    auto plan = layoutBubble(in, 400, ctx_.style, false);
    EXPECT_FALSE(plan->fallback) << type;
    EXPECT_GT(plan->height, 0) << type;
  }
  BubbleRowInput empty;
  auto plan = layoutBubble(empty, 400, ctx_.style, false);
  EXPECT_TRUE(plan->fallback);
}

// The labels under a widget, depth first.
void collectLabels(Gtk::Widget& w, std::vector<std::string>& out) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children()) collectLabels(*child, out);
}

TEST_F(BubbleRowTest, APicturesMenuOpensWithItsDetailLinesOrWithoutThemOnFailure) {
  auto in = textRow("img", "", true);
  Message m = *in.message;
  m.type = "image";
  m.text.reset();
  m.media = MediaInfo{.url = "/media/a.jpg", .width = 640, .height = 480};
  in.message = std::make_shared<const Message>(m);
  int asked = 0;
  bool fail = false;
  ctx_.callbacks.mediaMenuLines = [&](const Message& target) -> platform::Task<std::vector<MessageMenuDetailLine>> {
    ++asked;
    EXPECT_EQ(target.id, "img");
    if (fail) return platform::failedTask<std::vector<MessageMenuDetailLine>>(std::make_exception_ptr(std::runtime_error("x")));
    return platform::readyTask(std::vector<MessageMenuDetailLine>{
        {"Dimensions", "640 × 480", "image-x-generic-symbolic", true}, {"Camera", "Pixel 9", "camera-photo-symbolic", false}});
  };
  auto& row = shown(in);
  const auto& b = row.layoutAt(400)->bubble;
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    fail = failing;
    row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() != nullptr; }));
    std::vector<std::string> labels;
    collectLabels(*row.openMenu(), labels);
    const bool shownLines = std::find(labels.begin(), labels.end(), "640 × 480") != labels.end() &&
                            std::find(labels.begin(), labels.end(), "Pixel 9") != labels.end();
    EXPECT_EQ(shownLines, !failing);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Delete"), labels.end());
    row.openMenu()->dismiss();
    EXPECT_EQ(row.openMenu(), nullptr);
  }
  EXPECT_EQ(asked, 2);
}

class TypingIndicator : public testsupport::GuiTest {};

TEST_F(TypingIndicator, FitsItsSlotWithAndWithoutOutline) {
  for (bool joins : {false, true})
    for (double width : {0.0, 0.5, 1.0}) {
      TypingIndicatorBubble t;
      t.setJoinsAbove(joins);
      if (width > 0) t.setOutline({.enabled = true, .width = width, .color = BubbleOutlineColor::white});
      EXPECT_DOUBLE_EQ(t.rowHeight(), joins ? 39 : 44);
      const auto box = t.bubbleBox();
      EXPECT_GE(box.y, 0);
      EXPECT_LE(box.y + box.h, t.rowHeight());
      EXPECT_DOUBLE_EQ(box.h, 16 + 18 + 2 * width);
    }
}

// A reply reference names a thumbnail address but no media keys: an encrypted quoted picture
// opens through the loaded message's own descriptor, and without it the quote keeps a
// placeholder tile instead of fetching the encrypted blob as a picture.
TEST(ReplyQuoteThumb, EncryptedQuotesOpenOnlyWithTheLoadedDescriptor) {
  auto quoted = [](bool encrypted) {
    Message q;
    q.id = "q1";
    q.senderId = "ana";
    q.type = "image";
    MediaInfo media;
    media.url = "/api/media/file/blob1";
    if (encrypted) {
      media.encryptedFile = true;
      media.fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=";
      media.fileNonce = "Tm9uY2VOb25jZU5v";
    }
    q.media = media;
    return std::make_shared<const Message>(q);
  };
  enum class Shows { picture, decrypted, placeholder };
  struct Case {
    const char* what;
    std::string thumbUrl;
    bool e2eChat;
    MessagePtr loaded;
    Shows shows;
  } cases[] = {
      {"a clear chat's quote", "/api/media/file/blob1", false, nullptr, Shows::picture},
      {"an encrypted chat's quote, its message loaded", "/api/media/file/blob1", true, quoted(true), Shows::decrypted},
      {"an encrypted chat's quote, its message not loaded", "/api/media/file/blob1", true, nullptr, Shows::placeholder},
      {"an address that looks encrypted", "/api/media/file/x.enc", false, nullptr, Shows::placeholder},
      {"a clear picture loaded in an encrypted chat", "/api/media/file/blob1", true, quoted(false), Shows::picture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Message m;
    m.id = "r1";
    m.senderId = "ben";
    m.type = "text";
    m.text = "look";
    m.createdAt = Timestamp(std::chrono::seconds(1584187200));
    ReplyRef ref;
    ref.messageId = "q1";
    ref.senderId = "ana";
    ref.preview = "Photo";
    ref.type = "image";
    ref.thumbUrl = c.thumbUrl;
    m.replyTo = ref;
    BubbleRowInput in;
    in.message = std::make_shared<const Message>(m);
    in.viewerId = "me";
    in.isE2eConversation = c.e2eChat;
    in.replyMessage = c.loaded;
    const auto plan = layoutBubble(in, 400, BubbleStyle{}, false);
    const BubblePaintOp* image = nullptr;
    bool tile = false;
    for (const auto& op : plan->ops) {
      if (op.rect.w != 24 || op.rect.h != 24) continue;
      if (op.kind == BubblePaintOp::image) image = &op;
      if (op.kind == BubblePaintOp::fill) tile = true;
    }
    switch (c.shows) {
      case Shows::picture:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source, c.thumbUrl);
        EXPECT_TRUE(image->imageRequest.e2eMedia.empty());
        break;
      case Shows::decrypted:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source.rfind("e2e|", 0), 0u);
        EXPECT_EQ(MediaInfo::fromJson(nlohmann::json::parse(image->imageRequest.e2eMedia)).fileKey, c.loaded->media->fileKey);
        break;
      case Shows::placeholder:
        EXPECT_EQ(image, nullptr) << image->imageRequest.source;
        EXPECT_TRUE(tile);
        break;
    }
  }
}

}  // namespace

namespace {
BubbleRowInput locationRow(std::string id, bool live, bool endsGroup, bool mine = true) {
  auto in = textRow(std::move(id), "", mine);
  Message m = *in.message;
  m.type = "location";
  m.text.reset();
  m.location = LocationInfo{.lat = 47.4870, .lng = 19.0580, .label = "Central Market Hall"};
  if (live) {
    m.location->isLive = true;
    m.location->sessionId = "s1";
  }
  in.message = std::make_shared<const Message>(std::move(m));
  in.endsGroup = endsGroup;
  return in;
}
}  // namespace

// The media tile of an encrypted message: an envelope that did not open names only its blob's
// address, which nothing here can open, so the tile keeps its idle placeholder and asks for no
// picture; an envelope that opened shows its media, decrypted or (sent plain inside it) as is.
TEST_F(BubbleRowTest, AnEnvelopeThatDidNotOpenKeepsItsMediaPlaceholderWithoutAskingForTheBlob) {
  enum class Shows { placeholder, picture, decrypted };
  struct Case {
    const char* what;
    const char* type;
    MediaInfo media;
    Shows shows;
  } cases[] = {
      {"a picture's unopened envelope", "image", {.url = "/api/media/files/f_a.enc"}, Shows::placeholder},
      {"a video's unopened envelope", "video", {.url = "/api/media/files/f_v.enc"}, Shows::placeholder},
      {"a key without its nonce", "image",
       {.url = "/api/media/files/f_n.enc", .fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U="}, Shows::placeholder},
      {"plain media sent inside an envelope that opened", "image",
       {.url = "/api/media/files/f_p", .mimeType = "image/jpeg", .name = "p.jpg"}, Shows::picture},
      {"encrypted media inside an envelope that opened", "image",
       {.url = "/api/media/files/f_e.enc", .mimeType = "image/jpeg", .fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=",
        .fileNonce = "Tm9uY2VOb25jZU5v"},
       Shows::decrypted},
      {"an unopened video with a cleartext poster", "video",
       {.url = "/api/media/files/f_w.enc", .thumbUrl = "/api/media/files/f_w_poster.jpg"}, Shows::decrypted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = withMessage(textRow("m1", ""), [&](Message& m) {
      m.type = c.type;
      m.text.reset();
      m.media = c.media;
    });
    in.isE2eConversation = true;
    const auto plan = layoutBubble(in, 400, ctx_.style, false);
    const BubblePaintOp* image = nullptr;
    bool icon = false;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::image) image = &op;
      if (op.kind == BubblePaintOp::icon && (op.iconKind == BubbleIcon::album || op.iconKind == BubbleIcon::play)) icon = true;
    }
    switch (c.shows) {
      case Shows::placeholder:
        EXPECT_EQ(image, nullptr) << image->imageRequest.source;
        EXPECT_TRUE(plan->images.empty());
        EXPECT_TRUE(icon) << "the idle placeholder shows its kind";
        break;
      case Shows::picture:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source, c.media.url);
        EXPECT_TRUE(image->imageRequest.e2eMedia.empty());
        break;
      case Shows::decrypted:
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageRequest.source.rfind("e2e|", 0), 0u);
        EXPECT_FALSE(image->imageRequest.e2eMedia.empty());
        break;
    }
  }
}

// A book's reactions overlap its lower edge on the inner side, with the time row below them.
TEST_F(BubbleRowTest, ABooksReactionsOverlapItsLowerEdgeAndTheTimeRowFollows) {
  for (bool mine : {false, true}) {
    auto in = withMessage(textRow("b", "", mine), [](Message& m) {
      m.type = "file";
      m.text.reset();
      m.encrypted = false;
      m.ciphertext.reset();
      m.media = MediaInfo{.url = "/api/media/files/book", .mimeType = "application/epub+zip", .name = "long-way.epub"};
      m.reactions = {{"bo", "❤️"}};
    });
    in.endsGroup = true;
    const auto plan = layoutBubble(in, 400, ctx_.style, false);
    std::optional<BubbleRect> book, strip, time;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::card && op.cardKind == BubbleCard::epubBook) book = op.rect;
      if (op.kind == BubblePaintOp::text && book && op.rect.y > book->y + book->h) time = op.rect;
    }
    for (const auto& h : plan->hits)
      if (h.kind == BubbleHit::reaction) strip = h.rect;
    ASSERT_TRUE(book && strip && time) << (mine ? "own" : "incoming");
    EXPECT_LT(strip->y, book->y + book->h) << "overlaps the book";
    EXPECT_GT(strip->y + strip->h, book->y + book->h);
    // The pill's tap box lies a few pixels inside the strip, which sits 2 in from the inner edge.
    if (mine) EXPECT_NEAR(strip->x, book->x + 2, 8);
    else EXPECT_NEAR(strip->x + strip->w, book->x + book->w - 2, 8);
    EXPECT_GE(time->y, strip->y + strip->h) << "the time row below the reactions";
  }
}

TEST_F(BubbleRowTest, AFramelessLocationPutsItsTimeIntoTheFooterInsteadOfTheExpandMark) {
  struct Case {
    const char* name;
    bool live, endsGroup;
    bool expandMark;
  };
  for (const Case& c : {Case{"static, time due", false, true, false}, Case{"static, inside a group", false, false, true},
                        Case{"live, time due", true, true, false}, Case{"live, inside a group", true, false, true}}) {
    // Another user's share: the user's own running share has its stop control there (below).
    const auto plan = layoutBubble(locationRow("l", c.live, c.endsGroup, !c.live), 400, ctx_.style, false);
    const BubblePaintOp* mark = nullptr;
    std::optional<BubbleRect> time;
    for (const auto& op : plan->ops) {
      if (op.kind == BubblePaintOp::icon && op.iconKind == BubbleIcon::expand) mark = &op;
      // The caption is on the left; a text in the right half is the time row.
      if (op.kind == BubblePaintOp::text && op.rect.x > plan->bubble.x + plan->bubble.w / 2) time = op.rect;
    }
    EXPECT_EQ(mark != nullptr, c.expandMark) << c.name;
    EXPECT_EQ(time.has_value(), !c.expandMark) << c.name;
    if (time) {
      // In the footer's right end, inside the map.
      const auto& b = plan->bubble;
      EXPECT_NEAR(time->x + time->w, b.x + b.w - 8, 30) << c.name;
      EXPECT_GT(time->y, b.y + b.h - 40) << c.name;
      EXPECT_LE(time->y + time->h, b.y + b.h) << c.name;
    }
  }
  // The look, both ways, side by side.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  for (bool ends : {true, false}) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx_);
    row->bind(locationRow(ends ? "a" : "b", false, ends));
    column->pack_start(*row, Gtk::PACK_SHRINK);
  }
  offscreen_->add(*column);
  offscreen_->set_size_request(400, -1);
  offscreen_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*offscreen_));
  auto pixbuf = offscreen_->get_pixbuf();
  ASSERT_TRUE(pixbuf);
  pixbuf->save((testsupport::artifactDir("bubbles") / "location-footer.png").string(), "png");
}

void sendKey(Gtk::Window& window, guint keyval) {
  GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
  e->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  e->key.keyval = keyval;
  // Key bindings (Return activates the focused button) match the hardware key, not the keyval.
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) && n > 0) {
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    e->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  e->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(window.gobj()), e);
  gdk_event_free(e);
}

// A press and release on a widget's own window at (x, y) of that window. The window is held
// for both: a press that closes the widget's layer takes its window away.
void pressOn(Gtk::Widget& w, double x, double y) {
  GdkWindow* window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
  testsupport::sendButton(window, GDK_BUTTON_PRESS, x, y);
  testsupport::sendButton(window, GDK_BUTTON_RELEASE, x, y);
  g_object_unref(window);
}

// A press near the top of the window: the overlay opens on its own layer over the whole window,
// below the pointer and inside the window's edges; Escape closes it without a choice.
TEST_F(BubbleMotionTest, TheActionOverlayOpensOnTheWindowsLayerBelowAPressNearTheTop) {
  window_->resize(520, 900);
  auto& row = mapped(textRow("o1", "hold me", true));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return host_->get_allocated_height() == 900; }));
  const auto& b = row.layoutAt(400)->bubble;
  const double px = b.x + b.w / 2, py = b.y + b.h / 2;
  row.openMenuAt(px, py);
  MessageActionOverlay* menu = row.openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MessageActionOverlay::current(), menu);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->get_mapped() && menu->get_allocated_height() > 100; }));
  // Its layer fills the host, above the chat.
  ASSERT_NE(ModalLayer::top(), nullptr);
  EXPECT_EQ(ModalLayer::top()->get_parent(), host_);
  EXPECT_EQ(ModalLayer::top()->get_allocated_height(), 900);
  EXPECT_EQ(ModalLayer::top()->get_accessible()->get_name(), "Dismiss");
  const auto& at = menu->placement();
  EXPECT_DOUBLE_EQ(at.top, std::lround(py) + 14);
  EXPECT_DOUBLE_EQ(at.left, std::clamp(std::lround(px) - 140.0, 12.0, 520 - 280 - 12.0));
  EXPECT_EQ(menu->get_allocation().get_x(), std::lround(at.left));
  EXPECT_EQ(menu->get_allocation().get_y(), std::lround(at.top));
  EXPECT_EQ(menu->get_allocated_width(), 280);
  // One badge per action, beside its label.
  std::size_t badges = 0;
  testsupport::findWidget<Gtk::DrawingArea>(menu, [&](Gtk::DrawingArea& d) {
    badges += d.get_allocated_width() == 36;
    return false;
  });
  EXPECT_EQ(badges, row.menuFor(*row.input().message, false).size());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->shownProgress() >= 1; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "action-overlay", "bubbles");
  sendKey(*window_, GDK_KEY_Escape);
  EXPECT_EQ(row.openMenu(), nullptr);
  EXPECT_EQ(MessageActionOverlay::current(), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(actions_.empty());
  EXPECT_TRUE(reactions_.empty());
}

// The viewer's own reaction is marked: it grows from the others' size to 1.08 over 140 ms, or is
// marked at once with animations off; a message without it marks none.
TEST_F(BubbleMotionTest, TheChosenReactionGrowsIntoItsMark) {
  window_->resize(520, 900);
  // The scale as it opens (before any frame), then shown.
  auto openOn = [&](MessageBubbleRow& row, double& atOpen) {
    const auto& b = row.layoutAt(400)->bubble;
    row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
    if (!row.openMenu()) return false;
    atOpen = row.openMenu()->activeReactionScale();
    return testsupport::pumpUntilDone([&] { return row.openMenu()->get_mapped(); });
  };
  auto& liked = mapped(withMessage(textRow("r1", "liked"), [](Message& m) {
    m.reactions = {{"ana", quickReactionEmojis().back()}, {"me", quickReactionEmojis().front()}};
  }));
  double atOpen = 0;
  ASSERT_TRUE(openOn(liked, atOpen));
  EXPECT_DOUBLE_EQ(atOpen, 1);
  MessageActionOverlay* menu = liked.openMenu();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return menu->activeReactionScale() >= 1.08; }));
  EXPECT_DOUBLE_EQ(menu->activeReactionScale(), 1.08);
  menu->dismiss();
  EXPECT_EQ(liked.openMenu(), nullptr);

  auto& plain = mapped(textRow("r2", "not liked"));
  ASSERT_TRUE(openOn(plain, atOpen));
  EXPECT_DOUBLE_EQ(plain.openMenu()->activeReactionScale(), 1);
  plain.openMenu()->dismiss();

  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  ASSERT_TRUE(openOn(liked, atOpen));
  EXPECT_DOUBLE_EQ(atOpen, 1.08);
  liked.openMenu()->dismiss();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(reactions_.empty());
}

// Low in the window it opens above the pointer; a tap on the barrier closes it, and a reaction or
// an action (Enter on the focused first row) runs only after the overlay has closed.
TEST_F(BubbleMotionTest, TheActionOverlayAboveAPressClosesOnTheBarrierAndChoosesAfterClosing) {
  window_->resize(520, 1000);
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(-1, 820);
  box_->pack_start(*spacer, Gtk::PACK_SHRINK);
  spacer->show();
  auto& row = mapped(textRow("o2", "hold me too"));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return host_->get_allocated_height() == 1000 && row.get_allocation().get_y() >= 820; }));
  const auto& b = row.layoutAt(400)->bubble;
  const double px = b.x + b.w / 2, py = b.y + b.h / 2;
  const double hostY = row.get_allocation().get_y() + py;
  auto open = [&] {
    row.openMenuAt(px, py);
    EXPECT_NE(row.openMenu(), nullptr);
    // Pressed only once it is on screen: the layer takes input from its first drawn frame on.
    return row.openMenu() && testsupport::pumpUntilDone([&] {
             return row.openMenu()->get_mapped() && row.openMenu()->shownProgress() >= 1;
           }) && testsupport::pumpUntilPainted(*window_);
  };
  ASSERT_TRUE(open());
  const auto at = row.openMenu()->placement();
  EXPECT_DOUBLE_EQ(at.top + at.estimatedHeight + 14, std::lround(hostY));
  // The barrier, outside the content.
  pressOn(*ModalLayer::top(), 4, 4);
  EXPECT_EQ(row.openMenu(), nullptr);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(actions_.empty());
  EXPECT_TRUE(reactions_.empty());

  ASSERT_TRUE(open());
  auto* first = testsupport::findWidget<Gtk::Button>(row.openMenu(), [](Gtk::Button& b) {
    return b.get_accessible()->get_name() == quickReactionEmojis().front();
  });
  ASSERT_NE(first, nullptr);
  first->clicked();
  EXPECT_EQ(row.openMenu(), nullptr);  // closed first
  EXPECT_TRUE(reactions_.empty());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !reactions_.empty(); }));
  EXPECT_EQ(reactions_, std::vector<std::string>{quickReactionEmojis().front()});

  ASSERT_TRUE(open());
  sendKey(*window_, GDK_KEY_Return);  // the focused first action
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() == nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !actions_.empty(); }));
  EXPECT_EQ(actions_, std::vector<MessageAction>{MessageAction::reply});
}

// A picture's overlay: its detail lines as tiles in the header, with animations off at once.
TEST_F(BubbleMotionTest, APicturesOverlayShowsItsDetailTiles) {
  if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_enable_animations() = false;
  window_->resize(520, 900);
  auto in = textRow("img", "", true);
  Message m = *in.message;
  m.type = "image";
  m.text.reset();
  m.media = MediaInfo{.url = "/media/a.jpg", .width = 640, .height = 480};
  in.message = std::make_shared<const Message>(m);
  ctx_.callbacks.mediaMenuLines = [&](const Message&) -> platform::Task<std::vector<MessageMenuDetailLine>> {
    return platform::readyTask(std::vector<MessageMenuDetailLine>{{"Dimensions", "640 × 480", "image-x-generic-symbolic", true},
                                                                  {"Size", "84 KB", "drive-harddisk-symbolic", true},
                                                                  {"Camera", "Pixel 9", "camera-photo-symbolic", false}});
  };
  auto& row = mapped(in);
  const auto& b = row.layoutAt(400)->bubble;
  row.openMenuAt(b.x + b.w / 2, b.y + b.h / 2);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() && row.openMenu()->get_mapped(); }));
  EXPECT_DOUBLE_EQ(row.openMenu()->shownProgress(), 1);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "menu_detail_tiles", "bubbles");
  // Taken out of the list (as a recycled row is), the row still lives: the overlay stays the
  // user's to close.
  box_->remove(row);
  EXPECT_NE(MessageActionOverlay::current(), nullptr);
  // The row goes for good while its overlay is open: the overlay goes with it.
  delete &row;
  EXPECT_EQ(MessageActionOverlay::current(), nullptr);
  EXPECT_EQ(ModalLayer::top(), nullptr);
}

namespace {
BubbleRowInput inChat(BubbleRowInput in, const std::string& conversation, std::optional<std::string> effect = {}) {
  in.conversationId = conversation;
  Message m = *in.message;
  m.bubbleEffect = std::move(effect);
  in.message = std::make_shared<const Message>(std::move(m));
  return in;
}
}  // namespace

// A slap is drawn on the window's lift layer while it moves and pushes the rows of its chat away
// from it, the nearest first; when it ends, or its row goes, everything is back at rest.
TEST_F(BubbleMotionTest, ASlapLiftsTheBubbleAndPushesItsNeighbours) {
  SlapWaveBus::instance().resetForTesting();
  window_->resize(520, 640);
  ctx_.indexOf = [](const std::string& id, const std::optional<std::string>&) -> std::optional<int> {
    if (id == "n0") return 0;
    if (id == "s1") return 1;
    if (id == "n2") return 2;
    return std::nullopt;
  };
  auto& older = mapped(inChat(textRow("n2", "older neighbour"), "c1"));
  auto& slapper = mapped(inChat(textRow("s1", "take that"), "c1", "slap"));
  auto& newer = mapped(inChat(textRow("n0", "newer neighbour", true), "c1"));
  auto& elsewhere = mapped(inChat(textRow("n0", "same id, other chat"), "c2"));
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(slapper.effectPlaying());
  EXPECT_FALSE(slapper.lifted());
  // Past the impact (0.4 of 2020 ms).
  ASSERT_TRUE(after(930, [&] { return slapper.effectProgress() > 0.45 && slapper.lifted(); }));
  auto* layer = BubbleLiftLayer::of(slapper, false);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->get_parent(), host_);
  EXPECT_EQ(layer->liftedCount(), 1u);
  const auto& ticket = SlapWaveBus::instance().active();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->anchorId, "s1");
  EXPECT_EQ(ticket->conversationId, "c1");
  const double t = ticket->progress;
  EXPECT_DOUBLE_EQ(older.waveOffset().y, slapNeighborDisplacement(1, t).y);
  EXPECT_DOUBLE_EQ(newer.waveOffset().y, slapNeighborDisplacement(-1, t).y);
  EXPECT_NE(older.waveOffset().y, 0);
  EXPECT_LT(older.waveOffset().y * newer.waveOffset().y, 0);
  EXPECT_EQ(slapper.waveOffset().y, 0);  // its own motion is the effect
  EXPECT_EQ(elsewhere.waveOffset().y, 0);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "slap-lifted", "bubbles");
  ASSERT_TRUE(after(1200, [&] { return !slapper.effectPlaying(); }));
  EXPECT_FALSE(slapper.lifted());
  EXPECT_EQ(layer->liftedCount(), 0u);
  EXPECT_FALSE(SlapWaveBus::instance().active());
  EXPECT_EQ(older.waveOffset().y, 0);
  EXPECT_EQ(newer.waveOffset().y, 0);

  // A row that leaves in the middle of a slap: the copy goes and the neighbours come to rest.
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(after(930, [&] { return slapper.lifted() && older.waveOffset().y != 0; }));
  slapper.hide();
  EXPECT_FALSE(slapper.lifted());
  EXPECT_EQ(layer->liftedCount(), 0u);
  EXPECT_FALSE(SlapWaveBus::instance().active());
  EXPECT_EQ(older.waveOffset().y, 0);
}

// With reduced motion nothing lifts and no row follows a wave, not even one another chat list
// started.
TEST_F(BubbleMotionTest, ReducedMotionShowsNoLiftAndNoWave) {
  SlapWaveBus::instance().resetForTesting();
  ctx_.indexOf = [](const std::string& id, const std::optional<std::string>&) -> std::optional<int> {
    return id == "s1" ? std::optional<int>(1) : std::optional<int>(0);
  };
  auto& neighbour = mapped(inChat(textRow("n0", "neighbour"), "c1"));
  auto& slapper = mapped(inChat(textRow("s1", "take that"), "c1", "slap"));
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  slapper.playEffect();
  clock_.advance(std::chrono::milliseconds(180));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(slapper.effectPlaying());
  EXPECT_FALSE(slapper.lifted());
  EXPECT_FALSE(SlapWaveBus::instance().active());
  auto& bus = SlapWaveBus::instance();
  const int ticket = bus.begin("s1", "s1", "c1", 0.5);
  EXPECT_EQ(neighbour.waveOffset().y, 0);
  bus.end(ticket);
}

// The user's own running live location has "Stop" in its footer, before the time row when that
// is due; a tap on it asks to end that session. Ended, or someone else's, it has none.
TEST_F(BubbleRowTest, AnOwnRunningLiveLocationHasItsStopControl) {
  std::vector<std::string> stopped;
  ctx_.callbacks.onStopLiveLocation = [&](const Message& m, const std::string& session) {
    EXPECT_EQ(m.id, "l");
    stopped.push_back(session);
  };
  auto stopHit = [](const BubbleLayout& plan) -> const BubbleHit* {
    for (const auto& h : plan.hits)
      if (h.kind == BubbleHit::liveStop) return &h;
    return nullptr;
  };
  for (bool ends : {true, false}) {
    SCOPED_TRACE(ends);
    const auto plan = layoutBubble(locationRow("l", true, ends), 400, ctx_.style, false);
    const BubbleHit* stop = stopHit(*plan);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->value, "s1");
    const auto& b = plan->bubble;
    EXPECT_GT(stop->rect.y, b.y + b.h - 40);  // in the footer
    EXPECT_LE(stop->rect.y + stop->rect.h, b.y + b.h - 8 + 0.5);
    bool mark = false;
    std::optional<BubbleRect> time;
    for (const auto& op : plan->ops) {
      mark |= op.kind == BubblePaintOp::icon && op.iconKind == BubbleIcon::expand;
      if (op.kind == BubblePaintOp::text && op.rect.x > stop->rect.x + stop->rect.w) time = op.rect;
    }
    EXPECT_FALSE(mark);
    EXPECT_EQ(time.has_value(), ends);  // the time row follows the control, 8 apart
    if (time) {
      EXPECT_GE(time->x, stop->rect.x + stop->rect.w + 8 - 0.5);
    }
  }
  // Ended, or another user's: no control.
  auto ended = withMessage(locationRow("l", true, true), [](Message& m) { m.location->endedAt = m.createdAt; });
  EXPECT_EQ(stopHit(*layoutBubble(ended, 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(stopHit(*layoutBubble(locationRow("l", true, true, false), 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(stopHit(*layoutBubble(locationRow("l", false, true), 400, ctx_.style, false)), nullptr);
  // The tap, on a shown row.
  auto& row = shown(locationRow("l", true, true));
  const BubbleHit* stop = stopHit(*row.layoutAt(400));
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(row.activateAt(stop->rect.x + stop->rect.w / 2, stop->rect.y + stop->rect.h / 2));
  EXPECT_EQ(stopped, std::vector<std::string>{"s1"});
}

// A video tile shows its quality and duration badges; an own picture still going up has its
// upload pill in the corner and no time row.
TEST_F(BubbleRowTest, MediaBadgesAndThePendingUploadPill) {
  auto video = withMessage(textRow("v", "", false), [](Message& m) {
    m.type = "video";
    m.text.reset();
    m.media = MediaInfo{.url = "/api/media/files/v", .thumbUrl = "/api/media/files/v.jpg", .durationMs = 75000, .width = 1920, .height = 1080};
  });
  auto customs = [](const BubbleLayout& plan) {
    int n = 0;
    for (const auto& op : plan.ops) n += op.kind == BubblePaintOp::custom;
    return n;
  };
  EXPECT_EQ(customs(*layoutBubble(video, 400, ctx_.style, false)), 2);  // "HD" and "1:15"
  auto bare = withMessage(video, [](Message& m) {
    m.media->durationMs.reset();
    m.media->width.reset();
  });
  EXPECT_EQ(customs(*layoutBubble(bare, 400, ctx_.style, false)), 0);
  auto sending = withMessage(textRow("p", "", true), [](Message& m) {
    m.type = "image";
    m.text.reset();
    m.pending = true;
    m.media = MediaInfo{.url = "/tmp/a.jpg", .width = 640, .height = 480};
  });
  auto pill = [](const BubbleLayout& plan) -> const BubblePaintOp* {
    for (const auto& op : plan.ops)
      if (op.kind == BubblePaintOp::card && op.cardKind == BubbleCard::pendingUpload) return &op;
    return nullptr;
  };
  const auto plan = layoutBubble(sending, 400, ctx_.style, false);
  const BubblePaintOp* p = pill(*plan);
  ASSERT_NE(p, nullptr);
  const auto& b = plan->bubble;
  EXPECT_NEAR(p->rect.x + p->rect.w, b.x + b.w - 8, 0.5);
  EXPECT_NEAR(p->rect.y + p->rect.h, b.y + b.h - 8, 0.5);
  for (const auto& op : plan->ops) EXPECT_NE(op.kind, BubblePaintOp::receipt);  // no time row while it uploads
  EXPECT_EQ(pill(*layoutBubble(withMessage(sending, [](Message& m) { m.failed = true; }), 400, ctx_.style, false)), nullptr);
  EXPECT_EQ(pill(*layoutBubble(withMessage(sending, [](Message& m) { m.pending = false; }), 400, ctx_.style, false)), nullptr);
}

// A held press whose long press comes due while a rebind has dropped the row's plan (a message
// update lands, the next frame has not laid the row out yet) still acts on the text file it is
// on: the peek opens and the menu does not. The long press's timer runs ahead of the frame that
// would lay the row out, as on a loaded machine.
TEST_F(BubbleMotionTest, AHoldThatComesDueRightAfterARebindStillPeeksTheTextFile) {
  FileCardHostDeps deps;
  deps.fetch = [](const MediaInfo&, MediaFetchOptions) -> platform::Task<std::filesystem::path> { co_return {}; };
  auto cards = std::make_shared<FileCardHost>(std::move(deps));
  ctx_.cards = cards;
  auto file = withMessage(textRow("t", ""), [](Message& m) {
    m.type = "file";
    m.text.reset();
    m.media = MediaInfo{.url = "/uploads/notes.txt", .mimeType = "text/plain", .size = 120, .name = "notes.txt"};
  });
  auto& row = mapped(file);
  std::optional<BubbleHit> hold;
  for (const auto& h : row.layoutAt(400)->hits)
    if (h.holdToPeek) hold = h;
  ASSERT_TRUE(hold);
  GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(row.gobj()));
  ASSERT_NE(input, nullptr);
  auto settings = Gtk::Settings::get_default();
  const int longPressMs = settings->property_gtk_long_press_time();
  settings->property_gtk_long_press_time() = 20;
  const double x = hold->rect.x + hold->rect.w / 2, y = hold->rect.y + hold->rect.h / 2;
  const gint64 due = g_get_monotonic_time() + 20 * 1000;
  testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
  // The message changes (a new record of it, as a read receipt brings) once the hold is due.
  while (g_get_monotonic_time() <= due + 2000) {
  }
  row.bind(withMessage(file, [](Message&) {}));
  // One turn of the loop: the due timer runs before the frame, which has the lower priority.
  g_main_context_iteration(nullptr, FALSE);
  settings->property_gtk_long_press_time() = longPressMs;
  EXPECT_NE(cards->peek(), nullptr);
  EXPECT_TRUE(row.peeking());
  EXPECT_EQ(row.openMenu(), nullptr);
  testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  EXPECT_TRUE(testsupport::pumpUntilDone([&] { return cards->peek() == nullptr && !row.peeking(); }));
  EXPECT_EQ(row.openMenu(), nullptr);
}
