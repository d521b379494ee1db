/*
 * Builds one ordered JSON object per kind of message, inserting keys in the order they are to
 * appear. Each writer sets the type first and its content next, then calls the small helpers its
 * kind needs for reply, mentions and effect. The helpers add a key only when there is a value to
 * carry, so an empty id or list leaves no trace. No state is shared between calls.
 */
#include "application/core/chat/composer/composer_payloads.h"

#include <cmath>

#include "application/core/chat/composer/text_units.h"

namespace vantrel {

namespace {

void addReply(ComposerPayload& p, const std::optional<std::string>& replyToId) {
  if (replyToId && !replyToId->empty()) p["replyToId"] = *replyToId;
}
void addMentions(ComposerPayload& p, const std::vector<std::string>& mentions) {
  if (!mentions.empty()) p["mentions"] = mentions;
}
void addEffect(ComposerPayload& p, const std::optional<std::string>& effect) {
  if (effect && !effect->empty()) p["bubbleEffect"] = *effect;
}

}  // namespace

// The text goes in as given, untrimmed and even when empty; any such check belongs to the caller.
ComposerPayload textPayload(const TextPayloadInput& in) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "text";
  p["text"] = in.text;
  addReply(p, in.replyToId);
  addMentions(p, in.mentions);
  addEffect(p, in.bubbleEffect);
  return p;
}

ComposerPayload presetTextPayload(const std::string& text) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "text";
  p["text"] = text;
  return p;
}

ComposerPayload codePayload(const std::string& body, const std::optional<std::string>& replyToId,
                            const std::vector<std::string>& mentions) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "code";
  p["text"] = body;
  addReply(p, replyToId);
  addMentions(p, mentions);
  return p;
}

ComposerPayload stickerPayload(const StickerRef& sticker, const std::optional<std::string>& bubbleEffect) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "sticker";
  ComposerPayload s = ComposerPayload::object();
  s["packId"] = sticker.packId;
  s["file"] = sticker.file;
  if (sticker.size) s["size"] = *sticker.size;
  p["sticker"] = s;
  addEffect(p, bubbleEffect);
  return p;
}

ComposerPayload mediaPayload(const std::string& type, const nlohmann::ordered_json& media, const std::string& caption,
                             const std::optional<std::string>& replyToId, const std::optional<std::string>& bubbleEffect) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = type;
  p["media"] = media;
  const std::string t = composer_text::trimmed(caption);
  if (!t.empty()) p["text"] = t;
  addReply(p, replyToId);
  addEffect(p, bubbleEffect);
  return p;
}

// Takes neither caption nor effect, so a gallery item has no `text` or `bubbleEffect` key.
ComposerPayload galleryPayload(const std::string& type, const nlohmann::ordered_json& media,
                               const std::optional<std::string>& replyToId) {
  ComposerPayload p = ComposerPayload::object();
  p["type"] = type;
  p["media"] = media;
  addReply(p, replyToId);
  return p;
}

ComposerPayload locationPayload(const PositionFix& fix, const std::optional<std::string>& replyToId) {
  ComposerPayload loc = ComposerPayload::object();
  loc["lat"] = fix.lat;
  loc["lng"] = fix.lng;
  loc["label"] = "My location";
  // Accuracy, speed and heading are written only above 0, so their default of 0 and negative
  // values leave the key out.
  if (fix.accuracy > 0) loc["accuracy"] = fix.accuracy;
  // Altitude is tested for NaN instead, because 0 and below are real altitudes: -3 is sent. A
  // caller without an altitude must set NaN, as the struct's default 0 would be sent as sea level.
  // Written unchecked, NaN would be serialised by the JSON library as null.
  if (!std::isnan(fix.altitude)) loc["altitude"] = fix.altitude;
  if (fix.speed > 0) loc["speed"] = fix.speed;
  if (fix.heading > 0) loc["heading"] = fix.heading;
  loc["capturedAt"] = fix.capturedAtIso;
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "location";
  p["location"] = loc;
  addReply(p, replyToId);
  return p;
}

ComposerPayload contactPayload(const ContactCard& card) {
  ComposerPayload c = ComposerPayload::object();
  // Trimming only decides whether the name is blank: " Ann " keeps its spaces, while a name of
  // spaces becomes "Contact".
  c["name"] = composer_text::trimmed(card.displayName).empty() ? std::string("Contact") : card.displayName;
  // Unlike optional keys, empty phone and email lists are still written, as empty arrays.
  c["phones"] = card.phones;
  c["emails"] = card.emails;
  ComposerPayload p = ComposerPayload::object();
  p["type"] = "contact";
  p["contact"] = c;
  return p;
}

}  // namespace vantrel
