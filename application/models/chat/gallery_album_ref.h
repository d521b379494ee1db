#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vantrel {

// A reference to a shared gallery album. The only record with value equality (and a hash).
struct GalleryAlbumRef {
  std::string albumId;
  std::string token;
  std::string keyB64;  // album key, standard base64
  std::string title = "Album";
  std::int64_t count = 0;
  std::vector<std::string> coverJpegs;

  // Texts are text or null; `count` a number or null (a real is truncated towards zero);
  // each cover is taken in its text form.
  static GalleryAlbumRef fromJson(const nlohmann::json& j);
  static GalleryAlbumRef fromJson(nlohmann::json&& j);
  // albumId, token, keyB64, title, count, coverJpegs: always all six.
  nlohmann::ordered_json toJson() const;

  // Nothing to show: no count and no covers.
  bool isEmptyPack() const { return count > 0 ? false : coverJpegs.empty(); }

  bool operator==(const GalleryAlbumRef&) const = default;
};

}  // namespace vantrel

template <>
struct std::hash<vantrel::GalleryAlbumRef> {
  std::size_t operator()(const vantrel::GalleryAlbumRef& g) const noexcept;
};
