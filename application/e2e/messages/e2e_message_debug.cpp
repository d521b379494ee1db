/*
 * Builds the JSON form of message traces, plus reduced descriptions of media and public keys that
 * are fit for a debug record. A trace begins in startSend with its conversation and message type,
 * gathers steps in its own vector, and toWireJson then flattens the fields and steps into one
 * object. Output uses ordered_json, so the order of the assignments is the order of the keys in
 * the result.
 */
#include "application/e2e/messages/e2e_message_debug.h"

#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/e2e/keys/x25519_key_normalization.h"
#include "application/models/common/json_time.h"

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string nowIso() { return formatIsoTime(nowTimestamp()); }

// Walks back from the end and counts only bytes that are not UTF-8 continuation bytes (10xxxxxx),
// so the cut lands on a lead byte and no character is split. With 100 two-byte characters (200
// bytes) the walk stops at pos 8 and returns the last 192 bytes; shorter text comes back whole.
std::optional<std::string> tail(const json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  const auto& s = v->get_ref<const std::string&>();
  if (s.empty()) return std::nullopt;
  // Counted in characters, not bytes.
  size_t chars = 0;
  size_t pos = s.size();
  while (pos > 0 && chars < 96) {
    --pos;
    if ((static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) ++chars;
  }
  return s.substr(pos);
}

// Reports presence only, so the value itself never reaches the record. Null and "" count as
// absent; a value that is not a string, such as a list of bytes, counts as present because its
// dump is never empty.
bool hasText(const json& m, const char* key) {
  auto it = m.find(key);
  if (it == m.end() || it->is_null()) return false;
  return it->is_string() ? !it->get_ref<const std::string&>().empty() : !it->dump().empty();
}

}  // namespace

E2eMessageDebugStep::E2eMessageDebugStep(std::string name, ordered_json detail)
    : at(nowIso()), name(std::move(name)), detail(std::move(detail)) {}

ordered_json E2eMessageDebugStep::toJson() const {
  ordered_json j;
  j["at"] = at;
  j["name"] = name;
  // A detail that is empty or not an object is left out, which leaves such a step with just `at`
  // and `name`.
  if (detail.is_object() && !detail.empty()) j["detail"] = detail;
  return j;
}

E2eMessageDebugTrace E2eMessageDebugTrace::begin(std::string conversationId, std::string messageType) {
  E2eMessageDebugTrace t;
  t.conversationId = std::move(conversationId);
  t.messageType = std::move(messageType);
  return t;
}

ordered_json E2eMessageDebugTrace::toWireJson() const {
  ordered_json j;
  j["traceId"] = traceId;
  j["phase"] = phase;
  j["messageType"] = messageType;
  j["outcome"] = outcome;
  j["conversationId"] = conversationId;
  if (messageId) j["messageId"] = *messageId;
  if (summary) j["summary"] = *summary;
  // The moment of serialising, not of the trace's start: two calls on one trace can differ here,
  // while each step keeps the time it was created.
  j["at"] = nowIso();
  j["appVersion"] = cachedAppVersionLabel();
  const auto device = DeviceInfo::detectSync();
  j["platform"] = device.platform;
  j["clientLabel"] = DeviceInfo::clientLabelSync();
  ordered_json list = ordered_json::array();
  for (const auto& s : steps) list.push_back(s.toJson());
  j["steps"] = std::move(list);
  return j;
}

namespace E2eMessageDebug {

E2eMessageDebugTrace startSend(const std::string& conversationId, const json& payload) {
  std::string type = "text";
  // The contains check must come first: operator[] on a const object is undefined for a missing
  // key. An absent or non-text type leaves "text".
  if (payload.is_object() && payload.contains("type") && payload["type"].is_string()) type = payload["type"].get<std::string>();
  return E2eMessageDebugTrace::begin(conversationId, type);
}

std::optional<E2eMessageDebugTrace> detachSendTrace(const std::string&) { return std::nullopt; }

platform::Task<void> uploadTrace(E2eMessageDebugTrace) { co_return; }

}  // namespace E2eMessageDebug

ordered_json e2eDebugMediaShape(const json* media) {
  if (!media || !media->is_object()) return {{"present", false}};
  ordered_json j;
  j["present"] = true;
  auto at = [&](const char* key) -> const json* {
    auto it = media->find(key);
    return it == media->end() ? nullptr : &*it;
  };
  if (auto u = tail(at("url"))) j["url"] = *u;
  if (auto u = tail(at("thumbUrl"))) j["thumbUrl"] = *u;
  // The value is copied as it stands, so a null mimeType shows as null, while an absent one gives
  // no `mime` key.
  if (const json* m = at("mimeType")) j["mime"] = *m;
  j["hasFileKey"] = hasText(*media, "fileKey");
  j["hasFileNonce"] = hasText(*media, "fileNonce");
  for (const char* key : {"encryptedFile", "width", "height"})
    if (const json* v = at(key)) j[key] = *v;
  return j;
}

std::string e2eDebugPubHint(const std::optional<std::string>& key) {
  if (!key || key->empty()) return "-";
  try {
    // Normalising before cutting lets two spellings of a key that normalise alike share one hint.
    const std::string n = normalizeX25519PublicKeyB64(*key);
    return n.size() < 8 ? "bad" : n.substr(0, 8);
  } catch (const std::exception&) {
    return "bad";
  }
}

}  // namespace vantrel
