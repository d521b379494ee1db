/*
 * Picks the composer's wording in English or Hungarian at each call, so a language change shows
 * the next time a text is asked for. The reply preview prefers the message's own text and falls
 * back to a label chosen by type.
 */
#include "application/core/chat/composer/composer_texts.h"

#include "application/core/chat/composer/text_units.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {
std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }
}  // namespace

std::string ComposerTexts::hint(bool airplane, bool cannotSend) {
  // Airplane mode outranks the offline hint when both apply.
  if (airplane) return pick("Airplane mode", "Repülőgép üzemmód");
  if (cannotSend) return pick("Offline", "Offline módban");
  return pick("Message", "Üzenet");
}

std::string ComposerTexts::replyingTo(const std::string* senderName) {
  const std::string name = senderName ? *senderName : pick("message", "üzenet");
  return pick("Replying to ", "Válasz neki: ") + name;
}

std::string ComposerTexts::queued(long long count) {
  // Hungarian keeps the noun singular after a number: 3 gives "3 üzenet várakozik" but "3 messages
  // queued".
  if (AppLocalizations::of().isHungarian()) return count == 1 ? "1 üzenet várakozik" : std::to_string(count) + " üzenet várakozik";
  return count == 1 ? "1 message queued" : std::to_string(count) + " messages queued";
}

std::string replyPreviewText(const Message& m) {
  const std::string text = composer_text::trimmed(m.text.value_or(""));
  // A photo with the text "Hi" previews as "Hi"; one with only white space previews as "Photo".
  if (!text.empty()) return text;
  if (m.type == "image") return pick("Photo", "Fotó");
  if (m.type == "video") return pick("Video", "Videó");
  if (m.type == "audio") return pick("Voice message", "Hangüzenet");
  if (m.type == "file") return m.media && m.media->name && !m.media->name->empty() ? *m.media->name : pick("File", "Fájl");
  if (m.type == "location") return pick("Location", "Hely");
  if (m.type == "contact") return m.contact && !m.contact->name.empty() ? m.contact->name : pick("Contact", "Névjegy");
  if (m.type == "sticker") return pick("Sticker", "Matrica");
  if (m.type == "emoji") return "Emoji";
  // A type without a label is shown by its raw name.
  return m.type;
}

}  // namespace vantrel
