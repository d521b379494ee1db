#pragma once
// The ids of messages the end-to-end service gave up decrypting, per conversation, across
// restarts: preference "e2e_decrypt_fail_<conversation id>" holds a JSON array of ids in the
// order they were added. Each operation reads and writes the preferences in one main-loop step,
// so two marks of one conversation can never overlap and lose an id.
#include <string>
#include <vector>

namespace vantrel::E2eDecryptFailStore {

inline constexpr const char* kPrefix = "e2e_decrypt_fail_";
// Lists written before a failure was bound to the keys it was tried with (and lifted when they
// change) may hold messages that open now: they are dropped once.
inline constexpr const char* kClearedFlag = "e2e_decrypt_fail_cleared_v2";

// Ids in stored order (empty when none or unreadable).
std::vector<std::string> load(const std::string& conversationId);
void mark(const std::string& conversationId, const std::string& messageId);
// Exactly these ids; an empty list removes the preference.
void replace(const std::string& conversationId, const std::vector<std::string>& ids);
// Once per installation: drops every list written by earlier versions.
void clearPoisonedFailuresOnce();

}  // namespace vantrel::E2eDecryptFailStore
