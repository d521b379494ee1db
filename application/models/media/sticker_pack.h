#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "application/models/chat/sticker_ref.h"

namespace vantrel {

// One sticker pack. A plain value: see README.md.
struct StickerPack {
  std::string id;
  std::string name;
  std::vector<StickerRef> stickers;  // packId = id, no size

  // Each sticker requires text `file` and `url`; one bad sticker fails the whole pack.
  static StickerPack fromJson(const nlohmann::json& j);
  static StickerPack fromJson(nlohmann::json&& j);
};

}  // namespace vantrel
