/*
 * Copies the packs' texts into text_ and answers id, pack and glyph lookups by binary search over
 * sorted arrays of entry numbers. The constructor does the writing, and its order matters: texts
 * and entries first, then byId_, which sorts through the stored ids, then the glyph table. Id
 * lookups go through rangeOf, whose ascending run puts the earliest copy of an id in front and the
 * last pack's copy at the back. Returned views point into text_ and live no longer than the index.
 */
#include "application/core/chat/emoji/emoji_catalog_index.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vantrel {

EmojiCatalogIndex::Ref EmojiCatalogIndex::put(std::string_view s) {
  // The end of the new text must fit 32 bits, so neither cast below can lose bits.
  if (text_.size() + s.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("emoji catalogue too large");
  const Ref r{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(s.size())};
  text_.append(s);
  return r;
}

EmojiCatalogIndex::EmojiCatalogIndex(std::vector<EmojiPack> packs, const std::vector<std::string>& keys,
                                     const std::vector<GlyphRegistration>& glyphs) {
  const std::size_t n = std::min(keys.size(), packs.size());
  std::size_t count = 0, bytes = 0;
  for (std::size_t p = 0; p < n; ++p) {
    count += packs[p].emojis.size();
    bytes += keys[p].size() + packs[p].packId.size() + packs[p].name.size();
    // The entries' own packKey texts are not counted; text_ just grows if the spare 64 bytes do
    // not hold them.
    for (const auto& e : packs[p].emojis) bytes += e.id.size() + e.codepoint.size() + e.file.size() + e.label.size();
  }
  for (const auto& g : glyphs) bytes += g.glyph.size();
  text_.reserve(bytes + 64);
  packs_.reserve(n);
  entries_.reserve(count);
  for (std::size_t p = 0; p < n; ++p) {
    // begin is the entry count so far and end is filled in after the loop: packs of 3 and 2
    // entries get [0,3) and [3,5).
    Pack pack{put(keys[p]), put(packs[p].packId), put(packs[p].name), static_cast<std::uint32_t>(entries_.size()), 0};
    // Entries of one pack mostly share their pack key: one copy per run of equal keys.
    Ref lastKey{};
    bool haveKey = false;
    for (const auto& e : packs[p].emojis) {
      Entry entry;
      if (!haveKey || view(lastKey) != e.packKey) {
        lastKey = put(e.packKey);
        haveKey = true;
      }
      entry.packKey = lastKey;
      entry.id = put(e.id);
      entry.codepoint = put(e.codepoint);
      entry.file = put(e.file);
      entry.label = put(e.label);
      entry.pack = static_cast<std::uint16_t>(p);
      entries_.push_back(entry);
    }
    pack.end = static_cast<std::uint32_t>(entries_.size());
    packs_.push_back(pack);
  }
  // Frees the source strings before the sorted arrays are built, which shortens the time both
  // copies are in memory.
  packs.clear();

  byId_.resize(entries_.size());
  for (std::uint32_t i = 0; i < byId_.size(); ++i) byId_[i] = i;
  // Stability keeps equal ids in pack order: ids b, a, b at 0, 1, 2 give 1, 0, 2. firstIndexOf and
  // packFor depend on it.
  std::stable_sort(byId_.begin(), byId_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return idAt(a) < idAt(b); });

  // The first registration of a glyph wins: a stable sort keeps registration order among equals.
  std::vector<Glyph> all;
  all.reserve(glyphs.size());
  // Registrations beyond the indexed entries are dropped, which keeps idForGlyph's entry number in
  // range.
  for (const auto& g : glyphs)
    if (!g.glyph.empty() && g.entry < entries_.size())
      all.push_back({put(g.glyph), static_cast<std::uint32_t>(g.entry)});
  std::stable_sort(all.begin(), all.end(),
                   [this](const Glyph& a, const Glyph& b) { return view(a.glyph) < view(b.glyph); });
  // Only the duplicate records go; their texts stay in text_.
  all.erase(std::unique(all.begin(), all.end(),
                        [this](const Glyph& a, const Glyph& b) { return view(a.glyph) == view(b.glyph); }),
            all.end());
  glyphs_ = std::move(all);
  glyphs_.shrink_to_fit();
  text_.shrink_to_fit();
}

// An unknown id gives lo == hi, so callers test that before dereferencing either end.
std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator>
EmojiCatalogIndex::rangeOf(std::string_view id) const {
  const auto lo = std::lower_bound(byId_.begin(), byId_.end(), id,
                                   [this](std::uint32_t i, std::string_view v) { return idAt(i) < v; });
  auto hi = lo;
  while (hi != byId_.end() && idAt(*hi) == id) ++hi;
  return {lo, hi};
}

std::optional<std::size_t> EmojiCatalogIndex::firstIndexOf(std::string_view id) const {
  const auto [lo, hi] = rangeOf(id);
  if (lo == hi) return std::nullopt;
  return *lo;
}

bool EmojiCatalogIndex::knows(std::string_view id) const {
  const auto [lo, hi] = rangeOf(id);
  return lo != hi;
}

// Entries were appended pack by pack, so the highest index in the run belongs to the last pack
// holding the id.
std::optional<std::string_view> EmojiCatalogIndex::packFor(std::string_view id) const {
  const auto [lo, hi] = rangeOf(id);
  if (lo == hi) return std::nullopt;
  return view(packs_[entries_[*(hi - 1)].pack].key);
}

EmojiEntry EmojiCatalogIndex::materialize(const Entry& e) const {
  EmojiEntry out;
  out.packKey = view(e.packKey);
  out.id = view(e.id);
  out.codepoint = view(e.codepoint);
  out.file = view(e.file);
  out.label = view(e.label);
  return out;
}

const EmojiCatalogIndex::Entry* EmojiCatalogIndex::firstIn(std::uint16_t pack, std::string_view id) const {
  const auto [lo, hi] = rangeOf(id);
  for (auto it = lo; it != hi; ++it)
    if (entries_[*it].pack == pack) return &entries_[*it];
  return nullptr;
}

// With copies at 2 (pack 0), 7 and 9 (pack 1), the back of the run selects pack 1 and firstIn then
// returns entry 7.
const EmojiCatalogIndex::Entry* EmojiCatalogIndex::entryOfId(std::string_view id) const {
  const auto [lo, hi] = rangeOf(id);
  return lo == hi ? nullptr : firstIn(entries_[*(hi - 1)].pack, id);
}

// The first pack with a matching key decides; a later pack with the same key is not searched.
std::optional<EmojiEntry> EmojiCatalogIndex::entry(std::string_view packKey, std::string_view id) const {
  for (std::uint16_t p = 0; p < packs_.size(); ++p)
    if (view(packs_[p].key) == packKey) {
      if (const auto* e = firstIn(p, id)) return materialize(*e);
      break;
    }
  return std::nullopt;
}

// An entry with an empty label still yields a value; nullopt means the id is unknown.
std::optional<std::string_view> EmojiCatalogIndex::labelOf(std::string_view id) const {
  if (const auto* e = entryOfId(id)) return view(e->label);
  return std::nullopt;
}

std::optional<std::string_view> EmojiCatalogIndex::codepointOf(std::string_view id) const {
  if (const auto* e = entryOfId(id)) return view(e->codepoint);
  return std::nullopt;
}

std::optional<std::string_view> EmojiCatalogIndex::idForGlyph(std::string_view glyph) const {
  const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), glyph,
                                   [this](const Glyph& g, std::string_view v) { return view(g.glyph) < v; });
  // lower_bound stops at the first glyph not less than the wanted one, so equality still has to be
  // checked.
  if (it == glyphs_.end() || view(it->glyph) != glyph) return std::nullopt;
  return idAt(it->entry);
}

std::vector<EmojiPack> EmojiCatalogIndex::packs() const {
  std::vector<EmojiPack> out;
  out.reserve(packs_.size());
  for (const auto& p : packs_) {
    EmojiPack pack;
    pack.packId = view(p.packId);
    pack.name = view(p.name);
    pack.emojis.reserve(p.end - p.begin);
    for (std::uint32_t i = p.begin; i < p.end; ++i) pack.emojis.push_back(materialize(entries_[i]));
    out.push_back(std::move(pack));
  }
  return out;
}

}  // namespace vantrel
