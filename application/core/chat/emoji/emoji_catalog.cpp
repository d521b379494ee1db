/*
 * Maps between emoji ids, `:id:` tokens, Unicode characters, composer placeholders and asset
 * paths. Pack manifests are read and turned into one constant index, which install puts into a
 * static slot; lookups read that slot, and some fall back to the built-in ids while it is empty.
 * The text conversions scan for tokens or Unicode runs, copy what lies between, and leave anything
 * unknown as it was. Turning Unicode into tokens needs a loaded index, so ensureLoaded or
 * installPacks has to come first.
 */
#include "application/core/chat/emoji/emoji_catalog.h"

#include "application/core/chat/emoji/emoji_catalog_index.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include <glib.h>

#include "application/core/common/text_trim.h"
#include "application/models/common/utf8_text.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

// UTF-8 <-> code points (a stray byte reads as U+FFFD).
std::u32string toU32(std::string_view utf8) {
  std::u32string out;
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(U'\uFFFD');
      ++p;
      continue;
    }
    out.push_back(static_cast<char32_t>(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string toUtf8(char32_t c) {
  char buf[8];
  const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string toUtf8(std::u32string_view u) {
  std::string out;
  for (char32_t c : u) out += toUtf8(c);
  return out;
}

// The regular expression class \s: ASCII and Unicode spaces.
bool isSpace(char32_t c) { return g_unichar_isspace(static_cast<gunichar>(c)) || c == 0xFEFF; }

std::string trimmed(std::string_view s) {
  const std::u32string u = toU32(s);
  std::size_t b = 0, e = u.size();
  while (b < e && isSpace(u[b])) ++b;
  while (e > b && isSpace(u[e - 1])) --e;
  return toUtf8(std::u32string_view(u).substr(b, e - b));
}

// U+E100 lies in Unicode's private use area, which has no standard characters. With 128 places the
// last placeholder handed out is U+E17F.
constexpr char32_t kPlaceholderBase = 0xE100;
constexpr std::size_t kPlaceholderCount = 128;

using Indexes = EmojiCatalogIndex;

// The shared slot for the current index, null until the first install. It is replaced as a whole
// and the index behind it is const, so a copy of the pointer stays usable after a swap.
std::shared_ptr<const Indexes>& indexes() {
  static std::shared_ptr<const Indexes> i;
  return i;
}

std::optional<std::string>& assetsDirOverride() {
  static std::optional<std::string> d;
  return d;
}

// The placeholders number the loaded ids in pack order, the built-in ids before loading.
std::size_t placeholderCount() {
  const auto& i = indexes();
  return i ? i->size() : EmojiCatalog::builtInIds().size();
}

std::string_view placeholderIdAt(std::size_t n) {
  const auto& i = indexes();
  return i ? i->idAt(n) : std::string_view(EmojiCatalog::builtInIds()[n]);
}

std::optional<std::size_t> placeholderIndexOf(std::string_view id) {
  // Once an index is loaded, the built-in list is no longer asked, even for an id the index lacks.
  if (const auto& i = indexes()) return i->firstIndexOf(id);
  const auto& b = EmojiCatalog::builtInIds();
  const auto it = std::find(b.begin(), b.end(), id);
  if (it == b.end()) return std::nullopt;
  return static_cast<std::size_t>(it - b.begin());
}

bool isTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isRegional(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
// The ranges leave out the tones U+1F3FB to U+1F3FF, so a tone with no base before it does not
// start a run.
bool isEmojiBase(char32_t c) {
  return (c >= 0x1F300 && c <= 0x1F3FA) || (c >= 0x1F400 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
         isRegional(c);
}
bool isIdStart(char c) { return c >= 'a' && c <= 'z'; }
bool isIdChar(char c) { return isIdStart(c) || (c >= '0' && c <= '9') || c == '-'; }

// Works through code points, so a stray byte in the input comes back as U+FFFD.
std::string removeAll(std::string_view s, char32_t c) {
  std::u32string u = toU32(s);
  u.erase(std::remove(u.begin(), u.end(), c), u.end());
  return toUtf8(u);
}

// End of a flag pair or one emoji character (with selector and tone) at i, or npos.
std::size_t matchUnit(const std::u32string& u, std::size_t i, bool allowSelector) {
  if (i >= u.size()) return std::u32string::npos;
  // Two regional indicators are taken as one flag, so four in a row make two runs. A single one
  // falls through and matches as a base.
  if (isRegional(u[i]) && i + 1 < u.size() && isRegional(u[i + 1])) return i + 2;
  if (!isEmojiBase(u[i])) return std::u32string::npos;
  std::size_t j = i + 1;
  // The selector is looked for before the tone. The text selector U+FE0E is accepted only in the
  // first unit of a joined run.
  if (j < u.size() && (u[j] == 0xFE0F || (allowSelector && u[j] == 0xFE0E))) ++j;
  if (j < u.size() && isTone(u[j])) ++j;
  return j;
}

// The pattern's match starting at i (a code-point index), or npos.
std::size_t matchEmojiRun(const std::u32string& u, std::size_t i) {
  std::size_t j = matchUnit(u, i, true);
  if (j == std::u32string::npos) return j;
  while (j < u.size() && u[j] == 0x200D) {
    const std::size_t k = matchUnit(u, j + 1, false);
    // A joiner counts only when another emoji follows; otherwise the run ends before it and the
    // joiner stays in the text.
    if (k == std::u32string::npos) break;
    j = k;
  }
  return j;
}

// Builds a readable label: `heart-eyes` gives `Heart Eyes`. Empty parts are dropped, so doubled or
// trailing dashes add no extra space.
std::string titleFromId(std::string_view id) {
  std::string out;
  std::size_t start = 0;
  while (start <= id.size()) {
    std::size_t dash = id.find('-', start);
    if (dash == std::string_view::npos) dash = id.size();
    std::string part(id.substr(start, dash - start));
    if (!part.empty()) {
      // Upper-cases the first character (ids are ASCII by the token pattern).
      part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
      if (!out.empty()) out += ' ';
      out += part;
    }
    start = dash + 1;
  }
  return out;
}

// A JSON null is treated like an absent key, so an optional field may be written either way and a
// required one fails on both.
const nlohmann::json* field(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requiredText(const nlohmann::json& o, const char* key, const std::string& where) {
  const auto* v = field(o, key);
  if (!v || !v->is_string()) throw std::runtime_error(where + ": `" + key + "` must be text");
  return v->get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& o, const char* key, const std::string& where) {
  const auto* v = field(o, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw std::runtime_error(where + ": `" + key + "` must be text");
  return v->get<std::string>();
}

// Reads one pack from its manifest. The folder key stands in for a missing packId or name, and the
// id for a missing label. A single malformed entry throws, so no partly read pack is returned.
EmojiPack readPack(const std::string& assetsDir, const std::string& key) {
  const std::string path = assetsDir + "/emoji/" + key + "/manifest.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Emoji manifest missing: " + path);
  std::stringstream s;
  s << in.rdbuf();
  const nlohmann::json j = platform::json::parseOrThrow(s.str());
  if (!j.is_object()) throw std::runtime_error(path + ": not an object");
  EmojiPack pack;
  pack.packId = optionalText(j, "packId", path).value_or(key);
  pack.name = optionalText(j, "name", path).value_or(key);
  const auto* list = field(j, "emojis");
  if (!list || !list->is_array()) throw std::runtime_error(path + ": `emojis` must be a list");
  for (const auto& e : *list) {
    if (!e.is_object()) throw std::runtime_error(path + ": an emoji must be an object");
    EmojiEntry entry;
    entry.packKey = key;
    entry.id = requiredText(e, "id", path);
    entry.codepoint = requiredText(e, "codepoint", path);
    entry.file = requiredText(e, "file", path);
    entry.label = optionalText(e, "label", path).value_or(entry.id);
    pack.emojis.push_back(std::move(entry));
  }
  return pack;
}

using Glyphs = std::vector<EmojiCatalogIndex::GlyphRegistration>;

// Registers the string and the same string without U+FE0F, so text with or without the selector
// can find the entry. A codepoint that did not parse arrives as nullopt and adds nothing.
void putAlias(Glyphs& out, const std::optional<std::string>& s, std::size_t entry) {
  if (!s || s->empty()) return;
  out.push_back({*s, entry});  // the first registration keeps the string
  std::string bare = removeAll(*s, 0xFE0F);
  if (!bare.empty()) out.push_back({std::move(bare), entry});
}

// The untoned base of a toned entry and the base with each of the five tones. Registered after
// every entry's own characters: the packs hold each tone as an entry of its own, and the first
// toned entry of a base must not take its siblings' characters.
void registerToneAliases(Glyphs& out, const EmojiEntry& e, std::size_t entry) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t u = e.codepoint.find('_', start);
    parts.push_back(e.codepoint.substr(start, u == std::string::npos ? std::string::npos : u - start));
    if (u == std::string::npos) break;
    start = u + 1;
  }
  static const char* const kTones[] = {"1f3fb", "1f3fc", "1f3fd", "1f3fe", "1f3ff"};
  std::size_t toneAt = parts.size();
  // The scan stops at the first tone. For `1f44b_1f3fd` toneAt is 1 and the base is `1f44b`;
  // whatever follows the tone is left out of the base.
  for (std::size_t i = 0; i < parts.size() && toneAt == parts.size(); ++i) {
    const std::string lower = asciiLowered(parts[i]);
    for (const char* t : kTones)
      if (lower == t) toneAt = i;
  }
  // With no tone, toneAt still equals parts.size(), and a leading tone has no base; neither case
  // adds aliases.
  if (toneAt == parts.size() || toneAt == 0) return;
  std::string base;
  for (std::size_t i = 0; i < toneAt; ++i) base += (i ? "_" : "") + parts[i];
  putAlias(out, codepointStringToUnicode(base), entry);
  for (const char* t : kTones) putAlias(out, codepointStringToUnicode(base + "_" + t), entry);
}

std::optional<std::string> tryGlyph(const Indexes& ix, const std::string& s) {
  // Tries the string as given, then without U+FE0F, then bare with one selector added at the end;
  // the first hit wins.
  if (auto id = ix.idForGlyph(s)) return std::string(*id);
  const std::string bare = removeAll(s, 0xFE0F);
  if (bare != s) {
    if (auto id = ix.idForGlyph(bare)) return std::string(*id);
  }
  if (auto id = ix.idForGlyph(bare + toUtf8(U'\uFE0F'))) return std::string(*id);
  return std::nullopt;
}

}  // namespace

std::string EmojiEntry::assetPath() const { return "assets/emoji/" + packKey + "/" + file; }
std::string EmojiEntry::stillAssetPath() const { return EmojiCatalog::stillAssetFor(packKey, id); }

const EmojiEntry* EmojiPack::byId(std::string_view id) const {
  for (const auto& e : emojis)
    if (e.id == id) return &e;
  return nullptr;
}

const std::vector<std::string>& EmojiCatalog::packKeys() {
  static const std::vector<std::string> k = {"yellow_heads", "smileys_extra", "animals_nature",
                                             "food_drink",   "celebrations",  "flags"};
  return k;
}

// The order matters as well as the content: before loading, the position here is the placeholder
// number, so `smile` is U+E100 and `grin` is U+E102.
const std::vector<std::string>& EmojiCatalog::builtInIds() {
  static const std::vector<std::string> ids = {
      "smile",        "smile-with-big-eyes", "grin",          "grinning",           "laughing",
      "grin-sweat",   "joy",                 "rofl",          "loudly-crying",      "wink",
      "kissing",      "kissing-smiling-eyes", "kissing-closed-eyes", "kissing-heart", "heart-face",
      "heart-eyes",   "star-struck",         "partying-face", "melting",            "upside-down-face",
      "slightly-happy", "happy-cry",         "holding-back-tears", "blush"};
  return ids;
}

void EmojiCatalog::setAssetsDir(std::string dir) { assetsDirOverride() = std::move(dir); }

std::string EmojiCatalog::assetsDir() {
  if (assetsDirOverride()) return *assetsDirOverride();
  return brennic_ui::assetsRoot();
}

std::string EmojiCatalog::resolveAsset(const std::string& relative) {
  constexpr std::string_view prefix = "assets/";
  const std::string_view r = relative;
  // A leading `assets/` is dropped because the directory stands for that folder:
  // `assets/emoji/flags/x.json` under `/opt/a` becomes `/opt/a/emoji/flags/x.json`. A path without
  // the prefix is appended as given.
  return assetsDir() + "/" + std::string(r.substr(0, prefix.size()) == prefix ? r.substr(prefix.size()) : r);
}

void EmojiCatalog::resetForTesting() {
  indexes().reset();
  assetsDirOverride().reset();
}

// A pack that cannot be read throws out of the loop, so the result holds every pack or there is
// none.
std::vector<EmojiPack> EmojiCatalog::readPacks(const std::string& dir) {
  std::vector<EmojiPack> packs;
  for (const auto& key : packKeys()) packs.push_back(readPack(dir, key));
  return packs;
}

namespace {

// Pure work on its own value: the loader runs it on a worker, so the main thread only swaps.
std::shared_ptr<const Indexes> buildIndexes(std::vector<EmojiPack> packs) {
  const auto& keys = EmojiCatalog::packKeys();
  // Packs are matched to keys by position, and packs beyond the key list register no glyphs.
  const std::size_t n = std::min(keys.size(), packs.size());
  Glyphs glyphs;
  // The entry number runs on across packs: after a first pack of 3 entries, the next pack starts
  // at 3. Both loops must count alike, since a glyph is tied to its entry by this number alone.
  std::size_t at = 0;
  for (std::size_t p = 0; p < n; ++p)
    for (const auto& e : packs[p].emojis) putAlias(glyphs, codepointStringToUnicode(e.codepoint), at++);
  at = 0;
  for (std::size_t p = 0; p < n; ++p)
    for (const auto& e : packs[p].emojis) registerToneAliases(glyphs, e, at++);
  return std::make_shared<const Indexes>(std::move(packs), keys, glyphs);
}

void install(std::shared_ptr<const Indexes> ix) {
  // The slot is set before the signal goes out, so a handler that looks something up already gets
  // the new index.
  indexes() = std::move(ix);
  EmojiCatalog::packsInstalled().emit();
}

}  // namespace

void EmojiCatalog::installPacks(std::vector<EmojiPack> packs) { install(buildIndexes(std::move(packs))); }

sigc::signal<void()>& EmojiCatalog::packsInstalled() {
  static sigc::signal<void()> signal;
  return signal;
}

bool EmojiCatalog::isLoaded() { return indexes() != nullptr; }

std::vector<EmojiPack> EmojiCatalog::loadedPacks() {
  if (const auto ix = indexes()) return ix->packs();
  return {};
}

platform::Task<void> EmojiCatalog::ensureLoaded() {
  if (isLoaded()) co_return;
  // The directory is looked up here and copied into the job, so the worker does not touch the
  // static override.
  const std::string dir = assetsDir();
  auto read = [dir] { return buildIndexes(readPacks(dir)); };
  auto ix = co_await platform::runInWorker(std::move(read));
  install(std::move(ix));
}

platform::Task<std::vector<EmojiPack>> EmojiCatalog::loadAllPacks() {
  auto load = ensureLoaded();
  co_await std::move(load);
  co_return loadedPacks();
}

bool EmojiCatalog::isKnownId(std::string_view id) {
  if (const auto& ix = indexes()) return ix->knows(id);
  const auto& b = builtInIds();
  return std::find(b.begin(), b.end(), id) != b.end();
}

std::string EmojiCatalog::tokenFor(std::string_view id) { return ":" + std::string(id) + ":"; }

std::optional<EmojiTokenMatch> emojiTokenAt(std::string_view t, std::size_t pos) {
  // The shortest token has three characters, `:a:`. An id must start with a lower-case letter, so
  // the `:30:` in `10:30:15` is not a token.
  if (pos + 2 >= t.size() || t[pos] != ':' || !isIdStart(t[pos + 1])) return std::nullopt;
  std::size_t j = pos + 2;
  while (j < t.size() && isIdChar(t[j])) ++j;
  if (j >= t.size() || t[j] != ':') return std::nullopt;
  // The run covers both colons and the id neither: for `:joy:` at 0, j stops at 4, giving the run
  // 0 to 5 and the id `joy`.
  return EmojiTokenMatch{{pos, j + 1}, std::string(t.substr(pos + 1, j - pos - 1))};
}

std::vector<EmojiTokenMatch> findEmojiTokens(std::string_view t) {
  std::vector<EmojiTokenMatch> out;
  std::size_t i = 0;
  while ((i = t.find(':', i)) != std::string_view::npos) {
    if (auto m = emojiTokenAt(t, i)) {
      // A match uses up its closing colon, known id or not, so `:foo:joy:` yields only `foo`.
      // After a failed try just one byte is passed, which lets the next colon open a token.
      i = m->run.end;
      out.push_back(std::move(*m));
    } else {
      ++i;
    }
  }
  return out;
}

bool EmojiCatalog::containsToken(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return false;
  for (const auto& m : findEmojiTokens(text))
    if (isKnownId(m.id)) return true;
  return false;
}

bool EmojiCatalog::isAnimatedEmojiOnlyText(std::optional<std::string_view> text) {
  if (!text) return false;
  const std::string t = trimmed(*text);
  if (t.empty()) return false;
  // While each pass moves on by at least a byte the cap is not reached; it ends the loop if the
  // position ever stops advancing.
  const std::size_t budget = 4 * t.size() + 64;
  std::size_t steps = 0, pos = 0;
  bool any = false;
  while (pos < t.size()) {
    if (++steps > budget) return false;
    const Utf8Char c = utf8CharAt(t, pos);
    // Spaces and loose tones are passed over without setting any, so a text of tones alone gives
    // false.
    if (isSpace(c.codePoint) || isTone(c.codePoint)) {
      pos += c.length;
      continue;
    }
    auto m = emojiTokenAt(t, pos);
    if (!m || !isKnownId(m->id)) return false;
    any = true;
    pos = m->run.end;
  }
  return any;
}

std::optional<std::string> EmojiCatalog::primaryEmojiIdForMessage(std::string_view emojiId, std::string_view text,
                                                                   std::string_view type) {
  // An emoji message's id is returned without asking whether it is known. For text, the first
  // space-separated word that is exactly one known token wins: `hi :joy:` gives `joy`, while
  // `hi:joy:` gives nothing.
  if (type == "emoji" && !emojiId.empty()) return std::string(emojiId);
  if (type != "text" || text.empty()) return std::nullopt;
  const std::u32string u = toU32(trimmed(text));
  std::size_t i = 0;
  while (i < u.size()) {
    while (i < u.size() && isSpace(u[i])) ++i;
    std::size_t j = i;
    while (j < u.size() && !isSpace(u[j])) ++j;
    if (j > i) {
      const std::string word = toUtf8(u.substr(i, j - i));
      auto m = emojiTokenAt(word, 0);
      if (m && m->run.end == word.size() && isKnownId(m->id)) return m->id;
    }
    i = j;
  }
  return std::nullopt;
}

std::optional<std::string> EmojiCatalog::packIdForId(std::string_view id) {
  const auto& ix = indexes();
  if (!ix) return std::nullopt;
  if (auto pack = ix->packFor(id)) return std::string(*pack);
  return std::nullopt;
}

std::optional<EmojiEntry> EmojiCatalog::entryFor(std::string_view packKey, std::string_view id) {
  const auto& ix = indexes();
  if (!ix) return std::nullopt;
  return ix->entry(packKey, id);
}

// Before loading, or for an id without a label in the index, the label is made from the id itself.
std::string EmojiCatalog::labelForId(std::string_view id) {
  if (const auto& ix = indexes())
    if (const auto label = ix->labelOf(id)) return std::string(*label);
  return titleFromId(id);
}

std::optional<std::string> EmojiCatalog::unicodeCharForId(std::string_view id) {
  const auto& ix = indexes();
  const auto codepoint = ix ? ix->codepointOf(id) : std::nullopt;
  if (!codepoint) return std::nullopt;
  return codepointStringToUnicode(*codepoint);
}

std::string EmojiCatalog::expandTokensForPlainPreview(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t at = 0;
  for (const auto& m : findEmojiTokens(text)) {
    // Skipping leaves `at` where it was, so the unknown token is copied along with the text around
    // it.
    if (!isKnownId(m.id)) continue;
    out.append(text.substr(at, m.run.begin - at));
    // Before loading no character is available, so `:heart-eyes:` is shown as `Heart Eyes`.
    out += unicodeCharForId(m.id).value_or(labelForId(m.id));
    at = m.run.end;
  }
  out.append(text.substr(at));
  return out;
}

std::string EmojiCatalog::assetFor(std::string_view pack, std::string_view id) {
  return "assets/emoji/" + std::string(pack) + "/" + std::string(id) + ".json";
}

// An id that is in no loaded pack still gets a path, in `yellow_heads`, whether or not such a file
// exists.
std::string EmojiCatalog::assetForId(std::string_view id) { return assetFor(packIdForId(id).value_or("yellow_heads"), id); }

std::string EmojiCatalog::stillAssetFor(std::string_view pack, std::string_view id) {
  return "assets/emoji/" + std::string(pack) + "/stills/" + std::string(id) + ".png";
}

// Turns `assets/emoji/flags/x.json` into `assets/emoji/flags/stills/x.png`. A path with another
// ending or without a slash gives nothing.
std::optional<std::string> EmojiCatalog::stillAssetFromLottieAsset(std::string_view lottiePath) {
  constexpr std::string_view ext = ".json";
  if (lottiePath.size() < ext.size() || lottiePath.substr(lottiePath.size() - ext.size()) != ext) return std::nullopt;
  const auto slash = lottiePath.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto name = lottiePath.substr(slash + 1, lottiePath.size() - ext.size() - slash - 1);
  return std::string(lottiePath.substr(0, slash)) + "/stills/" + std::string(name) + ".png";
}

// Takes the id by value because a coroutine can outlive its caller's string. Gives nothing when no
// index is loaded, no pack holds the id or the file does not open. The file is read on a worker.
platform::Task<std::optional<std::string>> EmojiCatalog::stillPngBytesFor(std::string id) {
  auto pack = packIdForId(id);
  if (!pack) co_return std::nullopt;
  const std::string path = resolveAsset(stillAssetFor(*pack, id));
  auto read = [path]() -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return s.str();
  };
  co_return co_await platform::runInWorker(std::move(read));
}

std::string EmojiCatalog::composerPlaceholderFor(std::string_view id) {
  const auto i = placeholderIndexOf(id);
  // Ids past the 128 places get an empty string, and compressTokensForComposer then leaves their
  // tokens as text.
  if (!i || *i >= kPlaceholderCount) return {};
  return toUtf8(static_cast<char32_t>(kPlaceholderBase + *i));
}

std::optional<std::string> EmojiCatalog::idFromComposerPlaceholder(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const char32_t c = utf8CharAt(s, 0).codePoint;
  // The lower bound is tested first because the subtraction is unsigned and would wrap. Only the
  // first character of the string is looked at.
  if (c < kPlaceholderBase || c - kPlaceholderBase >= placeholderCount()) return std::nullopt;
  return std::string(placeholderIdAt(c - kPlaceholderBase));
}

bool EmojiCatalog::isComposerPlaceholder(std::string_view s) { return idFromComposerPlaceholder(s).has_value(); }

bool EmojiCatalog::textHasComposerPlaceholders(std::string_view text) {
  const std::size_t n = std::min(placeholderCount(), kPlaceholderCount);
  for (char32_t c : toU32(text))
    if (c >= kPlaceholderBase && c - kPlaceholderBase < n) return true;
  return false;
}

std::string EmojiCatalog::expandComposerPlaceholders(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Pieces are copied as byte slices of the input, so characters that are not placeholders come
    // through unchanged.
    const std::size_t len = utf8CharAt(text, pos).length;
    const std::string_view one = text.substr(pos, len);
    if (auto id = idFromComposerPlaceholder(one))
      out += tokenFor(*id);
    else
      out.append(one);
    pos += len;
  }
  return out;
}

std::string EmojiCatalog::compressTokensForComposer(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t at = 0;
  for (const auto& m : findEmojiTokens(text)) {
    if (!isKnownId(m.id)) continue;
    const std::string p = composerPlaceholderFor(m.id);
    if (p.empty()) continue;
    out.append(text.substr(at, m.run.begin - at));
    out += p;
    at = m.run.end;
  }
  out.append(text.substr(at));
  return out;
}

std::optional<std::string> EmojiCatalog::lookupUnicodeGlyph(std::string_view run) {
  const auto ix = indexes();
  if (!ix) return std::nullopt;
  const std::string s(run);
  if (auto id = tryGlyph(*ix, s)) return id;
  std::u32string u = toU32(s);
  const auto before = u.size();
  u.erase(std::remove_if(u.begin(), u.end(), isTone), u.end());
  // A toned emoji without an entry falls back to the untoned one. If no tone was removed, a second
  // search would repeat the first, and a run of tones alone leaves nothing to search for.
  if (u.size() == before || u.empty()) return std::nullopt;
  return tryGlyph(*ix, toUtf8(u));
}

std::string EmojiCatalog::upgradeUnicodeEmojisToTokens(std::string_view text) {
  if (!isLoaded()) return std::string(text);
  const auto runs = findUnicodeEmojiRuns(text);
  if (runs.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  for (auto r : runs) {
    // Tag characters after a black flag make a subdivision flag: the run and its tags are one
    // emoji, looked up together and never split into a token and orphan tags.
    while (r.end < text.size() && isTag(utf8CharAt(text, r.end).codePoint)) r.end += utf8CharAt(text, r.end).length;
    out.append(text.substr(at, r.begin - at));
    const std::string_view run = text.substr(r.begin, r.end - r.begin);
    if (auto id = lookupUnicodeGlyph(run))
      out += tokenFor(*id);
    else
      out.append(run);
    at = r.end;
  }
  out.append(text.substr(at));
  return out;
}

std::vector<EmojiTextRun> findUnicodeEmojiRuns(std::string_view text) {
  std::vector<EmojiTextRun> out;
  // Byte offsets of every code point, so matches map back to the UTF-8 text.
  std::u32string u;
  std::vector<std::size_t> offsets;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = utf8CharAt(text, pos);
    u.push_back(c.codePoint);
    offsets.push_back(pos);
    pos += c.length;
  }
  // One extra offset for the end lets a run that reaches the last character be mapped: `a` and a
  // four-byte emoji give 0, 1, 5, so the run from 1 to 2 becomes bytes 1 to 5.
  offsets.push_back(text.size());
  for (std::size_t i = 0; i < u.size();) {
    const std::size_t j = matchEmojiRun(u, i);
    if (j == std::u32string::npos) {
      ++i;
      continue;
    }
    out.push_back({offsets[i], offsets[j]});
    i = j;
  }
  return out;
}

bool EmojiCatalog::containsUnicodeEmoji(std::string_view text) { return !findUnicodeEmojiRuns(text).empty(); }

// The length is in bytes, so a caller can cut the UTF-8 text there: the tones lie above U+FFFF and
// take four bytes each.
std::size_t leadingOrphanSkinToneLength(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8Char c = utf8CharAt(text, 0);
  return isTone(c.codePoint) ? c.length : 0;
}

std::string stripOrphanEmojiSkinTones(std::string_view text) {
  if (text.empty()) return {};
  std::u32string u = toU32(text);
  const auto before = u.size();
  u.erase(std::remove_if(u.begin(), u.end(), isTone), u.end());
  // Every tone is removed, also one that follows its base. With none found the original bytes are
  // returned, so the round trip does not turn stray bytes into U+FFFD.
  return u.size() == before ? std::string(text) : toUtf8(u);
}

// Parses hexadecimal numbers joined by underscores: `2764_fe0f` gives U+2764 U+FE0F. One bad part
// voids the whole string, including the empty part left by a leading, trailing or doubled
// underscore.
std::optional<std::string> codepointStringToUnicode(std::string_view codepoints) {
  std::u32string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t u = codepoints.find('_', start);
    const std::string_view part = codepoints.substr(start, u == std::string_view::npos ? std::string_view::npos : u - start);
    // Eight hexadecimal digits are the most that fit in 32 bits, so v cannot overflow before the
    // range test.
    if (part.empty() || part.size() > 8) return std::nullopt;
    char32_t v = 0;
    for (char c : part) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                     : std::tolower(c) - 'a' + 10);
    }
    // Surrogates and values above U+10FFFF have no valid UTF-8 form, so they are refused before
    // encoding.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
    out.push_back(v);
    if (u == std::string_view::npos) break;
    start = u + 1;
  }
  if (out.empty()) return std::nullopt;
  return toUtf8(out);
}

}  // namespace vantrel
