#pragma once
// What the composer needs of the animated-emoji catalogue: which token ids are known, and the
// placeholder and unicode conversions. Until the packs are shipped no id is known and every
// conversion returns its text unchanged; the catalogue installs itself here when it loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

class ComposerEmojiCatalog {
 public:
  virtual ~ComposerEmojiCatalog() = default;
  virtual bool isKnownId(std::string_view id) const;
  // Placeholder characters of the field to ":id:" tokens.
  virtual std::string expandComposerPlaceholders(std::string_view text) const { return std::string(text); }
  // Known ":id:" tokens to placeholder characters for the field.
  virtual std::string compressTokensForComposer(std::string_view text) const { return std::string(text); }
  virtual std::string upgradeUnicodeEmojisToTokens(std::string_view text) const { return std::string(text); }
};

// The catalogue in force (the empty one unless another was installed).
const ComposerEmojiCatalog& composerEmojiCatalog();
void setComposerEmojiCatalog(std::shared_ptr<const ComposerEmojiCatalog> catalog);

}  // namespace vantrel
