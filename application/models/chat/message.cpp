#include "application/models/chat/message.h"

#include <algorithm>

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

using detail::JsonFields;
using nlohmann::json;

std::optional<std::string> parseBubbleEffectWire(const json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  const auto& s = v->get_ref<const std::string&>();
  if (s == "shake" || s == "sight" || s == "slap") return s;
  return std::nullopt;
}

// An optional nested object that the server fills with nulls when it has nothing: parsed only
// when its key field is set.
const json* objectWith(const JsonFields& f, const char* key, const char* field) {
  const json* v = f.value(key);
  if (!v || !v->is_object()) return nullptr;
  auto it = v->find(field);
  return it != v->end() && !it->is_null() ? v : nullptr;
}

Message read(const JsonFields& f) {
  Message m;
  m.id = f.requireText("id");
  m.conversationId = f.requireText("conversationId");
  m.senderId = f.requireText("senderId");
  m.type = f.requireText("type");
  m.text = f.optText("text");
  if (const json* v = f.value("media")) {
    if (!v->is_object()) f.typeError("media", "an object or null", *v);
    m.media = f.nested<MediaInfo>(*v);
  }
  if (const json* v = f.value("location"); v && v->is_object()) {
    auto lat = v->find("lat");
    auto live = v->find("isLive");
    bool hasLat = lat != v->end() && !lat->is_null();
    bool isLive = live != v->end() && live->is_boolean() && live->get<bool>();
    if (hasLat || isLive) m.location = f.nested<LocationInfo>(*v);
  }
  if (const json* v = objectWith(f, "galleryAlbum", "albumId")) m.galleryAlbum = f.nested<GalleryAlbumRef>(*v);
  if (const json* v = objectWith(f, "contact", "name")) m.contact = f.nested<ContactInfo>(*v);
  if (const json* v = objectWith(f, "sticker", "file")) m.sticker = f.nested<StickerRef>(*v);
  if (const json* v = objectWith(f, "emoji", "id")) m.emoji = f.nested<AnimatedEmojiRef>(*v);
  if (const json* v = f.value("replyTo")) m.replyTo = f.nested<ReplyRef>(*v);
  m.imdbPreviews = f.nestedList<ImdbPreview>("imdbPreviews");
  m.youtubePreviews = f.nestedList<YoutubePreview>("youtubePreviews");
  m.linkPreviews = f.nestedList<LinkPreview>("linkPreviews");
  m.forwarded = f.boolOr("forwarded", false);
  m.mentions = f.textList("mentions");
  m.editedAt = f.lenientTime("editedAt");
  m.deleted = f.boolOr("deleted", false);
  m.deliveredTo = f.nestedList<Receipt>("deliveredTo");
  m.readBy = f.nestedList<Receipt>("readBy");
  m.reactions = f.nestedList<Reaction>("reactions");
  m.transcript = f.optText("transcript");
  if (const json* t = f.optObject("translations")) {
    for (const auto& [locale, value] : t->items())
      m.translations.emplace(locale, value.is_string() ? f.take(value) : detail::textFormOf(value));
  }
  m.createdAt = f.strictTime("createdAt");
  m.encrypted = f.boolOr("encrypted", false);
  m.ciphertext = f.optText("ciphertext");
  if (const json* h = f.optObject("e2eHeader"))
    m.e2eHeader = f.steals() ? std::move(const_cast<json&>(*h)) : *h;
  if (const json* d = f.optList("e2eDeliveries")) {
    std::vector<json> deliveries;
    deliveries.reserve(d->size());
    for (const auto& el : *d) {
      if (!el.is_object()) f.typeError("e2eDeliveries", "a list of objects", el);
      deliveries.push_back(f.steals() ? std::move(const_cast<json&>(el)) : el);
    }
    m.e2eDeliveries = std::move(deliveries);
  }
  m.clientSendId = f.optText("clientSendId");
  m.bubbleEffect = parseBubbleEffectWire(f.find("bubbleEffect"));
  m.stickerSize = f.optNumber("stickerSize");
  return m;
}

template <class M, class C>
Message applyChanges(M&& base, C&& c) {
  Message m(std::forward<M>(base));
  auto set = [](auto& field, auto&& value) {
    if (value) field = std::forward<decltype(value)>(value);
  };
  set(m.text, std::forward<C>(c).text);
  set(m.media, std::forward<C>(c).media);
  set(m.sticker, std::forward<C>(c).sticker);
  set(m.stickerSize, std::forward<C>(c).stickerSize);
  set(m.replyTo, std::forward<C>(c).replyTo);
  set(m.editedAt, std::forward<C>(c).editedAt);
  set(m.transcript, std::forward<C>(c).transcript);
  if (c.translations) m.translations = *std::forward<C>(c).translations;
  set(m.bubbleEffect, std::forward<C>(c).bubbleEffect);
  return m;
}

template <class T>
nlohmann::ordered_json listJson(const std::vector<T>& items) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& i : items) a.push_back(i.toJson());
  return a;
}

}  // namespace

Message Message::fromJson(const json& j) { return read(JsonFields(j, "Message", false)); }
Message Message::fromJson(json&& j) { return read(JsonFields(j, "Message", true)); }

Message Message::copyWith(const Changes& changes) const& { return applyChanges(*this, changes); }
Message Message::copyWith(Changes changes) && { return applyChanges(std::move(*this), std::move(changes)); }

nlohmann::ordered_json Message::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id;
  j["conversationId"] = conversationId;
  j["senderId"] = senderId;
  j["type"] = type;
  if (text) j["text"] = *text;
  if (media) j["media"] = media->toJson();
  if (location) j["location"] = location->toJson();
  if (galleryAlbum) j["galleryAlbum"] = galleryAlbum->toJson();
  if (contact) j["contact"] = contact->toJson();
  if (sticker) j["sticker"] = sticker->toJson();
  if (emoji) j["emoji"] = emoji->toJson();
  if (replyTo) j["replyTo"] = replyTo->toJson();
  if (!imdbPreviews.empty()) j["imdbPreviews"] = listJson(imdbPreviews);
  if (!youtubePreviews.empty()) j["youtubePreviews"] = listJson(youtubePreviews);
  if (!linkPreviews.empty()) j["linkPreviews"] = listJson(linkPreviews);
  if (forwarded) j["forwarded"] = true;
  if (!mentions.empty()) j["mentions"] = mentions;
  if (editedAt) j["editedAt"] = formatIsoTime(*editedAt);
  if (deleted) j["deleted"] = true;
  if (!deliveredTo.empty()) j["deliveredTo"] = listJson(deliveredTo);
  if (!readBy.empty()) j["readBy"] = listJson(readBy);
  if (!reactions.empty()) j["reactions"] = listJson(reactions);
  if (transcript) j["transcript"] = *transcript;
  if (!translations.empty()) j["translations"] = translations;
  j["createdAt"] = formatIsoTime(createdAt);
  if (encrypted) j["encrypted"] = true;
  if (ciphertext) j["ciphertext"] = *ciphertext;
  if (e2eHeader) j["e2eHeader"] = nlohmann::ordered_json(*e2eHeader);
  if (e2eDeliveries) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& d : *e2eDeliveries) a.push_back(nlohmann::ordered_json(d));
    j["e2eDeliveries"] = std::move(a);
  }
  if (clientSendId) j["clientSendId"] = *clientSendId;
  if (bubbleEffect) j["bubbleEffect"] = *bubbleEffect;
  if (stickerSize) j["stickerSize"] = *stickerSize;
  return j;
}

bool Message::isEmptyGalleryAlbum() const {
  if (type != "galleryAlbum") return false;
  return !galleryAlbum || galleryAlbum->isEmptyPack();
}

std::optional<Receipt> Message::receiptForUser(const std::vector<Receipt>& receipts, std::string_view userId) {
  for (const auto& r : receipts)
    if (r.userId == userId) return r;
  return std::nullopt;
}

std::optional<Receipt> Message::receiptToOthers(const std::vector<Receipt>& receipts, std::string_view userId) {
  for (const auto& r : receipts)
    if (r.userId != userId) return r;
  return std::nullopt;
}

bool Message::deliveredToOthers(std::string_view userId) const {
  return std::any_of(deliveredTo.begin(), deliveredTo.end(), [&](const Receipt& r) { return r.userId != userId; });
}

bool Message::readByOthers(std::string_view userId) const {
  return std::any_of(readBy.begin(), readBy.end(), [&](const Receipt& r) { return r.userId != userId; });
}

const std::vector<std::string>& Message::reactionEmojis() {
  static const std::vector<std::string> emojis = {
      "\xE2\x9D\xA4\xEF\xB8\x8F",          // red heart + VS16
      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB",  // thumbs up, light skin tone
      "\xF0\x9F\xA5\xB3",                  // partying face
      "\xF0\x9F\xA4\xA3",                  // rolling on the floor laughing
      "\xF0\x9F\xA4\x94",                  // thinking face
      "\xF0\x9F\x99\x84",                  // face with rolling eyes
      "\xF0\x9F\xA4\xA8",                  // face with raised eyebrow
      "\xF0\x9F\x98\xAC",                  // grimacing face
      "\xF0\x9F\x98\xB3",                  // flushed face
  };
  return emojis;
}

std::vector<ReactionSummaryItem> Message::reactionSummary(std::string_view viewerId) const {
  std::vector<ReactionSummaryItem> out;
  if (reactions.empty()) return out;
  for (const auto& e : reactionEmojis()) {
    ReactionSummaryItem item{0, e, false};
    for (const auto& r : reactions) {
      if (r.emoji != e) continue;
      ++item.count;
      if (r.userId == viewerId) item.mine = true;
    }
    if (item.count > 0) out.push_back(std::move(item));
  }
  return out;
}

double Message::effectiveStickerSize() const {
  double size = 150;
  if (stickerSize)
    size = *stickerSize;
  else if (sticker && sticker->size)
    size = *sticker->size;
  return std::clamp(size, 80.0, 240.0);
}

}  // namespace vantrel
