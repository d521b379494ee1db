/*
 * Lays a newly received encrypted row over the stored copy, so that content the new row lacks is
 * kept from the old one. The incoming row is the base; text, a fixed set of structured fields and
 * media are then filled in from the stored row. A row that is not encrypted, or has no stored
 * object beside it, passes through as it came. Where the stored row mattered, the encrypted flag
 * is worked out again at the end.
 */
#include "application/core/local_db/message_row_merge.h"

#include <string>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

using nlohmann::json;

bool hasValue(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && !it->is_null();
}

bool isTrue(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

bool isNonEmptyText(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

// A value's text form (numbers and flags as written), none for a missing or null value.
std::optional<std::string> textOf(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// A number counts as text here: 0 becomes "0", which is not blank.
bool blank(const json& obj, const char* key) { return trimmedText(textOf(obj, key).value_or("")).empty(); }

// The server sent no more than where the encrypted file lies.
bool isUrlOnlyMediaAcl(const json& media) {
  return media.is_object() && blank(media, "name") && blank(media, "mimeType") && blank(media, "appName");
}

json mergeUrlOnlyMediaAcl(const json& incoming, const json& stored) {
  json out = stored;
  for (auto it = incoming.begin(); it != incoming.end(); ++it) out[it.key()] = it.value();
  // The loop above may have put a null or blank over a stored description, so these keys are
  // settled again: incoming text if it is not blank, else the stored text. Incoming name " " over
  // stored "a.jpg" ends as "a.jpg".
  for (const char* key : {"name", "mimeType", "appName", "appVersion", "thumbUrl"}) {
    std::string chosen = trimmedText(textOf(incoming, key).value_or(""));
    if (chosen.empty()) chosen = textOf(stored, key).value_or("");
    if (!chosen.empty()) out[key] = chosen;
  }
  return out;
}

}  // namespace

json mergeIncomingMessageRow(const json& incoming, const std::optional<json>& stored) {
  if (!stored || !stored->is_object() || !incoming.is_object() || !isTrue(incoming, "encrypted")) return incoming;
  const json& s = *stored;
  json r = incoming;
  // A stored row not marked encrypted counts as a change by itself, so the flag is recomputed even
  // when no field is copied.
  bool changed = !isTrue(s, "encrypted");

  bool incomingTextEmpty = !hasValue(incoming, "text") ||
                           (incoming["text"].is_string() && incoming["text"].get_ref<const std::string&>().empty());
  if (incomingTextEmpty && isNonEmptyText(s, "text")) {
    r["text"] = s["text"];
    changed = true;
  }
  for (const char* key : {"location", "contact", "sticker", "emoji", "galleryAlbum"}) {
    if (!hasValue(incoming, key) && hasValue(s, key)) {
      r[key] = s[key];
      changed = true;
    }
  }

  auto sm = s.find("media");
  bool storedMedia = sm != s.end() && sm->is_object() && !sm->empty();
  if (!storedMedia) {
    if (!changed) return r;
  } else if (!hasValue(incoming, "media")) {
    r["media"] = *sm;
  } else if (isUrlOnlyMediaAcl(incoming["media"])) {
    r["media"] = mergeUrlOnlyMediaAcl(incoming["media"], *sm);
  } else if (!changed) {
    // The incoming media describes itself and nothing was carried over, so the row keeps its own
    // flag.
    return r;
  }
  r["encrypted"] = isNonEmptyText(incoming, "ciphertext");
  return r;
}

}  // namespace vantrel
