/*
 * Puts Hungarian accents back by looking up the folded form of each word, first in the hints and
 * then in a word map read from an asset. restoreText splits the text and restoreWord decides on
 * each word, while buildChatHints works the other way and derives pairs from accented words in
 * given texts. The shared map is loaded once under a mutex and is const afterwards, so restorers
 * with different hints can share it.
 */
#include "application/core/read_aloud/hu_accent_restore.h"

#include <glib.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "packages/brennic_ui/assets_root.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kMagic = 0x48454143;  // "CAEH" little-endian

// Lowercases as well as folding, so "Kór" and "kör" share the key "kor". Other accented letters,
// such as ä, are only lowercased.
char32_t foldCodePoint(gunichar c) {
  switch (c) {
    case U'á': case U'Á': return U'a';
    case U'é': case U'É': return U'e';
    case U'í': case U'Í': return U'i';
    case U'ó': case U'Ó': case U'ö': case U'Ö': case U'ő': case U'Ő': return U'o';
    case U'ú': case U'Ú': case U'ü': case U'Ü': case U'ű': case U'Ű': return U'u';
    default: return g_unichar_tolower(c);
  }
}

bool isAccent(gunichar c) {
  static const std::u32string set = U"áéíóöőúüűÁÉÍÓÖŐÚÜŰ";
  return set.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

void append(std::string& out, gunichar c) {
  // g_unichar_to_utf8 needs room for 6 bytes and adds no terminator, hence the explicit length.
  char buf[6];
  out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
}

// Marks count as part of a word, so a letter followed by a combining accent is not split. Digits,
// hyphens and apostrophes end a word.
bool isWordChar(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER: case G_UNICODE_MODIFIER_LETTER: case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER: case G_UNICODE_UPPERCASE_LETTER: case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK: case G_UNICODE_NON_SPACING_MARK:
      return true;
    default: return false;
  }
}

std::string upper(const std::string& s) {
  gchar* u = g_utf8_strup(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(u);
  g_free(u);
  return out;
}

std::string lower(const std::string& s) {
  gchar* u = g_utf8_strdown(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(u);
  g_free(u);
  return out;
}

// Two or more letters, all A to Z: "NATO" matches, "A" and "TÉR" do not. restoreText copies such
// words unchanged.
bool asciiAcronym(const std::string& w) {
  if (w.size() < 2) return false;
  for (char ch : w)
    if (ch < 'A' || ch > 'Z') return false;
  return true;
}

std::mutex& loadMutex() {
  static std::mutex m;
  return m;
}
std::string& assetOverride() {
  static std::string p;
  return p;
}
std::shared_ptr<const HuAccentRestore>& shared() {
  static std::shared_ptr<const HuAccentRestore> r;
  return r;
}

std::shared_ptr<const HuAccentRestore> loadShared() {
  // Held while the file is read, so callers arriving during the first load wait for it and do not
  // load again.
  std::lock_guard lock(loadMutex());
  if (shared()) return shared();
  const std::string path =
      assetOverride().empty() ? brennic_ui::assetsRoot() + "/read_aloud/hu_accent_map.bin" : assetOverride();
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  else g_debug("VantrelReadAloud accent map missing at %s: hints only", path.c_str());
  // A missing file decodes to an empty map, which is kept like any other: the file is not tried
  // again until the path is set anew.
  auto words = std::make_shared<const HuAccentWordMap>(decodeHuAccentMap(bytes.str()));
  shared() = std::make_shared<const HuAccentRestore>(std::move(words), HuAccentWordMap{});
  return shared();
}

}  // namespace

std::string foldHungarianAccents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // An invalid byte is copied as it is and the scan resumes at the next byte, so damaged text
      // does not stop the folding.
      out += *p++;
      continue;
    }
    append(out, foldCodePoint(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

bool containsHungarianAccent(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;
      continue;
    }
    if (isAccent(c)) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

// Layout: four magic bytes, a 32-bit little-endian count, then per pair a length byte and the key,
// a length byte and the value. Lengths are in bytes: "kor" to "kór" takes 1 + 3 + 1 + 4 = 9. A
// short header or wrong magic gives an empty map.
HuAccentWordMap decodeHuAccentMap(std::string_view b) {
  HuAccentWordMap map;
  if (b.size() < 8) return map;
  const auto u32 = [&](std::size_t at) {
    // Without the cast to unsigned char, a byte of 0x80 or above could be sign-extended and spoil
    // the higher bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  if (u32(0) != kMagic) return map;
  const std::uint32_t count = u32(4);
  std::size_t at = 8;
  // The count is only an upper limit; the loop also stops where the data ends. A pair cut off by
  // the end is dropped and those before it are kept.
  for (std::uint32_t read = 0; read < count && at < b.size(); ++read) {
    const std::size_t keyLen = static_cast<unsigned char>(b[at++]);
    if (at + keyLen > b.size()) break;
    std::string key(b.substr(at, keyLen));
    at += keyLen;
    if (at >= b.size()) break;
    const std::size_t valueLen = static_cast<unsigned char>(b[at++]);
    if (at + valueLen > b.size()) break;
    std::string value(b.substr(at, valueLen));
    at += valueLen;
    // The position is already past this pair, so invalid UTF-8 loses only the pair itself.
    if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr) ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
      continue;
    // For a repeated key the last value wins.
    map[std::move(key)] = std::move(value);
  }
  return map;
}

HuAccentRestore::HuAccentRestore(std::shared_ptr<const HuAccentWordMap> words, HuAccentWordMap hints)
    : words_(std::move(words)), hints_(std::move(hints)) {}

std::shared_ptr<const HuAccentRestore> HuAccentRestore::instance() { return loadShared(); }

std::shared_ptr<const HuAccentRestore> HuAccentRestore::withChatHints(HuAccentWordMap hints) {
  // Copies the pointer to the word map, not the map. The first call may read the asset, so it
  // belongs on a worker.
  return std::make_shared<const HuAccentRestore>(instance()->words_, std::move(hints));
}

void HuAccentRestore::setAssetPathForTesting(const std::string& path) {
  std::lock_guard lock(loadMutex());
  assetOverride() = path;
  // Restorers already handed out keep their own pointer to the old map; only later calls load the
  // new one.
  shared().reset();
}

void preloadHuAccentRestore() {
  // Nobody waits for this job. A restore that starts meanwhile blocks on the load mutex until the
  // map is ready.
  platform::runInWorker([] { (void)HuAccentRestore::instance(); }).detach();
}

// The result points into this restorer's maps, so it must not be used after the restorer is gone.
const std::string* HuAccentRestore::lookup(const std::string& folded) const {
  if (auto it = hints_.find(folded); it != hints_.end()) return &it->second;
  if (words_)
    if (auto it = words_->find(folded); it != words_->end()) return &it->second;
  return nullptr;
}

std::string HuAccentRestore::restoreWord(const std::string& word, bool capitalized) const {
  // One accent is enough to take the word as already spelled properly.
  if (containsHungarianAccent(word)) return word;
  const std::string folded = foldHungarianAccents(word);
  // Words under three characters are restored only from the hints: "es" becomes "és" if a hint
  // says so, never through the shared map.
  if (g_utf8_strlen(folded.c_str(), -1) < 3 && !hints_.contains(folded)) return word;
  static const std::set<std::string> kept = {"ok", "lol", "xd", "wtf", "omg", "btw", "imo", "idk", "gg", "afk"};
  // Checked before the lookup, so even a hint cannot change these words.
  if (kept.contains(folded)) return word;
  const std::string* hit = lookup(folded);
  if (!hit || *hit == word) return word;
  if (capitalized && !hit->empty()) {
    // Steps over a whole character, not a byte: for "Arak" and the entry "árak", the two-byte "á"
    // is raised and "rak" appended, giving "Árak".
    const char* second = g_utf8_next_char(hit->c_str());
    return upper(std::string(hit->c_str(), second)) + std::string(second);
  }
  if (word == upper(word) && word != lower(word)) return upper(*hit);
  return *hit;
}

std::string HuAccentRestore::restoreText(std::string_view text) const {
  if (text.empty() || ((!words_ || words_->empty()) && hints_.empty())) return std::string(text);
  std::string out, word;
  out.reserve(text.size() + 8);
  bool capitalized = false;
  const auto endWord = [&] {
    if (word.empty()) return;
    out += asciiAcronym(word) ? word : restoreWord(word, capitalized);
    word.clear();
  };
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      endWord();
      out += *p++;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    if (isWordChar(c)) {
      // Letters without case equal their own uppercase form, so the second test is needed to
      // exclude them.
      if (word.empty()) capitalized = g_unichar_toupper(c) == c && g_unichar_tolower(c) != c;
      word.append(p, next);
    } else {
      endWord();
      out.append(p, next);
    }
    p = next;
  }
  // The text may end inside a word, which has not been written out yet.
  endWord();
  return out;
}

// Collects the accented spellings in the texts and keeps one per folded form: the most frequent,
// or on a tie the one seen first. "kör" once and "kór" twice give "kor" the hint "kór". Words
// without a Hungarian accent are not counted, and spellings that differ only in case count
// separately.
HuAccentWordMap HuAccentRestore::buildChatHints(const std::vector<std::string>& texts) {
  struct Form {
    int count = 0;
    std::size_t firstSeen = 0;
  };
  std::map<std::string, std::map<std::string, Form>> byFolded;
  std::size_t order = 0;
  for (const auto& text : texts) {
    std::string run;
    const auto endRun = [&] {
      if (!run.empty() && containsHungarianAccent(run)) {
        auto& forms = byFolded[foldHungarianAccents(run)];
        auto [it, added] = forms.try_emplace(run);
        // Numbered across all texts and only when a spelling first appears, so no two spellings
        // share a number and a tie has one winner.
        if (added) it->second.firstSeen = order++;
        ++it->second.count;
      }
      run.clear();
    };
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
      const gunichar c = g_utf8_get_char_validated(p, end - p);
      if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
        endRun();
        ++p;
        continue;
      }
      const char* next = g_utf8_next_char(p);
      if (isWordChar(c)) run.append(p, next);
      else endRun();
      p = next;
    }
    endRun();
  }
  HuAccentWordMap hints;
  for (const auto& [folded, forms] : byFolded) {
    const std::pair<const std::string, Form>* best = nullptr;
    for (const auto& f : forms)
      if (!best || f.second.count > best->second.count ||
          (f.second.count == best->second.count && f.second.firstSeen < best->second.firstSeen))
        best = &f;
    // best is set here, since a folded key is created only together with its first spelling.
    hints[folded] = best->first;
  }
  return hints;
}

}  // namespace vantrel
