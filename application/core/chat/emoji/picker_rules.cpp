/*
 * Stateless arithmetic and text rules for the pickers; each result depends on the arguments and
 * the header's constants alone.
 */
#include "application/core/chat/emoji/picker_rules.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

// The added 2 stands for the gap the last cell does not need: five cells take 5 * 44 + 4 * 2 =
// 228, and (228 + 2) / 46 is exactly 5.
int emojiGridColumnCount(double width) { return std::clamp(static_cast<int>(std::floor((width + 2) / 46)), 5, 8); }

int stickerGridColumnCount(double windowWidth) {
  return std::clamp(static_cast<int>(std::floor((windowWidth - 24 - 8) / 92)), 4, 6);
}

double stickerSizeFromDragDx(double dx) {
  const double t = std::clamp(dx / 140, -1.0, 1.0);
  // The slopes differ because 150 is not midway between 80 and 240: dx 70 gives 195, dx -70 gives
  // 115.
  return t >= 0 ? kStickerDefaultSize + 90 * t : kStickerDefaultSize + 70 * t;
}

bool stickerResizeCancelledByDy(double dy) { return std::abs(dy) >= 56; }

double stickerSizePanelStart(const double* initialSize, const double* stickerSize) {
  const double v = initialSize ? *initialSize : stickerSize ? *stickerSize : kStickerDefaultSize;
  return std::clamp(v, kStickerMinSize, kStickerMaxSize);
}

std::string stickerSizeLabel(double size) { return std::to_string(std::lround(size)) + " px"; }

StickerRef stickerAtSize(StickerRef sticker, double size) {
  sticker.size = size;
  return sticker;
}

std::optional<std::string> stickerLabelChange(const std::optional<std::string>& current,
                                              const std::optional<std::string>& answer) {
  // An empty answer to a label "a" is returned as a change and clears it.
  if (!answer || *answer == current.value_or("")) return std::nullopt;
  return answer;
}

std::string stickerLabelSavedText(const std::string& label, bool hungarian) {
  if (label.empty()) return hungarian ? "Címke törölve" : "Label cleared";
  return hungarian ? "Mentve: „" + label + "”" : "Saved \"" + label + "\"";
}

}  // namespace vantrel
