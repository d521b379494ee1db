#include "application/models/chat/gallery_album_ref.h"

#include <functional>

#include "application/models/common/json_fields.h"

namespace vantrel {
namespace {

GalleryAlbumRef read(const detail::JsonFields& f) {
  GalleryAlbumRef g;
  g.albumId = f.textOr("albumId", "");
  g.token = f.textOr("token", "");
  g.keyB64 = f.textOr("keyB64", "");
  g.title = f.textOr("title", "Album");
  g.count = f.optTruncated("count").value_or(0);
  g.coverJpegs = f.textFormList("coverJpegs");
  return g;
}

void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

GalleryAlbumRef GalleryAlbumRef::fromJson(const nlohmann::json& j) { return read({j, "GalleryAlbumRef", false}); }
GalleryAlbumRef GalleryAlbumRef::fromJson(nlohmann::json&& j) { return read({j, "GalleryAlbumRef", true}); }

nlohmann::ordered_json GalleryAlbumRef::toJson() const {
  return {{"albumId", albumId}, {"token", token},  {"keyB64", keyB64},
          {"title", title},     {"count", count},  {"coverJpegs", coverJpegs}};
}

}  // namespace vantrel

std::size_t std::hash<vantrel::GalleryAlbumRef>::operator()(const vantrel::GalleryAlbumRef& g) const noexcept {
  std::hash<std::string> hs;
  std::size_t covers = 0;
  for (const auto& c : g.coverJpegs) vantrel::combine(covers, hs(c));
  std::size_t seed = 0;
  vantrel::combine(seed, hs(g.albumId));
  vantrel::combine(seed, hs(g.token));
  vantrel::combine(seed, hs(g.keyB64));
  vantrel::combine(seed, hs(g.title));
  vantrel::combine(seed, std::hash<std::int64_t>{}(g.count));
  vantrel::combine(seed, covers);
  return seed;
}
