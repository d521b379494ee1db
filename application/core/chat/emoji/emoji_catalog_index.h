#pragma once
// The loaded catalogue's resident form: every entry's texts back to back in one block, entries as
// offsets into it, and sorted arrays for the lookups. It stays in memory for the whole session,
// and the packs hold about 3,600 entries: as strings, sets and maps they took some 3 MiB, here
// about half a megabyte. Immutable once built; any thread may build it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/emoji/emoji_catalog.h"

namespace vantrel {

class EmojiCatalogIndex {
 public:
  // `keys[i]` names packs[i] (packs beyond the keys are left out). `glyphs` are the unicode
  // strings entries answer for (`entry` counts entries in pack order), in registration order: the
  // first registration of a string keeps it.
  struct GlyphRegistration {
    std::string glyph;
    std::size_t entry = 0;  // in pack order
  };
  EmojiCatalogIndex(std::vector<EmojiPack> packs, const std::vector<std::string>& keys,
                    const std::vector<GlyphRegistration>& glyphs);
  // Every entry's id in pack order, a repeated id once per pack that holds it.
  std::size_t size() const { return entries_.size(); }
  std::string_view idAt(std::size_t i) const { return view(entries_[i].id); }
  // The first index of `id` in that order.
  std::optional<std::size_t> firstIndexOf(std::string_view id) const;

  bool knows(std::string_view id) const;
  // The key of the last pack that holds `id`.
  std::optional<std::string_view> packFor(std::string_view id) const;
  // The first entry of `id` in the pack keyed `packKey`.
  std::optional<EmojiEntry> entry(std::string_view packKey, std::string_view id) const;
  // Of the entry `id` stands for (the first of it in packFor(id)), without copying it.
  std::optional<std::string_view> labelOf(std::string_view id) const;
  std::optional<std::string_view> codepointOf(std::string_view id) const;
  std::optional<std::string_view> idForGlyph(std::string_view glyph) const;
  // The packs as they came in (keyed by `keys`), copied out.
  std::vector<EmojiPack> packs() const;

 private:
  struct Ref {
    std::uint32_t off = 0;
    std::uint32_t len = 0;
  };
  struct Entry {
    Ref packKey, id, codepoint, file, label;
    std::uint16_t pack = 0;
  };
  struct Pack {
    Ref key, packId, name;
    std::uint32_t begin = 0, end = 0;  // its entries
  };
  struct Glyph {
    Ref glyph;
    std::uint32_t entry = 0;
  };

  std::string_view view(Ref r) const { return std::string_view(text_).substr(r.off, r.len); }
  Ref put(std::string_view s);
  EmojiEntry materialize(const Entry& e) const;
  // The first entry of `id` in the pack numbered `pack`, or null.
  const Entry* firstIn(std::uint16_t pack, std::string_view id) const;
  const Entry* entryOfId(std::string_view id) const;
  // Entry indices holding `id`, ascending.
  std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator> rangeOf(
      std::string_view id) const;

  std::string text_;
  std::vector<Pack> packs_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> byId_;  // entry indices sorted by id, then index
  std::vector<Glyph> glyphs_;        // sorted by glyph, one per glyph
};

}  // namespace vantrel
