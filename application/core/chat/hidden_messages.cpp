/*
 * Reads a conversation's hidden message ids from the preferences and offers them through a
 * session-scoped provider family keyed by conversation id.
 */
#include "application/core/chat/hidden_messages.h"

#include <nlohmann/json.hpp>

#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

std::string hiddenMessagesKey(const std::string& conversationId) { return "hidden_media_" + conversationId; }

std::set<std::string> loadHiddenMessages(const std::string& conversationId) {
  std::set<std::string> out;
  const auto text = platform::prefs::Preferences::instance().getString(hiddenMessagesKey(conversationId));
  if (!text) return out;
  // Text that does not parse becomes JSON null and so leaves by the same check as a value that is
  // no list.
  const auto list = platform::json::tryParse(*text).value_or(nullptr);
  if (!list.is_array()) return out;
  // Entries that are not strings are skipped without losing the rest: ["a", 7, "a"] gives just
  // "a".
  for (const auto& v : list)
    if (v.is_string()) out.insert(v.get<std::string>());
  return out;
}

const platform::state::ProviderFamily<std::set<std::string>, std::string> hiddenMessagesProvider(
    [](platform::state::Ref&, const std::string& conversationId) { return loadHiddenMessages(conversationId); },
    {.name = "hiddenMessages", .scope = platform::state::Scope::session});

}  // namespace vantrel
