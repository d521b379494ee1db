#pragma once
// The reply-reference rules the message list relies on, reached through one seam so the list
// code does not depend on where the preview builders live.
#include <optional>
#include <string>
#include <vector>

#include "application/models/message.h"

namespace vantrel::chatreply {

inline constexpr const char* kEncryptedPlaceholder = "🔒 Encrypted message";

// The reference to keep when two copies of one message meet (incoming first).
std::optional<ReplyRef> preferReplyRef(const std::optional<ReplyRef>& incoming, const std::optional<ReplyRef>& existing);
// The message with a weak reply reference rebuilt from the quoted message found in `search`.
Message enrichReplyPreview(const Message& message, const std::vector<Message>& search);
// The quote of `quoted` as a new reply reference.
ReplyRef replyRefFromQuoted(const Message& quoted);

}  // namespace vantrel::chatreply
