#pragma once
// The messages the user hid on this device, per conversation: the preference "hidden_media_"
// plus the conversation id holds their ids as a JSON list. Hiding elsewhere invalidates the
// provider, so its listeners see the new set.
#include <set>
#include <string>

#include "platform/state/providers.h"

namespace vantrel {

std::string hiddenMessagesKey(const std::string& conversationId);
// An empty set when the preference is absent or unreadable.
std::set<std::string> loadHiddenMessages(const std::string& conversationId);

extern const platform::state::ProviderFamily<std::set<std::string>, std::string> hiddenMessagesProvider;

}  // namespace vantrel
