/*
 * Parses a conversation into a record kept small for long lists, copies it with a new unread
 * count, and writes it back as JSON. In read, each bounded text is first cut or rejected, then
 * spare buffer space is released, and last the finished pin is moved into the record. The pin is a
 * separate struct in memory, but its fields lie flat in the JSON under "pinned" keys, so read and
 * toJson must name the same keys.
 */
#include "application/models/social/conversation.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;

// Cut to at most `maxBytes`, never inside a UTF-8 sequence.
template <class OptionalString>
void cap(OptionalString& text, std::size_t maxBytes) {
  // Shrinking matters here because cutting a string leaves its old capacity allocated.
  if (text && text->size() > maxBytes) {
    detail::capUtf8(*text, maxBytes);
    text->shrink_to_fit();
  }
}

// An over-long link is no picture of this server: not kept at all (a cut one would be wrong).
std::optional<std::string> link(std::optional<std::string> text) {
  if (text && text->size() > Conversation::kMaxLinkBytes) return std::nullopt;
  return text;
}

// A text taken over from the parser keeps the buffer the parser grew it in, up to twice its
// length (a 2,000-byte link sits in 3,840): a record keeps only what its texts hold.
void fit(std::string& text) {
  // Small slack is not worth a reallocation: 100 bytes in a capacity of 120 stay as they are,
  // while a capacity of 200 is asked to shrink.
  if (text.capacity() - text.size() >= 32) text.shrink_to_fit();
}
template <class OptionalString>
void fit(OptionalString& text) {
  // This calls the plain string overload, which must stay declared above the template to be found.
  if (text) fit(*text);
}

Conversation read(const JsonFields& f) {
  Conversation c;
  c.id = f.requireText("id");
  c.type = f.requireText("type");
  c.members = SharedTexts::interned(f.textList("members", /*required=*/true));
  c.name = f.optText("name");
  cap(c.name, Conversation::kMaxNameBytes);
  c.avatarUrl = link(f.optText("avatarUrl"));
  c.admins = SharedTexts::interned(f.textList("admins"));
  c.createdBy = f.textOr("createdBy", "");
  c.lastMessageAt = f.lenientTime("lastMessageAt");
  c.lastMessagePreview = f.optText("lastMessagePreview");
  cap(c.lastMessagePreview, Conversation::kMaxPreviewBytes);
  c.lastMessageType = f.optText("lastMessageType");
  if (const auto* e = f.optObject("lastMessageEmoji")) c.lastMessageEmoji = f.nested<ConversationLastMessageEmoji>(*e);
  if (const auto* s = f.optObject("lastMessageSticker")) {
    // The three results are dropped; the calls are made only so that a field of the wrong type is
    // noticed.
    JsonFields sticker(*s, "Conversation.lastMessageSticker", false);
    sticker.optText("packId");
    sticker.optText("file");
    sticker.optText("url");
  }
  // A missing count reads as 0, whereas a missing e2eVersion below stays none.
  c.unreadCount = f.optWhole("unreadCount").value_or(0);
  c.e2eEnabled = f.boolOr("e2eEnabled", false);
  c.e2eEnabledAt = f.lenientTime("e2eEnabledAt");
  c.e2eVersion = f.optWhole("e2eVersion");
  c.e2eOptOut = f.boolOr("e2eOptOut", false);
  c.hiddenFromChats = f.boolOr("hiddenFromChats", false);
  c.clearedAt = f.lenientTime("clearedAt");
  // Collected in a local first, so its texts can be cut and fitted before the pin is stored in one
  // step.
  ConversationPin pin;
  pin.messageId = f.optText("pinnedMessageId");
  pin.by = f.optText("pinnedBy");
  pin.at = f.lenientTime("pinnedAt");
  pin.preview = f.optText("pinnedPreview");
  cap(pin.preview, Conversation::kMaxPreviewBytes);
  pin.messageType = f.optText("pinnedMessageType");
  pin.thumbUrl = link(f.optText("pinnedThumbUrl"));
  pin.senderId = f.optText("pinnedSenderId");
  // Has to come after the cuts above and before the pin is moved away, since the loop below points
  // into `pin`.
  fit(c.id);
  fit(c.createdBy);
  fit(c.name);
  fit(c.avatarUrl);
  // The list needs one pointer type, std::optional<std::string>*. The name and avatarUrl are
  // OptionalText and are therefore fitted separately.
  for (auto* text : {&c.lastMessagePreview, &c.lastMessageType, &pin.messageId, &pin.by,
                     &pin.preview, &pin.messageType, &pin.thumbUrl, &pin.senderId})
    fit(*text);
  c.pin.set(std::move(pin));
  return c;
}

}  // namespace

Conversation Conversation::fromJson(const nlohmann::json& j) { return read({j, "Conversation", false}); }
Conversation Conversation::fromJson(nlohmann::json&& j) { return read({j, "Conversation", true}); }

Conversation Conversation::copyWith(const Changes& changes) const& {
  Conversation c = *this;
  // An empty change keeps the count, but a given 0 is a real value: 5 unread with a change of 0
  // becomes 0.
  if (changes.unreadCount) c.unreadCount = *changes.unreadCount;
  return c;
}

Conversation Conversation::copyWith(const Changes& changes) && {
  // Moves the texts and lists out of the source, whose contents must not be relied on afterwards.
  Conversation c = std::move(*this);
  if (changes.unreadCount) c.unreadCount = *changes.unreadCount;
  return c;
}

nlohmann::ordered_json Conversation::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  auto put = [&j](const char* key, const auto& v) {
    if (v) j[key] = *v;
  };
  auto putTime = [&j](const char* key, const std::optional<Timestamp>& t) {
    if (t) j[key] = formatIsoTime(*t);
  };
  j["id"] = id;
  j["type"] = type;
  j["members"] = members.get();
  put("name", name);
  put("avatarUrl", avatarUrl);
  j["admins"] = admins.get();
  j["createdBy"] = createdBy;
  putTime("lastMessageAt", lastMessageAt);
  put("lastMessagePreview", lastMessagePreview);
  put("lastMessageType", lastMessageType);
  if (lastMessageEmoji) j["lastMessageEmoji"] = lastMessageEmoji->toJson();
  j["unreadCount"] = unreadCount;
  j["e2eEnabled"] = e2eEnabled;
  putTime("e2eEnabledAt", e2eEnabledAt);
  put("e2eVersion", e2eVersion);
  j["e2eOptOut"] = e2eOptOut;
  j["hiddenFromChats"] = hiddenFromChats;
  putTime("clearedAt", clearedAt);
  // Read without asking whether there is a pin, as hasPinnedMessage does: fields that are none
  // write no key.
  put("pinnedMessageId", pin->messageId);
  put("pinnedBy", pin->by);
  putTime("pinnedAt", pin->at);
  put("pinnedPreview", pin->preview);
  put("pinnedMessageType", pin->messageType);
  put("pinnedThumbUrl", pin->thumbUrl);
  put("pinnedSenderId", pin->senderId);
  return j;
}

}  // namespace vantrel
