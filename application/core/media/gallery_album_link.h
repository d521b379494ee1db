#pragma once
// A shared gallery album link: the https form (".../a/<id>?t=<token>#k=<key>") and the app's
// deep link ("vantrel://gallery-album?id=&t=&k="), with the optional title and count.
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

struct GalleryAlbumLink {
  std::string albumId;
  std::string token;
  std::string keyText;  // base64url, as it stood in the link
  std::optional<std::string> title;
  std::optional<std::int64_t> count;

  // The first link in a message or share text; the https form wins over the deep link.
  static std::optional<GalleryAlbumLink> tryParse(const std::string& text);
  // "<title> gallery share to chat", or "Gallery share to chat" without a title.
  std::string sharePreviewLabel() const;

  bool operator==(const GalleryAlbumLink&) const = default;
};

}  // namespace vantrel
