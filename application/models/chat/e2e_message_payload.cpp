#include "application/models/chat/e2e_message_payload.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "application/models/common/utf8_text.h"
#include "platform/json/bounded_json.h"

namespace vantrel::E2eMessagePayload {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

template <class J>
bool isKnownEffect(const J& v) {
  if (!v.is_string()) return false;
  const auto& s = v.template get_ref<const std::string&>();
  return s == "shake" || s == "sight" || s == "slap";
}

bool matchesVersion(const json& v) {
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<int64_t>() == 1;
  if (v.is_number_float()) {
    const double d = v.get<double>();
    return std::isfinite(d) && std::trunc(d) == 1.0;
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    try {
      size_t used = 0;
      const long long n = std::stoll(s, &used);
      return used == s.size() && n == 1;
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

std::optional<json> parseInnerMap(std::string_view bytes) {
  if (!isValidUtf8(bytes)) return std::nullopt;
  json parsed = platform::json::tryParse(bytes).value_or(nullptr);
  if (!parsed.is_object()) return std::nullopt;
  auto v = parsed.find("v");
  if (v == parsed.end() || !matchesVersion(*v)) return std::nullopt;
  return parsed;
}

std::optional<std::string> readTextField(const json& m) {
  auto it = m.find("text");
  if (it == m.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

template <class J>
bool hasObject(const J& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->is_object();
}

}  // namespace

std::string encode(const ordered_json& payload) {
  ordered_json out;
  out["v"] = 1;
  std::string type = "text";
  if (payload.is_object() && payload.contains("type") && !payload["type"].is_null()) {
    if (!payload["type"].is_string()) throw std::invalid_argument("payload type must be a string");
    type = payload["type"].get<std::string>();
  }
  out["type"] = type;
  if (payload.is_object() && payload.contains("text") && !payload["text"].is_null()) {
    if (!payload["text"].is_string()) throw std::invalid_argument("payload text must be a string");
    const auto& t = payload["text"].get_ref<const std::string&>();
    if (!t.empty()) out["text"] = t;
  }
  if (payload.is_object()) {
    // Nested maps go in as they stand, their keys in the order the sender built them.
    for (const char* key : {"media", "location", "contact", "sticker", "emoji", "galleryAlbum"})
      if (hasObject(payload, key)) out[key] = payload[key];
    if (payload.contains("bubbleEffect") && isKnownEffect(payload["bubbleEffect"]))
      out["bubbleEffect"] = payload["bubbleEffect"];
  }
  return out.dump();
}

std::string encode(const json& payload) { return encode(ordered_json(payload)); }

Message applyToMessage(const Message& message, std::string_view plaintext) {
  const auto inner = parseInnerMap(plaintext);
  if (!inner) {
    std::string legacy = decodeUtf8Lossy(plaintext);
    if (legacy.empty()) return message;
    Message m = message;
    m.text = std::move(legacy);
    return m;
  }
  const json& p = *inner;
  Message m = message;
  if (p.contains("type") && !p["type"].is_null()) {
    if (!p["type"].is_string()) throw std::invalid_argument("payload type must be a string");
    m.type = p["type"].get<std::string>();
  }
  if (p.contains("text") && !p["text"].is_null()) m.text = readTextField(p);
  if (hasObject(p, "media")) m.media = MediaInfo::fromJson(p["media"]);
  if (hasObject(p, "galleryAlbum")) m.galleryAlbum = GalleryAlbumRef::fromJson(p["galleryAlbum"]);
  if (hasObject(p, "contact")) m.contact = ContactInfo::fromJson(p["contact"]);
  if (hasObject(p, "sticker")) m.sticker = StickerRef::fromJson(p["sticker"]);
  if (hasObject(p, "emoji")) m.emoji = AnimatedEmojiRef::fromJson(p["emoji"]);
  if (hasObject(p, "location"))
    m.location = LocationInfo::mergeE2eWireShell(message.location, LocationInfo::fromJson(p["location"]));
  if (p.contains("bubbleEffect") && isKnownEffect(p["bubbleEffect"])) m.bubbleEffect = p["bubbleEffect"].get<std::string>();
  return m;
}

Message applyFromPayload(const Message& message, const json& payload) {
  return applyToMessage(message, encode(payload));
}

}  // namespace vantrel::E2eMessagePayload
