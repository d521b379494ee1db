#include "application/core/chat/emoji_setup/emoji_feature.h"

#include <exception>
#include <memory>

#include "application/core/chat/composer/composer_emoji.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/home_first_frame.h"

namespace vantrel {

namespace {

class CatalogForComposer final : public ComposerEmojiCatalog {
 public:
  bool isKnownId(std::string_view id) const override { return EmojiCatalog::isKnownId(id); }
  std::string expandComposerPlaceholders(std::string_view text) const override {
    return EmojiCatalog::expandComposerPlaceholders(text);
  }
  std::string compressTokensForComposer(std::string_view text) const override {
    return EmojiCatalog::compressTokensForComposer(text);
  }
  std::string upgradeUnicodeEmojisToTokens(std::string_view text) const override {
    return EmojiCatalog::upgradeUnicodeEmojisToTokens(text);
  }
};

// Nobody waits for the start-up load; a failure leaves the catalogue unloaded for the next caller.
// Read once home's first frame is drawn: the previews it shows then are drawn again once the
// packs are in.
platform::Task<void> loadPacksQuietly() {
  co_await afterHomeFirstFrame();
  try {
    // No copy of the packs: a few thousand entries built and freed on the main loop.
    auto t = EmojiCatalog::ensureLoaded();
    co_await std::move(t);
  } catch (const std::exception&) {
  }
}

}  // namespace

void registerEmojiFeature(FeatureRegistry& r) {
  setComposerEmojiCatalog(std::make_shared<CatalogForComposer>());
  r.addAfterBootstrap([] { loadPacksQuietly().detach(); });
}

}  // namespace vantrel
