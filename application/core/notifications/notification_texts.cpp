/*
 * Builds the title, body and id of a notification from a message, its sender and its conversation.
 * Nothing is stored between calls, so they may come in any order. The wording functions take the
 * language as a flag, and a missing or empty part falls back to a general word. Shortening goes
 * through one helper that counts UTF-8 code points, so a cut never leaves half a character.
 */
#include "application/core/notifications/notification_texts.h"

#include <cctype>

#include "application/core/chat/chat_e2e_merge.h"
#include "application/core/chat/emoji/emoji_catalog.h"

namespace vantrel {

namespace {

constexpr std::size_t kCodePreviewChars = 120;

const char* pick(bool hungarian, const char* en, const char* hu) { return hungarian ? hu : en; }

std::string newMessage(bool hungarian) { return pick(hungarian, "New message", "Új üzenet"); }

bool blank(std::string_view s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}

// Every run of white space becomes one space; the ends are trimmed.
std::string collapseWhiteSpace(std::string_view text) {
  std::string out;
  bool gap = false;
  for (unsigned char c : text) {
    if (std::isspace(c)) {
      // The gap is only remembered here and written before the next visible character, which drops
      // trailing space. While the output is empty it is not even remembered, which trims the
      // start: "  a \n b " becomes "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += static_cast<char>(c);
  }
  return out;
}

// The first `n` characters (code points), never half a UTF-8 sequence.
std::string firstChars(const std::string& text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted. In "é!"
    // (three bytes) n = 1 cuts at index 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == n) return text.substr(0, i);
    ++count;
  }
  return text;
}

}  // namespace

// A base-31 hash that wraps at 32 bits; the mask clears the sign bit, so the id is never negative.
// "ab" gives 97 * 31 + 98 = 3105, an empty id gives 0.
std::int32_t messageNotificationId(std::string_view conversationId) {
  std::uint32_t h = 0;
  for (unsigned char c : conversationId) h = h * 31u + c;
  return static_cast<std::int32_t>(h & 0x7fffffffu);
}

std::string notificationSenderName(const std::optional<AppUser>& sender, bool hungarian) {
  if (sender && sender->isBot) return "Orlaine";
  if (sender && !blank(sender->displayName)) return sender->displayName;
  return pick(hungarian, "Someone", "Valaki");
}

std::string notificationTitle(const std::string& senderName, const Conversation* conversation, bool hungarian) {
  if (!conversation || conversation->type != "group") return senderName;
  const std::string group =
      conversation->name && !conversation->name->empty() ? *conversation->name : pick(hungarian, "Group", "Csoport");
  return senderName + pick(hungarian, " in ", " itt: ") + group;
}

std::string notificationPreview(const Message& m, bool hungarian) {
  // Comes before the type is looked at, so that no branch below can put sealed content in the
  // preview.
  if (m.encrypted && needsE2ePayloadFallback(m)) return newMessage(hungarian);
  const std::string& t = m.type;
  if (t == "text") {
    if (!m.text || m.text->empty()) return newMessage(hungarian);
    return EmojiCatalog::expandTokensForPlainPreview(*m.text);
  }
  if (t == "code") {
    const std::string code = collapseWhiteSpace(m.text.value_or(""));
    return code.empty() ? newMessage(hungarian) : firstChars(code, kCodePreviewChars);
  }
  if (t == "emoji") {
    if (m.emoji && !m.emoji->id.empty())
      if (auto ch = EmojiCatalog::unicodeCharForId(m.emoji->id); ch && !ch->empty()) return *ch;
    return "Emoji";
  }
  if (t == "image") return pick(hungarian, "Photo", "Fotó");
  if (t == "video") return pick(hungarian, "Video", "Videó");
  if (t == "audio") return pick(hungarian, "Voice message", "Hangüzenet");
  if (t == "file") return m.media && m.media->name && !m.media->name->empty() ? *m.media->name : pick(hungarian, "File", "Fájl");
  if (t == "location") return pick(hungarian, "Location", "Hely");
  if (t == "contact") return m.contact && !m.contact->name.empty() ? m.contact->name : pick(hungarian, "Contact", "Névjegy");
  if (t == "sticker") return pick(hungarian, "Sticker", "Matrica");
  return newMessage(hungarian);
}

std::string notificationTextWithin(const std::string& text, std::size_t maxChars) {
  if (maxChars == 0) return {};
  const std::string head = firstChars(text, maxChars);
  if (head.size() == text.size()) return text;
  // The ellipsis counts as one of the characters: "abcd" with a limit of 3 becomes "ab…", while
  // "abc" fits and was returned whole.
  return firstChars(head, maxChars - 1) + "\u2026";
}

std::string reactionNotificationBody(const std::string& reactorName, const std::string& emoji, bool hungarian) {
  if (hungarian) return reactorName + " " + emoji + " reakciót adott az üzenetedre";
  return reactorName + " reacted " + emoji + " to your message";
}

}  // namespace vantrel
