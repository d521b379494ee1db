/*
 * Checks how a batch of chat messages is turned into the list of items that read-aloud speaks. The
 * rules for a single message come first (its body, whether it is skipped, its language), then
 * buildReadAloudSpeechItems, which applies them to a batch and adds sender intros. The helpers
 * build messages and a batch whose label sets match its language, so a test sets only the flags it
 * is about. Expected texts are literal English and Hungarian strings, so a change in label wording
 * fails here too.
 */
#include <gtest/gtest.h>

#include "application/core/read_aloud/read_aloud_speech.h"
#include "tests/application/core/chat/screen/chat_screen_test_messages.h"

using namespace vantrel;
using testsupport::msg;

namespace {

// The text defaults to nullopt, which replaces the empty string given to msg, so the message then
// has no text at all.
Message typed(std::string id, std::string type, std::optional<std::string> text = std::nullopt) {
  Message m = msg(std::move(id), "peer", 1, "");
  m.type = std::move(type);
  m.text = std::move(text);
  return m;
}

std::vector<std::string> idsOf(const std::vector<ReadAloudSpeechItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// appLanguage is set before the labels because they are built from it here. A test that changes
// the language or the mode afterwards has to rebuild both label sets, or they stay in the old
// language.
ReadAloudBatch batchOf(std::vector<Message> messages, bool hu = false) {
  ReadAloudBatch b;
  b.messages = std::move(messages);
  b.me = "me";
  b.appLanguage = hu ? "hu" : "en";
  // Any other id, "me" included, gets an empty name. The intro of an own message therefore has to
  // come from the labels, and "ghost" can serve as a sender without a name.
  b.senderName = [](const std::string& id) { return id == "peer" ? std::string("Anna") : id == "bob" ? "Bob" : ""; };
  b.labels = readAloudCarSpeechLabels(b.appLanguage, b.mode, hu);
  b.introLabels = readAloudIntroLabels(b.mode, hu);
  return b;
}

}  // namespace

TEST(ReadAloudSpeechRules, WhatEachKindOfMessageSays) {
  Message voice = typed("v", "audio");
  Message transcribed = typed("t", "audio");
  transcribed.transcript = "  on my   way ";
  // It has text, so the missing body in its row comes from the deleted flag and not from an empty
  // message.
  Message gone = msg("d", "peer", 1, "was here");
  gone.deleted = true;
  struct Case {
    const char* name;
    Message m;
    // The expected body under each label set; nullopt means there is nothing to say, as for an
    // image even when it has a caption. A link shrinks to its host, lowercased and without www,
    // while path, query and the comma behind it go. Slang is reduced only when it is the whole
    // message: XXDdd gives xd, but xdd lol stays.
    std::optional<std::string> en, hu;
  } cases[] = {
      {"plain text", msg("a", "peer", 1, "Hello   there\n friend"), "Hello there friend", "Hello there friend"},
      {"voice without transcript", voice, "Voice message", "Hangüzenet"},
      {"voice with transcript", transcribed, "on my way", "on my way"},
      {"file", typed("f", "file"), "File", "Fájl"},
      {"location", typed("l", "location"), "Location", "Hely"},
      {"contact", typed("c", "contact"), "Contact", "Névjegy"},
      {"image", typed("i", "image", "caption"), std::nullopt, std::nullopt},
      {"video", typed("vd", "video"), std::nullopt, std::nullopt},
      {"deleted", gone, std::nullopt, std::nullopt},
      {"link", msg("u", "peer", 1, "see https://WWW.Example.com/a?b=1, ok"),
       "see It's a link from example.com ok", "see Link innen: example.com ok"},
      {"link without host stays", msg("u2", "peer", 1, "odd https:// thing"), "odd https:// thing",
       "odd https:// thing"},
      {"markdown link and bold", msg("m", "peer", 1, "read [the docs](http://x.org) *now*"), "read the docs now",
       "read the docs now"},
      {"emoji tokens become spaces", msg("e", "peer", 1, "hi:smile:there"), "hi there", "hi there"},
      {"slang", msg("x", "peer", 1, "XXDdd"), "xd", "xd"},
      {"slang only alone", msg("x2", "peer", 1, "xdd lol"), "xdd lol", "xdd lol"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageSpeechBody(c.m, readAloudCarSpeechLabels("en", ReadAloudLanguageMode::english, false), false, "", true),
              c.en)
        << c.name;
    // The same messages with Hungarian labels: the fixed words change, while text typed by the
    // sender comes out as in the English pass.
    EXPECT_EQ(messageSpeechBody(c.m, readAloudCarSpeechLabels("hu", ReadAloudLanguageMode::hungarian, true), false, "", true),
              c.hu)
        << c.name;
  }
  // A group chat without intros names the sender in front of the body.
  EXPECT_EQ(messageSpeechBody(typed("f", "file"), readAloudCarSpeechLabels("en", ReadAloudLanguageMode::appLocale, false),
                              true, "Anna", true),
            "Anna says: File");
}

TEST(ReadAloudSpeechRules, SkippedMessages) {
  Message sticker = typed("s", "sticker");
  struct Case {
    const char* name;
    Message m;
    bool skip;
  } cases[] = {{"text", msg("a", "peer", 1, "Szia!"), false},
               {"emoji tokens only", msg("b", "peer", 1, " :smile: :thumbs_up: "), true},
               {"emoji characters only", msg("b2", "peer", 1, "\U0001F600\U0001F389"), true},
               {"blank", msg("c", "peer", 1, "   "), true},
               {"sticker", sticker, true},
               {"image", typed("i", "image", "caption"), true},
               {"voice message", typed("v", "audio"), false},
               {"file", typed("f", "file"), false}};
  for (const auto& c : cases) EXPECT_EQ(messageSpeechShouldSkip(c.m), c.skip) << c.name;
  // A token name may mix letters of both cases with underscore, plus and minus.
  EXPECT_TRUE(messageSpeechIsEmojiOnly(":a: :B_c+-:"));
  // Blank text is skipped too, but by a rule of its own: it does not count as emoji only.
  EXPECT_FALSE(messageSpeechIsEmojiOnly("  "));
}

TEST(ReadAloudSpeechRules, LanguageOfAMessage) {
  // Detection gives a bare code, or nullopt when it cannot decide. The tag with a region, such as
  // hu-HU, comes from resolveReadAloudLanguageTag.
  EXPECT_EQ(detectMessageLocaleCode("Szia, hogy vagy?"), "hu");
  EXPECT_EQ(detectMessageLocaleCode("hello are you there"), "en");
  EXPECT_EQ(detectMessageLocaleCode("Bonjour"), std::nullopt);
  EXPECT_EQ(detectMessageLocaleCode("hello are és"), std::nullopt);  // 6 against 5: too close
  EXPECT_EQ(detectMessageLocaleCode("   "), std::nullopt);
  struct Case {
    std::string app;
    ReadAloudLanguageMode mode;
    std::string text, tag;
  } cases[] = {{"hu", ReadAloudLanguageMode::appLocale, "hello you", "hu-HU"},
               {"en", ReadAloudLanguageMode::appLocale, "szia hogy", "en-US"},
               {"en", ReadAloudLanguageMode::hungarian, "hello", "hu-HU"},
               {"hu", ReadAloudLanguageMode::english, "szia", "en-US"},
               {"en", ReadAloudLanguageMode::detectPerMessage, "szia hogy vagy", "hu-HU"},
               {"hu", ReadAloudLanguageMode::detectPerMessage, "hello are you", "en-US"},
               {"hu", ReadAloudLanguageMode::detectPerMessage, "Bonjour", "hu-HU"}};
  // In these rows the text matters only under detectPerMessage: "szia hogy" under appLocale with
  // app language en still gives en-US. When detection finds nothing, the app language decides, so
  // "Bonjour" with hu gives hu-HU.
  for (const auto& c : cases) EXPECT_EQ(resolveReadAloudLanguageTag(c.app, c.mode, c.text), c.tag) << c.text;
  EXPECT_EQ(readAloudLanguageModeFromStorage(std::string("detectPerMessage")), ReadAloudLanguageMode::detectPerMessage);
  // An unknown stored name is treated like a missing one: both fall back to appLocale.
  EXPECT_EQ(readAloudLanguageModeFromStorage(std::string("klingon")), ReadAloudLanguageMode::appLocale);
  EXPECT_EQ(readAloudLanguageModeFromStorage(std::nullopt), ReadAloudLanguageMode::appLocale);
}

TEST(ReadAloudSpeechRules, IntrosOncePerRunOfOneSender) {
  auto b = batchOf({msg("1", "peer", 1, "one"), msg("2", "peer", 2, "two"), msg("3", "me", 3, "mine"),
                    msg("4", "peer", 4, "four")});
  b.introduceSender = true;
  auto items = buildReadAloudSpeechItems(b);
  // Messages 1 and 2 form one run and share an intro. The own message 3 ends that run, so 4 needs
  // a new intro although its sender was introduced before. An intro's id is that of the message it
  // precedes plus "__intro".
  EXPECT_EQ(idsOf(items), (std::vector<std::string>{"1__intro", "1", "2", "3__intro", "3", "4__intro", "4"}));
  EXPECT_EQ(items[0].text, "Anna says:");
  EXPECT_TRUE(items[0].isIntro);
  EXPECT_EQ(items[3].text, "You said:");
  EXPECT_EQ(items[1].senderId, "peer");
  // Appended after the same sender: no intro for the first run.
  b.lastSpokenSenderId = "peer";
  EXPECT_EQ(idsOf(buildReadAloudSpeechItems(b)).front(), "1");
  // Others only: the own message is gone, and with it the intro it would have needed.
  b.lastSpokenSenderId.reset();
  b.opponentOnly = true;
  // Message 3 is dropped before runs are formed, so 4 directly follows 2 and continues its run.
  EXPECT_EQ(idsOf(buildReadAloudSpeechItems(b)), (std::vector<std::string>{"1__intro", "1", "2", "4"}));
  // Hungarian labels.
  auto hu = batchOf({msg("1", "me", 1, "szia"), msg("2", "bob", 2, "szia")}, true);
  hu.introduceSender = true;
  hu.isGroup = true;
  items = buildReadAloudSpeechItems(hu);
  // Two senders give two intros and two bodies. ASSERT ends the test on any other size, since the
  // lines below index into the list.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "Te írtad:");
  EXPECT_EQ(items[2].text, "Bob mondja:");
  EXPECT_EQ(items[3].languageTag, "hu-HU");
}

TEST(ReadAloudSpeechRules, GroupWithoutIntrosNamesEachBodyAndSkipsWhatIsSilent) {
  Message image = typed("i", "image");
  // The image and the emoji-only message leave no item behind, so four messages give two items.
  auto b = batchOf({msg("1", "peer", 1, "one"), image, msg("2", "bob", 2, ":smile:"), msg("3", "ghost", 3, "who")});
  b.isGroup = true;
  const auto items = buildReadAloudSpeechItems(b);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Anna says: one");
  EXPECT_EQ(items[1].text, "who");  // a sender without a name is not named
  EXPECT_EQ(items[1].languageTag, "en-US");
}
