/*
 * Keeps one process-wide catalogue in a function-local static that starts as an instance knowing
 * no ids, so a reader gets a valid object before any catalogue is installed.
 */
#include "application/core/chat/composer/composer_emoji.h"

namespace vantrel {

namespace {
std::shared_ptr<const ComposerEmojiCatalog>& slot() {
  static std::shared_ptr<const ComposerEmojiCatalog> c = std::make_shared<ComposerEmojiCatalog>();
  return c;
}
}  // namespace

bool ComposerEmojiCatalog::isKnownId(std::string_view) const { return false; }

const ComposerEmojiCatalog& composerEmojiCatalog() { return *slot(); }

void setComposerEmojiCatalog(std::shared_ptr<const ComposerEmojiCatalog> catalog) {
  // Null puts the empty catalogue back, so the slot stays non-null.
  slot() = catalog ? std::move(catalog) : std::make_shared<ComposerEmojiCatalog>();
}

}  // namespace vantrel
