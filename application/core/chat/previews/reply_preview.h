#pragma once
// One-line previews of a replied-to message, which previews of a reply count as weak, how a weak
// one is rebuilt from a loaded message, and which of two copies of a reply reference is kept.
// The texts are data (stored in references, compared with what the server echoes), not
// interface texts: the same in every interface language.
#include <optional>
#include <ranges>
#include <string>
#include <string_view>

#include "application/models/chat/message.h"
#include "application/models/chat/reply_ref.h"

namespace vantrel {

// Written where a message's text could not be read.
inline constexpr std::string_view kEncryptedMessagePlaceholder = "\U0001F512 Encrypted message";

// Trimmed, equal to the placeholder or to the bare "Encrypted message" (case included).
bool isEncryptedReplyPreviewPlaceholder(std::string_view text);

// A preview that says nothing: blank, a placeholder, or a zero-photo album text
// ("0 Photos" anywhere in it, any letter case; so "10 Photos" counts too). The type plays no part.
bool isWeakGalleryAlbumReplyPreview(const ReplyRef& ref);

// Of two copies of one message's reference (incoming from the newer copy), the one to keep;
// none only when both are none.
std::optional<ReplyRef> preferReplyRef(const std::optional<ReplyRef>& incoming,
                                       const std::optional<ReplyRef>& existing);

// The preview text of `m` as the target of a reply; possibly empty.
std::string replyPreviewFromMessage(const Message& m);
// The thumbnail of `m` as the target of a reply.
std::optional<std::string> replyThumbFromMessage(const Message& m);

// `source` (the replied-to message) can rebuild `m`'s weak reference: same id, and a preview
// that is neither empty nor a placeholder.
bool canRebuildReplyFrom(const ReplyRef& ref, const Message& source);
// `m` with its reference rebuilt from `source`: the preview always, sender, type and thumbnail
// only where the old reference has none.
Message rebuildReplyFrom(const Message& m, const Message& source);

// `m` unchanged unless it carries a weak reference and `messages` (searched in order) holds the
// replied-to message with a usable preview; then a copy with the reference rebuilt.
template <std::ranges::input_range Messages>
Message enrichReplyPreview(const Message& m, const Messages& messages) {
  if (!m.replyTo || !isWeakGalleryAlbumReplyPreview(*m.replyTo)) return m;
  for (const Message& candidate : messages)
    if (canRebuildReplyFrom(*m.replyTo, candidate)) return rebuildReplyFrom(m, candidate);
  return m;
}

}  // namespace vantrel
