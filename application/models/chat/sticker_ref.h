#pragma once
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A sticker of a pack. A plain value: see README.md.
struct StickerRef {
  std::string packId;
  std::string file;
  std::string url;
  std::optional<double> size;  // display size chosen by the sender, logical pixels
  std::optional<std::string> label;

  // Text or null everywhere; a null `url` becomes "/api/stickers/file/" + file (empty when the
  // file is empty, "." or "..").
  static StickerRef fromJson(const nlohmann::json& j);
  static StickerRef fromJson(nlohmann::json&& j);
  // packId, file, url, then size and label when present.
  nlohmann::ordered_json toJson() const;
};

}  // namespace vantrel
