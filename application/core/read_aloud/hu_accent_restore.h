#pragma once
// Hungarian typed without its accented vowels gets them back before it is spoken: each word is
// folded to a lower-case, accent-free key and looked up in hints (from the same chat, from the
// server's learned pairs) and in the shipped word map (assets/read_aloud/hu_accent_map.bin,
// generated at build time from the Hungarian hunspell dictionary). Pure text work.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

using HuAccentWordMap = std::unordered_map<std::string, std::string>;

// á→a, é→e, í→i, óöő→o, úüű→u (either case); every other code point lower-cased.
std::string foldHungarianAccents(std::string_view text);
bool containsHungarianAccent(std::string_view text);

// The asset's entries: magic "CAEH", a little-endian count, then length-prefixed key and value
// pairs. A short file or another magic is an empty map; entries before a cut stay. Invalid UTF-8
// in a key or value is skipped (the rest of the file still reads).
HuAccentWordMap decodeHuAccentMap(std::string_view bytes);

class HuAccentRestore {
 public:
  HuAccentRestore(std::shared_ptr<const HuAccentWordMap> words, HuAccentWordMap hints);
  // The shared restorer over the shipped map, read once; a missing or unreadable asset gives an
  // empty map (hints still restore).
  static std::shared_ptr<const HuAccentRestore> instance();
  static std::shared_ptr<const HuAccentRestore> withChatHints(HuAccentWordMap hints);
  // Folded word to the accented form written most often among the texts' accented words (the
  // first seen wins a tie).
  static HuAccentWordMap buildChatHints(const std::vector<std::string>& texts);
  // Tests and tools read another asset; empty restores the shipped one (re-read on next use).
  static void setAssetPathForTesting(const std::string& path);

  std::string restoreText(std::string_view text) const;
  const std::string* lookup(const std::string& folded) const;
  std::size_t wordCount() const { return words_ ? words_->size() : 0; }

 private:
  std::string restoreWord(const std::string& word, bool capitalized) const;
  std::shared_ptr<const HuAccentWordMap> words_;
  HuAccentWordMap hints_;
};

// Starts loading the shared restorer in a worker (the service calls it when warming up).
void preloadHuAccentRestore();

}  // namespace vantrel
