/*
 * Builds the sign-out warning in steps: the outbox count is awaited first, then turned into a
 * sentence, then appended to the confirmation.
 */
#include "application/core/session/sign_out_notice.h"

#include "application/core/local_db/local_db.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

// Taking the pointer by value keeps the store alive in the coroutine frame while the count is
// awaited.
platform::Task<std::int64_t> unsentMessageCount(std::shared_ptr<LocalDb> db) {
  if (!db) co_return 0;
  auto count = db->outboxCount();
  co_return co_await std::move(count);
}

std::string unsentMessagesLostText(std::int64_t count, bool hungarian) {
  // Zero or less yields an empty text, which withUnsentMessagesLost takes as nothing to add.
  if (count <= 0) return {};
  const std::string n = std::to_string(count);
  // Hungarian keeps the noun singular after a number.
  if (hungarian) return n + " el nem küldött üzenet elvész.";
  return n + (count == 1 ? " unsent message" : " unsent messages") + " will be lost.";
}

std::string withUnsentMessagesLost(const std::string& message, std::int64_t count) {
  const std::string line = unsentMessagesLostText(count, AppLocalizations::of().isHungarian());
  return line.empty() ? message : message + "\n\n" + line;
}

}  // namespace vantrel
