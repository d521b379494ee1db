/*
 * Builds a sticker pack and its sticker references from JSON, with both overloads sharing one
 * reader.
 */
#include "application/models/media/sticker_pack.h"

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

StickerPack read(const detail::JsonFields& f) {
  StickerPack p;
  p.id = f.requireText("id");
  p.name = f.requireText("name");
  if (const auto* list = f.optList("stickers")) {
    p.stickers.reserve(list->size());
    for (const auto& el : *list) {
      // Each sticker is read under its own record name, with the pack's flag for an expiring
      // source handed down.
      detail::JsonFields s(el, "StickerPack.stickers", f.steals());
      StickerRef ref;
      // Comes from the pack, not from the sticker's JSON, so the pack's id has to be read before
      // this loop.
      ref.packId = p.id;
      ref.file = s.requireText("file");
      ref.url = s.requireText("url");
      ref.label = s.optText("label");
      p.stickers.push_back(std::move(ref));
    }
  }
  return p;
}

}  // namespace

StickerPack StickerPack::fromJson(const nlohmann::json& j) { return read({j, "StickerPack", false}); }
StickerPack StickerPack::fromJson(nlohmann::json&& j) { return read({j, "StickerPack", true}); }

}  // namespace vantrel
