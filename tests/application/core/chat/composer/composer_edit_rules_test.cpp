/*
 * Feeds small literal inputs to the composer's helpers and compares the results with exact
 * expected values. The edit rules take the text value before and after an edit, so what was typed,
 * deleted or pasted has to be worked out from the difference of the two. A text value is the text
 * followed by the two ends of its selection, and equal ends mean a plain cursor. Mention lookup,
 * the keyboard height rules and the composer's texts are checked in the same direct way, without a
 * running UI.
 */
#include <gtest/gtest.h>

#include "application/core/chat/composer/composer_edit_rules.h"

namespace vantrel {
namespace {

// Two ids are known here, so the same edit can be tried on ":smile:", which is guarded as one
// unit, and on ":nope:", which is treated as ordinary characters.
const KnownEmojiId kKnown = [](std::string_view id) { return id == "smile" || id == "cat-face"; };

TEST(ComposerTokenProtect, Table) {
  struct Case {
    const char* name;
    ComposerTextValue oldValue, newValue, want;
  };
  // In "hi :smile:" the token spans 3 to 10. Backspace at 10 leaves ":smile" broken, so the rest
  // of it goes too and the cursor lands at 3. In "ab:smile:cd" the selection 1 to 10 also covers
  // "b" and "c": a plain deletion gives both back ("abcd", cursor 2), but once a "Z" was typed
  // over the selection the result "aZd" stands. In the last row the selection starts inside the
  // token at 8, so the leftover ":smil" is dropped and "Z" ends at 4.
  const std::vector<Case> cases = {
      {"typing passes", {"ab", 2, 2}, {"abc", 3, 3}, {"abc", 3, 3}},
      {"backspace behind a known token removes it whole", {"hi :smile:", 10, 10}, {"hi :smile", 9, 9}, {"hi ", 3, 3}},
      {"unknown token loses one character", {"hi :nope:", 9, 9}, {"hi :nope", 8, 8}, {"hi :nope", 8, 8}},
      {"selection over token keeps the characters around it", {"ab:smile:cd", 1, 10}, {"ad", 1, 1}, {"abcd", 2, 2}},
      {"two tokens", {":smile::cat-face:x", 0, 17}, {"x", 0, 0}, {"x", 0, 0}},
      {"overwrite keeps the typed text", {"ab:smile:cd", 1, 10}, {"aZd", 2, 2}, {"aZd", 2, 2}},
      {"overwrite touching only the token's end", {"hi :smile: yo", 8, 13}, {"hi :smilZ", 9, 9}, {"hi Z", 4, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(protectEmojiTokens(c.oldValue, c.newValue, kKnown), c.want) << c.name;
}

// The cursor has to move with the text whenever normalizing changes its length, which is why the
// expected values hold positions as well as text.
TEST(ComposerPasteNormalize, Table) {
  struct Case {
    const char* name;
    ComposerTextValue oldValue, newValue, want;
  };
  // Dropping three trailing line feeds from "xa\n\n\n" moves the cursor from 5 to 2, and turning
  // "\r\n" into "\n" in the last row moves it from 10 to 9. The row with selection -1 comes back
  // untouched although its text has a list marker and a trailing line feed: without a valid old
  // selection the pasted part can't be located.
  const std::vector<Case> cases = {
      {"single word passes", {"a ", 2, 2}, {"a word", 6, 6}, {"a word", 6, 6}},
      {"two hyphen lines become bullets", {"", 0, 0}, {"- a\n- b", 7, 7}, {"\u2022 a\n\u2022 b", 7, 7}},
      {"a lone line feed from the keyboard stays", {"ab", 1, 1}, {"a\nb", 2, 2}, {"a\nb", 2, 2}},
      {"trailing blank lines of a paste go", {"x", 1, 1}, {"xa\n\n\n", 5, 5}, {"xa", 2, 2}},
      {"invalid old selection passes", {"x", -1, -1}, {"x- a\n", 5, 5}, {"x- a\n", 5, 5}},
      {"replacing a selection", {"abc", 0, 3}, {"1. x\r\n2. y", 10, 10}, {"1. x\n2. y", 9, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizePastedEdit(c.oldValue, c.newValue), c.want) << c.name;
}

TEST(ComposerInsertAtCursor, Table) {
  EXPECT_EQ(insertTextAtCursor({"abc", 1, 1}, "\n"), (ComposerTextValue{"a\nbc", 2, 2}));
  // The selection runs backwards, from 3 to 1. Its ends are put in order first, so "bc" is
  // replaced and the cursor ends at 2.
  EXPECT_EQ(insertTextAtCursor({"abc", 3, 1}, "Z"), (ComposerTextValue{"aZ", 2, 2}));
  // With no selection (-1) the text is appended. The cursor is 4 although "é" takes two bytes in
  // UTF-8, so positions count characters here, not bytes.
  EXPECT_EQ(insertTextAtCursor({"abc", -1, -1}, "é"), (ComposerTextValue{"abcé", 4, 4}));
  // A cursor beyond the end is pulled back to the text length, 2, before inserting.
  EXPECT_EQ(insertTextAtCursor({"ab", 9, 9}, "x"), (ComposerTextValue{"abx", 3, 3}));
}

AppUser user(std::string id, std::string name, bool bot = false) {
  AppUser u;
  u.id = std::move(id);
  u.displayName = std::move(name);
  u.isBot = bot;
  return u;
}

TEST(ComposerMentions, Detect) {
  const std::vector<AppUser> users = {user("1", "Anna Kovacs"), user("2", "Ann"), user("3", "Orlaine", true),
                                      user("4", "Helper", true)};
  using Ids = std::vector<std::string>;
  EXPECT_EQ(detectMentions("hi @Anna", users), (Ids{"1", "2"}));  // "Ann" is a prefix of "Anna": substring test
  EXPECT_EQ(detectMentions("hi @Ann.", users), (Ids{"2"}));
  // The handle matches in any letter case and yields both bots of the list, including "Helper",
  // whose name does not occur in the text.
  EXPECT_EQ(detectMentions("@ORLAINE help", users), (Ids{"3", "4"}));
  EXPECT_EQ(detectMentions("x@orlaine", users), Ids{});  // glued to a word: no handle
  EXPECT_EQ(detectMentions("nobody", users), Ids{});
}

TEST(ComposerMentions, SuggestAndApply) {
  // "Adrian" matches the typed prefix but is missing from the member list below, so his absence
  // from the suggestions shows the membership filter.
  std::vector<AppUser> users = {user("me", "Me Myself"), user("a", "Adam"), user("b", "Adele"), user("x", "Adrian")};
  for (int i = 0; i < 6; ++i) users.push_back(user("m" + std::to_string(i), "Ada " + std::to_string(i)));
  std::vector<std::string> members = {"me", "a", "b", "m0", "m1", "m2", "m3", "m4", "m5"};
  auto ids = [](const std::vector<AppUser>& us) {
    std::vector<std::string> out;
    for (const auto& u : us) out.push_back(u.id);
    return out;
  };
  // Eight members match "ad": a, b and m0 to m5. The list stops at five and keeps the order of the
  // users.
  EXPECT_EQ(ids(mentionSuggestions({"hi @ad", 6, 6}, true, users, members, "me")),
            (std::vector<std::string>{"a", "b", "m0", "m1", "m2"}));
  EXPECT_TRUE(mentionSuggestions({"hi @ad", 6, 6}, false, users, members, "me").empty());
  // The current user is the one match for "@me" and is left out of their own suggestions.
  EXPECT_TRUE(mentionSuggestions({"hi @me", 6, 6}, true, users, members, "me").empty());
  EXPECT_TRUE(mentionSuggestions({"hi @ad", 6, 6}, true, users, members, "").empty());
  // The "@ad" in front of the cursor (3 to 6) becomes "@Adam " with the first name and a space,
  // and the "!" behind it stays. The cursor moves to 3 + 6 = 9.
  EXPECT_EQ(applyMention({"hi @ad!", 6, 6}, user("a", "Adam Smith")), (ComposerTextValue{"hi @Adam !", 9, 9}));
  EXPECT_EQ(applyMention({"hi", 2, 2}, user("a", "Adam")), std::nullopt);
}

}  // namespace
}  // namespace vantrel

#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/composer/composer_texts.h"

namespace vantrel {
namespace {

TEST(ComposerKeyboard, HeightAndTapGuard) {
  // A height up to 80 counts as no keyboard; 81 is the first that does.
  EXPECT_EQ(measureComposerKeyboardHeight(80, std::nullopt), 0);
  EXPECT_EQ(measureComposerKeyboardHeight(81, std::nullopt), 81);
  EXPECT_EQ(measureComposerKeyboardHeight(0, 300.0), 300);
  EXPECT_TRUE(keepKeyboardOnTap(true, 400, 600, 10, 590));
  EXPECT_FALSE(keepKeyboardOnTap(true, 400, 600, 10, 500));
  EXPECT_FALSE(keepKeyboardOnTap(false, 400, 600, 10, 590));
  EXPECT_EQ(composerKeyboardHeightToSave(std::nullopt, 199, false), std::nullopt);
  EXPECT_EQ(composerKeyboardHeightToSave(300.0, 260, false), std::nullopt);
  // Going from a saved 300 down to 260 needs the last argument to be true. The same call with
  // false, just above, saves nothing.
  EXPECT_EQ(composerKeyboardHeightToSave(300.0, 260, true), 260.0);
  EXPECT_EQ(composerKeyboardHeightToSave(300.0, 301, false), std::nullopt);
  // The fields start out set so that the checks below can tell what the clear resets from what it
  // keeps: the drawer flag and the session height survive it.
  ComposerKeyboardSlot slot{.stickerDrawerOpen = true, .sessionSlotHeight = 280.0, .activeSlotHeight = 280.0,
                            .handOffInProgress = true, .lockedHandOffHeight = 280.0, .lastInset = 10.0, .stableTicks = 3};
  slot.clearPanel();
  EXPECT_EQ(slot.generation, 1);
  EXPECT_FALSE(slot.handOffInProgress);
  EXPECT_FALSE(slot.activeSlotHeight || slot.lockedHandOffHeight || slot.lastInset);
  EXPECT_TRUE(slot.stickerDrawerOpen);
  EXPECT_EQ(slot.sessionSlotHeight, 280.0);
}

TEST(ComposerTexts, ReplyPreviewAndHints) {
  auto msg = [](std::string type, std::optional<std::string> text = std::nullopt) {
    Message m;
    m.type = std::move(type);
    m.text = std::move(text);
    return m;
  };
  EXPECT_EQ(replyPreviewText(msg("image")), "Photo");
  // A caption wins over the type's label and is trimmed first.
  EXPECT_EQ(replyPreviewText(msg("image", "  caption ")), "caption");
  EXPECT_EQ(replyPreviewText(msg("file")), "File");
  EXPECT_EQ(replyPreviewText(msg("emoji")), "Emoji");
  // A type without a label of its own is shown by its raw name.
  EXPECT_EQ(replyPreviewText(msg("poll")), "poll");
  EXPECT_EQ(ComposerTexts::replyingTo(nullptr), "Replying to message");
  // Both flags are set here, and airplane mode takes precedence over being offline.
  EXPECT_EQ(ComposerTexts::hint(true, true), "Airplane mode");
  EXPECT_EQ(ComposerTexts::hint(false, true), "Offline");
  EXPECT_EQ(ComposerTexts::queued(1), "1 message queued");
  EXPECT_EQ(ComposerTexts::queued(2), "2 messages queued");
}

}  // namespace
}  // namespace vantrel
