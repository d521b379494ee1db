/*
 * Pins the words and ids that notifications are made of: the id of a conversation, the title, the
 * preview of each message type, the reaction line and the cut of long texts. The functions under
 * test are called with plain values and need no service or clock. Small builders fill in the
 * fields that matter, and tables pair the inputs with the exact English or Hungarian result. The
 * flag passed last to the title, preview and reaction functions selects Hungarian.
 */
#include "application/core/notifications/notification_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Leaving out the text gives a message without one, which is a different input from an empty text;
// the preview must treat both alike.
Message messageOf(std::string type, std::optional<std::string> text = std::nullopt) {
  Message m;
  m.id = "m1";
  m.conversationId = "c1";
  m.senderId = "u2";
  m.type = std::move(type);
  m.text = std::move(text);
  return m;
}

AppUser userNamed(std::string name, bool bot = false) {
  AppUser u;
  u.id = "u2";
  u.displayName = std::move(name);
  u.isBot = bot;
  return u;
}

Conversation conversationOf(std::string type, std::optional<std::string> name) {
  Conversation c;
  c.id = "c1";
  c.type = std::move(type);
  c.name = std::move(name);
  return c;
}

TEST(NotificationTexts, IdIsTheConversationHashWithTheTopBitCleared) {
  // Pinned values: the desktop service keeps our ids across restarts, so the hash may never change.
  EXPECT_EQ(messageNotificationId(""), 0);
  // A single character hashes to its own code, 97 for "a", and the empty id to 0.
  EXPECT_EQ(messageNotificationId("a"), 97);
  // This hash has its top bit set and would be negative as a signed number; the mask turns
  // 0xaf3fb7d8 into 0x2f3fb7d8.
  EXPECT_EQ(messageNotificationId("conv-1"), static_cast<std::int32_t>(0xaf3fb7d8u & 0x7fffffffu));
  for (const char* id : {"c1", "665f0c1e2a9b3d4e5f607182", "a much longer conversation id than usual, 1234567890"}) {
    const auto n = messageNotificationId(id);
    EXPECT_GE(n, 0) << id;
    // The same characters in another string must give the same id, so the hash may not depend on
    // where they are stored.
    EXPECT_EQ(n, messageNotificationId(std::string(id))) << id;
  }
  EXPECT_NE(messageNotificationId("c1"), messageNotificationId("c2"));
}

TEST(NotificationTexts, SenderNameAndTitle) {
  struct Case {
    std::optional<AppUser> sender;
    std::optional<Conversation> conversation;
    bool hu;
    std::string title;
  };
  // A direct chat or no chat gives the sender alone, and a group adds its name or, when that is
  // absent or empty, the word for a group. A blank sender name counts as missing, and a bot gets
  // one fixed name whatever its own says.
  const std::vector<Case> cases = {
      {userNamed("Alice"), conversationOf("direct", std::nullopt), false, "Alice"},
      {userNamed("Alice"), conversationOf("group", std::string("Group chat")), false, "Alice in Group chat"},
      {userNamed("Alice"), conversationOf("group", std::string("Csoport 1")), true, "Alice itt: Csoport 1"},
      {userNamed("Alice"), conversationOf("group", std::nullopt), false, "Alice in Group"},
      {userNamed("Alice"), conversationOf("group", std::string()), true, "Alice itt: Csoport"},
      {std::nullopt, std::nullopt, false, "Someone"},
      {std::nullopt, conversationOf("group", std::string("Team")), true, "Valaki itt: Team"},
      {userNamed(""), std::nullopt, false, "Someone"},
      {userNamed("  "), std::nullopt, true, "Valaki"},
      {userNamed("Assistant bot", true), std::nullopt, false, "Orlaine"},
      {userNamed("", true), conversationOf("group", std::nullopt), true, "Orlaine itt: Csoport"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(notificationTitle(notificationSenderName(c.sender, c.hu), c.conversation, c.hu), c.title) << c.title;
}

TEST(NotificationTexts, PreviewByType) {
  Message file = messageOf("file");
  file.media = MediaInfo{};
  file.media->url = "/media/f1";
  file.media->name = "report.pdf";
  // Media without a name, so the preview has to fall back to the word for a file.
  Message bareFile = messageOf("file");
  bareFile.media = MediaInfo{};
  bareFile.media->url = "/media/f2";
  Message contact = messageOf("contact");
  contact.contact = ContactInfo{};
  contact.contact->name = "Bob";
  Message emptyContact = messageOf("contact");
  emptyContact.contact = ContactInfo{};
  struct Case {
    Message message;
    std::string en, hu;
  };
  // Code is trimmed and each run of white space becomes one space, so "  int  x\n=\t1;  " gives
  // "int x = 1;"; if nothing is left, it reads as a new message. Types without a wording of their
  // own do the same.
  const std::vector<Case> cases = {
      {messageOf("text", std::string("Hello there")), "Hello there", "Hello there"},
      {messageOf("text", std::string()), "New message", "Új üzenet"},
      {messageOf("text"), "New message", "Új üzenet"},
      {messageOf("code", std::string("  int  x\n=\t1;  ")), "int x = 1;", "int x = 1;"},
      {messageOf("code", std::string(" \n\t ")), "New message", "Új üzenet"},
      {messageOf("emoji"), "Emoji", "Emoji"},
      {messageOf("image"), "Photo", "Fotó"},
      {messageOf("video"), "Video", "Videó"},
      {messageOf("audio"), "Voice message", "Hangüzenet"},
      {file, "report.pdf", "report.pdf"},
      {bareFile, "File", "Fájl"},
      {messageOf("location"), "Location", "Hely"},
      {contact, "Bob", "Bob"},
      {emptyContact, "Contact", "Névjegy"},
      {messageOf("sticker"), "Sticker", "Matrica"},
      {messageOf("live_location"), "New message", "Új üzenet"},
      {messageOf("galleryAlbum"), "New message", "Új üzenet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notificationPreview(c.message, false), c.en) << c.message.type;
    EXPECT_EQ(notificationPreview(c.message, true), c.hu) << c.message.type;
  }
}

TEST(NotificationTexts, CodePreviewIsItsFirst120CharactersAfterCollapsing) {
  std::string code;
  for (int i = 0; i < 60; ++i) code += "ab  \n ";  // 300 characters, 60 runs of white space
  const std::string preview = notificationPreview(messageOf("code", code), false);
  std::string expected;
  // Each run of white space shrinks to one space, leaving three characters a round, and 40 rounds
  // make 120. The expected text ends in a space: the cut comes after the trimming, and its end is
  // not trimmed again.
  for (int i = 0; i < 40; ++i) expected += "ab ";
  EXPECT_EQ(preview, expected);
  EXPECT_EQ(preview.size(), 120u);
  // Counted in characters: a cut never splits a multi-byte one.
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "é";
  // Each é takes two bytes in UTF-8, so 120 characters are 240 bytes.
  EXPECT_EQ(notificationPreview(messageOf("code", accents), false), accents.substr(0, 240));
}

TEST(NotificationTexts, SealedEncryptedMessagePreviewsAsNewMessage) {
  Message sealed = messageOf("text");
  sealed.encrypted = true;
  sealed.ciphertext = "q83vAAECAwQFBgcICQ==";
  EXPECT_EQ(notificationPreview(sealed, false), "New message");
  EXPECT_EQ(notificationPreview(sealed, true), "Új üzenet");
  Message sealedImage = messageOf("image");
  sealedImage.encrypted = true;
  sealedImage.ciphertext = "q83v";
  // While a message is sealed its type is not given away either: an image does not read as
  // "Photo".
  EXPECT_EQ(notificationPreview(sealedImage, false), "New message");
  // The copy is still marked encrypted and keeps its ciphertext; having a text is what makes it
  // readable.
  Message opened = sealed;
  opened.text = "see you at 6";
  EXPECT_EQ(notificationPreview(opened, false), "see you at 6");
}

TEST(NotificationTexts, ReactionBody) {
  EXPECT_EQ(reactionNotificationBody("Alice", "👍", false), "Alice reacted 👍 to your message");
  EXPECT_EQ(reactionNotificationBody("Valaki", "❤️", true), "Valaki ❤️ reakciót adott az üzenetedre");
}

TEST(NotificationTexts, ALongTextIsCutToItsFirstCharactersEndingInAnEllipsis) {
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "é";
  const struct {
    std::string text;
    // The limit includes the ellipsis: "eleven char" has 11 characters, so 9 are kept and the
    // ellipsis makes 10. A text of exactly 10 stays whole. With the accents, the 9 kept characters
    // are 18 bytes.
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"eleven char", 10, "eleven ch\u2026"},
      // Counted in characters: a cut never splits a multi-byte one.
      {accents + "x", 10, accents.substr(0, 18) + "\u2026"},
      {"", 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(notificationTextWithin(c.text, c.max), c.expected) << c.text;
}

}  // namespace
}  // namespace vantrel
