/*
 * Decides whether a server message and a local send are the same by rules of falling strength:
 * sender, send key, type, content, and finally time. One entry point compares two messages by the
 * gap between their creation times; the other compares a JSON payload with a message and uses the
 * message's age by the process clock. When both sides carry a key, the keys settle it, so content
 * and time count only if a key is missing.
 */
#include "application/core/chat/outgoing_message_match.h"

#include <chrono>

#include "application/core/chat/optimistic_message_id.h"
#include "application/core/data/state_io.h"
#include "platform/async/clock.h"

namespace vantrel {

// Outgoing payloads keep the key order they are sent in.
using json = nlohmann::ordered_json;

namespace {

// A missing key, a value of another type and a non-object all give an empty string, so callers
// need to test only for emptiness.
std::string textAt(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

bool isObjectAt(const json& j, const char* key) { return j.is_object() && j.contains(key) && j[key].is_object(); }

// Whole seconds since the message was created, on the process clock.
long long ageSeconds(const Message& m) {
  using namespace std::chrono;
  // The cast drops the fraction: an age of 90.9 s counts as 90 and still meets a limit of 90.
  return duration_cast<seconds>(platform::clock().wallNow() - m.createdAt).count();
}

bool isFileMediaType(const std::string& t) { return t == "image" || t == "video" || t == "audio" || t == "file"; }

std::string sendKey(const Message& m) { return trimmedText(m.clientSendId.value_or("")); }

}  // namespace

bool mediaUrlsMatch(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  // The host in front is ignored: hostA/api/f/1 and hostB/api/f/1 match. If either URL has no such
  // part, only full equality counts.
  const auto pa = a.find("/api/");
  const auto pb = b.find("/api/");
  return pa != std::string::npos && pb != std::string::npos && a.substr(pa) == b.substr(pb);
}

std::optional<std::string> outgoingClientSendKey(const Message& pending) {
  std::string key = trimmedText(pending.clientSendId.value_or(""));
  if (!key.empty()) return key;
  if (isOptimisticTempId(pending.id)) return pending.id;
  return std::nullopt;
}

bool isSameOutgoingMessage(const Message& pending, const Message& confirmed) {
  if (pending.senderId != confirmed.senderId) return false;
  // A pending message without a clientSendId uses its temp id as the key, which a confirmed
  // message can carry as its own clientSendId.
  const auto key = outgoingClientSendKey(pending);
  const std::string confirmedKey = sendKey(confirmed);
  // Final either way: equal keys match even if type or text differ, and different keys never reach
  // the looser rules below.
  if (key && !confirmedKey.empty()) return *key == confirmedKey;
  if (pending.type != confirmed.type) return false;
  // Whole seconds between the two, truncated toward zero.
  const long long apart = std::chrono::abs(
      std::chrono::duration_cast<std::chrono::seconds>(confirmed.createdAt - pending.createdAt)).count();
  if (pending.type == "text" || pending.type == "code") {
    const std::string p = trimmedText(pending.text.value_or(""));
    const std::string c = trimmedText(confirmed.text.value_or(""));
    // A pending text that is blank matches only a blank one, with no limit on time.
    if (p.empty()) return c.empty();
    // The time limit separates repeated sends of one text: 15.9 s apart truncates to 15 and
    // matches, 16 s does not.
    if (!c.empty()) return p == c && apart <= 15;
    // The echo carries no readable text: an encrypted one is this send whatever its time.
    return confirmed.encrypted || apart <= 90;
  }
  const std::string pendingUrl = pending.media ? pending.media->url : std::string();
  const std::string confirmedUrl = confirmed.media ? confirmed.media->url : std::string();
  if (isFileMediaType(pending.type)) {
    if (mediaUrlsMatch(pendingUrl, confirmedUrl)) return true;
    // Different URLs are not final when the echo is encrypted or has no URL. An unencrypted echo
    // with its own URL goes on to the rules below and, without stickers or emoji to compare, ends
    // at the 15 s test.
    if (!pendingUrl.empty() && (confirmed.encrypted || confirmedUrl.empty())) return apart <= 120;
  }
  if (mediaUrlsMatch(pendingUrl, confirmedUrl)) return true;
  if (pending.sticker && confirmed.sticker && !pending.sticker->url.empty() && !confirmed.sticker->url.empty())
    return mediaUrlsMatch(pending.sticker->url, confirmed.sticker->url);
  if (pending.emoji && confirmed.emoji)
    return pending.emoji->id == confirmed.emoji->id && pending.emoji->packId == confirmed.emoji->packId;
  // Exactly 15 s fails here, while the text rule above accepts it.
  return apart < 15;
}

bool outgoingPayloadMatchesDeliveredMessage(const Message& message, const json& payload, const std::string& me) {
  // A message that still has a temp id is a local bubble and not yet the server's copy.
  if (message.senderId != me || isOptimisticTempId(message.id) || message.deleted) return false;
  const std::string payloadKey = trimmedText(textAt(payload, "clientSendId"));
  const std::string messageKey = sendKey(message);
  if (!payloadKey.empty() && payloadKey == messageKey) return true;
  if (!payloadKey.empty() && !messageKey.empty()) return false;
  std::string type = textAt(payload, "type");
  if (type.empty()) type = "text";
  if (type != message.type) return false;
  if (type == "text" || type == "code") {
    const std::string pt = trimmedText(textAt(payload, "text"));
    const std::string mt = trimmedText(message.text.value_or(""));
    // Equal text matches at any age, unlike in isSameOutgoingMessage.
    if (!pt.empty() && pt == mt) return true;
    const bool payloadEncrypted = (payload.contains("encrypted") && payload["encrypted"].is_boolean() &&
                                   payload["encrypted"].get<bool>()) ||
                                  !textAt(payload, "ciphertext").empty();
    // Without encryption on either side, different texts are final. With it the texts may not be
    // comparable, so the message's age decides.
    if (pt.empty() || !(message.encrypted || payloadEncrypted)) return pt == mt;
    return ageSeconds(message) <= 90;
  }
  if (isObjectAt(payload, "media")) {
    const std::string url = textAt(payload["media"], "url");
    if (message.media && mediaUrlsMatch(url, message.media->url)) return true;
    // Covers an encrypted message whose media is not readable here: there is no URL to compare, so
    // age stands in.
    if (!url.empty() && message.encrypted && !message.media) return ageSeconds(message) <= 120;
  }
  const bool payloadEncrypted = payload.contains("encrypted") && payload["encrypted"].is_boolean() &&
                                payload["encrypted"].get<bool>();
  if (!isFileMediaType(type) || !(message.encrypted || payloadEncrypted)) {
    // Two stickers are settled by URL with no age test; if either side has none, only age remains.
    if (isObjectAt(payload, "sticker") && message.sticker)
      return mediaUrlsMatch(textAt(payload["sticker"], "url"), message.sticker->url);
    return ageSeconds(message) <= 120;
  }
  return ageSeconds(message) <= 120;
}

}  // namespace vantrel
