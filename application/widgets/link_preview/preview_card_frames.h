#pragma once
// The frames every outside-content card shares, planned as paint steps of a bubble row:
// `PreviewBrandFooter` (title, subtitle, an extra row and the service's brand line),
// `FixedSizePreviewCard` (the white rounded card of a fixed width) and `PortraitPreviewCard`
// (250 by 240 with a picture on top).
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

inline constexpr Argb kCardTitleColour = 0xFF1C1C1E, kCardGrey = 0xFF8E8E93, kCardBorder = 0xFFE0E0E6,
                      kCardImageGrey = 0xFFEFEFEF;

struct PreviewBrandFooter {
  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  PreviewCardIcon icon = PreviewCardIcon::link;
  std::string label;
  Argb accent = kCardGrey;
  std::optional<BubbleBlock> extraRow;  // planned at (0, 0)
  std::optional<CardInsets> insets;
};
BubbleBlock planPreviewBrandFooter(const PreviewBrandFooter& footer, double width);

// The media of a card at its width; the height is given when the card has one (the media then
// takes what the stripe and the footer leave).
using PreviewCardMedia = std::function<BubbleBlock(double width, std::optional<double> height)>;

struct FixedSizePreviewCard {
  double width = 0;
  std::optional<double> height;
  std::optional<double> maxHeight;
  std::optional<Argb> accent;
  PreviewCardMedia media;
  PreviewBrandFooter footer;
  std::string tapUrl;  // a tap anywhere opens it
};
BubbleBlock planFixedSizePreviewCard(const FixedSizePreviewCard& card);

struct PortraitPreviewCard {
  std::optional<std::string> imageUrl;
  std::map<std::string, std::string> imageHeaders;
  PreviewBrandFooter footer;
  std::string tapUrl;
  // Drawn over the picture area (w by h at (0, 0)).
  std::function<void(BubbleBlock& into, double w, double h)> overlays;
  double devicePixelRatio = 1;
};
inline constexpr double kPortraitCardWidth = 250, kPortraitCardHeight = 240;
BubbleBlock planPortraitPreviewCard(const PortraitPreviewCard& card);

// The white card's shadow, fill, clip, content and border around `content` (w by h).
BubbleBlock framePreviewCard(BubbleBlock&& content, double w, double h, Argb fill = 0xFFFFFFFF, Argb border = kCardBorder,
                             Argb shadow = 0x0A000000, double shadowDown = 2, double shadowBlur = 8);
// A tap anywhere on a w by h card opening `url`, with an ink ripple inside the card's 12 px
// corners over 200 ms.
BubbleHit previewCardTap(const std::string& url, double w, double h);
// Appends `b` into `into` moved by (dx, dy).
void appendBlock(BubbleBlock& into, BubbleBlock&& b, double dx, double dy);

}  // namespace vantrel
