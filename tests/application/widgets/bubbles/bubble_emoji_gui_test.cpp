// Animated emoji in bubbles: a known token inside a text keeps a box the layout leaves free and is
// drawn there, an emoji-only text becomes 51 px cells, and each cell plays once from the first
// frame that draws it, then rests, across rebuilt plans and recycled rows.
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <functional>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/widgets/bubbles/bubble_emoji_player.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/emoji/emoji_lottie.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

// A text message from "ana" seen by "me". The id matters to the tests because the keys of
// emoji-only cells contain it, while inline keys are built from the text.
BubbleRowInput emojiTextRow(std::string id, std::string text) {
  Message m;
  m.id = std::move(id);
  m.senderId = "ana";
  m.type = "text";
  m.text = std::move(text);
  m.createdAt = Timestamp(std::chrono::seconds(1584187200));
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(std::move(m));
  in.viewerId = "me";
  return in;
}

// The pointers lead into the plan's own ops, in plan order, so the plan has to outlive the result.
std::vector<const BubblePaintOp*> emojiOps(const BubbleLayout& plan) {
  std::vector<const BubblePaintOp*> out;
  for (const auto& op : plan.ops)
    if (op.kind == BubblePaintOp::emoji) out.push_back(&op);
  return out;
}

// Takes the first text op that has a Pango layout and passes over those without one; null when
// there is none.
const BubblePaintOp* textOp(const BubbleLayout& plan) {
  for (const auto& op : plan.ops)
    if (op.kind == BubblePaintOp::text && op.layout.layout) return &op;
  return nullptr;
}

// The catalog is static state shared by the whole process. It is reset before and after each test,
// so packs installed by one test do not turn another test's unknown token into an emoji.
class BubbleEmojiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    EmojiCatalog::resetForTesting();
    EmojiCatalog::setAssetsDir((testsupport::outDir() / "assets").string());
  }
  void TearDown() override {
    EmojiCatalog::resetForTesting();
    GuiTest::TearDown();
  }
  BubbleStyle style_;
};

TEST_F(BubbleEmojiTest, TokensInTextLeaveABoxAndUnknownOnesStayAsTyped) {
  const std::string text = "hi :smile: there :nosuchid:";
  const auto plan = layoutBubble(emojiTextRow("t", text), 400, style_, false);
  const auto ops = emojiOps(*plan);
  ASSERT_EQ(ops.size(), 1u);
  // The key joins the emoji's id, a hash of the whole text and the token's offset, 3 after "hi ".
  // It holds no message id, and any edit of the text gives new keys.
  EXPECT_EQ(ops[0]->emojiKey, "inline-smile-" + std::to_string(std::hash<std::string>{}(text)) + "-3");
  EXPECT_EQ(ops[0]->emojiAsset, EmojiCatalog::assetForId("smile"));
  EXPECT_DOUBLE_EQ(ops[0]->rect.w, 20);
  EXPECT_DOUBLE_EQ(ops[0]->rect.h, 20);
  const BubblePaintOp* body = textOp(*plan);
  ASSERT_TRUE(body);
  const std::string shown = pango_layout_get_text(body->layout.layout.get());
  // The typed token must be gone from the laid-out text, or its letters would show beneath the
  // picture. The unknown one has no picture and has to stay readable.
  EXPECT_EQ(shown.find(":smile:"), std::string::npos);
  EXPECT_NE(shown.find(":nosuchid:"), std::string::npos);
  // The box lies on the text's first line, after "hi ".
  const auto& r = ops[0]->rect;
  EXPECT_GT(r.x, body->rect.x + 5);
  EXPECT_GE(r.y, body->rect.y - 3);
  // One line is 15 * 1.2 = 18 px high while the box is 20 px, so the box may stick out a little; 3
  // px of slack on either side allows for that.
  EXPECT_LE(r.y + r.h, body->rect.y + 15 * 1.2 + 3);

  // The same token at another place is another cell.
  const auto moved = layoutBubble(emojiTextRow("t", "well hi :smile:"), 400, style_, false);
  ASSERT_EQ(emojiOps(*moved).size(), 1u);
  // Both the text's hash and the offset, now 8, differ from the first plan.
  EXPECT_NE(emojiOps(*moved)[0]->emojiKey, ops[0]->emojiKey);
}

TEST_F(BubbleEmojiTest, EmojiOnlyTextsAreCellsAndCollapsedLinesDropTheirEmoji) {
  // The offsets in the keys count UTF-8 bytes: ":smile:" takes 7, a space 1, the unicode emoji 4
  // and another space 1, which puts ":grin:" at 13. Counting characters would give 10.
  const auto cells = layoutBubble(emojiTextRow("c", ":smile: 😀 :grin:"), 400, style_, false);
  const auto ops = emojiOps(*cells);
  ASSERT_EQ(ops.size(), 2u);  // the unicode emoji is a glyph cell
  EXPECT_EQ(ops[0]->emojiKey, "frameless-smile-c-0");
  EXPECT_EQ(ops[1]->emojiKey, "frameless-grin-c-13");  // a byte position
  for (auto* op : ops) EXPECT_DOUBLE_EQ(op->rect.w, 51);

  std::string longText;
  // One emoji on each of twenty lines. The collapsed plan must leave out the eight below the cut,
  // or they would be painted outside the visible text.
  for (int i = 0; i < 20; ++i) longText += "line :smile:\n";
  const auto collapsed = layoutBubble(emojiTextRow("l", longText), 400, style_, false);
  const auto expanded = layoutBubble(emojiTextRow("l", longText), 400, style_, true);
  EXPECT_EQ(emojiOps(*expanded).size(), 20u);
  EXPECT_EQ(emojiOps(*collapsed).size(), 12u);  // only the twelve lines shown
}

TEST_F(BubbleEmojiTest, AReplyQuoteShowsItsEmojiAsStills) {
  struct Case {
    // The quoted text as the reply carries it. One case holds a typed token, one the composer's
    // placeholder for an emoji; both have to resolve to the same kind of still.
    std::string preview;
    std::vector<std::string> assets;
  };
  const std::vector<Case> cases = {
      {"ok :smile: see https://example.org", {EmojiCatalog::assetForId("smile")}},
      {"held " + EmojiCatalog::composerPlaceholderFor("grin"), {EmojiCatalog::assetForId("grin")}},
      {"nothing to draw", {}},
  };
  BubbleEmojiPlayer player;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(surface);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preview);
    auto in = emojiTextRow("q", "my answer");
    // The row's message is const, so the quote is added to a copy that then replaces it.
    Message m = *in.message;
    m.replyTo = ReplyRef{.messageId = "o", .preview = c.preview, .type = "text"};
    in.message = std::make_shared<const Message>(m);
    const auto plan = layoutBubble(in, 400, style_, false);
    std::vector<std::string> assets;
    for (auto* op : emojiOps(*plan)) {
      EXPECT_TRUE(op->emojiStill);
      assets.push_back(op->emojiAsset);
      // Painting succeeds although no progress is recorded: a still is drawn without starting a
      // clock for its key.
      EXPECT_TRUE(player.paint(cr, *op, 1'000'000));
      EXPECT_FALSE(player.progressOf(op->emojiKey));  // nothing plays
    }
    // Comparing whole lists also checks count and order, so the plain preview must yield no emoji
    // op.
    EXPECT_EQ(assets, c.assets);
    for (const auto& h : plan->hits) EXPECT_NE(h.kind, BubbleHit::link);  // a quote's links are text
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(BubbleEmojiTest, ACellPlaysOnceFromItsFirstFrameThenRests) {
  // The argument bounds how many parsed compositions the player keeps, which the end of this test
  // checks.
  BubbleEmojiPlayer player(2);
  const auto plan = layoutBubble(emojiTextRow("p", ":smile:"), 400, style_, false);
  ASSERT_EQ(emojiOps(*plan).size(), 1u);
  const BubblePaintOp op = *emojiOps(*plan)[0];
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(surface);
  // Frame times are in microseconds and are passed in, so the test moves through the animation
  // without waiting.
  const gint64 t0 = 1'000'000;
  ASSERT_TRUE(player.paint(cr, op, t0));
  // The first paint fixes when the play ends; the times below are derived from it and not from an
  // assumed length.
  const gint64 end = player.playEndUs(op.emojiKey);
  ASSERT_GT(end, t0);
  EXPECT_DOUBLE_EQ(*player.progressOf(op.emojiKey), 0);
  EXPECT_TRUE(player.playing(op.emojiKey, t0));
  player.paint(cr, op, t0 + (end - t0) / 2);
  EXPECT_NEAR(*player.progressOf(op.emojiKey), 0.5, 0.01);
  player.paint(cr, op, end + 1);
  EXPECT_FALSE(player.playing(op.emojiKey, end + 1));
  // The resting position is read and not assumed to be 1, since a composition may rest on another
  // frame.
  const double rest = *player.progressOf(op.emojiKey);
  // A rebuilt plan's op with the same key does not start over.
  const auto again = layoutBubble(emojiTextRow("p", ":smile:"), 380, style_, false);
  // Ten seconds after the end and at another width. The key depends on neither, so the finished
  // play is found again.
  player.paint(cr, *emojiOps(*again)[0], end + 10'000'000);
  EXPECT_DOUBLE_EQ(*player.progressOf(op.emojiKey), rest);

  // A missing composition is not drawn (its glyph is), and the parsed ones stay bounded.
  BubblePaintOp missing = op;
  missing.emojiAsset = "assets/emoji/yellow_heads/no-such.json";
  missing.emojiKey = "m";
  EXPECT_FALSE(player.paint(cr, missing, t0));
  // Together with "smile" these make four compositions passing through a player that keeps two.
  // Each gets its own key, so each starts a play of its own.
  for (const char* id : {"grin", "joy", "blush"}) {
    BubblePaintOp other = op;
    other.emojiAsset = EmojiCatalog::assetForId(id);
    other.emojiKey = id;
    EXPECT_TRUE(player.paint(cr, other, t0)) << id;
  }
  EXPECT_EQ(player.compositionCount(), 2u);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(BubbleEmojiTest, TheFallbackGlyphIsShapedOnceOnItsFirstPaintAndSharedByCopies) {
  const auto plan = layoutBubble(emojiTextRow("g", ":smile: :grin:"), 400, style_, false);
  const auto ops = emojiOps(*plan);
  ASSERT_EQ(ops.size(), 2u);
  ASSERT_TRUE(ops[0]->emojiGlyph);
  EXPECT_EQ(ops[0]->emojiGlyph->text(), EmojiCatalog::unicodeCharForId("smile").value_or("🙂"));
  // The glyph is a little smaller than its cell: a box 51 px high gives 51 * 0.87 = 44.37.
  EXPECT_DOUBLE_EQ(ops[0]->emojiGlyph->size(), ops[0]->rect.h * 0.87);
  const BubblePaintOp copy = *ops[0];
  // Equal pointers, so copies of an op refer to one glyph object and the shaping done through one
  // serves the others.
  EXPECT_EQ(copy.emojiGlyph, ops[0]->emojiGlyph);

  // Without a player every cell falls back to its glyph, which is painted in its box.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, static_cast<int>(plan->height) + 1);
  cairo_t* cr = cairo_create(surface);
  paintBubbleLayout(cr, *plan, nullptr);
  cairo_destroy(cr);
  PangoLayout* shaped = ops[0]->emojiGlyph->layout();
  ASSERT_TRUE(shaped);
  EXPECT_EQ(std::string(pango_layout_get_text(shaped)), ops[0]->emojiGlyph->text());
  EXPECT_EQ(copy.emojiGlyph->layout(), shaped);  // shaped once, not again per copy or paint
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* px = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto& r = ops[0]->rect;
  // An image surface starts fully transparent, so any alpha above 0 in the first cell's box means
  // that something was painted there. Alpha is byte 3 of an ARGB32 pixel on a little-endian
  // machine. The search stops at the first hit.
  bool inked = false;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h) && !inked; ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w) && !inked; ++x) inked = px[y * stride + x * 4 + 3] != 0;
  EXPECT_TRUE(inked);
  cairo_surface_destroy(surface);
}

TEST_F(BubbleEmojiTest, ARowDrawsItsEmojiUntilTheirPlayEnds) {
  BubbleRowContext ctx;
  // Holding the player in the context lets the test read the progress of the very player the row
  // draws with.
  ctx.emoji = std::make_shared<BubbleEmojiPlayer>();
  Gtk::OffscreenWindow window;
  auto* row = Gtk::make_managed<MessageBubbleRow>(ctx);
  row->bind(emojiTextRow("r", "so :smile: and *this* :grin: too"));
  window.add(*row);
  window.set_size_request(400, -1);
  window.show_all();
  const BubblePaintOp op = *emojiOps(*row->layoutAt(400))[0];
  // Progress exists only once a frame has drawn the emoji, so this waits for the first real paint.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return ctx.emoji->progressOf(op.emojiKey).has_value(); }));
  EXPECT_TRUE(row->emojiPlaying());
  // The row asks for frames while the emoji plays, and stops by itself once it ends.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !row->emojiPlaying(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  // A separately parsed copy of the same asset supplies the expected resting position.
  EXPECT_DOUBLE_EQ(*ctx.emoji->progressOf(op.emojiKey), EmojiLottie(op.emojiAsset).restProgress());
  auto pixbuf = window.get_pixbuf();
  ASSERT_TRUE(pixbuf);
  pixbuf->save((testsupport::artifactDir("bubbles") / "animated_emoji_inline.png").string(), "png");
}

TEST_F(BubbleEmojiTest, RowsPlanAgainWhenThePacksArrive) {
  BubbleRowContext ctx;
  // The row is not bound again in this test; this handler alone makes it drop its old plan.
  sigc::connection replan = EmojiCatalog::packsInstalled().connect([&] { ctx.replanAll(); });
  Gtk::OffscreenWindow window;
  auto* row = Gtk::make_managed<MessageBubbleRow>(ctx);
  row->bind(emojiTextRow("late", "look :cat: here"));  // "cat" is in a pack, not in the built-in set
  window.add(*row);
  window.set_size_request(400, -1);
  window.show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(window));
  EXPECT_TRUE(emojiOps(*row->layoutAt(400)).empty());
  // Installing emits the signal at once, so the plan asked for next already sees the new emoji.
  EmojiCatalog::installPacks(EmojiCatalog::readPacks(EmojiCatalog::assetsDir()));
  ASSERT_EQ(emojiOps(*row->layoutAt(400)).size(), 1u);
  EXPECT_EQ(emojiOps(*row->layoutAt(400))[0]->emojiAsset, EmojiCatalog::assetForId("cat"));
  // The signal is static and outlives the test, while the handler refers to the local context, so
  // it must be cut before that goes out of scope.
  replan.disconnect();
}

}  // namespace
