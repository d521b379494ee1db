/*
 * Plans preview cards as paint steps, tap areas and image requests in coordinates local to the
 * card. Each piece is planned at (0, 0) and `appendBlock` moves it into place. The fixed-size
 * planner lays out the footer first, because a card of set height gives its media what the footer
 * and stripe leave, and then wraps everything in the shared frame. The portrait planner only fills
 * in a fixed-size card and hands it on.
 */
#include "application/widgets/link_preview/preview_card_frames.h"

#include <algorithm>

#include "application/widgets/bubbles/bubble_text.h"
#include "application/widgets/link_preview/preview_card_icons.h"

namespace vantrel {

namespace {

BubbleBlock textBlock(const std::string& text, double size, int weight, double lineHeight, double maxWidth, int maxLines,
                      Argb colour) {
  TextSpec s;
  s.size = size;
  s.weight = weight;
  s.lineHeight = lineHeight;
  s.maxWidth = std::max(1.0, maxWidth);
  s.maxLines = maxLines;
  return textPaintBlock(buildPlainText(text, s), colour);
}

}  // namespace

// Leaves the width and height of `into` alone, so the caller sets them once everything is in. A
// hit's ink area moves along with its tap area, or the ripple would show in the old place.
void appendBlock(BubbleBlock& into, BubbleBlock&& b, double dx, double dy) {
  for (auto& op : b.ops) {
    op.rect.x += dx, op.rect.y += dy;
    into.ops.push_back(std::move(op));
  }
  for (auto& h : b.hits) {
    h.rect.x += dx, h.rect.y += dy;
    h.ink.x += dx, h.ink.y += dy;
    into.hits.push_back(std::move(h));
  }
  for (auto& r : b.images) into.images.push_back(std::move(r));
}

BubbleBlock planPreviewBrandFooter(const PreviewBrandFooter& f, double width) {
  const CardInsets in = f.insets.value_or(previewFooterInsets(f.title.has_value(), f.subtitle.has_value(), f.extraRow.has_value()));
  // Kept at 1 or more, so a card narrower than its insets still gives the text a positive width.
  const double inner = std::max(1.0, width - in.left - in.right);
  BubbleBlock b;
  double y = in.top;
  if (f.title) {
    BubbleBlock t = textBlock(*f.title, 14, 600, 1.25, inner, 2, kCardTitleColour);
    const double h = t.h;
    appendBlock(b, std::move(t), in.left, y);
    y += h + 4;
  }
  if (f.subtitle) {
    BubbleBlock t = textBlock(*f.subtitle, 12, 400, 1.25, inner, 2, kCardGrey);
    const double h = t.h;
    appendBlock(b, std::move(t), in.left, y);
    y += h + 6;
  }
  if (f.extraRow) {
    // Copied because the footer is const and `appendBlock` moves the steps out of what it is
    // given.
    BubbleBlock extra = *f.extraRow;
    const double h = extra.h;
    appendBlock(b, std::move(extra), in.left, y);
    y += h + 6;
  }
  // The 17 px are the 13 px icon and a 4 px gap. Icon and label are each centred on the taller of
  // the two: a label 15 high puts the icon 1 px down, one 11 high is itself moved down 1 px.
  BubbleBlock label = textBlock(f.label, 11, 600, 1.2, std::max(1.0, inner - 17), 1, f.accent);
  const double lineH = std::max(13.0, label.h);
  b.ops.push_back(previewIconOp(f.icon, {in.left, y + (lineH - 13) / 2, 13, 13}, f.accent));
  const double lh = label.h;
  appendBlock(b, std::move(label), in.left + 17, y + (lineH - lh) / 2);
  y += lineH + in.bottom;
  b.w = width;
  b.h = y;
  return b;
}

BubbleHit previewCardTap(const std::string& url, double w, double h) {
  return {.kind = BubbleHit::link, .rect = {0, 0, w, h}, .value = url, .ink = {0, 0, w, h},
          .inkRadii = CornerRadii{12, 12, 12, 12}, .inkMs = 200};
}

BubbleBlock framePreviewCard(BubbleBlock&& content, double w, double h, Argb fill, Argb border, Argb shadow, double shadowDown,
                             double shadowBlur) {
  BubbleBlock b;
  const CornerRadii outer{12, 12, 12, 12}, inner{11, 11, 11, 11};
  b.ops.push_back({.kind = BubblePaintOp::softShadow, .rect = {0, shadowDown, w, h}, .radii = outer, .colour = shadow, .width = shadowBlur});
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = outer, .colour = fill});
  b.ops.push_back({.kind = BubblePaintOp::clipPush, .rect = {0.5, 0.5, w - 1, h - 1}, .radii = inner});
  for (auto& op : content.ops) b.ops.push_back(std::move(op));
  b.ops.push_back({.kind = BubblePaintOp::clipPop});
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0.5, 0.5, w - 1, h - 1}, .radii = {11.5, 11.5, 11.5, 11.5}, .colour = border, .width = 1});
  b.hits = std::move(content.hits);
  b.images = std::move(content.images);
  b.w = w;
  b.h = h;
  return b;
}

BubbleBlock planFixedSizePreviewCard(const FixedSizePreviewCard& card) {
  const double w = card.width;
  BubbleBlock footer = planPreviewBrandFooter(card.footer, w);
  const double stripe = card.accent ? 3 : 0;
  std::optional<double> mediaH;
  // A height of 240 with a 3 px stripe and a footer of 70 leaves 167 for the media; a footer too
  // tall for the card leaves 0, not a negative height. Without a card height this stays empty and
  // the media picks its own.
  if (card.height) mediaH = std::max(0.0, *card.height - stripe - footer.h);
  BubbleBlock media = card.media ? card.media(w, mediaH) : BubbleBlock{};
  const double mh = mediaH.value_or(media.h);
  // `maxHeight` counts only when no height is set. It shortens the card but not its media, so what
  // runs past the end is cut by the frame's clip.
  double h = card.height.value_or(stripe + mh + footer.h);
  if (!card.height && card.maxHeight) h = std::min(h, *card.maxHeight);
  BubbleBlock content;
  if (card.accent)
    content.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, 3}, .radii = {11, 11, 0, 0}, .colour = *card.accent});
  appendBlock(content, std::move(media), 0, stripe);
  // Placed by the height reserved for the media, not the one it reports, so a shorter picture
  // doesn't pull the footer up.
  appendBlock(content, std::move(footer), 0, stripe + mh);
  // The card-wide tap goes in ahead of the hits of media and footer, and needs the final `h`,
  // after the cap. An empty URL adds none.
  if (!card.tapUrl.empty()) content.hits.insert(content.hits.begin(), previewCardTap(card.tapUrl, w, h));
  return framePreviewCard(std::move(content), w, h);
}

BubbleBlock planPortraitPreviewCard(const PortraitPreviewCard& card) {
  FixedSizePreviewCard f;
  f.width = kPortraitCardWidth;
  f.height = kPortraitCardHeight;
  f.footer = card.footer;
  f.tapUrl = card.tapUrl;
  const int decode = portraitPreviewDecodeWidth(card.devicePixelRatio);
  // Capturing `card` by reference works because the planner calls this before the function
  // returns; it must not be stored for later.
  f.media = [&card, decode](double w, std::optional<double> height) {
    const double h = height.value_or(0);
    BubbleBlock m;
    m.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .colour = kCardImageGrey});
    if (card.imageUrl) {
      BubbleImageRequest req{.source = *card.imageUrl, .decodeWidth = decode, .outside = true, .headers = card.imageHeaders};
      // The paint step takes a copy of the request before the next line moves it into the list of
      // images.
      m.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, w, h}, .imageRequest = req});
      m.images.push_back(std::move(req));
    }
    if (card.overlays) card.overlays(m, w, h);
    m.w = w;
    m.h = h;
    return m;
  };
  return planFixedSizePreviewCard(f);
}

}  // namespace vantrel
