/*
 * Picks the picture address for a message from its type and its attached media or sticker; a
 * missing attachment gives none, just like a type without pictures.
 */
#include "application/core/chat/previews/reply_thumb.h"

namespace vantrel {

std::optional<std::string> replyThumbUrlForMessage(const Message& m) {
  if (m.type == "image" || m.type == "video") {
    if (!m.media) return std::nullopt;
    return m.media->thumbUrl ? *m.media->thumbUrl : m.media->url;
  }
  if (m.type == "sticker") {
    if (!m.sticker) return std::nullopt;
    return m.sticker->url;
  }
  return std::nullopt;
}

bool replyTypeHasThumb(std::string_view type) { return type == "image" || type == "video" || type == "sticker"; }

}  // namespace vantrel
