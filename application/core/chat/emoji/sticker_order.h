#pragma once
// The natural order of a pack's stickers: by file name, numbers by value (2 before 10), ASCII
// letters without case; then by label.
#include <string_view>
#include <vector>

#include "application/models/chat/sticker_ref.h"

namespace vantrel {

// Over UTF-16 code units, as the admin and labels screens order them too.
int compareNaturalStrings(std::string_view a, std::string_view b);
int compareStickers(const StickerRef& a, const StickerRef& b);
std::vector<StickerRef> sortStickers(std::vector<StickerRef> stickers);

}  // namespace vantrel
