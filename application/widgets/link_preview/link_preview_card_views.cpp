/*
 * Plans each preview card as a block of paint operations, tap areas and picture requests, laid out
 * from (0, 0) with y growing downwards. Small builders measure text, icons and panels, card
 * planners place them with appendBlock, and planPreviewCardsBlock gathers the cards of one message
 * into a column. The art for a loading and for a failed picture is planned together with the
 * picture: each such operation carries a condition and the request it depends on, so the plan does
 * not need to know how the fetch ends. No state is kept between calls; what was fetched comes in
 * as PreviewCardsState.
 */
#include "application/widgets/link_preview/link_preview_card_views.h"

#include <algorithm>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/common/text_trim.h"
#include "application/widgets/bubbles/bubble_text.h"
#include "application/widgets/link_preview/preview_card_frames.h"
#include "application/widgets/link_preview/preview_card_icons.h"

namespace vantrel {

namespace {

constexpr Argb kImdbGold = 0xFFE8B923, kImdbGrey = 0xFF6B6B70, kPosterFill = 0xFFF5F3EF;
constexpr Argb kYoutubeRed = 0xFFFF0033;
constexpr Argb kMint = 0xFF9DECC5, kDarkGrey = 0xFF3A3A3C, kGonePanel = 0xFFF2F2F7, kStripFill = 0xFFF8FFFB;
constexpr Argb kLavender = 0xFFD4BFFF;
constexpr double kListGap = 6;

// A measured piece of text. The size is also kept outside the block, so a caller can place what
// follows after moving the block away.
struct Text {
  BubbleBlock block;
  double w = 0, h = 0;
};

// Lays the text out first, so the caller gets its real height and can place the next element below
// it. The width limit never drops under 1, because callers subtract paddings and icons from widths
// that may be small. A left-aligned result is as wide as its text; a centred one takes the full
// limit, so a 256 wide text put at x 12 is centred on a 280 wide card.
Text text(const std::string& s, double size, int weight, Argb colour, double maxWidth, int maxLines = 1, double lineHeight = 1.2,
          bool centred = false) {
  TextSpec spec;
  spec.size = size;
  spec.weight = weight;
  spec.lineHeight = lineHeight;
  spec.maxWidth = std::max(1.0, maxWidth);
  spec.maxLines = maxLines;
  const BuiltText t = buildPlainText(s, spec);
  Text out;
  BubblePaintOp op;
  op.kind = BubblePaintOp::text;
  op.layout = t.layout;
  op.colour = colour;
  if (centred && t.layout.layout) {
    // Each line centred inside the full width.
    pango_layout_set_alignment(t.layout.layout.get(), PANGO_ALIGN_CENTER);
    // The rectangle has to span the same width the lines are centred in; the measured text width
    // would put the text off centre.
    op.rect = {0, 0, std::max(1.0, maxWidth), t.height};
    out.w = std::max(1.0, maxWidth);
  } else {
    op.rect = {0, 0, t.width, t.height};
    out.w = t.width;
  }
  out.h = t.height;
  out.block.ops.push_back(std::move(op));
  out.block.w = out.w;
  out.block.h = out.h;
  return out;
}

// Ties one operation to the state of a picture. The request says which picture is meant, so it
// must be the same one the picture operation uses.
BubblePaintOp when(BubblePaintOp op, BubblePaintOp::When w, const BubbleImageRequest& req) {
  op.when = w;
  op.imageRequest = req;
  return op;
}

// Puts a whole block under one picture state. The condition and request of each operation are
// overwritten, so the block must not hold pictures or conditions of its own.
void appendWhen(BubbleBlock& into, BubbleBlock&& b, double dx, double dy, BubblePaintOp::When w, const BubbleImageRequest& req) {
  for (auto& op : b.ops) {
    op.when = w;
    op.imageRequest = req;
  }
  appendBlock(into, std::move(b), dx, dy);
}

// A column of cards on the message's side.
void stack(BubbleBlock& block, double& y, std::vector<BubbleBlock>&& cards, bool own) {
  // The running y is shared by all calls for one message, so the gap goes before each card except
  // the first of the whole column. Cards 100 and 50 high land at 0 and 106 and leave y at 156. The
  // new width is settled before anything is placed, because on the own side x is counted back from
  // it.
  double w = block.w;
  for (const auto& c : cards) w = std::max(w, c.w);
  // Earlier cards were placed for the old width: move them over on the own side.
  if (own && w > block.w) {
    // With a 240 wide column and a new 280 wide card, what is already there moves right by 40 and
    // the right edges stay aligned. Tap areas and their ink move along, or taps would land beside
    // the cards.
    const double dx = w - block.w;
    for (auto& op : block.ops) op.rect.x += dx;
    for (auto& h : block.hits) h.rect.x += dx, h.ink.x += dx;
  }
  block.w = w;
  for (auto& c : cards) {
    if (y > 0) y += kListGap;
    const double ch = c.h, x = own ? w - c.w : 0;
    appendBlock(block, std::move(c), x, y);
    y += ch;
  }
}

// The gone panel and the failed picture of the Zorvik card: an icon, a title and maybe a body.
BubbleBlock zorvikPanel(double w, double h, PreviewCardIcon icon, const std::string& title, const std::optional<std::string>& body,
                        bool large, int titleLines) {
  // Fills exactly w by h whatever the text needs, so the panel can stand in for a picture of that
  // size. The body appears only on large cards; a small one drops it even when it is given.
  BubbleBlock b;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .colour = kGonePanel});
  const double inner = std::max(1.0, w - 24);
  const double iconSize = large ? 36 : 28;
  Text t = text(title, large ? 14 : 12, 600, kDarkGrey, inner, titleLines, 1.2, true);
  std::optional<Text> bodyText;
  if (body && large) bodyText = text(*body, 11, 400, kCardGrey, inner, 3, 1.3, true);
  // Icon, title and body are centred as one group. With h 200, a 36 icon and a title 17 high and
  // no body, the group is 61 and starts at 69.5. A group taller than the panel starts at 0, so the
  // icon is not pushed above the top edge.
  const double groupH = iconSize + 8 + t.h + (bodyText ? 4 + bodyText->h : 0);
  double y = std::max(0.0, (h - groupH) / 2);
  b.ops.push_back(previewIconOp(icon, {(w - iconSize) / 2, y, iconSize, iconSize}, kCardGrey));
  y += iconSize + 8;
  const double th = t.h;
  appendBlock(b, std::move(t.block), 12, y);
  y += th;
  if (bodyText) appendBlock(b, std::move(bodyText->block), 12, y + 4);
  b.w = w;
  b.h = h;
  return b;
}

// Card of fixed width for the home page. The loading art, the failure art and the picture share
// the same 280 by 148 area, and the text below is laid out downwards from measured heights, so the
// card height is known only at the end.
BubbleBlock zorvikHomeCard(const LinkPreview& p, const ZorvikCardFacts& z, const BubbleStyle& style) {
  constexpr double w = 280, imageH = 148;
  const auto settings = linkPreviewSettings();
  // Falls back to the site's own preview picture, so there is a request for the loading and
  // failure art to depend on even when the preview names no picture.
  const std::string image = linkPreviewDisplayImageUrl(p).value_or(settings->zorvikOrigin() + "/og.png");
  BubbleImageRequest req{.source = image, .decodeWidth = zorvikHomeDecodeWidth(style.devicePixelRatio), .outside = true};
  BubbleBlock c;
  // Loading: the host on the dark fill.
  {
    BubbleBlock loading;
    loading.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, imageH}, .colour = 0xFF12151C});
    Text host = text(z.host, 22, 700, kMint, w - 24, 1, 1.2, true);
    const double hh = host.h;
    appendBlock(loading, std::move(host.block), 12, (imageH - hh) / 2);
    appendWhen(c, std::move(loading), 0, 0, BubblePaintOp::When::imageLoading, req);
  }
  // Failed: the branded gradient.
  {
    BubbleBlock failed;
    BubblePaintOp g;
    g.kind = BubblePaintOp::custom;
    g.rect = {0, 0, w, imageH};
    // Captures nothing and draws from the rectangle handed in at paint time, so the gradient
    // follows the card when the column shifts it.
    g.paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>([](cairo_t* cr, const BubbleRect& r) {
      cairo_pattern_t* pat = cairo_pattern_create_linear(r.x, r.y, r.x + r.w, r.y + r.h);
      cairo_pattern_add_color_stop_rgb(pat, 0, 0x12 / 255.0, 0x15 / 255.0, 0x1C / 255.0);
      cairo_pattern_add_color_stop_rgb(pat, 1, 0x1A / 255.0, 0x20 / 255.0, 0x30 / 255.0);
      cairo_rectangle(cr, r.x, r.y, r.w, r.h);
      cairo_set_source(cr, pat);
      cairo_fill(cr);
      // cairo_set_source holds its own reference, so the one from the creation must be released
      // here or each repaint would leak a pattern.
      cairo_pattern_destroy(pat);
    });
    failed.ops.push_back(std::move(g));
    Text host = text(z.host, 24, 700, kMint, w - 24, 1, 1.2, true);
    Text sub = text("quick image shares", 12, 400, 0xFF8B93A7, w - 24, 1, 1.2, true);
    // Centres both lines with 6 between them. Heights of 29 and 14 give a top of (148 - 29 - 6 -
    // 14) / 2 = 49.5, and the second line starts at 84.5.
    const double top = (imageH - host.h - 6 - sub.h) / 2, hh = host.h;
    appendBlock(failed, std::move(host.block), 12, top);
    appendBlock(failed, std::move(sub.block), 12, top + hh + 6);
    appendWhen(c, std::move(failed), 0, 0, BubblePaintOp::When::imageFailed, req);
  }
  c.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, w, imageH}, .imageRequest = req});
  c.images.push_back(req);
  double y = imageH + 10;
  const double inner = w - 24;
  Text host = text(z.host, 15, 700, kMint, inner);
  const double hostH = host.h;
  appendBlock(c, std::move(host.block), 12, y);
  y += hostH + 4;
  const std::string desc = trimmedText(p.description.value_or(""));
  Text body = text(desc.empty() ? "Quick image shares \u00B7 Made by Brennic \u00B7 Vantrel Partner" : desc, 12, 400, 0xFFB8BFC9, inner, 2, 1.35);
  const double bodyH = body.h;
  appendBlock(c, std::move(body.block), 12, y);
  y += bodyH + 8;
  // The 19 taken off is the 14 wide icon plus a gap of 5; the same 19 moves the label right below.
  Text open = text("Open " + z.host, 12, 600, kLavender, inner - 19);
  const double lineH = std::max(14.0, open.h), openH = open.h;
  c.ops.push_back(previewIconOp(PreviewCardIcon::openInNew, {12, y + (lineH - 14) / 2, 14, 14}, kLavender));
  appendBlock(c, std::move(open.block), 12 + 19, y + (lineH - openH) / 2);
  y += lineH + 12;
  // Added last because the tap area covers the whole card and needs the final y.
  c.hits.push_back(previewCardTap(p.url, w, y));
  return framePreviewCard(std::move(c), w, y, 0xFF0B0D12, 0xFF2A2F3A, 0x14000000, 3, 10);
}

// Lays out up to two icon and label pairs from left to right. A pair advances x by 16 (icon 12,
// gap 4) plus its label width, and the extra 12 is added only between two pairs. With a first
// label 30 wide, the second icon starts at 46 + 12 = 58.
BubbleBlock statsRow(const YoutubeStats& s) {
  BubbleBlock b;
  double x = 0, h = 12;
  auto item = [&](PreviewCardIcon icon, const std::string& label) {
    Text t = text(label, 11, 400, kCardGrey, 200);
    h = std::max(h, t.h);
    b.ops.push_back(previewIconOp(icon, {x, 0, 12, 12}, kCardGrey));
    const double tw = t.w;
    appendBlock(b, std::move(t.block), x + 16, 0);
    x += 16 + tw;
  };
  if (s.views) item(PreviewCardIcon::eye, *s.views);
  if (s.views && s.likes) x += 12;
  if (s.likes) item(PreviewCardIcon::thumbUp, *s.likes);
  // Icons centred on the text line.
  for (auto& op : b.ops)
    if (op.kind == BubblePaintOp::custom) op.rect.y = (h - 12) / 2;
  b.w = x;
  b.h = h;
  return b;
}

// The width is the sum of padding 5, star 11, gap 2, text and padding 5, so a text 20 wide makes a
// badge of 43. The caller needs this width before it can lay out the title.
BubbleBlock ratingBadge(const std::string& rating) {
  BubbleBlock b;
  Text t = text(rating, 10, 700, kImdbGold, 80);
  const double w = 5 + 11 + 2 + t.w + 5, h = std::max(11.0, t.h) + 4;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {6, 6, 6, 6}, .colour = withOpacity(kImdbGold, 0.12)});
  // The half pixel inset keeps the 1 px line inside the filled shape, as a stroke is drawn half to
  // each side of its path.
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0.5, 0.5, w - 1, h - 1}, .radii = {6, 6, 6, 6}, .colour = withOpacity(kImdbGold, 0.35), .width = 1});
  b.ops.push_back(previewIconOp(PreviewCardIcon::star, {5, (h - 11) / 2, 11, 11}, kImdbGold));
  const double th = t.h;
  appendBlock(b, std::move(t.block), 5 + 11 + 2, (h - th) / 2);
  b.w = w;
  b.h = h;
  return b;
}

// Keeps a 56 by 84 frame in every case, so the text column beside it does not depend on the
// picture. A missing or empty address gives the film icon without a request; otherwise that icon
// shows only while loading and the broken picture icon after a failure.
BubbleBlock poster(const std::optional<std::string>& url) {
  constexpr double w = 56, h = 84;
  const CornerRadii r{6, 6, 6, 6};
  BubbleBlock b;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = r, .colour = kPosterFill});
  const BubbleRect film{(w - 22) / 2, (h - 22) / 2, 22, 22};
  if (url && !url->empty()) {
    BubbleImageRequest req{.source = *url, .decodeWidth = 140, .outside = true};
    b.ops.push_back(when(previewIconOp(PreviewCardIcon::film, film, kImdbGrey), BubblePaintOp::When::imageLoading, req));
    b.ops.push_back(when(previewIconOp(PreviewCardIcon::brokenImage, {(w - 20) / 2, (h - 20) / 2, 20, 20}, kImdbGrey),
                         BubblePaintOp::When::imageFailed, req));
    b.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, w, h}, .radii = r, .imageRequest = req});
    b.images.push_back(req);
  } else {
    b.ops.push_back(previewIconOp(PreviewCardIcon::film, film, kImdbGrey));
  }
  b.w = w;
  b.h = h;
  return b;
}

}  // namespace

// The YouTube and IMDb switches are left out because planPreviewCardsBlock checks them itself
// before it plans those cards.
LinkPreviewSwitches linkPreviewSwitchesOf(const MessagePreviewFlags& f) {
  return {.linkPreviews = f.links, .instagram = f.instagram, .tiktok = f.tiktok};
}

// Chooses the card kind in a fixed order: Zorvik first, then the social portrait, then the generic
// card. Only the generic card uses `width`, and `chatWidth` affects just the size its picture is
// decoded at, not the layout.
BubbleBlock planLinkPreviewCard(const LinkPreview& p, double width, double chatWidth, const BubbleStyle& style) {
  const LinkPreviewCardFacts f = linkPreviewCardFacts(p);
  if (f.zorvik) return planZorvikImageCard(p, style);
  PreviewBrandFooter footer{.title = f.headline, .subtitle = f.subtitle, .icon = f.icon, .label = f.kindLabel, .accent = f.accent};
  if (f.socialPortrait) {
    PortraitPreviewCard card{.imageUrl = f.imageUrl, .imageHeaders = f.imageHeaders, .footer = footer, .tapUrl = p.url,
                             .devicePixelRatio = style.devicePixelRatio};
    return planPortraitPreviewCard(card);
  }
  footer.insets = genericCardFooterInsets(f.imageUrl.has_value(), f.headline.has_value(), f.subtitle.has_value());
  FixedSizePreviewCard card;
  card.width = width;
  card.footer = footer;
  card.tapUrl = p.url;
  if (f.imageUrl) {
    BubbleImageRequest req{.source = *f.imageUrl, .decodeWidth = genericPreviewDecodeWidth(chatWidth, style.devicePixelRatio),
                           .outside = true, .headers = f.imageHeaders};
    // The request is captured by value because it goes out of scope with this branch, before
    // planFixedSizePreviewCard gets the card. The picture area is 140 high at any width, so the
    // height argument is ignored. Without a picture address no media builder is set.
    card.media = [req](double w, std::optional<double>) {
      BubbleBlock m;
      // Until the picture is there, and when it cannot be had, the area is a soft panel with a
      // ring or a picture icon: never a blank white box above the title.
      m.ops.push_back(when({.kind = BubblePaintOp::fill, .rect = {0, 0, w, 140}, .colour = kGonePanel},
                           BubblePaintOp::When::imageLoading, req));
      m.ops.push_back(when(previewRingOp({(w - 22) / 2, (140 - 22) / 2.0, 22, 22}, 2, kCardGrey),
                           BubblePaintOp::When::imageLoading, req));
      m.ops.push_back(when({.kind = BubblePaintOp::fill, .rect = {0, 0, w, 140}, .colour = kGonePanel},
                           BubblePaintOp::When::imageFailed, req));
      m.ops.push_back(when(previewIconOp(PreviewCardIcon::brokenImage, {(w - 32) / 2, (140 - 32) / 2.0, 32, 32}, kCardGrey),
                           BubblePaintOp::When::imageFailed, req));
      m.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, w, 140}, .imageRequest = req});
      m.images.push_back(req);
      m.w = w;
      m.h = 140;
      return m;
    };
  }
  return planFixedSizePreviewCard(card);
}

// Hands home links to the home card; others get a picture or panel with a brand strip below. The
// picture size comes from the layout used for chat media thumbnails, and the panel for a gone
// picture takes that same size.
BubbleBlock planZorvikImageCard(const LinkPreview& p, const BubbleStyle& style) {
  const ZorvikCardFacts z = zorvikCardFacts(p);
  if (z.home) return zorvikHomeCard(p, z, style);
  const auto image = linkPreviewDisplayImageUrl(p);
  MediaInfo media;
  media.url = image.value_or("");
  media.width = p.width;
  media.height = p.height;
  media.encryptedFile = false;
  // The cap is passed only in compact mode; otherwise the layout gets no cap at all.
  const auto l = computeChatMediaThumbnailLayout(style.compactThumbs, style.compactThumbs ? std::optional<double>(style.compactCap) : std::nullopt,
                                                 &media);
  const double w = l.width, h = l.height;
  const bool large = zorvikCardIsLarge(w);
  BubbleBlock c;
  // A preview marked as gone gets the panel even if it still names a picture.
  if (!z.gone && image) {
    BubbleImageRequest req{.source = *image, .decodeWidth = zorvikImageDecodeWidth(w, style.devicePixelRatio), .outside = true};
    c.ops.push_back(when(previewRingOp({(w - 22) / 2, (h - 22) / 2, 22, 22}, 2, kCardGrey), BubblePaintOp::When::imageLoading, req));
    appendWhen(c, zorvikPanel(w, h, PreviewCardIcon::hiddenImage, "Image unavailable", std::nullopt, large, 1), 0, 0,
               BubblePaintOp::When::imageFailed, req);
    c.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, w, h}, .imageRequest = req});
    c.images.push_back(req);
    c.hits.push_back({BubbleHit::link, {0, 0, w, h}, p.url});
    // A second area over the same rectangle as the link. It carries the picture address and its
    // pixel size, with 0 standing for an unknown side.
    c.hits.push_back({.kind = BubbleHit::previewImage, .rect = {0, 0, w, h}, .value = *image,
                      .mediaWidth = static_cast<int>(p.width.value_or(0)), .mediaHeight = static_cast<int>(p.height.value_or(0))});
  } else {
    appendBlock(c, zorvikPanel(w, h, z.expired ? PreviewCardIcon::hourglass : PreviewCardIcon::hiddenImage, z.goneTitle, z.goneBody, large, 2),
                0, 0);
    c.hits.push_back({BubbleHit::link, {0, 0, w, h}, p.url});
  }
  // The brand strip.
  const double side = large ? 10 : 8;
  // What is left for the label after both side margins, the 16 picture icon, the 13 open icon and
  // a gap of 6 beside each. With w 200 and side 10 that is 200 - 20 - 41 = 139.
  Text label = text(zorvikStripLabel(z.host, large), 12, 600, kDarkGrey, std::max(1.0, w - 2 * side - 16 - 6 - 13 - 6));
  // The strip is at least 7 + 16 + 7 = 30 high and grows with a taller label. It starts at y = h,
  // below the picture, so the frame is h + stripH high.
  const double lineH = std::max(16.0, label.h), stripH = 7 + lineH + 7, labelH = label.h;
  c.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, h, w, stripH}, .colour = kStripFill});
  c.ops.push_back(previewIconOp(PreviewCardIcon::image, {side, h + 7 + (lineH - 16) / 2, 16, 16}, kMint));
  appendBlock(c, std::move(label.block), side + 16 + 6, h + 7 + (lineH - labelH) / 2);
  c.ops.push_back(previewIconOp(PreviewCardIcon::openInNew, {w - side - 13, h + 7 + (lineH - 13) / 2, 13, 13}, withOpacity(kCardGrey, 0.9)));
  c.hits.push_back({BubbleHit::link, {0, h, w, stripH}, p.url});
  return framePreviewCard(std::move(c), w, h + stripH);
}

BubbleBlock planYoutubePreviewCard(const YoutubePreview& p, const BubbleStyle& style) {
  PreviewBrandFooter footer{.title = youtubeCardTitle(p), .icon = PreviewCardIcon::playCircle, .label = "YouTube", .accent = kYoutubeRed};
  // The footer is copied into the card below, so the row must be set before that.
  if (auto stats = youtubeStatsRow(p)) footer.extraRow = statsRow(*stats);
  std::optional<std::string> thumb;
  // An empty address counts as no thumbnail.
  if (p.thumbnail && !p.thumbnail->empty()) thumb = p.thumbnail;
  PortraitPreviewCard card{.imageUrl = thumb, .footer = footer, .tapUrl = youtubeUrl(p.videoId), .devicePixelRatio = style.devicePixelRatio};
  // Drawn over whatever size the portrait planner passes in; alpha 0xE6 makes the icon about 90 %
  // opaque.
  card.overlays = [](BubbleBlock& into, double w, double h) {
    into.ops.push_back(previewIconOp(PreviewCardIcon::playCircle, {(w - 44) / 2, (h - 44) / 2, 44, 44}, 0xE6FFFFFF));
  };
  return planPortraitPreviewCard(card);
}

// Plans the poster and the text column as the media part of a fixed size card, with the brand in
// its footer. The text rows are stacked by measured height, and an empty field takes neither a row
// nor a gap.
BubbleBlock planImdbPreviewCard(const ImdbPreview& p) {
  FixedSizePreviewCard card;
  card.width = 280;
  card.maxHeight = 288;
  card.accent = kImdbGold;
  card.footer = {.icon = PreviewCardIcon::film, .label = "IMDb", .accent = kImdbGold};
  card.tapUrl = imdbUrl(p.imdbId);
  card.media = [p](double w, std::optional<double>) {
    BubbleBlock body;
    appendBlock(body, poster(p.poster), 10, 10);
    // The column starts at 74, right of the poster and its margins. At a width of 280 it is 280 -
    // 74 - 10 = 196 wide.
    const double x0 = 10 + 56 + 8, colW = std::max(1.0, w - x0 - 10);
    double y = 10;
    std::optional<BubbleBlock> badge;
    if (p.imdbRating && !p.imdbRating->empty()) badge = ratingBadge(*p.imdbRating);
    // The badge is built first because its width is taken from the title's limit: a 43 wide badge
    // leaves 196 - 6 - 43 = 147. The title may take two lines within that.
    Text title = text(p.title, 14, 700, kCardTitleColour, badge ? std::max(1.0, colW - 6 - badge->w) : colW, 2, 1.2);
    const double titleH = title.h, titleW = title.w;
    appendBlock(body, std::move(title.block), x0, y);
    if (badge) {
      const double bh = badge->h;
      // The badge follows the measured title, not the column edge, and is centred on the first
      // line only: the title height counts for at most 17. A 34 high title with a 16 high badge
      // gives an offset of 0.5; a badge taller than the line starts level with the title.
      appendBlock(body, std::move(*badge), x0 + titleW + 6, y + std::max(0.0, (std::min(titleH, 17.0) - bh) / 2));
    }
    y += titleH;
    if (const std::string meta = imdbMetaLine(p); !meta.empty()) {
      Text t = text(meta, 10, 400, kImdbGrey, colW);
      const double th = t.h;
      appendBlock(body, std::move(t.block), x0, y + 3);
      y += 3 + th;
    }
    if (!p.genre.empty()) {
      Text t = text(p.genre, 10, 600, withOpacity(kImdbGold, 0.95), colW);
      const double th = t.h;
      appendBlock(body, std::move(t.block), x0, y + 3);
      y += 3 + th;
    }
    if (!p.actors.empty()) {
      Text t = text(p.actors, 11, 400, kCardTitleColour, colW);
      const double th = t.h;
      appendBlock(body, std::move(t.block), x0, y + 4);
      y += 4 + th;
    }
    if (!p.plot.empty()) {
      Text t = text(p.plot, 11, 400, kImdbGrey, colW, imdbPlotMaxLines(p), 1.3);
      const double th = t.h;
      appendBlock(body, std::move(t.block), x0, y + 4);
      y += 4 + th;
    }
    body.w = w;
    // The poster ends at 94, so short text still leaves room for it. A text end of 80 gives a
    // height of 100, and one of 120 gives 126.
    body.h = std::max(10 + 84.0, y) + 6;
    return body;
  };
  return planFixedSizePreviewCard(card);
}

// As wide as the finished IMDb card, so the column does not change width on its account when the
// card replaces it. It has no tap area.
BubbleBlock planImdbLoadingPlaceholder() {
  BubbleBlock b;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 280, 120}, .radii = {12, 12, 12, 12}, .colour = 0x0F8E8E93});
  b.ops.push_back(previewRingOp({(280 - 22) / 2.0, (120 - 22) / 2.0, 22, 22}, 2, kCardGrey));
  b.w = 280;
  b.h = 120;
  return b;
}

// Adds the groups in their fixed order through stack, which shares `block` and `y` between them.
// The IMDb and YouTube groups need their switch plus either previews stored in the message or a
// matching link in its text; the link group hands its switches to effectiveLinkPreviews instead.
// Without a message the block stays empty.
BubbleBlock planPreviewCardsBlock(const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style,
                                  const PreviewCardsState& state) {
  BubbleBlock block;
  if (!in.message) return block;
  const Message& m = *in.message;
  const MessagePreviewFlags& f = style.previews;
  double y = 0;
  if (f.imdb && (!m.imdbPreviews.empty() || messageTextHasImdbLink(m.text.value_or("")))) {
    std::vector<BubbleBlock> cards;
    const auto shown = shownImdbPreviews(m, state.imdb);
    // The placeholder stands in only while there is no IMDb card to show; one card is enough to
    // drop it, even if the pass is still running.
    if (shown.empty() && state.imdbLoading) cards.push_back(planImdbLoadingPlaceholder());
    for (const auto& p : shown) cards.push_back(planImdbPreviewCard(p));
    stack(block, y, std::move(cards), in.isMine);
  }
  if (f.youtube && (!m.youtubePreviews.empty() || messageTextHasYoutubeLink(m.text.value_or("")))) {
    std::vector<BubbleBlock> cards;
    for (const auto& p : effectiveYoutubePreviews(m, state.youtube)) cards.push_back(planYoutubePreviewCard(p, style));
    stack(block, y, std::move(cards), in.isMine);
  }
  {
    std::vector<BubbleBlock> cards;
    for (const auto& p : effectiveLinkPreviews(m, state.links, linkPreviewSwitchesOf(f)))
      cards.push_back(planLinkPreviewCard(p, maxWidth, chatWidth, style));
    stack(block, y, std::move(cards), in.isMine);
  }
  // The height is the end of the last card, without a trailing gap, and 0 when no group added a
  // card.
  block.h = y;
  return block;
}

}  // namespace vantrel
