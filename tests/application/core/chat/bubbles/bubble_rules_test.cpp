// The row rules: dispatch, frame colours, radii, margins, widths, grouping, the meta row.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;
using bubbletest::message;
using bubbletest::row;

// The table pins the order of the checks in bubbleDispatchFor: most rows fit more than one rule,
// and the wanted kind names the one that must come first. System beats deleted, and deleted beats
// the message's own type. A quoted reply pulls emoji and images out of the frameless kind into the
// standard bubble, while a sticker with a reply gets a wrapper kind of its own. An image text of
// blanks counts as no caption.
TEST(BubbleDispatch, FirstMatchWins) {
  struct Case {
    const char* name;
    Message m;
    BubbleDispatch want;
  };
  auto deletedSystem = message("system", "joined");
  deletedSystem.deleted = true;
  auto deletedImage = message("image");
  deletedImage.deleted = true;
  // The type is a plain "file", so the .epub ending of the URL is what makes it a book; the media
  // size of 0 x 0 plays no part.
  auto epub = message("file");
  epub.media = bubbletest::media(0, 0, "/api/media/files/b.epub");
  auto emojiReply = message("text", "😀");
  emojiReply.replyTo = ReplyRef{.messageId = "x"};
  auto stickerReply = message("sticker");
  stickerReply.replyTo = ReplyRef{.messageId = "x"};
  auto imageReply = message("image");
  imageReply.replyTo = ReplyRef{.messageId = "x"};
  auto captioned = message("image", "look");
  auto linked = message("text", "https://a.example");
  linked.linkPreviews.push_back(LinkPreview{});
  // A stored preview under a text of words stays a text bubble: previews need a link-only text.
  auto worded = message("text", "see https://a.example");
  worded.linkPreviews.push_back(LinkPreview{});
  const std::vector<Case> cases = {
      {"deleted system stays a system line", deletedSystem, BubbleDispatch::system},
      {"deleted image is a placeholder", deletedImage, BubbleDispatch::deleted},
      {"epub file", epub, BubbleDispatch::epubBook},
      {"stored preview", linked, BubbleDispatch::richLink},
      {"stored preview under words", worded, BubbleDispatch::standard},
      {"emoji-only text", message("text", "😀 😀"), BubbleDispatch::frameless},
      {"emoji-only with reply", emojiReply, BubbleDispatch::standard},
      {"sticker", message("sticker"), BubbleDispatch::frameless},
      {"sticker reply", stickerReply, BubbleDispatch::replyWrappedSticker},
      {"image reply", imageReply, BubbleDispatch::standard},
      {"captioned image", captioned, BubbleDispatch::standard},
      {"bare image", message("image", "  "), BubbleDispatch::frameless},
      {"plain text", message("text", "hello"), BubbleDispatch::standard},
      {"location", message("location"), BubbleDispatch::frameless},
      {"contact", message("contact"), BubbleDispatch::standard},
  };
  // The one-argument call leaves the preview flags at their default; the next test passes them.
  for (const auto& c : cases) EXPECT_EQ(bubbleDispatchFor(c.m), c.want) << c.name;
}

// Here the links are found in the text itself, so the switches alone decide between a preview and
// an ordinary bubble. A YouTube link whose own switch is off does not fall back to the general
// link preview, although links are on. The share link works the other way: it stays rich with the
// link switch off.
TEST(BubbleDispatch, RichLinkFollowsThePreviewSwitches) {
  // The default flags have links and YouTube on, which the first rows rely on. `off` fills five
  // members by position, so a switch added after them would keep its default here and the car mode
  // row would no longer mean everything off.
  const MessagePreviewFlags on, off{false, false, false, false, false};
  MessagePreviewFlags noLinks = on;
  noLinks.links = false;
  MessagePreviewFlags noYoutube = on;
  noYoutube.youtube = false;
  struct Case {
    const char* name;
    std::string text;
    MessagePreviewFlags flags;
    bool rich;
  } cases[] = {
      {"page link", "https://news.example.org/a/story", on, true},
      {"a link inside words is no preview", "look https://news.example.org/a/story today", on, false},
      {"page link, link switch off", "https://news.example.org/a/story", noLinks, false},
      {"youtube link", "https://youtu.be/dQw4w9WgXcQ", on, true},
      {"youtube link, its switch off, links on", "https://youtu.be/dQw4w9WgXcQ", noYoutube, false},
      {"imdb link", "https://www.imdb.com/title/tt0111161/", noYoutube, true},
      {"zorvik share stays with links off", "https://" + LinkPreviewSettings{}.zorvikHost + "/!Ab3dE9x", noLinks, true},
      {"everything off (car mode)", "https://youtu.be/dQw4w9WgXcQ https://news.example.org/a/story", off, false},
      {"no link", "just words", on, false},
  };
  for (const auto& c : cases) {
    const Message m = message("text", c.text);
    // Rows that want false accept any kind other than richLink; which kind they get instead is not
    // checked in this loop.
    EXPECT_EQ(bubbleDispatchFor(m, c.flags) == BubbleDispatch::richLink, c.rich) << c.name;
  }
  // Stored previews count too, under their switch.
  Message stored = message("text", "no link here");
  // A stored YouTube preview makes the bubble rich even under words without a link, unlike the
  // stored link preview under words in FirstMatchWins, which stays standard.
  stored.youtubePreviews.push_back(YoutubePreview{.videoId = "dQw4w9WgXcQ"});
  EXPECT_EQ(bubbleDispatchFor(stored, on), BubbleDispatch::richLink);
  EXPECT_EQ(bubbleDispatchFor(stored, noYoutube), BubbleDispatch::standard);
}

// Fill and text colour are checked together because the dark text must follow the light fills. Own
// bubbles are white on blue, but an own plaintext message in an encrypted chat turns amber and
// needs kBlack87. The pending row calls blendArgb for its expected value, so it pins the two
// colours and the share of 0.18, not the blend's arithmetic.
TEST(BubbleFrame, FillTextAndLinkColours) {
  struct Case {
    const char* name;
    bool mine, e2e, pending, failed, plaintext, speaking;
    Argb fill, text;
  };
  const std::vector<Case> cases = {
      {"own settled", true, false, false, false, false, false, 0xFF2C6BED, 0xFFFFFFFF},
      {"own failed", true, false, false, true, false, false, 0xFFB85C5C, 0xFFFFFFFF},
      {"own pending", true, false, true, false, false, false, blendArgb(0xFF2C6BED, 0xFF8E8E93, 0.18), 0xFFFFFFFF},
      {"own plaintext in e2e", true, true, false, false, true, false, 0xFFD48C00, kBlack87},
      {"incoming", false, false, false, false, false, false, 0xFFE9E9EB, kBlack87},
      {"incoming plaintext in e2e", false, true, false, false, true, false, 0xFFD4CDB8, kBlack87},
      {"speaking", true, false, false, false, false, true, 0xFFFFE082, 0xFF000000},
  };
  for (const auto& c : cases) {
    auto m = message("text", "hi");
    m.pending = c.pending;
    m.failed = c.failed;
    // The builder fills in both the encrypted flag and a ciphertext, and either one keeps a
    // message from counting as plaintext, so both are cleared. The comma keeps the two statements
    // under the one `if`.
    if (c.plaintext) m.encrypted = false, m.ciphertext.reset();
    auto in = row(m, c.mine);
    in.isE2eConversation = c.e2e;
    in.isSpeaking = c.speaking;
    EXPECT_EQ(bubbleFillColor(in), c.fill) << c.name;
    EXPECT_EQ(bubbleTextColor(in), c.text) << c.name;
  }
  auto plain = message("text", "hi");
  plain.encrypted = false;
  plain.ciphertext.reset();
  auto light = row(plain, true);
  light.isE2eConversation = true;
  // On the light amber fill the link takes the theme's primary colour. On the ordinary blue bubble
  // it needs the fixed pale blue instead.
  EXPECT_EQ(bubbleLinkColor(light, lightThemeRoles()), lightThemeRoles().primary);
  EXPECT_EQ(bubbleLinkColor(row(message("text", "hi"), true), lightThemeRoles()), 0xFFD4E8FFu);
}

TEST(BubbleFrame, RadiiMarginsAndWidths) {
  // A bubble that does not start its group shrinks the upper corner on its sender's side from 18
  // to 4: the second value for an own bubble, the first for an incoming one. One that does not end
  // its group shrinks the lower corner too, the fourth value for an incoming bubble.
  auto in = row(message("text", "hi"), true);
  in.startsGroup = false;
  in.endsGroup = true;
  EXPECT_EQ(bubbleRadii(in), (CornerRadii{18, 4, 18, 18}));
  in.isMine = false;
  EXPECT_EQ(bubbleRadii(in), (CornerRadii{4, 18, 18, 18}));
  in.endsGroup = false;
  EXPECT_EQ(bubbleRadii(in), (CornerRadii{4, 18, 18, 4}));
  in.carMode = true;
  in.startsGroup = true;
  // Car mode keeps the same pattern at 0.4 of the size: 18 becomes 7.2 and 4 becomes 1.6. This
  // bubble starts its group but does not end it, so just the fourth corner is small.
  EXPECT_EQ(bubbleRadii(in), (CornerRadii{7.2, 7.2, 7.2, 1.6}));

  struct Case {
    bool mine, car, starts, ends, sender;
    Insets want;
  };
  // The wide side of 48 lies opposite the sender's side. The top is 6 at a group's start, 8 with a
  // sender name and 1 inside the group; the bottom is 4 at its end and otherwise 1. Car mode has
  // 10 on both sides whoever sent the message, and a bottom of 8 at the group's end.
  const std::vector<Case> margins = {
      {true, false, true, true, false, {48, 6, 12, 4}},   {false, false, true, false, true, {12, 8, 48, 1}},
      {false, false, false, true, false, {12, 1, 48, 4}}, {true, true, true, true, false, {10, 6, 10, 8}},
      {false, true, false, false, false, {10, 1, 10, 1}},
  };
  for (const auto& c : margins) {
    auto r = row(message("text", "hi"), c.mine);
    r.carMode = c.car;
    r.startsGroup = c.starts;
    r.endsGroup = c.ends;
    r.showSenderName = c.sender;
    EXPECT_EQ(bubbleMargin(r), c.want);
  }

  // In a row of 400 the bubble may be 260 wide and its text 236, which is 24 less. The 380 of car
  // mode equals the row less the car margins of 10 on each side.
  auto text = row(message("text", "hi"));
  EXPECT_DOUBLE_EQ(bubbleMaxWidth(text, 400), 260);
  EXPECT_DOUBLE_EQ(textMaxWidth(text, 400), 236);
  text.carMode = true;
  EXPECT_DOUBLE_EQ(bubbleMaxWidth(text, 400), 380);  // car: full row
  auto sticker = row(message("sticker"));
  sticker.carMode = true;
  EXPECT_DOUBLE_EQ(bubbleMaxWidth(sticker, 400), 260);  // stickers keep their width
  // A text of emoji alone is drawn without a frame, so it is left out of the car's full width just
  // as the sticker is.
  auto emoji = row(message("text", "🎉"));
  emoji.carMode = true;
  EXPECT_FALSE(isCarFullWidthBubble(emoji));
  EXPECT_DOUBLE_EQ(scaledText(true, 15), 22);
}

TEST(BubbleGrouping, SameBubbleGroup) {
  auto a = message("text", "one");
  auto b = message("text", "two");
  b.createdAt = a.createdAt - std::chrono::hours(72);  // days apart still group
  EXPECT_TRUE(sameBubbleGroup(a, &b));
  // The neighbour comes as a pointer because the first and last rows of a chat have none on one
  // side; null means no group.
  EXPECT_FALSE(sameBubbleGroup(a, nullptr));
  auto other = b;
  other.senderId = "you";
  EXPECT_FALSE(sameBubbleGroup(a, &other));
  auto del = b;
  del.deleted = true;
  EXPECT_FALSE(sameBubbleGroup(a, &del));
  // These kinds stand alone, so both directions are checked: they may neither join the message
  // before them nor be joined by it. The last one is an ordinary text by type and breaks the group
  // through its emoji-only content.
  for (auto breaker : {message("sticker"), message("emoji"), message("system", "x"), message("text", "👍🏻")}) {
    EXPECT_FALSE(sameBubbleGroup(a, &breaker)) << breaker.type;
    EXPECT_FALSE(sameBubbleGroup(breaker, &a)) << breaker.type;
  }
}

// Images and locations are dispatched as frameless too, yet the answer for them is false, so this
// rule cannot be replaced by a check for the frameless kind.
TEST(BubbleDispatch, EmojiAndStickersCarryTheirReactionsBelowTheMeta) {
  EXPECT_TRUE(framelessReactionsBelowMeta(message("sticker")));
  EXPECT_TRUE(framelessReactionsBelowMeta(message("emoji")));
  EXPECT_TRUE(framelessReactionsBelowMeta(message("text", "\xF0\x9F\x98\x80")));
  EXPECT_FALSE(framelessReactionsBelowMeta(message("text", "hello")));
  EXPECT_FALSE(framelessReactionsBelowMeta(message("image")));
  EXPECT_FALSE(framelessReactionsBelowMeta(message("location")));
}

TEST(BubbleGrouping, TheTypingBubbleJoinsTheOtherSidesNewestMessage) {
  // A default row holds a null message pointer, which must answer false and not be followed.
  EXPECT_FALSE(typingBubbleJoinsAbove({}));
  // isMine is left at its default of false here, so the row counts as the other side's message
  // until the test sets it.
  BubbleRowInput in{.message = std::make_shared<const Message>(message("text", "hi"))};
  EXPECT_TRUE(typingBubbleJoinsAbove(in));
  in.isMine = true;
  EXPECT_FALSE(typingBubbleJoinsAbove(in));
  in.isMine = false;
  in.message = std::make_shared<const Message>(message("sticker"));
  EXPECT_FALSE(typingBubbleJoinsAbove(in));
  auto del = message("text", "gone");
  del.deleted = true;
  in.message = std::make_shared<const Message>(del);
  EXPECT_FALSE(typingBubbleJoinsAbove(in));
}

TEST(BubbleMetrics, OneLineSlotAndEffectMark) {
  // The three heights fit a bubble of 34 plus the vertical margins of incoming rows: 34 + 6 + 4 =
  // 44, 34 + 1 + 4 = 39 and 34 + 1 + 1 = 36. A change to those margins has to reach this function
  // as well, or the slot and the real bubble differ in height.
  EXPECT_DOUBLE_EQ(chatIncomingOneLineSlotHeight(true, false, 15), 44);
  EXPECT_DOUBLE_EQ(chatIncomingOneLineSlotHeight(true, true, 15), 39);
  EXPECT_DOUBLE_EQ(chatIncomingOneLineSlotHeight(false, true, 15), 36);
  EXPECT_EQ(chatIncomingBubbleBorderRadius(false), (CornerRadii{4, 18, 18, 18}));
  // Up to 40 high the mark is centred, and 40 itself still counts. A taller bubble places it by a
  // fixed distance from the bottom instead.
  EXPECT_TRUE(effectMarkPlacement(0, 15).centred);
  EXPECT_TRUE(effectMarkPlacement(40, 15).centred);  // chrome 34 + 6
  const auto low = effectMarkPlacement(80, 15);
  EXPECT_FALSE(low.centred);
  EXPECT_DOUBLE_EQ(low.bottomInset, 11);  // (34 - 12) / 2
  auto m = message("text", "x");
  for (const char* e : {"shake", "sight", "slap"}) {
    m.bubbleEffect = e;
    EXPECT_TRUE(hasBubbleEffectMark(m));
  }
  // Names match exactly, so a capital letter, an empty name and an unknown name give no mark.
  for (const char* e : {"Shake", "", "boom"}) {
    m.bubbleEffect = e;
    EXPECT_FALSE(hasBubbleEffectMark(m)) << e;
  }
}

// Markers are cut out with their content while the text around them stays as it is: removing the
// search marker leaves the space on each side of it, hence "a  b" with two. Only that marker,
// matched in any case, sets hadWebSearch. Runs of blank lines shrink to one, the ends are trimmed,
// and ordinary brackets or tags are left alone.
TEST(BubbleText, ParseMessageDisplayText) {
  struct Case {
    std::optional<std::string> in;
    std::string shown;
    bool web;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "", false},
      {"a [WEB_search: cats] b", "a  b", true},
      {"<tool_calls>{\"x\":1}</tool_calls>", "", false},
      {"<｜DSML｜function_calls>call</｜DSML｜function_calls>", "", false},
      {"one\n\n\n\n\n\ntwo", "one\n\ntwo", false},
      {"\n\n  padded  \n\n", "padded", false},
      {" \t\n ", "", false},
      {"plain text, two\n\nparagraphs", "plain text, two\n\nparagraphs", false},
      {"a [note] and <b> stay", "a [note] and <b> stay", false},
  };
  for (const auto& c : cases) {
    const auto p = parseMessageDisplayText(c.in);
    EXPECT_EQ(p.displayText, c.shown) << c.in.value_or("<none>");
    EXPECT_EQ(p.hadWebSearch, c.web) << c.in.value_or("<none>");
  }
}

// An own message climbs from sent to delivered to read. A receipt from the other side lifts it to
// delivered, and a later incoming message is enough for read, even with readBy empty.
TEST(BubbleMeta, ReceiptStateAndVisibility) {
  auto m = message("text", "hi");
  m.deliveredTo.push_back({"you", bubbletest::kT0});
  auto in = row(m);
  EXPECT_EQ(receiptStateFor(in), ReceiptState::delivered);
  in.hasLaterIncoming = true;
  EXPECT_EQ(receiptStateFor(in), ReceiptState::read);
  auto pending = m;
  pending.pending = true;
  auto p = row(pending);
  EXPECT_EQ(receiptStateFor(p), ReceiptState::sent);  // delivery receipts do not count yet
  // While a message is pending its delivery receipts are ignored, but a read receipt still counts.
  pending.readBy.push_back({"you", bubbletest::kT0});
  EXPECT_EQ(receiptStateFor(row(pending)), ReceiptState::read);
  // Receipts belong to own messages with a known viewer. An incoming row and a row with an empty
  // viewer id have no state at all, which differs from sent.
  EXPECT_EQ(receiptStateFor(row(m, false)), std::nullopt);
  auto nobody = row(m);
  nobody.viewerId.clear();
  EXPECT_EQ(receiptStateFor(nobody), std::nullopt);

  // Inside a group the meta row is hidden, but an edited message shows it anyway, so the edit is
  // not lost between neighbours.
  auto quiet = row(message("text", "hi"));
  quiet.endsGroup = false;
  EXPECT_FALSE(metaRowShown(quiet));
  auto edited = message("text", "hi");
  edited.editedAt = bubbletest::kT0;
  auto e = row(edited);
  e.endsGroup = false;
  EXPECT_TRUE(metaRowShown(e));
}

// A send that failed shows its failed fill and the lowest mark, also when the partner wrote
// after it (which makes a pending message read) or its copy carries receipts.
TEST(BubbleMeta, AFailedMessageIsNeitherDeliveredNorRead) {
  auto failed = message("text", "hi");
  // Both flags are set because pending alone would turn to read with hasLaterIncoming; failed has
  // to be tested before that rule.
  failed.pending = failed.failed = true;
  auto in = row(failed);
  EXPECT_EQ(receiptStateFor(in), ReceiptState::sent);
  in.hasLaterIncoming = true;
  EXPECT_EQ(receiptStateFor(in), ReceiptState::sent);
  // With pending cleared, the receipts can be held back by the failed flag alone, which proves
  // that it also wins for a settled message.
  failed.pending = false;
  failed.deliveredTo.push_back({"you", bubbletest::kT0});
  failed.readBy.push_back({"you", bubbletest::kT0});
  EXPECT_EQ(receiptStateFor(row(failed)), ReceiptState::sent);
  EXPECT_EQ(bubbleFillColor(row(failed)), 0xFFB85C5Cu);
}

TEST(BubbleFallback, TextIsCutAt240Characters) {
  EXPECT_EQ(renderFallbackText(std::nullopt), "Message unavailable");
  // Blank text is treated like missing text, otherwise the bubble would be empty.
  EXPECT_EQ(renderFallbackText("   "), "Message unavailable");
  const std::string longText(1000, 'a');
  EXPECT_EQ(renderFallbackText(longText), std::string(240, 'a') + "…");
  // An é takes two bytes in UTF-8, so a cut at 240 bytes would leave 120 of them, and an odd limit
  // would split one in half. Counting characters keeps all 240. The ellipsis comes on top of the
  // limit.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "é";
  std::string want;
  for (int i = 0; i < 240; ++i) want += "é";
  EXPECT_EQ(renderFallbackText(accents), want + "…");
}

// One emoji may be several code points: flags, families joined into one, keycaps and skin tones. A
// skin tone on its own is no emoji, and neither is an id that the catalogue does not know, even
// between colons. One ordinary letter makes the whole text false.
TEST(EmojiScan, EmojiOnlyTexts) {
  struct Case {
    std::optional<std::string> text;
    bool emojiOnly;
  };
  const std::vector<Case> cases = {
      {"👍🏻", true},        {"😀 🎉  ❤️", true}, {":smile:", true},     {"🏻", false},
      {"😀a", false},        {"", false},         {std::nullopt, false}, {"  ", false},
      {"🇭🇺", true},          {"👨‍👩‍👧", true},     {":nosuchid:", false}, {"1️⃣", true},
      // the catalogue's ids, and the composer's placeholder characters of them (U+E100 + index)
      {":grin: :melting:", true}, {"\uE100", true}, {"\uE100 \uE101", true}, {"\uE17F", false},
      {"\uE100x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isEmojiOnlyMessage(c.text), c.emojiOnly) << c.text.value_or("<none>");
  const auto cells = emojiOnlyCellsForText(" 😀 :smile: ", "m9");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].glyph, "😀");
  EXPECT_TRUE(cells[1].animated);
  // The number is the byte offset in the trimmed text: 😀 fills bytes 0 to 3, the space is 4 and
  // :smile: starts at 5. With the offset in the key, the same emoji twice in one message still
  // gets two different keys.
  EXPECT_EQ(cells[1].key, "frameless-smile-m9-5");  // moves with its position
  // Written ids and placeholder characters may be mixed in one text; both end up as the same kind
  // of cell with an emojiId. ":grin:" is six characters and the space is the seventh, so the
  // second cell's key ends in 7.
  const auto held = emojiOnlyCellsForText(":grin: \uE101", "m9");  // U+E101: the second built-in id
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].emojiId, "grin");
  EXPECT_EQ(held[1].emojiId, "smile-with-big-eyes");
  EXPECT_EQ(held[1].key, "frameless-smile-with-big-eyes-m9-7");
}

TEST(BubbleFlags, PlaintextFallbackMarksOnlySettledClearMessages) {
  // A default message is settled, not deleted, not encrypted and without ciphertext, so it passes.
  // Each copy below changes one field, which shows that any one of them is enough to fail,
  // including a ciphertext without the encrypted flag.
  Message m;
  EXPECT_TRUE(isE2ePlaintextFallbackMessage(m));
  Message pending = m;
  pending.pending = true;
  Message deleted = m;
  deleted.deleted = true;
  Message encrypted = m;
  encrypted.encrypted = true;
  Message cipherOnly = m;
  cipherOnly.ciphertext = "x";
  for (const auto* x : {&pending, &deleted, &encrypted, &cipherOnly}) EXPECT_FALSE(isE2ePlaintextFallbackMessage(*x));
}
