#pragma once
// The thumbnail address of a replied-to or pinned message. Belongs with the message bubble
// rendering; kept here until that module exists, under the names its callers use.
#include <optional>
#include <string>
#include <string_view>

#include "application/models/chat/message.h"

namespace vantrel {

// "image" / "video": the media's thumbnail, else its address (none without media);
// "sticker": the sticker's address (none without a sticker); none for every other type.
std::optional<std::string> replyThumbUrlForMessage(const Message& m);

// Types whose reply and pin previews carry a thumbnail: "image", "video", "sticker".
bool replyTypeHasThumb(std::string_view type);

}  // namespace vantrel
