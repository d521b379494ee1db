#pragma once
// The animated-emoji catalogue: six packs of Lottie animations shipped under assets/emoji/, their
// indexes, the ":id:" tokens of message text and the composer's one-character placeholders.
// One static catalogue per process; it moves once from "not loaded" (the built-in id set answers)
// to "loaded" and its indexes are swapped in together. Main-thread only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "platform/async/task.h"

namespace vantrel {

struct EmojiEntry {
  std::string packKey;  // the folder the manifest came from, not the manifest's packId
  std::string id;
  std::string codepoint;  // hexadecimal code points joined by "_"
  std::string file;
  std::string label;
  // "assets/emoji/<pack>/<file>" and "assets/emoji/<pack>/stills/<id>.png".
  std::string assetPath() const;
  std::string stillAssetPath() const;
};

struct EmojiPack {
  std::string packId;
  std::string name;
  std::vector<EmojiEntry> emojis;
  const EmojiEntry* byId(std::string_view id) const;
};

// A byte range of UTF-8 text.
struct EmojiTextRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

class EmojiCatalog {
 public:
  static const std::vector<std::string>& packKeys();
  static const std::vector<std::string>& builtInIds();

  // Loads and indexes the six packs once (reading on a worker); later calls answer the loaded
  // packs. A missing or malformed manifest fails the call and nothing is stored.
  static platform::Task<std::vector<EmojiPack>> loadAllPacks();
  // The same load for a caller that needs no copy of the packs (the start-up's).
  static platform::Task<void> ensureLoaded();
  // The blocking steps of loadAllPacks: read the six manifests under `assetsDir` (the folder that
  // holds emoji/), then install them.
  static std::vector<EmojiPack> readPacks(const std::string& assetsDir);
  static void installPacks(std::vector<EmojiPack> packs);
  // Emitted once the packs are installed: texts planned before may hold tokens known only now.
  static sigc::signal<void()>& packsInstalled();
  static bool isLoaded();
  static std::vector<EmojiPack> loadedPacks();
  // The folder relative asset paths resolve in (default: the application's assets folder).
  static void setAssetsDir(std::string dir);
  static std::string assetsDir();
  // "assets/emoji/x" to a file path under assetsDir().
  static std::string resolveAsset(const std::string& relative);
  static void resetForTesting();

  static bool isKnownId(std::string_view id);
  static std::string tokenFor(std::string_view id);
  static bool containsToken(std::string_view text);
  static bool isAnimatedEmojiOnlyText(std::optional<std::string_view> text);
  static std::optional<std::string> primaryEmojiIdForMessage(std::string_view emojiId, std::string_view text,
                                                             std::string_view type);

  static std::optional<std::string> packIdForId(std::string_view id);
  static std::optional<EmojiEntry> entryFor(std::string_view packKey, std::string_view id);
  static std::string labelForId(std::string_view id);
  static std::optional<std::string> unicodeCharForId(std::string_view id);
  static std::string expandTokensForPlainPreview(std::string_view text);

  static std::string assetFor(std::string_view pack, std::string_view id);
  static std::string assetForId(std::string_view id);
  static std::string stillAssetFor(std::string_view pack, std::string_view id);
  // "a/b/x.json" -> "a/b/stills/x.png"; nothing without ".json" at the end or without "/".
  static std::optional<std::string> stillAssetFromLottieAsset(std::string_view lottiePath);
  static platform::Task<std::optional<std::string>> stillPngBytesFor(std::string id);

  // Placeholders: U+E100 + index into the ordered id list (the built-in ids before loading).
  static std::string composerPlaceholderFor(std::string_view id);  // "" beyond index 127
  static std::optional<std::string> idFromComposerPlaceholder(std::string_view s);
  static bool isComposerPlaceholder(std::string_view s);
  // Only characters the composer can have written (U+E100..U+E17F, within the list).
  static bool textHasComposerPlaceholders(std::string_view text);
  static std::string expandComposerPlaceholders(std::string_view text);
  static std::string compressTokensForComposer(std::string_view text);

  static std::string upgradeUnicodeEmojisToTokens(std::string_view text);
  static std::optional<std::string> lookupUnicodeGlyph(std::string_view run);
  // Whether the text holds a unicode emoji run (a member: the bubbles have a wider scan of their own).
  static bool containsUnicodeEmoji(std::string_view text);
};

// The ":([a-z][a-z0-9-]*):" matches, left to right, not overlapping; `id` is group 1.
struct EmojiTokenMatch {
  EmojiTextRun run;
  std::string id;
};
std::vector<EmojiTokenMatch> findEmojiTokens(std::string_view text);
// The token starting exactly at `pos`, if any.
std::optional<EmojiTokenMatch> emojiTokenAt(std::string_view text, std::size_t pos);

// The runs of unicode emoji (flags, emoji with variation selector and skin tone, ZWJ sequences).
std::vector<EmojiTextRun> findUnicodeEmojiRuns(std::string_view text);
// Bytes of one skin-tone modifier at the very start of the text (4 in UTF-8), else 0.
std::size_t leadingOrphanSkinToneLength(std::string_view text);
std::string stripOrphanEmojiSkinTones(std::string_view text);
std::optional<std::string> codepointStringToUnicode(std::string_view codepoints);

}  // namespace vantrel
