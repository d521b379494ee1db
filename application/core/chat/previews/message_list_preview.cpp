/*
 * Decides when an encrypted chat needs a locally computed list line, and builds that line from the
 * message, leaving most types to the reply-quote text.
 */
#include "application/core/chat/previews/message_list_preview.h"

#include "application/core/chat/previews/emoji_catalog.h"
#include "application/core/chat/previews/epub_media.h"
#include "application/core/chat/previews/preview_text.h"
#include "application/core/chat/previews/reply_preview.h"

namespace vantrel {

bool shouldUseLocalE2eListPreview(const Conversation& c) {
  if (!c.e2eEnabled || !c.lastMessageAt) return false;
  std::string preview = c.lastMessagePreview ? previewTrim(*c.lastMessagePreview) : std::string();
  return preview.empty() || isEncryptedReplyPreviewPlaceholder(preview);
}

// The deleted check comes first, so no content of a deleted message shows. EPUB files are caught
// before the reply text would treat them as files, and an album gives an empty line.
std::string messageListPreview(const Message& m) {
  if (m.deleted) return "Message deleted";
  const std::string& t = m.type;
  if (t == "file" && m.media && isEpubMedia(*m.media)) return "\U0001F4D6 " + epubFallbackTitle(*m.media);
  if (t == "emoji") return m.emoji ? EmojiCatalog::tokenFor(m.emoji->id) : std::string("Emoji");
  if (t == "galleryAlbum") return {};
  // The remaining types read as in a reply quote.
  return replyPreviewFromMessage(m);
}

}  // namespace vantrel
