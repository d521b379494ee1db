#pragma once
// How rows draw and open a "galleryAlbum" message, set once by the album feature from its own
// folder; without it the row keeps its plain album card and hands a tap to onOpenMedia.
#include <cairo.h>

#include <functional>
#include <string>

#include "application/models/chat/message.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

struct BubbleAlbumCardHook {
  double width = 0, height = 0;
  std::function<void(cairo_t*, const BubbleRect&, const GalleryAlbumRef&)> paint;
  std::function<void(const Message&)> open;
};

void setBubbleAlbumCardHook(BubbleAlbumCardHook hook);
// The hook, or null.
const BubbleAlbumCardHook* bubbleAlbumCardHook();

}  // namespace vantrel
