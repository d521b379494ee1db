// The bubble row as the chat list uses it: recycling binds without new widgets, plans are cached
// by message and width, and taps, swipes and the collapse toggle do what the bubble promises.
#include "tests/application/widgets/bubbles/message_bubble_row_gui_fixture.h"

#include "application/core/chat/bubbles/media_layout.h"

using namespace vantrel;
using namespace bubble_row_gui;

namespace {

// The entrance lasts 300 ms. After 90 ms the row is still short of its full height, and another
// 220 ms makes 310, just past the end, so it must stand at rest. The height waits for a layout
// pass after each step, which is why the checks pump instead of reading it at once.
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
  // The same message asks for its entrance again after the row held another one. The flag alone
  // must not replay it, or scrolling back to a recent message would make it slide in anew.
  row.bind(textRow("n1", "new here"), {.animateEnter = true});
  EXPECT_EQ(row.enterProgress(), 1);
  EXPECT_FALSE(row.moving());
  auto& old = mapped(textRow("h2", "older"), {});
  EXPECT_FALSE(old.moving());
  EXPECT_EQ(old.get_allocated_height(), fullHeight(old));
}

// A row taller than the slot by more than 2 px starts at the slot's height and grows, so the
// bubble takes over the typing indicator's place without a jump. A row within those 2 px has
// nothing to grow and keeps its full height throughout. The 175 ms step is one past 58 % of 300
// ms, which is 174.
TEST_F(BubbleMotionTest, TheNewestIncomingRowStartsInTheTypingSlot) {
  const double slot = chatIncomingOneLineSlotHeight(true, false, ctx_.style.fontSize);
  auto& twoLines = mapped(textRow("t2", "a message long enough to need a second line of text in its bubble, surely"),
                          {.animateEnter = true, .typingSlotHeight = slot});
  ASSERT_GT(fullHeight(twoLines), slot + 2);
  // Allocations are whole pixels, so the slot is rounded up here just as fullHeight rounds the
  // plan's height.
  EXPECT_EQ(twoLines.get_allocated_height(), std::ceil(slot));
  // Full height within the first 58 % of the 300 ms.
  ASSERT_TRUE(after(175, [&] { return twoLines.get_allocated_height() == fullHeight(twoLines); }));
  auto& oneLine = mapped(textRow("t1", "hi"), {.animateEnter = true, .typingSlotHeight = slot});
  ASSERT_LE(fullHeight(oneLine), slot + 2);
  EXPECT_EQ(oneLine.get_allocated_height(), fullHeight(oneLine));  // it only fades in
  EXPECT_TRUE(oneLine.moving());
}

// The fade starts because a row showing a message is bound to the deleted copy of that same
// message. The height is sampled 100, 200 and 400 ms after that bind: still the old one, then
// between the two, then the placeholder's.
TEST_F(BubbleMotionTest, ADeletedRowCrossFadesUnlessAnimationsAreOff) {
  const auto text = textRow("d1", "soon gone\nand its second line\nand a third");
  auto& row = mapped(text);
  const double before = fullHeight(row);
  const auto gone = withMessage(text, [](Message& m) { m.deleted = true; });
  row.bind(gone);
  // From the bind on, fullHeight gives the placeholder's height, the goal of the motion, while the
  // allocated height still shows where the motion stands. The old height therefore had to be taken
  // before the bind.
  const double placeholder = fullHeight(row);
  ASSERT_LT(placeholder, before);
  EXPECT_TRUE(row.moving());
  ASSERT_TRUE(after(100, [&] { return row.get_allocated_height() == before; }));  // the height holds until 28 %
  ASSERT_TRUE(after(100, [&] { return row.get_allocated_height() < before && row.get_allocated_height() > placeholder; }));
  ASSERT_TRUE(after(200, [&] { return !row.moving() && row.get_allocated_height() == placeholder; }));
  EXPECT_EQ(row.deleteProgress(), 1);
  // With animations off the placeholder stands at once.
  auto& still = mapped(textRow("d2", "also gone\nsecond line"), {.animationsEnabled = false});
  // withMessage changes a copy, so the message the row still holds stays undeleted until the bind.
  // The animation switch comes with each bind and is passed again here.
  still.bind(withMessage(still.input(), [](Message& m) { m.deleted = true; }), {.animationsEnabled = false});
  EXPECT_FALSE(still.moving());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return still.get_allocated_height() == fullHeight(still); }));
}

// A motion must not outlive the row's time on screen: hiding the child ends it at once, and the
// next message bound to the widget must not inherit it.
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
  // The cross-fade is over within 400 ms, so anything left running from the first deletion would
  // have had its time by now.
  clock_.advance(std::chrono::milliseconds(400));
  // The row last held r2, so r1 arrives here already deleted instead of being deleted in view. It
  // shows its placeholder at full progress, with no fade.
  row.bind(withMessage(text, [](Message& m) { m.deleted = true; }));
  EXPECT_EQ(row.deleteProgress(), 1);
  EXPECT_FALSE(row.moving());
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.get_allocated_height() == fullHeight(row); }));
}

// With both an entrance and an effect due, the effect wins: the row is at full height from the
// start, so the shake does not run on a bubble that is still growing.
TEST_F(BubbleMotionTest, AnArrivingEffectWaitsForTheRowToSettleAndReplacesTheEntrance) {
  const auto sent = withMessage(textRow("e1", "with a bang", true), [](Message& m) { m.bubbleEffect = "shake"; });
  auto& row = mapped(sent, {.animateEnter = true});
  EXPECT_EQ(row.enterProgress(), 1);  // no slide-in
  EXPECT_EQ(row.get_allocated_height(), fullHeight(row));
  // Three frames, then 120 ms, then 180 ms.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return clock_.nextDue() == std::chrono::milliseconds(120); }));
  // The timer due in 120 ms shows that the three frames have passed. One step of 299 ms then
  // crosses that wait and leaves the following 180 ms wait one millisecond short, so the next
  // single millisecond starts the effect.
  clock_.advance(std::chrono::milliseconds(120 + 179));
  EXPECT_FALSE(row.effectPlaying());
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(row.effectPlaying());
  ASSERT_TRUE(after(1000, [&] { return row.effectProgress() > 0.4; }));
  ASSERT_TRUE(after(1200, [&] { return !row.effectPlaying() && row.effectProgress() == 1; }));
  // Bound again with the same inputs, the arrival does not play twice.
  row.bind(textRow("x", "other"));
  // A second arrival would begin its waiting again and leave a timer behind. The loop runs until
  // idle before the count, because the wait opens with frames and not with a timer.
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
  // Taps the middle of the bubble as planned at the moment of the tap, since a bind can change its
  // place and size.
  auto tap = [&] {
    const auto& b = row.layoutAt(400)->bubble;
    row.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  };
  // A tap on a failed own message already means retry, so the effect may not claim it. Binding the
  // copy without the failed mark gives the tap back to the effect.
  EXPECT_FALSE(row.replayAllowed());  // the tap retries instead
  row.bind(withMessage(failedOwn, [](Message& m) { m.failed = false; }));
  EXPECT_TRUE(row.replayAllowed());
  // Without read-aloud a second tap restarts a play still waiting, and is ignored once it moves.
  tap();
  clock_.advance(std::chrono::milliseconds(100));
  tap();
  clock_.advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(row.effectPlaying());  // the first play's wait was cancelled
  // The first tap's wait of 180 ms would have ended at 180, yet nothing played at 200. The second
  // tap came at 100, so its own wait ends now, at 280 ms.
  clock_.advance(std::chrono::milliseconds(80));
  ASSERT_TRUE(row.effectPlaying());
  ASSERT_TRUE(after(500, [&] { return row.effectProgress() > 0; }));
  const double progress = row.effectProgress();
  tap();
  clock_.advance(std::chrono::milliseconds(200));
  EXPECT_TRUE(row.effectPlaying());
  // Had the third tap restarted the effect, the progress would have fallen back towards 0.
  EXPECT_GE(row.effectProgress(), progress);
  // With read-aloud the second of two taps 300 ms apart reads instead.
  int reads = 0;
  ctx_.callbacks.onReadAloudTap = [&](const Message&) { ++reads; };
  auto& theirs = mapped(withMessage(textRow("i1", "incoming"), [](Message& m) { m.bubbleEffect = "slap"; }));
  const auto& b = theirs.layoutAt(400)->bubble;
  theirs.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  // At 300 ms the first tap's 180 ms wait is over and its effect runs, while a second tap still
  // counts as the other half of a double tap.
  clock_.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(theirs.effectPlaying());
  theirs.activateAt(b.x + b.w / 2, b.y + b.h / 2);
  EXPECT_EQ(reads, 1);
}

// The desktop setting holds for the whole process, so the fixture's TearDown turns it on again for
// the tests that follow. It overrides what a bind asks for: the entrance, the deletion fade and
// the effect replay all stay off although animateEnter is set.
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
  // No value means no ripple, which differs from 0.0, a ripple that has just begun. The tap starts
  // it at once, without waiting for a frame.
  EXPECT_FALSE(row.rippleProgress());
  row.activateAt(hit->rect.x + 2, hit->rect.y + 4);
  EXPECT_EQ(row.rippleProgress(), 0.0);
  // Painting while the ripple is live runs its drawing once before the clock carries it past its
  // end.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  ASSERT_TRUE(after(400, [&] { return !row.rippleProgress(); }));
}

// Follows the order of use in a cache of eight. The misses count the plans made, so an unchanged
// count proves a hit and a rise by one proves that the plan had been pushed out.
TEST_F(BubbleRowTest, ThePlanCacheKeepsTheRecentPlansWithinItsCapacity) {
  BubbleLayoutCache cache(8);
  const BubbleStyle style;
  std::vector<BubbleRowInput> inputs;
  for (int i = 0; i < 40; ++i) inputs.push_back(textRow("m" + std::to_string(i), "message " + std::to_string(i)));
  std::shared_ptr<const BubbleLayout> newest;
  for (const auto& in : inputs) {
    auto plan = cache.get(in, 400, style, false);
    // Holding the plan keeps it alive, so the pointer comparison below cannot be met by a new plan
    // placed at a freed address.
    if (&in == &inputs.back()) newest = plan;
    EXPECT_LE(cache.size(), 8u);
  }
  const auto misses = cache.misses();
  EXPECT_EQ(cache.get(inputs.back(), 400, style, false), newest);  // still cached
  EXPECT_EQ(cache.misses(), misses);
  // The loop leaves 32 to 39 in the cache. Planning 0 again pushes out 32, the oldest.
  cache.get(inputs.front(), 400, style, false);  // long evicted: planned again
  EXPECT_EQ(cache.misses(), misses + 1);
  // One plan goes per new one, the least recently used: 33..39 and 0 are kept now; with 33 used
  // again, the next new plan pushes out 34 instead.
  cache.get(inputs[33], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 1);
  // Using 33 has moved it behind 0, so the order is now 34 to 39, 0, 33. Planning 1 drops 34, and
  // the next request for 33 is still a hit.
  cache.get(inputs[1], 400, style, false);
  EXPECT_EQ(cache.size(), 8u);
  cache.get(inputs[33], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 2);
  cache.get(inputs[34], 400, style, false);
  EXPECT_EQ(cache.misses(), misses + 3);
}

// One widget serves both messages, as their kinds are equal. The factory looks its input up by key
// at each bind, so replacing the entry under a key is enough for the next bind to see the edit.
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
  // One miss for a and one for b: coming back to a was served from the cache, although the row had
  // shown b in between.
  EXPECT_EQ(ctx_.cache.misses(), 2u);
  // A new copy of the message (an edit) plans again; another width too.
  inputs["a"] = textRow("a", "first, edited");
  // The id is still a, so a cache going by id and width alone would give back the plan with the
  // old text.
  factory.bind(*row, "a");
  EXPECT_NE(row->layoutAt(400), planA);
  EXPECT_NE(row->layoutAt(300), row->layoutAt(400));
}

// A retry needs the failed mark on a message of the viewer's own. The same mark and the same tap
// on an incoming message add nothing, so the list of actions stays at the one retry.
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
  // Thirteen lines and the last make fourteen, two over the limit. The second text below has
  // eleven and the last, exactly twelve, and must stay whole.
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
  // A line is 15 times 1.2, or 18 px, so the toggle has to begin no more than 12 * 18 + 13 = 229
  // px below the bubble's top. A lower one would mean that more than twelve lines are showing.
  EXPECT_LE(toggle->rect.y - collapsed->bubble.y, 12 * fontLine + 4 + 8 + 1);
  row.activateAt(toggle->rect.x + 2, toggle->rect.y + 2);
  const auto expanded = row.layoutAt(400);
  // Opening reveals two lines, about 36 px. Asking for more than one line's growth leaves room for
  // what the toggle itself takes up.
  EXPECT_GT(expanded->height, collapsed->height + fontLine);
  // Twelve lines exactly never collapse.
  std::string twelve;
  for (int i = 0; i < 11; ++i) twelve += "line\n";
  twelve += "last";
  row.bind(textRow("k", twelve));
  EXPECT_FALSE(row.layoutAt(400)->collapsible);
}

// The reactions are given in one order and expected in another, because the strip sorts by its own
// fixed list. The address is followed by a full stop that belongs to the sentence and must not
// become part of the link.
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
  // A tap reports the emoji of the pill under it, here the second one, so a mix-up between
  // neighbouring pills would show in reactions_.
  for (const auto& h : plan->hits)
    if (h.kind == BubbleHit::reaction && h.value == "🤣") row.activateAt(h.rect.x + 2, h.rect.y + 4);
  EXPECT_EQ(reactions_, std::vector<std::string>{"🤣"});
}

// The contact and location messages carry no record of their kind, and mystery is no known kind.
// Each still gets an ordinary plan with some height. An input without any message also yields a
// plan, marked as the fallback, so callers need no null check.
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
  // The callback reads this by reference, so one callback succeeds on the first pass and fails on
  // the second.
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
    // The detail lines come from a task, so the menu may open later than the request for it.
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return row.openMenu() != nullptr; }));
    std::vector<std::string> labels;
    collectLabels(*row.openMenu(), labels);
    const bool shownLines = std::find(labels.begin(), labels.end(), "640 × 480") != labels.end() &&
                            std::find(labels.begin(), labels.end(), "Pixel 9") != labels.end();
    EXPECT_EQ(shownLines, !failing);
    // The menu's own entries must be there on both passes: failing to read the details costs the
    // detail lines and nothing else.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Delete"), labels.end());
    row.openMenu()->dismiss();
    EXPECT_EQ(row.openMenu(), nullptr);
  }
  // Each opening asks again; the lines of the first are not kept for the second.
  EXPECT_EQ(asked, 2);
}

// Brings GTK up before a test builds the widget.
class TypingIndicator : public testsupport::GuiTest {};

// The outline adds its width above and below, so at 1.0 the box is 36 px instead of 34, while the
// row keeps its 39 or 44 px. The growth has to come out of the space around the box, or the list
// would shift when the outline is switched on. Width 0 stands for no outline set.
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
  // The quoted message as the chat would have it loaded, with the same id the reply refers to. Its
  // descriptor holds media keys in the encrypted case alone.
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
  // What the quote's small square turns out to be: the thumbnail address loaded as it stands, the
  // picture opened through the loaded descriptor, or a filled tile with no picture.
  enum class Shows { picture, decrypted, placeholder };
  // A null `loaded` is a quoted message this device does not hold. The chat's kind does not settle
  // the result alone: an address ending in .enc gets the placeholder in a clear chat, and a clear
  // picture loaded in an encrypted chat shows directly.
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
      // The thumbnail is recognised by its 24 x 24 size; the other drawing steps of the bubble are
      // passed over.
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
        // The reply reference has no keys, so finding the file key in the request shows that the
        // descriptor was taken from the loaded message.
        EXPECT_EQ(MediaInfo::fromJson(nlohmann::json::parse(image->imageRequest.e2eMedia)).fileKey, c.loaded->media->fileKey);
        break;
      case Shows::placeholder:
        // The streamed text is evaluated when the check fails, and then the pointer is not null.
        EXPECT_EQ(image, nullptr) << image->imageRequest.source;
        EXPECT_TRUE(tile);
        break;
    }
  }
}

// A picture's bubble stays inside the chat at every width: in a narrow chat the picture
// shrinks in proportion instead of running past the right edge.
TEST(PictureBubbleWidth, ThePictureFitsTheChatAtEveryWidth) {
  struct Case {
    const char* name;
    int w, h;
    bool mine;
    std::optional<std::string> caption;
  } cases[] = {
      {"landscape", 1600, 900, false, std::nullopt},
      {"square, own", 800, 800, true, std::nullopt},
      {"portrait with a caption", 900, 1600, false, std::string("look at this")},
  };
  for (const auto& c : cases) {
    for (const double width : {320.0, 430.0, 600.0, 1280.0}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(width)));
      Message m;
      m.id = "pic";
      m.senderId = c.mine ? "me" : "ana";
      m.type = "image";
      if (c.caption) m.text = *c.caption;
      MediaInfo media;
      media.url = "/api/media/files/pic.jpg";
      media.width = c.w;
      media.height = c.h;
      m.media = media;
      BubbleRowInput in;
      in.message = std::make_shared<const Message>(m);
      in.viewerId = "me";
      in.isMine = c.mine;
      const auto plan = layoutBubble(in, width, BubbleStyle{}, false);
      EXPECT_GE(plan->bubble.x, 0);
      EXPECT_LE(plan->bubble.x + plan->bubble.w, width + 0.5);
      for (const auto& op : plan->ops)
        if (op.kind == BubblePaintOp::image) {
          EXPECT_LE(op.rect.x + op.rect.w, width + 0.5);
          // Drawn in the picture's own proportions, within the tile's crop limits.
          EXPECT_GT(op.rect.w, 0);
        }
    }
  }
}

// A video stated as landscape whose thumbnail is portrait (a phone clip whose rotation the sizes
// missed) takes the thumbnail's shape once the thumbnail has come; its quality badge still reads
// the stated size.
TEST_F(BubbleRowTest, AVideoTileTakesTheOrientationOfItsThumbnail) {
  testsupport::TempDir dir;
  const std::string thumb = (dir.path() / "portrait.png").string();
  {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 90, 160);
    gdk_pixbuf_fill(p, 0x3366ccff);
    ASSERT_TRUE(gdk_pixbuf_save(p, thumb.c_str(), "png", nullptr, nullptr));
    g_object_unref(p);
  }
  auto in = withMessage(textRow("vid-portrait", ""), [&](Message& m) {
    m.type = "video";
    m.text.reset();
    m.media = MediaInfo{.url = "/api/media/files/clip", .thumbUrl = thumb, .mimeType = "video/mp4", .durationMs = 5000,
                        .width = 1920, .height = 1080};
  });
  auto& row = shown(in);
  // Without a media area the result is an empty rectangle, so the wait for a taller tile simply
  // goes on.
  auto tile = [&] {
    for (const auto& h : row.layoutAt(400)->hits)
      if (h.kind == BubbleHit::media) return h.rect;
    return BubbleRect{};
  };
  // Until the thumbnail is in, the stated landscape size.
  const BubbleRect first = tile();
  EXPECT_NEAR(first.w, 300, 0.5);
  EXPECT_NEAR(first.h, 168.75, 0.5);
  // The 400 px mark lies between the landscape height of 168.75 and the portrait one of about 533,
  // so passing it means that the thumbnail's shape has been taken.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return tile().h > 400; })) << "the tile kept its stated shape";
  EXPECT_NEAR(tile().w, 300, 0.5);
  // The thumbnail's 90 / 160 is 0.5625, so the width stays at 300 and the height becomes about
  // 533.3.
  EXPECT_NEAR(tile().h, 300 / 0.5625, 0.5);
  EXPECT_TRUE(row.layoutAt(400)->orientationThumb.empty());
  // The new shape lives in the plan; the message still states 1920 x 1080, which is what the badge
  // reads.
  EXPECT_EQ(videoQualityShortLabel(*in.message->media), "HD");
}

}  // namespace

