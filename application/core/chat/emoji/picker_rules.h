#pragma once
// The emoji and sticker pickers' numbers: grid columns, the backspace key's repeat schedule and
// the sticker sizes of the resize drag and the size sheet.
#include <chrono>
#include <optional>
#include <string>

#include "application/models/chat/sticker_ref.h"

namespace vantrel {

// Emoji cells of 44 plus 2 spacing: clamp(floor((width + 2) / 46), 5, 8).
int emojiGridColumnCount(double width);
// Sticker grid: clamp(floor((windowWidth - 32) / 92), 4, 6).
int stickerGridColumnCount(double windowWidth);

inline constexpr std::chrono::milliseconds kBackspaceRepeatDelay{420};
inline constexpr std::chrono::milliseconds kBackspaceRepeatPeriod{55};

inline constexpr double kStickerDefaultSize = 150, kStickerMinSize = 80, kStickerMaxSize = 240;
// A horizontal drag of dx: 240 at 140 px right, 80 at 140 px left, linear on each side.
double stickerSizeFromDragDx(double dx);
// A vertical move of 56 px or more cancels the touch resize.
bool stickerResizeCancelledByDy(double dy);
// The size sheet's start: the initial size, else the sticker's, else 150, clamped to 80..240.
double stickerSizePanelStart(const double* initialSize, const double* stickerSize);
// The size as whole pixels and " px" (195.4 -> "195 px").
std::string stickerSizeLabel(double size);
// The same sticker (pack, file, url, label) at `size`.
StickerRef stickerAtSize(StickerRef sticker, double size);

// The label dialog's answer (already trimmed; none when dismissed) as a change to save: none when
// dismissed or equal to the current label (an absent label counts as empty).
std::optional<std::string> stickerLabelChange(const std::optional<std::string>& current,
                                              const std::optional<std::string>& answer);
// The toast after a save: "Saved \"x\"" / "Mentve: „x”", or "Label cleared" / "Címke törölve".
std::string stickerLabelSavedText(const std::string& label, bool hungarian);

}  // namespace vantrel
