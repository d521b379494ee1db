// The planner's media parts: picture and video tiles with their badges, mosaics, stickers,
// emoji-only cells and locations.
#include <pango/pangocairo.h>

#include <algorithm>

#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/bubbles/media_mosaic.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/time_format.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/bubbles/bubble_planner.h"

namespace vantrel::bubble_plan {

namespace {

// Encrypted media this device holds no key for, such as the clear shell of an envelope that did
// not open (it names only the blob's address): nothing can show its blob, so the tile keeps its
// idle placeholder and never asks for it. A cleartext poster or thumbnail still shows.
bool sealedMedia(const MediaInfo& media) {
  // All the conditions must hold. The file needs decryption, yet the descriptor does not offer
  // what mediaInfoNeedsFileDecrypt looks for. A pending address or a cleartext thumbnail makes the
  // result false, and imageTile and mosaic then go on to their request branches.
  return E2eMediaCrypto::needsE2eMediaFileDecrypt(media) && !E2eMediaCrypto::mediaInfoNeedsFileDecrypt(media) &&
         !isPendingMediaUrl(media.url) && !E2eMediaCrypto::e2eHasCleartextThumbUrl(media);
}

// The picture this device sent for the message (never fetched, never decrypted again), while
// its file exists.
std::optional<std::string> sentPictureFile(const MediaInfo& media, const std::string& messageId) {
  auto local = SentMediaLocalRegistry::instance().lookup(media.url, messageId);
  // The empty test must come before front(), which is undefined on an empty string. Only an
  // absolute path counts; anything else gives nullopt, and the caller falls through to its
  // encrypted and network branches.
  if (!local || local->empty() || local->front() != '/') return std::nullopt;
  return local;
}
}  // namespace

// Builds one picture or video tile with its top left at 0,0; the caller places the block. Ops are
// added from back to front: placeholder fill, picture, play disc, badges, upload progress, border.
// An image request goes both into its paint op and into out_->images, so a new branch must fill
// both.
Planner::Block Planner::imageTile(const Message& m, bool frameless, const CornerRadii& givenRadii, bool withCaption,
                                  double captionMaxW) {
  Block b;
  const bool video = m.type == "video";
  const CornerRadii radii = frameless ? givenRadii : CornerRadii{10, 10, 10, 10};
  // Without compact thumbnails there is no cap, and the layout is told so by nullopt instead of a
  // number.
  const std::optional<double> cap = style_.compactThumbs ? std::optional<double>(style_.compactCap) : std::nullopt;
  // A video is sized by its stated dimensions until its thumbnail has shown its orientation: a
  // portrait clip stated as landscape (or the other way round) takes the thumbnail's shape.
  std::optional<MediaInfo> shown = m.media;
  // Only a video whose file needs no decryption takes this path. A missing or pending thumbnail
  // leaves the stated dimensions in force.
  if (video && m.media && !E2eMediaCrypto::needsE2eMediaFileDecrypt(*m.media)) {
    if (const auto thumb = chatListThumbPath(*m.media, true); thumb && !isPendingMediaUrl(*thumb)) {
      if (const auto size = BubbleImageStore::pictureSize(*thumb)) {
        // The correction replaces only the copy used for layout and play style. m.media stays as
        // it was and still supplies the addresses, badges and requests below.
        if (auto fixed = videoOrientationCorrection(*m.media, size->first, size->second)) shown = std::move(fixed);
      } else if (m.media->width && m.media->height && *m.media->width > 0 && *m.media->height > 0) {
        // The cast keeps the fraction: 1920 by 1080 gives 1.78 and 1080 by 1920 gives 0.56.
        const double ratio = static_cast<double>(*m.media->width) / *m.media->height;
        // The thumbnail's size is not known yet, so its path is noted in the plan. Nearly square
        // clips are left out, since turning them would hardly change the tile: 1000 by 1000 gives
        // 1.0 and is skipped, while 1.78 and 0.56 are both noted.
        if (ratio > 1.2 || ratio < 0.85) out_->orientationThumb = *thumb;
      }
    }
  }
  // A message without media passes a null descriptor, so the layout has to give a size for that
  // case too.
  auto l = computeChatMediaThumbnailLayout(style_.compactThumbs, cap, shown ? &*shown : nullptr);
  // A chat narrower than the picture and the bubble's side margins (12 and 48) shrinks the
  // picture in proportion, instead of letting it run past the chat's edge.
  const double room = width_ - 60;
  // Example: a chat 300 wide leaves a room of 240, and a tile of 320 by 200 becomes 240 by 150.
  // Below a room of 40 the tile keeps its size, which also keeps a zero or negative room out of
  // the scaling.
  if (room >= 40 && l.width > room) {
    // The height goes first because the factor reads the old width; the other way round the factor
    // would be 1.
    l.height *= room / l.width;
    l.width = room;
  }
  const BubbleRect tile{0, 0, l.width, l.height};
  // This fill is what shows until a picture is painted over it, and it stays visible when none of
  // the branches below asks for one.
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = tile, .radii = radii, .colour = video ? 0xFF1C1C1E : 0xFFD8D8DC});
  if (m.media) {
    const auto path = video ? chatListThumbPath(*m.media, true) : chatListThumbPath(*m.media, false);
    // Taken from the tile after it was shrunk, so a narrow chat does not decode for the larger
    // size.
    const int dw = chatNetworkDecodeWidth(l.width, l.height, style_.devicePixelRatio);
    // One branch at most runs, and the order matters. Sealed media is stopped first so that its
    // blob is not requested, then this device's own file, then a request that decrypts, and last
    // the plain address. The plain branch must stay behind the encrypted one, or ciphertext would
    // be loaded as a picture.
    if (sealedMedia(*m.media)) {
      // A sealed video gets no album icon because its play disc takes the same place in the
      // middle.
      if (!video)
        b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {l.width / 2 - 16, l.height / 2 - 16, 32, 32},
                         .colour = 0xFF8E8E93, .iconKind = BubbleIcon::album});
    } else if (auto local = video ? std::nullopt : sentPictureFile(*m.media, m.id)) {
      // A file of this device decodes at the tile's size, not at the network's 720 cap.
      const auto decode = chatMediaDecodeCacheSize(l.height, style_.devicePixelRatio, l.width);
      // A side for which the cache size gives no value is passed as 0, as the network requests
      // below do for their height.
      BubbleImageRequest req{*local, decode.width.value_or(0), decode.height.value_or(0), false};
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .radii = radii, .imageRequest = req});
      out_->images.push_back(req);
    } else if (auto req = encryptedMediaRequest(*m.media, video, dw)) {
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .radii = radii, .imageRequest = *req});
      out_->images.push_back(*req);
    } else if (path && !isPendingMediaUrl(*path) && !isPendingMediaUrl(m.media->url)) {
      // Reached only when both the thumbnail's address and the file's own address are no longer
      // pending. The height of 0 leaves only the width stated.
      BubbleImageRequest req{*path, dw, 0, false};
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .radii = radii, .imageRequest = req});
      out_->images.push_back(req);
    }
    // A video with neither a thumbnail nor an address gets no play mark and no badges, only the
    // dark fill and the border.
    if (video && (m.media->thumbUrl || !m.media->url.empty())) {
      // shown holds a value here: it began as a copy of m.media, tested above, and is only ever
      // replaced by another value.
      const auto play = chatVideoPlayOverlayStyle(style_.compactThumbs, *shown);
      // The disc is the icon plus its inset on both sides. An icon of 24 with an inset of 8 gives
      // a disc of 40, rounded by 20 into a circle.
      const double d = play.iconSize + 2 * play.inset;
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {(l.width - d) / 2, (l.height - d) / 2, d, d},
                       .radii = {d / 2, d / 2, d / 2, d / 2}, .colour = withOpacity(0xFF000000, 0.55)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {(l.width - play.iconSize) / 2, (l.height - play.iconSize) / 2, play.iconSize, play.iconSize},
                       .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::play});
    }
    if (video && (m.media->thumbUrl || !m.media->url.empty())) {
      Block bar = videoBadgeRow(*m.media);
      // The height is copied out first because append is handed the moved block, and the order in
      // which call arguments are evaluated is not fixed. The same pattern returns wherever a block
      // is placed by its own size.
      const double bh = bar.h;
      append(b, std::move(bar), 6, l.height - 6 - bh);
    }
    // The mark sits 6 from the left and bottom edges, where a video carries its quality and
    // duration badges.
    if (!video && m.media->hasHqOriginal()) {
      Block hq = knockoutBadge("HQ");
      const double hh = hq.h;
      append(b, std::move(hq), 6, l.height - 6 - hh);
    }
    // An own picture or video still going up: its upload's progress in the corner.
    if (m.pending && !m.failed && (in_.isMine || video)) append(b, pendingUpload(tile), 0, 0);
  } else {
    // With no media descriptor there is nothing to request, so the tile is just its fill and a
    // centred icon of 32.
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {l.width / 2 - 16, l.height / 2 - 16, 32, 32},
                     .colour = 0xFF8E8E93, .iconKind = video ? BubbleIcon::play : BubbleIcon::album});
  }
  // The bubble's fill colour is handed over only for a frameless tile; a tile inside a bubble
  // passes nullopt.
  const auto frame = mediaFrameBorder(frameless ? std::optional<Argb>(bubbleFillColor(in_)) : std::nullopt, in_.carMode, style_.outline);
  // Added after the picture and the badges, so that the border is painted over the picture's edge.
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = tile, .radii = radii, .colour = frame.colour, .width = frame.width});
  // The tap area is the picture alone. The caption below stays outside it and has only its link
  // areas.
  b.hits.push_back({BubbleHit::media, tile, m.id});
  b.w = l.width;
  b.h = l.height;
  // The caption: images always; videos too, so a captioned video is not shown without its text.
  const std::string caption = parseMessageDisplayText(m.text).displayText;
  // parseMessageDisplayText has already run, so a text that comes out empty after parsing adds no
  // caption and no gap.
  if (withCaption && !caption.empty()) {
    TextSpec s = bubbleSpec();
    // The text wraps at the picture's width even when the caller allows more, so b.w can stay the
    // width of the picture.
    s.maxWidth = std::min(captionMaxW, l.width);
    const BuiltText t = buildMessageText(caption, s, in_.isMine ? 0xFFD4E8FF : style_.theme.primary);
    Block cb = textOp(t, in_.isMine ? 0xFFFFFFFF : kBlack87);
    // The rectangles are measured from the caption's own corner and added before append, which
    // moves them into place together with the text.
    for (const auto& link : t.links)
      for (const auto& rect : textRangeRects(t.layout.layout.get(), link.start, link.end, 0, 0))
        cb.hits.push_back({BubbleHit::link, rect, link.url});
    append(b, std::move(cb), 0, l.height + 4);
    // The gap of 4 is counted with the text: a picture 150 high with a caption 18 high gives a
    // block of 172.
    b.h += 4 + t.height;
  }
  return b;
}

// A white plate with the label's glyphs cut out of it: the picture shows through the letters.
Planner::Block Planner::knockoutBadge(const std::string& label) {
  TextSpec s;
  s.size = 10;
  s.weight = 400;
  const BuiltText t = buildPlainText(label, s);
  Block b;
  // The plate is the text with 5 on each side and 2 above and below, which is where the painter
  // below moves to before it draws the letters.
  b.w = t.width + 10;
  b.h = t.height + 4;
  // The painter runs after this method has returned, so it captures its own copy of the layout
  // holder instead of a reference to the local text.
  auto layout = t.layout;
  auto paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
      [layout](cairo_t* c, const BubbleRect& r) {
        // The plate is drawn on a separate group surface. Without the group, the cut-out below
        // would erase the picture behind the badge too.
        cairo_push_group(c);
        bubbleRoundedRect(c, r, {4, 4, 4, 4});
        cairo_set_source_rgba(c, 1, 1, 1, 0.92);
        cairo_fill(c);
        // With this operator only the source's alpha counts: opaque black removes the plate
        // wherever a glyph covers it, and the black itself is not seen.
        cairo_set_operator(c, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_rgba(c, 0, 0, 0, 1);
        cairo_move_to(c, r.x + 5, r.y + 2);
        pango_cairo_show_layout(c, layout.layout.get());
        // Popping the group also restores the state saved by the push, including the operator, so
        // the next paint lays the finished plate on the picture normally.
        cairo_pop_group_to_source(c);
        cairo_paint(c);
      });
  b.ops.push_back({.kind = BubblePaintOp::custom, .rect = {0, 0, b.w, b.h}, .paint = paint});
  return b;
}

// The quality badge, 4 apart, then the duration badge; nothing without either.
Planner::Block Planner::videoBadgeRow(const MediaInfo& media) {
  Block row;
  for (const auto& label : {videoQualityShortLabel(media), formatVideoDurationLabel(media.durationMs)}) {
    if (!label) continue;
    Block badge = knockoutBadge(*label);
    // Example: a first badge 24 wide sits at 0, a second one 30 wide at 28, and the row ends up 58
    // wide. If the first label is absent, the second starts at 0 with no gap. Width and height are
    // read before the badge is moved away.
    const double x = row.w > 0 ? row.w + 4 : 0, w = badge.w, h = badge.h;
    append(row, std::move(badge), x, 0);
    row.w = x + w;
    row.h = std::max(row.h, h);
  }
  return row;
}

// A small dark pill 8 from the right and bottom edges; the row paints its progress in it.
Planner::Block Planner::pendingUpload(const BubbleRect& tile) const {
  Block b;
  // On a tile of 240 by 160 at the origin the pill lies at 170,126. The tile's own position is
  // already included, so the caller appends the block at 0,0.
  const double w = 62, h = 26;
  BubblePaintOp op{.kind = BubblePaintOp::card, .rect = {tile.x + tile.w - 8 - w, tile.y + tile.h - 8 - h, w, h}};
  op.cardKind = BubbleCard::pendingUpload;
  b.ops.push_back(std::move(op));
  return b;
}

// Lays the messages of an album into one rounded box. Each tile follows the same order of sources
// as imageTile, but has no caption, upload pill or border of its own; the frame goes round the
// whole box.
Planner::Block Planner::mosaic() {
  Block b;
  const auto& members = in_.mosaicMessages;
  const auto size = mosaicBoxSize(static_cast<int>(members.size()), width_, style_.compactThumbs, in_.carMode);
  const auto radii = bubbleRadii(in_);
  const auto rects = mosaicTileRects(static_cast<int>(members.size()), style_.devicePixelRatio, size.height, size.width);
  // Tiles have square corners, and this clip rounds the outer ones. It must stay paired with the
  // clipPop after the loop, or whatever is painted later would be clipped too.
  b.ops.push_back({.kind = BubblePaintOp::clipPush, .rect = {0, 0, size.width, size.height}, .radii = radii});
  // The loop stops at the shorter of the two lists, so a member without a rectangle is neither
  // drawn nor tappable.
  for (std::size_t k = 0; k < members.size() && k < rects.size(); ++k) {
    const auto& r = rects[k];
    const BubbleRect tile{r.left, r.top, r.right - r.left, r.bottom - r.top};
    const Message& mm = *members[k];
    const bool video = mm.type == "video";
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = tile, .colour = video ? 0xFF1C1C1E : 0xFFD8D8DC});
    if (mm.media) {
      const int dw = chatNetworkDecodeWidth(tile.w, tile.h, style_.devicePixelRatio);
      if (sealedMedia(*mm.media)) {
        if (!video)
          b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {tile.x + tile.w / 2 - 16, tile.y + tile.h / 2 - 16, 32, 32},
                           .colour = 0xFF8E8E93, .iconKind = BubbleIcon::album});
      } else if (auto local = video ? std::nullopt : sentPictureFile(*mm.media, mm.id)) {
        // Here an own file decodes at the same width as a network picture, with no height stated,
        // unlike the single tile.
        BubbleImageRequest req{*local, dw, 0, false};
        b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .imageRequest = req});
        out_->images.push_back(req);
      } else if (auto req = encryptedMediaRequest(*mm.media, video, dw)) {
        b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .imageRequest = *req});
        out_->images.push_back(*req);
      } else if (auto path = chatListThumbPath(*mm.media, video); path && !isPendingMediaUrl(*path)) {
        // Only the path picked for the tile is tested for being pending, not the message's file
        // address as well.
        BubbleImageRequest req{*path, dw, 0, false};
        b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .imageRequest = req});
        out_->images.push_back(req);
      }
    }
    // The play disc has a fixed size of 32 in a mosaic and is drawn even when the video has no
    // media descriptor.
    if (video) {
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {tile.x + tile.w / 2 - 16, tile.y + tile.h / 2 - 16, 32, 32},
                       .radii = {16, 16, 16, 16}, .colour = withOpacity(0xFF000000, 0.55)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {tile.x + tile.w / 2 - 10, tile.y + tile.h / 2 - 10, 20, 20},
                       .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::play});
      if (mm.media) {
        Block bar = videoBadgeRow(*mm.media);
        // The badges need 6 free on both sides: a tile 80 wide takes a row of up to 68. A wider
        // row is left out whole, as it would run into the neighbouring tile.
        if (bar.w > 0 && bar.w + 12 <= tile.w) {
          const double bh = bar.h;
          append(b, std::move(bar), tile.x + 6, tile.y + tile.h - 6 - bh);
        }
      }
    }
    // The hit carries the member's own message id and its index in the mosaic, so a tap can be
    // traced to the right picture.
    b.hits.push_back({BubbleHit::tile, tile, mm.id, static_cast<int>(k)});
  }
  b.ops.push_back({.kind = BubblePaintOp::clipPop});
  // The frame comes after the clip has ended, so that the clip cannot cut into its line.
  const auto frame = mediaFrameBorder(bubbleFillColor(in_), in_.carMode, style_.outline);
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0, 0, size.width, size.height}, .radii = radii, .colour = frame.colour, .width = frame.width});
  b.w = size.width;
  b.h = size.height;
  return b;
}

Planner::Block Planner::sticker(const Message& m) const {
  Block b;
  if (m.sticker && !m.sticker->url.empty()) {
    const double size = m.effectiveStickerSize();
    const int dw = stickerDecodeWidth(size, style_.devicePixelRatio);
    BubbleImageRequest req{m.sticker->url, dw, dw, true};
    b.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, size, size}, .imageRequest = req});
    // This method is const, yet it may add to the plan, because out_ points to it and only the
    // pointer is const here.
    out_->images.push_back(req);
    b.w = b.h = size;
  } else {
    // Without a sticker address a plate of 140 stands in, with its icon at (140 - 32) / 2 = 54.
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 140, 140}, .radii = {14, 14, 14, 14}, .colour = 0x22000000});
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {54, 54, 32, 32}, .colour = 0xFF8E8E93, .iconKind = BubbleIcon::sparkle});
    b.w = b.h = 140;
  }
  return b;
}

// Lays emoji in a grid of cells 51 wide and high with 4 between them, hence the step of 55. The
// trailing gap is taken off again wherever a width or height is worked out.
Planner::Block Planner::emojiCells() const {
  Block b;
  std::vector<EmojiCell> cells;
  if (m_.type == "emoji") {
    if (!m_.emoji) return b;  // takes no space
    // The key joins the emoji id with the message id, so the same emoji in two messages gets two
    // different keys.
    cells.push_back({.animated = true, .emojiId = m_.emoji->id, .key = "frameless-" + m_.emoji->id + "-" + m_.id + "-0"});
  } else {
    cells = emojiOnlyCellsForText(m_.text.value_or(""), m_.id);
  }
  // The floor of 51 leaves room for one cell however narrow the chat is.
  const double maxW = std::max(51.0, bubbleMaxWidth(in_, width_));
  // Adding 4 makes up for the last cell having no gap after it. A width of 271 gives 275 / 55 = 5
  // cells, while 270 gives only 4.
  const int perLine = std::max(1, static_cast<int>((maxW + 4) / 55));
  const int n = static_cast<int>(cells.size());
  // Rounds up: 7 cells at 5 to a line make 2 lines, and the block is then 271 wide and 106 high.
  const int lines = (n + perLine - 1) / perLine;
  b.w = std::min(n, perLine) * 55.0 - 4;
  b.h = lines * 55.0 - 4;
  TextSpec s;
  s.size = 44.37;
  s.lineHeight = 1.0;
  s.weight = 400;
  for (int i = 0; i < n; ++i) {
    const int line = i / perLine, col = i % perLine;
    const int inLine = std::min(perLine, n - line * perLine);
    // Own messages gather at the end of each line.
    const double lineW = inLine * 55.0 - 4;
    // In that example the second line holds 2 cells and is 106 wide, so in an own message it
    // starts at 271 - 106 = 165.
    const double x0 = in_.isMine ? b.w - lineW : 0;
    const double x = x0 + col * 55.0, y = line * 55.0;
    if (cells[i].animated) {
      b.ops.push_back(emojiPaintOp(cells[i].emojiId, cells[i].key, {x, y, 51, 51}));
      continue;
    }
    const BuiltText t = buildPlainText(cells[i].glyph, s);
    Block g = textOp(t, 0xFF000000);
    // The glyph is centred in its cell by its measured size, since glyph widths differ from font
    // to font.
    append(b, std::move(g), x + (51 - t.width) / 2, y + (51 - t.height) / 2);
  }
  return b;
}

// Draws a static map with a pin in two forms. Frameless, the label, time and stop control lie on
// the map's lower edge; inside a bubble, the label goes below the map and the block grows by its
// height.
Planner::Block Planner::location(bool frameless, const CornerRadii& givenRadii) {
  Block b;
  const LocationInfo* loc = m_.location ? &*m_.location : nullptr;
  const double w = frameless ? 182 : 240, h = frameless ? 160 : 140;
  const CornerRadii radii = frameless ? givenRadii : CornerRadii{10, 10, 10, 10};
  // No position results from a missing location or from coordinates tryMapLatLng does not accept.
  // The pin then stands on the plain background, and the map has no tap area.
  const auto position = loc ? tryMapLatLng(loc->lat, loc->lng) : std::nullopt;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = radii, .colour = kStaticMapBackground});
  const double pin = staticMapPinSize(w);
  if (position) {
    // The street tiles of zoom 14 around the point, the background showing until they load.
    b.ops.push_back({.kind = BubblePaintOp::clipPush, .rect = {0, 0, w, h}, .radii = radii});
    const std::string base = mapTileBaseUrl();
    for (const auto& tile : staticMapTiles(*position, w, h, 14)) {
      BubbleImageRequest req{.source = staticMapTileUrl(base, 14, tile.column, tile.row),
                             .decodeWidth = kStaticMapTileSize,
                             .mapTile = true,
                             .headers = {{"User-Agent", kMapTileUserAgent}}};
      b.ops.push_back({.kind = BubblePaintOp::image,
                       .rect = {tile.x, tile.y, double(kStaticMapTileSize), double(kStaticMapTileSize)},
                       .imageRequest = req});
      // The paint op above has taken its copy, so the request can be moved now; moving it earlier
      // would leave the op with an emptied one.
      out_->images.push_back(std::move(req));
    }
    b.ops.push_back({.kind = BubblePaintOp::clipPop});
    const MapPoint at = staticMapPinTopLeft(w / 2, h / 2, pin);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {at.x, at.y, pin, pin}, .colour = 0xFFE53935, .iconKind = BubbleIcon::pin});
  } else {
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {(w - pin) / 2, (h - pin) / 2, pin, pin},
                     .colour = kStaticMapPlaceholderIcon, .iconKind = BubbleIcon::pin});
  }
  std::string label = loc && loc->label && !loc->label->empty() ? *loc->label : tr(style_, "Location", "Hely");
  const bool live = loc && loc->isLive;
  // live says the location is a live share, active that it is still running. Live without active
  // is what the ended wording below stands for.
  const bool active = loc && loc->isLiveActive();
  // The sender id is compared as well, so the viewer's own share counts as own even when the
  // bubble is not marked so. An empty viewer id must not match an empty sender.
  const bool mine = in_.isMine || (!in_.viewerId.empty() && m_.senderId == in_.viewerId);
  Block stopBlock;  // the stop control of the user's own running share
  // The order of this chain matters: the countdown reads expiresAt without a test because the step
  // before it has already taken the shares without an end.
  if (live && !active) label = tr(style_, "Live location ended", "Élő helyzet befejezve");
  else if (live && !loc->expiresAt) label = tr(style_, "Live location", "Élő helyzet");
  // A running share with an end counts down; its row plans again on each tick.
  else if (live && frameless) label = tr(style_, "Live until ", "Élő még ") + formatLiveLocationRemaining(*loc->expiresAt, nowTimestamp());
  if (frameless) {
    b.ops.push_back({.kind = BubblePaintOp::gradient, .rect = {0, h - 40, w, 40}, .radii = {0, 0, radii.bottomRight, radii.bottomLeft},
                     .colour = 0x00000000, .colour2 = withOpacity(0xFF000000, 0.55)});
    // The footer's trailing element is the time row when one is due, else the expand mark;
    // the time row is never laid over the mark's corner.
    Block meta;
    if (!(m_.pending && !m_.failed)) meta = metaRow(MetaPlace::onMedia, in_.endsGroup);
    Block stop;
    if (mine && active) stop = liveStopPill(loc->sessionId.value_or(""));
    // With a stop pill of 44 and a time row of 50 this is 44 + 8 + 50 = 102. With neither it is
    // 15, the width of the expand mark.
    const double trailingW = stop.w > 0 || meta.w > 0 ? stop.w + (stop.w > 0 && meta.w > 0 ? 8 : 0) + meta.w : 15;
    TextSpec s;
    s.size = 13;
    s.weight = 600;
    s.maxLines = 1;
    // On the width of 182 the label gets 35 in the first case and 122 in the second. The floor of
    // 20 keeps a wide trailing part from driving the limit to zero or below.
    s.maxWidth = std::max(20.0, w - 8 - 15 - 6 - 8 - trailingW - 8);
    const BuiltText t = buildPlainText(label, s);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {8, h - 8 - 15, 15, 15}, .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::pin});
    append(b, textOp(t, 0xFFFFFFFF), 8 + 15 + 6, h - 8 - t.height);
    const double mw = meta.w;
    if (meta.w > 0) {
      const double mh = meta.h;
      // The row is centred on the middle of the pin icon, which is 15 high and ends 8 above the
      // edge.
      append(b, std::move(meta), w - 8 - mw, h - 8 - 7.5 - mh / 2);
    }
    if (stop.w > 0) {
      const double sw = stop.w, sh = stop.h;
      // The pill is placed left of the time row but collected in stopBlock, because its tap area
      // must be added after the map's.
      append(stopBlock, std::move(stop), w - 8 - mw - (mw > 0 ? 8 : 0) - sw, h - 8 - sh);
    }
    if (mw <= 0 && stopBlock.ops.empty())
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {w - 8 - 15, h - 8 - 15, 15, 15}, .colour = withOpacity(0xFFFFFFFF, 0.9), .iconKind = BubbleIcon::expand});
    if (live && !active) {
      TextSpec bs;
      bs.size = 8;
      bs.weight = 700;
      const BuiltText e = buildPlainText(tr(style_, "ENDED", "VÉGE"), bs);
      // The plate starts at 8 and the text at 22, after a dot of 5; the added 18 leaves 4 free to
      // the right of the text.
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {8, 8, e.width + 18, e.height + 6}, .radii = {9, 9, 9, 9}, .colour = 0xFFFFFFFF});
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {13, 8 + (e.height + 6) / 2 - 2.5, 5, 5}, .radii = {2.5, 2.5, 2.5, 2.5}, .colour = 0xFF424242});
      append(b, textOp(e, 0xFF424242), 22, 11);
    }
    b.w = w;
    b.h = h;
  } else {
    if (mine && active) {
      Block stop = liveStopPill(loc->sessionId.value_or(""));
      const double sw = stop.w, sh = stop.h;
      append(stopBlock, std::move(stop), w - 8 - sw, h - 8 - sh);
    } else {
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {w - 8 - 16, h - 8 - 16, 16, 16}, .colour = withOpacity(0xFFFFFFFF, 0.9), .iconKind = BubbleIcon::expand});
    }
    TextSpec s;
    s.size = 13;
    s.weight = 500;
    s.maxLines = 1;
    // The label starts at 18, after the pin icon of 14 and a gap of 4, and may use the rest of the
    // map's width.
    s.maxWidth = w - 18;
    const BuiltText t = buildPlainText(label, s);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, h + 6 + (t.height - 14) / 2, 14, 14}, .colour = bubbleTextColor(in_), .iconKind = BubbleIcon::pin});
    append(b, textOp(t, bubbleTextColor(in_)), 18, h + 6);
    b.w = w;
    b.h = h + 6 + t.height;
  }
  // Must be added before stopBlock is appended, so that the pill's area comes later in the list
  // than the map's.
  if (position) b.hits.push_back({BubbleHit::media, {0, 0, w, h}, m_.id});
  append(b, std::move(stopBlock), 0, 0);  // the stop control lies above the map's own tap
  return b;
}

// "Stop" on a small translucent white pill: ends the user's own running live location.
Planner::Block Planner::liveStopPill(const std::string& sessionId) const {
  TextSpec s;
  s.size = 11;
  s.weight = 700;
  s.maxLines = 1;
  const BuiltText t = buildPlainText(tr(style_, "Stop", "Leállítás"), s);
  Block b;
  b.w = t.width + 20;
  b.h = t.height + 8;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, b.w, b.h}, .radii = {b.h / 2, b.h / 2, b.h / 2, b.h / 2},
                   .colour = withOpacity(0xFFFFFFFF, 0.24)});
  append(b, textOp(t, 0xFFFFFFFF), 10, 4);
  // The hit carries the session id, which tells the tap's handler which share to end. It is empty
  // when the location has none.
  b.hits.push_back({BubbleHit::liveStop, {0, 0, b.w, b.h}, sessionId});
  return b;
}

}  // namespace vantrel::bubble_plan
