#include "application/widgets/bubbles/bubble_album_card.h"

#include <optional>

namespace vantrel {

namespace {
std::optional<BubbleAlbumCardHook>& slot() {
  static std::optional<BubbleAlbumCardHook> hook;
  return hook;
}
}  // namespace

void setBubbleAlbumCardHook(BubbleAlbumCardHook hook) { slot() = std::move(hook); }

const BubbleAlbumCardHook* bubbleAlbumCardHook() { return slot() ? &*slot() : nullptr; }

}  // namespace vantrel
