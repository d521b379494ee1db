/*
 * Keeps each conversation's message ids as a JSON array in the preferences. Loading, marking and
 * replacing all run the one-time clearing first, so a list written here cannot be swept away by a
 * later first call. Adding an id reads the list, appends and rewrites it whole.
 */
#include "application/e2e/service/e2e_decrypt_fail_store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel::E2eDecryptFailStore {

namespace {

std::string keyFor(const std::string& conversationId) { return kPrefix + conversationId; }

std::vector<std::string> read(const std::string& conversationId) {
  auto& prefs = platform::prefs::Preferences::instance();
  const auto raw = prefs.getString(keyFor(conversationId));
  if (!raw || raw->empty()) return {};
  // Text that does not parse becomes null and reads as an empty list, so the next mark overwrites
  // it.
  const auto parsed = platform::json::tryParse(*raw).value_or(nullptr);
  if (!parsed.is_array()) return {};
  std::vector<std::string> out;
  for (const auto& v : parsed) {
    // An element that is not a string is kept as its JSON text, so [7, "7"] reads as the single id
    // "7".
    std::string s = v.is_string() ? v.get<std::string>() : v.dump();
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  }
  return out;
}

void write(const std::string& conversationId, const std::vector<std::string>& ids) {
  auto& prefs = platform::prefs::Preferences::instance();
  if (ids.empty()) {
    prefs.remove(keyFor(conversationId));
    return;
  }
  prefs.setString(keyFor(conversationId), nlohmann::json(ids).dump());
}

}  // namespace

void clearPoisonedFailuresOnce() {
  auto& prefs = platform::prefs::Preferences::instance();
  if (prefs.getBool(kClearedFlag).value_or(false)) return;
  // The flag's name starts with the list prefix too, hence the second test. It is set after the
  // loop, so an interrupted sweep runs again.
  for (const auto& key : prefs.keys())
    if (key.rfind(kPrefix, 0) == 0 && key != kClearedFlag) prefs.remove(key);
  prefs.setBool(kClearedFlag, true);
}

std::vector<std::string> load(const std::string& conversationId) {
  clearPoisonedFailuresOnce();
  return read(conversationId);
}

void mark(const std::string& conversationId, const std::string& messageId) {
  auto ids = load(conversationId);
  if (std::find(ids.begin(), ids.end(), messageId) != ids.end()) return;
  ids.push_back(messageId);
  write(conversationId, ids);
}

void replace(const std::string& conversationId, const std::vector<std::string>& ids) {
  clearPoisonedFailuresOnce();
  std::vector<std::string> unique;
  for (const auto& id : ids)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  write(conversationId, unique);
}

}  // namespace vantrel::E2eDecryptFailStore
