#pragma once
// The composer's own texts in the active language, and the reply banner's preview rules.
#include <string>

#include "application/models/chat/message.h"

namespace vantrel {

struct ComposerTexts {
  static std::string hint(bool airplane, bool cannotSend);
  static std::string replyingTo(const std::string* senderName);  // none: the sender is not loaded yet
  static std::string queued(long long count);
};

// The preview line of the reply banner: the text, else a label for the type.
std::string replyPreviewText(const Message& message);

}  // namespace vantrel
