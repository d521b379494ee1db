#pragma once
// The outlined icons of the preview cards, drawn with cairo on a 24-unit grid.
#include <cairo.h>

#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

void paintPreviewCardIcon(cairo_t* cr, PreviewCardIcon icon, const BubbleRect& r, Argb colour);
// A paint step drawing `icon` into `rect`.
BubblePaintOp previewIconOp(PreviewCardIcon icon, const BubbleRect& rect, Argb colour);
// A progress ring (the loading state of a picture): a three-quarter arc.
BubblePaintOp previewRingOp(const BubbleRect& rect, double stroke, Argb colour);

}  // namespace vantrel
