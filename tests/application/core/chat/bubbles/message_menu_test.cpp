// The long-press menu: which actions a message offers, the receipt lines, quick edit, placement.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/message_menu.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {
// Reduces a menu to its choices in menu order, so that one vector comparison checks both which
// actions are offered and where they stand. The default viewer "me" is the sender of the helper's
// messages, which is why edit and del show up below.
std::vector<MenuChoice> choices(const Message& m, MessageMenuContext ctx = {.viewerId = "me"}) {
  std::vector<MenuChoice> out;
  for (const auto& e : messageMenuActions(m, ctx)) out.push_back(e.choice);
  return out;
}
// Ignores the locale and gives whole seconds since the epoch, so expected receipt values can be
// computed in the test itself.
std::string fmt(Timestamp t, const std::string&) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}
}  // namespace

TEST(MessageMenu, ActionsByMessage) {
  using C = MenuChoice;
  // The baseline: the copies below change a few fields of it, so a difference in the list can be
  // traced to those fields.
  auto settled = bubbletest::message("text", "hi");
  // An encrypted message is never sent out for translation.
  EXPECT_EQ(choices(settled), (std::vector<C>{C::reply, C::edit, C::forward, C::pin, C::select, C::copyText,
                                              C::addAnimation, C::del}));
  auto deleted = settled;
  deleted.deleted = true;
  EXPECT_EQ(choices(deleted), (std::vector<C>{C::reply}));
  // While a message is pending, pin, select and addAnimation are missing from its list. Translate
  // appears here because the encrypted flag is cleared, not because of the pending state.
  auto pending = settled;
  pending.pending = true;
  pending.encrypted = false;
  EXPECT_EQ(choices(pending), (std::vector<C>{C::reply, C::edit, C::forward, C::copyText, C::translate, C::del}));
  // Another sender's message loses the sender's actions: edit, addAnimation and del.
  auto theirs = settled;
  theirs.senderId = "you";
  theirs.encrypted = false;
  theirs.ciphertext.reset();
  EXPECT_EQ(choices(theirs), (std::vector<C>{C::reply, C::forward, C::pin, C::select, C::copyText, C::translate}));
  // An empty viewer id owns nothing, so even the unchanged baseline is treated like somebody
  // else's message.
  EXPECT_EQ(choices(settled, {.viewerId = ""}), (std::vector<C>{C::reply, C::forward, C::pin, C::select, C::copyText}));
  // A voice message has no text to edit or copy and offers save instead. Transcribe follows the
  // same rule as translate: it is absent while the message is encrypted and appears once the
  // encryption fields are cleared.
  auto voice = bubbletest::message("audio");
  voice.media = bubbletest::media(0, 0);
  voice.encrypted = true;
  EXPECT_EQ(choices(voice), (std::vector<C>{C::reply, C::forward, C::pin, C::select, C::save, C::addAnimation, C::del}));
  voice.encrypted = false;
  voice.ciphertext.reset();
  EXPECT_EQ(choices(voice), (std::vector<C>{C::reply, C::forward, C::pin, C::select, C::save, C::transcribe,
                                            C::addAnimation, C::del}));
  auto sticker = bubbletest::message("sticker");
  sticker.sticker = StickerRef{.packId = "p", .file = "f", .url = "/s"};
  // With targetGiven set, the sticker's list holds changeSize but no select, and neither save nor
  // copyText.
  EXPECT_EQ(choices(sticker, {.viewerId = "me", .targetGiven = true}),
            (std::vector<C>{C::reply, C::forward, C::pin, C::addAnimation, C::changeSize, C::del}));

  // Index 3 is the pin slot of the baseline list (reply 0, edit 1, forward 2). The pinned id
  // equals the message's own id, so the slot turns into unpin with its own label and icon.
  auto pinned = messageMenuActions(settled, {.viewerId = "me", .pinnedMessageId = "m1"});
  EXPECT_EQ(pinned[3].choice, C::unpin);
  EXPECT_EQ(pinned[3].label, "Unpin");
  EXPECT_EQ(pinned[3].icon, MenuIcon::pinOutlined);
  // An effect that is already set changes the label in the addAnimation slot, index 6; index 5 is
  // copyText and del comes last.
  auto effect = settled;
  effect.bubbleEffect = "slap";
  const auto hu = messageMenuActions(effect, {.viewerId = "me", .hungarian = true});
  EXPECT_EQ(hu[6].label, "Animáció módosítása");
  EXPECT_TRUE(hu.back().destructive);
  EXPECT_EQ(hu.back().label, "Törlés");
  EXPECT_FALSE(hu[5].action);  // copying is done on the spot
}

TEST(MessageMenu, ReactionsAndQuickEdit) {
  auto m = bubbletest::message("text", "hi");
  EXPECT_TRUE(menuOffersReactions(m));
  m.pending = true;
  EXPECT_FALSE(menuOffersReactions(m));
  // The viewer has two reactions here. The first one in list order counts, so the result is the
  // second entry and not the third, and the other user's entry is passed over.
  m.reactions = {{"you", "🥳"}, {"me", "🤔"}, {"me", "🥳"}};
  EXPECT_EQ(activeReaction(m, "me"), "🤔");
  EXPECT_EQ(activeReaction(m, ""), std::nullopt);
  EXPECT_EQ(quickReactionEmojis().size(), 7u);

  const auto t = bubbletest::message("text", "hi");
  // The edit window includes its end: 2 s and 3 s after creation pass and 4 s does not. A time
  // before creation is refused too, so a clock that runs behind does not open the window.
  EXPECT_TRUE(isQuickEditEligible(true, true, t, t.createdAt + 2s));
  EXPECT_TRUE(isQuickEditEligible(true, true, t, t.createdAt + 3s));
  EXPECT_FALSE(isQuickEditEligible(true, true, t, t.createdAt + 4s));
  EXPECT_FALSE(isQuickEditEligible(true, true, t, t.createdAt - 1s));
  // Inside the window, the second flag or a message type other than text is still enough to
  // refuse.
  EXPECT_FALSE(isQuickEditEligible(true, false, t, t.createdAt + 1s));
  EXPECT_FALSE(isQuickEditEligible(true, true, bubbletest::message("image"), t.createdAt + 1s));
}

TEST(MessageMenu, ReceiptLines) {
  auto m = bubbletest::message("text", "hi");
  // Delivery 10 s after sending is folded into the sent line, giving two lines; 90 s further down
  // gives separate lines and three entries.
  m.deliveredTo = {{"you", m.createdAt + 10s}};
  auto same = menuTimestamps(m, {.viewerId = "me"}, fmt, "en");
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].label, "Sent + Delivered");
  EXPECT_EQ(same[0].receipt, ReceiptState::delivered);
  EXPECT_EQ(same[1].label, "Read");
  EXPECT_EQ(same[1].value, "Not yet");
  EXPECT_TRUE(same[1].muted);
  m.deliveredTo = {{"you", m.createdAt + 90s}};
  m.readBy = {{"you", m.createdAt + 120s}};
  auto later = menuTimestamps(m, {.viewerId = "me"}, fmt, "en");
  ASSERT_EQ(later.size(), 3u);
  EXPECT_EQ(later[0].receipt, ReceiptState::sent);
  EXPECT_EQ(later[1].label, "Delivered");
  EXPECT_EQ(later[2].receipt, ReceiptState::read);
  EXPECT_FALSE(later[2].muted);
  // While sending, the second line shows the progress text and carries no receipt mark.
  auto pending = bubbletest::message("text", "hi");
  pending.pending = true;
  auto p = menuTimestamps(pending, {.viewerId = "me", .hungarian = true}, fmt, "hu");
  EXPECT_EQ(p[1].value, "Küldés…");
  EXPECT_FALSE(p[1].receipt);
  // A failed send says so on both receipt lines, with no receipt marks, in both languages.
  auto failed = bubbletest::message("text", "hi");
  // Receipts are filled in on purpose: the failed state has to win over them, otherwise the lines
  // would show times.
  failed.pending = failed.failed = true;
  failed.deliveredTo = {{"you", failed.createdAt + 90s}};
  failed.readBy = {{"you", failed.createdAt + 120s}};
  for (const auto& [hu, notSent] : {std::pair{false, "Not sent"}, std::pair{true, "Nem küldve"}}) {
    const auto f = menuTimestamps(failed, {.viewerId = "me", .hungarian = hu}, fmt, hu ? "hu" : "en");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1].value, notSent);
    EXPECT_EQ(f[2].value, notSent);
    EXPECT_TRUE(f[1].muted && f[2].muted);
    EXPECT_FALSE(f[1].receipt || f[2].receipt);
  }
  // For a message from somebody else the lines describe the viewer's own receipts. The other
  // member's entry comes first in the list, so code that simply took the first one would show 1 s
  // instead of 300 s.
  auto group = bubbletest::message("text", "hi");
  group.senderId = "you";
  group.deliveredTo = {{"other", group.createdAt + 1s}, {"me", group.createdAt + 300s}};
  auto g = menuTimestamps(group, {.viewerId = "me"}, fmt, "en");
  EXPECT_EQ(g[1].label, "Delivered to you");
  EXPECT_EQ(g[1].value, fmt(group.createdAt + 300s, "en"));
  EXPECT_EQ(g[2].label, "Read by you");
  // Without a viewer there are no lines at all, although this message has both receipts.
  EXPECT_TRUE(menuTimestamps(m, {.viewerId = ""}, fmt, "en").empty());
}

TEST(MessageMenu, OverlayPlacement) {
  // Three rows give 108, three compact items fill two lines of 66 for 132, and 20 is added: 260.
  EXPECT_DOUBLE_EQ(overlayHeaderEstimate(3, 3), 3 * 36 + 2 * 66 + 20);
  // With nothing to show, the fixed 20 is dropped as well.
  EXPECT_DOUBLE_EQ(overlayHeaderEstimate(0, 0), 0);
  // Near the top: opens below the pointer.
  const auto top = overlayPlacement(std::make_pair(100.0, 40.0), 800, 600, 0, 0, true, 3, 3, 0);
  // The estimate is 64 + 16 + 128 + 156 = 364, which does not fit above y = 40, so the overlay
  // opens 14 below the pointer. Centring its 280 width on x = 100 gives -40, which is raised to
  // the margin of 12.
  EXPECT_DOUBLE_EQ(top.top, 54);
  EXPECT_DOUBLE_EQ(top.left, 12);
  const auto right = overlayPlacement(std::make_pair(790.0, 500.0), 800, 600, 0, 0, false, 2, 0, 0);
  EXPECT_DOUBLE_EQ(right.left, 800 - 280 - 12);
  EXPECT_DOUBLE_EQ(right.top, 500 - (16 + 104) - 14);
  // At a width of 300 the right-hand limit would be 300 - 280 - 12 = 8, below the left margin. The
  // left margin wins.
  const auto narrow = overlayPlacement(std::make_pair(150.0, 300.0), 300, 600, 0, 0, false, 1, 0, 0);
  EXPECT_DOUBLE_EQ(narrow.left, 12);
  const auto centre = overlayPlacement(std::nullopt, 800, 600, 0, 0, false, 1, 0, 0);
  EXPECT_DOUBLE_EQ(centre.left, 260);
}

// Where the overlay opens, case by case: above the pointer, below it near the top, kept inside
// the window and its system paddings, and at the lower bound when it cannot fit.
TEST(MessageMenu, OverlayPlacementTable) {
  // One row holds the arguments of overlayPlacement followed by the expected left, top and
  // estimated height. An empty anchor means that no pointer position is known.
  struct Case {
    const char* name;
    std::optional<std::pair<double, double>> anchor;
    double w, h, padTop, padBottom;
    bool reactions;
    int actions, rows, compact;
    double left, top, total;
  };
  // total = (64 with reactions) + 16 + header + 52 x actions; header = 36 x rows + 66 x ceil(compact / 2) + 20.
  const Case cases[] = {
      {"above the pointer", std::make_pair(400.0, 500.0), 800, 600, 0, 0, false, 2, 0, 0, 260, 500 - 120 - 14, 120},
      {"with reactions and a header", std::make_pair(400.0, 560.0), 800, 700, 0, 0, true, 3, 2, 3, 260,
       560 - (64 + 16 + (72 + 132 + 20) + 156) - 14, 64 + 16 + 224 + 156},
      {"below the pointer near the top", std::make_pair(400.0, 100.0), 800, 600, 0, 0, false, 2, 0, 0, 260, 114, 120},
      {"the top padding counts", std::make_pair(400.0, 150.0), 800, 600, 30, 0, false, 2, 0, 0, 260, 164, 120},
      {"exactly at the top limit stays above", std::make_pair(400.0, 146.0), 800, 600, 0, 0, false, 2, 0, 0, 260, 12, 120},
      {"below, clamped above the bottom padding", std::make_pair(400.0, 100.0), 800, 300, 0, 40, false, 3, 0, 0, 260,
       300 - 172 - 40 - 12, 172},
      {"right edge", std::make_pair(795.0, 500.0), 800, 600, 0, 0, false, 1, 0, 0, 508, 500 - 68 - 14, 68},
      {"left edge", std::make_pair(5.0, 500.0), 800, 600, 0, 0, false, 1, 0, 0, 12, 500 - 68 - 14, 68},
      {"narrower than 304", std::make_pair(150.0, 300.0), 290, 600, 0, 0, false, 1, 0, 0, 12, 300 - 68 - 14, 68},
      {"taller than the window", std::make_pair(200.0, 300.0), 800, 400, 20, 20, true, 9, 0, 0, 60, 32, 64 + 16 + 468},
      {"no position: half the width, 45 % of the height", std::nullopt, 800, 600, 0, 0, false, 1, 0, 0, 260, 270 - 68 - 14, 68},
  };
  // The limit row: 146 - 120 - 14 = 12 equals the margin, so the overlay stays above. With a top
  // padding of 30, 150 - 134 = 16 is less than 42, so it opens below at 164. In the clamped row,
  // 114 would pass the lower limit of 300 - 172 - 40 - 12 = 76, so 76 is used.
  for (const auto& c : cases) {
    // The same three checks run for every row, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    const auto p = overlayPlacement(c.anchor, c.w, c.h, c.padTop, c.padBottom, c.reactions, c.actions, c.rows, c.compact);
    EXPECT_DOUBLE_EQ(p.estimatedHeight, c.total);
    EXPECT_DOUBLE_EQ(p.left, c.left);
    EXPECT_DOUBLE_EQ(p.top, c.top);
  }
}
