/*
 * Builds reply references from quoted messages, picks between two copies of one, and replaces a
 * weak one with a fresh quote. All three rest on isWeak, which here means blank or an
 * encrypted-message placeholder; the album wording has no special treatment.
 */
#include "application/core/chat/reply_preview_bridge.h"

#include "application/core/state_io.h"

namespace vantrel::chatreply {

namespace {
bool isWeak(const ReplyRef& r) {
  const std::string p = trimmedText(r.preview);
  return p.empty() || p == kEncryptedPlaceholder || p == "Encrypted message";
}

std::string previewOf(const Message& m) {
  std::string t = trimmedText(m.text.value_or(""));
  if (t.size() > 120) t.resize(120);
  if (t.empty() && m.encrypted) return kEncryptedPlaceholder;
  return t;
}
}  // namespace

std::optional<ReplyRef> preferReplyRef(const std::optional<ReplyRef>& incoming, const std::optional<ReplyRef>& existing) {
  if (!incoming) return existing;
  if (!existing) return incoming;
  // When both copies are weak, or both are usable, the incoming one wins.
  if (isWeak(*incoming) && !isWeak(*existing)) return existing;
  return incoming;
}

ReplyRef replyRefFromQuoted(const Message& quoted) {
  ReplyRef r;
  r.messageId = quoted.id;
  r.senderId = quoted.senderId;
  r.type = quoted.type;
  r.preview = previewOf(quoted);
  if (quoted.media && quoted.media->thumbUrl) r.thumbUrl = quoted.media->thumbUrl;
  return r;
}

Message enrichReplyPreview(const Message& message, const std::vector<Message>& search) {
  if (!message.replyTo || !isWeak(*message.replyTo)) return message;
  for (const auto& q : search) {
    if (q.id != message.replyTo->messageId) continue;
    ReplyRef rebuilt = replyRefFromQuoted(q);
    // The first message with the quoted id settles the search: if its own quote is weak too, the
    // old reference stays and later entries are not tried.
    if (isWeak(rebuilt)) return message;
    Message out = message;
    out.replyTo = std::move(rebuilt);
    return out;
  }
  return message;
}

}  // namespace vantrel::chatreply
