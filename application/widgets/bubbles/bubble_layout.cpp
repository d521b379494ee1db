/*
 * Plans one message row as paint ops and tap regions, without drawing anything itself.
 * layoutBubble() builds a Planner inside a render guard, and run() picks one routine by the
 * message's dispatch kind; that routine writes its result into the shared layout out_. Parts are
 * built as blocks at (0, 0) and then moved into place by shift() and append(), so coordinates stay
 * relative until the last step. The order of ops is paint order and later hits lie on top, so
 * backgrounds and the whole-bubble hit have to go in first. If planning fails, a plain text card
 * takes the row's place.
 */
#include "application/widgets/bubbles/bubble_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <stdexcept>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/bubbles/render_guard.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/core/chat/link_preview/link_preview_rules.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/widgets/bubbles/bubble_planner.h"
#include "application/widgets/bubbles/bubble_text.h"

namespace vantrel {

// A still pending URL gives no request, even for media that needs decrypting. The source is a
// cache key rather than a URL, and a video's key is built with "vthumb", apart from the plain key
// a picture uses. Only the width is set; decodeHeight stays 0, so the aspect follows.
std::optional<BubbleImageRequest> encryptedMediaRequest(const MediaInfo& media, bool video, int decodeWidth) {
  if (!E2eMediaCrypto::needsE2eMediaFileDecrypt(media) || isPendingMediaUrl(media.url)) return std::nullopt;
  BubbleImageRequest req;
  req.source = "e2e|" + E2eMediaDisplayCache::keyFor(media, video ? std::optional<std::string>("vthumb") : std::nullopt);
  req.decodeWidth = decodeWidth;
  req.e2eMedia = media.toJson().dump();
  req.e2eVideo = video;
  return req;
}

namespace bubble_plan {

BubblePaintOp emojiPaintOp(const std::string& id, std::string key, const BubbleRect& rect) {
  BubblePaintOp op;
  op.kind = BubblePaintOp::emoji;
  op.rect = rect;
  op.emojiGlyph = std::make_shared<const BubbleEmojiGlyph>(EmojiCatalog::unicodeCharForId(id).value_or("🙂"), rect.h * 0.87);
  op.emojiAsset = EmojiCatalog::assetForId(id);
  op.emojiKey = std::move(key);
  return op;
}

// The ink rectangle has its own coordinates and must move with its hit, or a tap's ripple would
// show where the block was planned. An empty ink stays empty, since only its position changes.
void Planner::shift(Block& b, double dx, double dy) {
  for (auto& op : b.ops) op.rect.x += dx, op.rect.y += dy;
  for (auto& h : b.hits) h.rect.x += dx, h.rect.y += dy, h.ink.x += dx, h.ink.y += dy;
}
// Leaves the size of `into` alone: callers that stack blocks must keep their own running height
// and set w and h themselves. The ops of `b` paint over those already there.
void Planner::append(Block& into, Block&& b, double dx, double dy) {
  shift(b, dx, dy);
  for (auto& op : b.ops) into.ops.push_back(std::move(op));
  for (auto& h : b.hits) into.hits.push_back(std::move(h));
}

Planner::Block Planner::textOp(const BuiltText& t, Argb colour) const {
  BubbleBlock tb = textPaintBlock(t, colour);
  return Block{std::move(tb.ops), {}, tb.w, tb.h};
}

// Picks the body by message type. A contact without its card and a type not named here both fall
// through to the plain text at the end, where a missing text becomes an empty string.
Planner::Block Planner::content(Argb textColour, double maxW) {
  const std::string& t = m_.type;
  if (t == "image" || t == "video") return imageTile(m_, false, {}, true, maxW);
  if (t == "audio") return audioRow(maxW, false);
  if (t == "file") {
    if (!m_.media) return fileRow(textColour);
    if (isAudioMedia(*m_.media)) return audioRow(maxW, true);
    if (isPdfMedia(*m_.media)) return pdfPreview();
    if (isMdxMedia(*m_.media)) return mdxCard();
    if (isApkMedia(*m_.media)) return apkCard();
    return fileRow(textColour);
  }
  if (t == "location") return location(false, {});
  if (t == "contact") {
    if (m_.contact) return contact();
    // A contact message without its card shows what text it has rather than failing.
  } else if (t == "sticker") {
    return sticker(m_);
  } else if (t == "emoji") {
    return emojiCells();
  } else if (t == "text") {
    TextSpec s = bubbleSpec();
    s.maxWidth = maxW;
    const std::string shown = parseMessageDisplayText(m_.text).displayText;
    Block b = textOp(buildMessageText(shown, s, bubbleLinkColor(in_, style_.theme)), textColour);
    if (auto tr = shownTranslation(m_)) {
      // The translation goes under a thin rule, 6 pixels below the original. With an original 20
      // high, a label 14 high and a translation 20 high, y0 is 26, the label stands at 33, the
      // translation at 50, and the block ends at 70.
      const double y0 = b.h + 6;
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, y0, std::max(b.w, 120.0), 1}, .colour = withOpacity(textColour, 0.18)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, y0 + 7, 13, 13}, .colour = withOpacity(textColour, 0.6), .iconKind = BubbleIcon::translate});
      TextSpec ls;
      ls.size = 11;
      ls.weight = 600;
      const BuiltText label = buildPlainText(this->style_.hungarian ? "Lefordítva" : "Translated", ls);
      // The 17 is the 13 pixel icon plus a gap of 4, and it comes back in the width below so that
      // the label counts with its indent.
      append(b, textOp(label, withOpacity(textColour, 0.6)), 17, y0 + 7);
      const BuiltText tt = buildMessageText(*tr, s, bubbleLinkColor(in_, style_.theme));
      append(b, textOp(tt, withOpacity(textColour, 0.65)), 0, y0 + 7 + label.height + 3);
      b.h = y0 + 7 + label.height + 3 + tt.height;
      b.w = std::max({b.w, tt.width, 17 + label.width});
    }
    return b;
  }
  TextSpec s = bubbleSpec();
  s.maxWidth = maxW;
  return textOp(buildPlainText(m_.text.value_or(""), s), textColour);
}

// Moves a finished body to its place in the row and sets the row's size. A centred body 340 wide
// in a 360 row starts at x 10. The bubble rectangle set here spans the whole body, reactions and
// outside meta included, so standard() and frameless() put the height of the frame or content back
// after the call.
void Planner::placeRow(Block&& body, const Insets& margin, bool withEffectMark, bool centred) {
  const double x = centred ? (width_ - body.w) / 2
                   : in_.isMine ? width_ - margin.right - body.w
                                : margin.left;
  const double y = margin.top;
  out_->bubble = {x, y, body.w, body.h};
  // Added before the body's ops so that the tint lies behind the bubble; it covers the full row,
  // margins included.
  if (in_.highlighted) {
    out_->ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, width_, margin.top + body.h + margin.bottom},
                         .colour = withOpacity(style_.theme.primary, 0.10)});
  }
  shift(body, x, y);
  for (auto& op : body.ops) out_->ops.push_back(std::move(op));
  for (auto& h : body.hits) out_->hits.push_back(std::move(h));
  // The 12 pixel mark stands 3 pixels off the bubble on the side facing the middle of the row: for
  // an own bubble at x 100 it covers 85 to 97, for others it begins 3 past the right edge.
  if (withEffectMark && hasBubbleEffectMark(m_)) {
    const auto place = effectMarkPlacement(body.h, style_.fontSize);
    const double mx = in_.isMine ? x - 3 - 12 : x + body.w + 3;
    const double my = place.centred ? y + (body.h - 12) / 2 : y + body.h - place.bottomInset - 12;
    out_->ops.push_back({.kind = BubblePaintOp::icon, .rect = {mx, my, 12, 12}, .colour = 0xFFFFC107, .iconKind = BubbleIcon::sparkle});
  }
  out_->width = width_;
  out_->height = margin.top + body.h + margin.bottom;
}

// Stacks name, quote, forwarded mark and body in one column, with y as the running height and w as
// the widest part. The frame can only be sized once the column is complete, so it is built last in
// a separate block and the column is appended over it.
void Planner::standard() {
  const bool code = isCodeBubble(m_);
  const Argb fill = code ? kCodeFill : bubbleFillColor(in_);
  const Argb textC = code ? kCodeText : bubbleTextColor(in_);
  const double maxBubble = bubbleMaxWidth(in_, width_);
  const double innerMax = textMaxWidth(in_, width_);
  const bool reply = m_.replyTo && !m_.deleted;
  Block col;
  double y = 0, w = 0;
  auto push = [&](Block&& b) {
    // A part with neither height nor ops is dropped, so an absent name or mark takes no space.
    if (b.h <= 0 && b.ops.empty()) return;
    const double bw = b.w, bh = b.h;
    append(col, std::move(b), 0, y);
    y += bh;
    w = std::max(w, bw);
  };
  // A sticker sent as a reply shows neither the sender name nor the forwarded mark, only the quote
  // and the sticker.
  if (m_.type != "sticker" || !reply) {
    push(senderName());
  }
  Block quote = reply ? replyQuote(0) : Block{};
  // Read before the quote is moved into the column, because the body routines below need this
  // width.
  const double quoteW = quote.w;
  push(std::move(quote));
  if (!(m_.type == "sticker" && reply)) push(forwardedMark());
  // A text with translations is left out here because content() is what lays out the translated
  // part. This branch adds no meta row of its own, unlike the two below.
  const bool textBodyKind = (m_.type == "text" && m_.translations.empty()) || m_.type == "code";
  if (textBodyKind) {
    push(code ? codeBody(innerMax, reply, quoteW) : textBody(textC, innerMax, reply, quoteW));
  } else if (isBareAudioPlayer(m_) && metaRowShown(in_)) {
    // The bare player keeps its time label at the top of its box, and the meta row is laid over
    // its lower right corner instead of below it.
    Block c = audioRow(innerMax, m_.type == "file", /*bare=*/true);
    const double cw = c.w, ch = c.h;
    append(col, std::move(c), 2, y);
    Block meta = metaRow(MetaPlace::inBubble, in_.endsGroup);
    const double mw = meta.w, mh = meta.h;
    // Right-aligned to the player's box: a player 200 wide with a meta row 60 wide puts it at x
    // 142. The two max() calls keep a meta row larger than the player from starting left of or
    // above it. As it overlaps, y grows by the player's height alone.
    append(col, std::move(meta), std::max(2.0, 2 + cw - mw), y + std::max(0.0, ch - mh));
    y += ch;
    w = std::max({w, cw + 4, mw + 4});
  } else {
    Block c = content(textC, innerMax);
    const double cw = c.w, ch = c.h;
    append(col, std::move(c), 2, y);
    y += ch;
    w = std::max(w, cw + 4);
    if (metaRowShown(in_)) {
      const bool onLight = isOnLightBubble(in_);
      (void)onLight;
      Block meta = metaRow(MetaPlace::inBubble, in_.endsGroup);
      const double slot = m_.media && isPdfMedia(*m_.media) ? 148 : isApkBubble(m_) || isMdxBubble(m_) ? 236 : 0;
      // The width must be final for this column before the meta row is right-aligned to it. PDF,
      // APK and MDX cards force a minimum, so a narrow card still puts its meta row at the edge of
      // the 148 or 236 pixel slot.
      w = std::max({w, meta.w + 4, slot});
      const double mw = meta.w, mh = meta.h;
      // The meta row sits 2 pixels in from the right. The extra 1 only lowers the drawing; the
      // running height counts the gap of 2.
      append(col, std::move(meta), w - mw - 2, y + 2 + 1);
      y += 2 + mh;
    }
  }
  if (reply) w = std::max(w, quoteW);
  w = std::min(w, maxBubble - 2 * kBubblePadH);
  Block bubble;
  // A full-width car bubble ignores the column's width and leaves 20 pixels, which the centring in
  // placeRow() splits into 10 on each side.
  const double bw = isCarFullWidthBubble(in_) ? width_ - 20 : w + 2 * kBubblePadH;
  const double bh = y + 2 * kBubblePadV;
  const CornerRadii radii = bubbleRadii(in_);
  bubble.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, bw, bh}, .radii = radii, .colour = fill});
  if (code) {
    bubble.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0.5, 0.5, bw - 1, bh - 1}, .radii = radii, .colour = kCodeOutline, .width = 1});
  } else if (auto side = style_.outline.borderSide()) {
    // A stroke is centred on its path, so the path is inset by half the line width to keep the
    // outline inside the frame: a 2 pixel line starts at 1 and spans bw - 2.
    bubble.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {side->width / 2, side->width / 2, bw - side->width, bh - side->width},
                          .radii = radii, .colour = side->colour, .width = side->width});
  }
  bubble.hits.push_back({BubbleHit::bubble, {0, 0, bw, bh}, m_.id});
  append(bubble, std::move(col), kBubblePadH, kBubblePadV);
  bubble.w = bw;
  bubble.h = bh;
  Block strip = reactions();
  if (strip.w > 0) {
    // The strip hangs over the corner facing the middle of the row, left for own messages and
    // right for others. Its top is set so that a strip 20 high ends exactly at the enlarged block
    // height.
    const double sx = in_.isMine ? 2 : bw - 2 - strip.w;
    append(bubble, std::move(strip), sx, bh + kReactionOverlap - 20);
    bubble.h = bh + kReactionOverlap;
  }
  placeRow(std::move(bubble), bubbleMargin(in_), true, isCarFullWidthBubble(in_));
  // The row keeps the room for the overhanging reactions, but the frame that gestures and effects
  // use ends at the bubble's own edge.
  out_->bubble.h = bh;
}

// Plans content without a bubble frame, the EPUB book included. Emoji, stickers and books gather
// their meta row and reactions below the content; pictures, albums and locations have them laid
// over it.
void Planner::frameless() {
  const std::string& t = m_.type;
  const bool book = bubbleDispatchFor(m_) == BubbleDispatch::epubBook;
  // Emoji, emoji-only text, stickers and books carry their meta and reactions below them.
  const bool glyph = framelessReactionsBelowMeta(m_) || book;
  Block body;
  if (book) {
    // Name, reply quote and forwarded mark stand above the book, as in a bubble.
    double y = 0;
    // `gap` is added after the part, and a dropped part adds no gap either.
    auto push = [&](Block&& part, double gap) {
      if (part.h <= 0 && part.ops.empty()) return;
      const double h = part.h, w = part.w;
      append(body, std::move(part), 0, y);
      y += h + gap;
      body.w = std::max(body.w, w);
    };
    push(senderName(), 4);
    if (m_.replyTo) push(replyQuote(0), 0);
    push(forwardedMark(), 4);
    push(epubBook(), 0);
    body.h = y;
    body.w = std::max(body.w, 156.0);
  } else if (t == "text") body = emojiCells();
  else if (t == "sticker") body = sticker(m_);
  else if (t == "emoji") body = emojiCells();
  else if ((t == "image" || t == "video") && in_.mosaicMessages.size() >= 2) body = mosaic();
  else if (t == "image" || t == "video") body = imageTile(m_, true, bubbleRadii(in_), false, 0);
  else if (t == "galleryAlbum") body = albumCard();
  else if (t == "location") body = location(true, bubbleRadii(in_));
  if (body.w <= 0) {  // an empty album or emoji reference takes no space
    out_->width = width_;
    out_->height = 0;
    return;
  }
  // The speaking highlight needs padding around the content, so the content moves in first, the
  // fill goes to the front of the ops, and the size grows last. The fill's rectangle relies on the
  // size from before that growth.
  if (in_.isSpeaking && glyph && !book) {
    shift(body, kBubblePadH, kBubblePadV);
    body.ops.insert(body.ops.begin(), {.kind = BubblePaintOp::fill, .rect = {0, 0, body.w + 2 * kBubblePadH, body.h + 2 * kBubblePadV},
                                       .radii = bubbleRadii(in_), .colour = 0xFFFFE082});
    body.w += 2 * kBubblePadH;
    body.h += 2 * kBubblePadV;
  }
  // Goes in at the front so that links, tiles and other regions in the body still take their taps.
  // It covers the content as it stands now, not the meta row or reactions added later.
  body.hits.insert(body.hits.begin(), {BubbleHit::bubble, {0, 0, body.w, body.h}, m_.id});
  const double contentH = body.h;
  Block strip = reactions();
  if (glyph) {
    if (book && strip.w > 0) {
      // A book's reactions overlap its lower edge, as on a bubble; the meta row follows below.
      const double sx = in_.isMine ? 2 : body.w - 2 - strip.w;
      append(body, std::move(strip), std::max(0.0, sx), body.h + kReactionOverlap - 20);
      body.h += kReactionOverlap;
      // Emptied so that the check for a strip below the meta row does not place the book's
      // reactions a second time.
      strip = Block{};
    }
    // Meta under the content, gathered at the end; reactions below it for stickers and emoji.
    if (in_.endsGroup) {
      Block meta = metaRow(MetaPlace::outsideBubble, true);
      const double inset = t == "sticker" ? 0 : kBubblePadH;
      // An own message's meta row ends at the content's right edge, less the inset; stickers have
      // none. The max() below keeps a row wider than a small emoji from starting left of the
      // content.
      const double mx = in_.isMine ? body.w - meta.w - inset : inset;
      const double mh = meta.h;
      append(body, std::move(meta), std::max(0.0, mx), body.h + 2);
      body.h += 2 + mh;
    }
    if (strip.w > 0) {
      const double sx = in_.isMine ? body.w - strip.w : 0;
      const double sh = strip.h;
      append(body, std::move(strip), std::max(0.0, sx), body.h + 4);
      body.h += 4 + sh;
    }
  } else {
    // While an upload runs the meta row is left off the tile; a failed upload shows it again.
    const bool uploading = m_.pending && !m_.failed;
    if (t != "location" && !uploading) {  // a location puts it into its footer
      Block meta = metaRow(MetaPlace::onMedia, in_.endsGroup);
      const double mw = meta.w, mh = meta.h;
      // Laid over the lower right corner, 10 pixels from the right and, with the extra 1, ending 7
      // above the bottom. The height does not grow.
      append(body, std::move(meta), body.w - 10 - mw, body.h - 8 - mh + 1);
    }
    if (strip.w > 0) {
      const double sx = in_.isMine ? 2 : body.w - 2 - strip.w;
      append(body, std::move(strip), sx, body.h + kReactionOverlap - 20);
      body.h += kReactionOverlap;
    }
  }
  placeRow(std::move(body), bubbleMargin(in_), true, false);
  out_->bubble.h = contentH;
}

// A centred pill with padding of 12 at the sides and 4 above and below. In a 360 wide row the text
// may take 312, so the widest pill is 336 and keeps 12 clear on both sides. No hits are added, so
// the row takes no taps.
void Planner::system() {
  TextSpec s;
  s.size = 12;
  s.weight = 400;
  s.maxWidth = width_ - 48;
  const BuiltText t = buildPlainText(m_.text.value_or(""), s);
  Block b;
  const double w = t.width + 24, h = t.height + 8;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {12, 12, 12, 12}, .colour = style_.theme.surfaceHighest});
  append(b, textOp(t, style_.theme.onSurfaceVariant), 12, 4);
  b.w = w;
  b.h = h;
  out_->width = width_;
  out_->height = 6 + h + 6;
  shift(b, (width_ - w) / 2, 6);
  out_->bubble = {(width_ - w) / 2, 6, w, h};
  for (auto& op : b.ops) out_->ops.push_back(std::move(op));
}

// An outline without a fill, on the sender's side of the row. It is placed by hand instead of
// through placeRow(), so it gets no highlight, effect mark or tap region.
void Planner::deleted() {
  TextSpec s;
  s.size = 12;
  s.italic = true;
  s.weight = 400;
  const Argb c = withOpacity(style_.theme.onSurfaceVariant, 0.45);
  const BuiltText t = buildPlainText("Message deleted", s);
  Block b;
  const double w = t.width + 20, h = t.height + 12;
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0.5, 0.5, w - 1, h - 1}, .radii = bubbleRadii(in_), .colour = c, .width = 1});
  append(b, textOp(t, c), 10, 6);
  b.w = w;
  b.h = h;
  const Insets margin = deletedTombstoneMargin(in_);
  const double x = in_.isMine ? width_ - margin.right - w : margin.left;
  shift(b, x, margin.top);
  out_->bubble = {x, margin.top, w, h};
  for (auto& op : b.ops) out_->ops.push_back(std::move(op));
  out_->width = width_;
  out_->height = margin.top + h + margin.bottom;
}

// A link-only text: a short header (sender, reply quote, the text left without the previewed
// links) and the preview cards under it, with the meta row outside both.
void Planner::richLink() {
  const Insets margin = bubbleMargin(in_);
  const double maxBubble = bubbleMaxWidth(in_, width_);
  const auto& f = style_.previews;
  const LinkPreviewSwitches switches{.linkPreviews = f.links, .instagram = f.instagram, .tiktok = f.tiktok};
  // Text left empty by the stripping gives no text bubble, and the header may then be only a name,
  // a quote or nothing.
  const std::string shown = stripRichLinks(parseMessageDisplayText(m_.text).displayText, switches);
  const bool reply = m_.replyTo && !m_.deleted;

  // The header's items, each on the bubble's side of the column; with a reply quote they stretch
  // across it.
  struct Item {
    Block block;
    double below = 0;
    bool textBubble = false;
  };
  std::vector<Item> items;
  auto addItem = [&](Block&& b, double below, bool textBubble = false) {
    if (b.h <= 0 && b.ops.empty()) return;
    items.push_back({std::move(b), below, textBubble});
  };
  addItem(senderName(), 2);
  if (reply) addItem(replyQuote(0), 0);
  if (!shown.empty()) {
    TextSpec s = bubbleSpec();
    // The 20 is the text bubble's side padding, 10 on each side; the floor of 40 keeps a usable
    // width in a very narrow chat.
    s.maxWidth = std::max(40.0, maxBubble - 20);
    const BuiltText t = buildMessageText(shown, s, bubbleLinkColor(in_, style_.theme));
    Block text;
    Block tb = textOp(t, bubbleTextColor(in_));
    // A link that wraps has one rectangle per piece, and each becomes its own hit. They are in
    // text coordinates here, and the append() that follows moves them together with the text.
    for (const auto& link : t.links)
      for (const auto& rect : textRangeRects(t.layout.layout.get(), link.start, link.end, 0, 0))
        tb.hits.push_back({BubbleHit::link, rect, link.url});
    append(text, std::move(tb), 10, 8);
    text.w = t.width + 20;
    text.h = t.height + 16;
    addItem(std::move(text), 0, true);
  }
  double hw = 0;
  for (const auto& it : items) hw = std::max(hw, it.block.w);
  // All widths must be known before the frame is drawn, since a reply stretches the text bubble to
  // the widest item.
  hw = std::min(hw, maxBubble);
  Block header;
  double hy = 0;
  for (auto& it : items) {
    if (it.textBubble) {
      // The frame goes under the text, as wide as the column when a quote stretches it.
      const double w = reply ? hw : it.block.w, h = it.block.h;
      const CornerRadii radii =
          bubbleBorderRadius(in_.startsGroup, false, in_.isMine, in_.carMode ? 7.2 : 18, in_.carMode ? 1.6 : 4);
      std::vector<BubblePaintOp> frame;
      frame.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = radii, .colour = bubbleFillColor(in_)});
      if (auto side = style_.outline.borderSide())
        frame.push_back({.kind = BubblePaintOp::stroke, .rect = {side->width / 2, side->width / 2, w - side->width, h - side->width},
                         .radii = radii, .colour = side->colour, .width = side->width});
      // Frame and bubble hit go to the front: the fill must lie under the text, and the link hits
      // must stay above the bubble's.
      it.block.ops.insert(it.block.ops.begin(), frame.begin(), frame.end());
      it.block.hits.insert(it.block.hits.begin(), {BubbleHit::bubble, {0, 0, w, h}, m_.id});
      it.block.w = w;
    }
    // Own items line up on the right of the column, but with a quote everything starts at 0.
    // Heights add up with their gaps: a name 14 high with 2 below puts the text at 16.
    const double x = in_.isMine && !reply ? hw - it.block.w : 0;
    const double bh = it.block.h;
    append(header, std::move(it.block), x, hy);
    hy += bh + it.below;
  }
  header.w = hw;
  header.h = hy;

  Block cards;
  // Both the pointer and the function it points to may be empty; the message then gets no cards.
  // The images the cards ask for go straight to the layout, as they have no position to shift.
  if (previews_ && *previews_) {
    const bool narrow = previewNarrowScreen(width_);
    const double maxW = previewCardMaxWidth(width_, narrow, in_.isMine, maxBubble);
    BubbleBlock planned = (*previews_)(in_, width_, maxW, style_);
    cards.ops = std::move(planned.ops);
    cards.hits = std::move(planned.hits);
    for (auto& r : planned.images) out_->images.push_back(std::move(r));
    cards.w = planned.w;
    cards.h = planned.h;
  }
  const bool hasHeader = header.h > 0;
  const bool hasCards = cards.h > 0;
  const bool metaFollows = in_.endsGroup || m_.editedAt.has_value();
  const auto cardMargin = previewCardMargin(previewNarrowScreen(width_), in_.isMine, {margin.left, margin.right});

  double y = 0;
  double top = -1, bottom = 0, left = width_, right = 0;
  // Keeps the union of what has been placed, which becomes the bubble rectangle. A negative `top`
  // means nothing has been placed yet; `bottom` follows the latest block, so blocks have to come
  // in from top to bottom.
  auto place = [&](Block&& b, double x, double at) {
    top = top < 0 ? at : top;
    bottom = at + b.h;
    left = std::min(left, x);
    right = std::max(right, x + b.w);
    shift(b, x, at);
    for (auto& op : b.ops) out_->ops.push_back(std::move(op));
    for (auto& h : b.hits) out_->hits.push_back(std::move(h));
  };
  // The row's height is not known yet, but the tint must be painted first, so it takes its slot
  // now and gets its rectangle at the end. The slot is kept as an index because later push_back
  // calls can move the vector's elements.
  if (in_.highlighted) out_->ops.push_back({.kind = BubblePaintOp::fill, .colour = withOpacity(style_.theme.primary, 0.10)});
  const std::size_t highlightOp = out_->ops.size() - (in_.highlighted ? 1 : 0);
  // Holds the lowest place among the hits in the same way, with its rectangle filled in once
  // everything is placed.
  out_->hits.push_back({BubbleHit::bubble, {}, m_.id});
  const std::size_t bubbleHit = out_->hits.size() - 1;
  if (hasHeader) {
    y = margin.top;
    const double x = in_.isMine ? width_ - margin.right - header.w : margin.left;
    const double hh = header.h;
    place(std::move(header), x, y);
    y += hh;
  }
  Block strip = reactions();
  if (hasCards) {
    // With a header the cards follow after 4 pixels; without one they take over the row's top
    // margin.
    y += hasHeader ? 4 : margin.top;
    const double x = in_.isMine ? width_ - cardMargin.right - cards.w : cardMargin.left;
    const double ch = cards.h, cw = cards.w;
    place(std::move(cards), x, y);
    y += ch;
    if (strip.w > 0) {
      const double sx = in_.isMine ? x + 2 : x + cw - 2 - strip.w;
      const double sh = kReactionOverlap;
      place(std::move(strip), sx, y + sh - 20);
      y += sh;
    }
  } else if (hasHeader && strip.w > 0) {
    // Without cards the reactions hang from the header, using the edges that place() has recorded
    // so far. For own messages they sit at its right end, not at the left as under a card.
    const double sx = in_.isMine ? right - 2 - strip.w : left + 2;
    place(std::move(strip), sx, y + kReactionOverlap - 20);
    y += kReactionOverlap;
  }
  if (metaFollows) {
    Block meta = metaRow(MetaPlace::outsideBubble, in_.endsGroup);
    if (meta.w > 0) {
      y += 4;
      const double mh = meta.h;
      const double x = in_.isMine ? width_ - margin.right - meta.w : margin.left;
      place(std::move(meta), x, y);
      y += mh;
    }
  }
  y += margin.bottom;
  // With nothing placed, `left` still holds the row width, so all three edges are reset to give an
  // empty rectangle at the origin.
  if (top < 0) top = 0, left = 0, right = 0;
  out_->bubble = {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  out_->hits[bubbleHit].rect = out_->bubble;
  if (in_.highlighted) out_->ops[highlightOp].rect = {0, 0, width_, y};
  out_->width = width_;
  out_->height = y;
}

// The preview switches take part in the choice. Books share frameless(), which tells them apart by
// asking for the dispatch again, and a sticker inside a reply uses the framed layout.
std::shared_ptr<BubbleLayout> Planner::run() {
  switch (bubbleDispatchFor(m_, style_.previews)) {
    case BubbleDispatch::system: system(); break;
    case BubbleDispatch::deleted: deleted(); break;
    case BubbleDispatch::frameless: frameless(); break;
    case BubbleDispatch::epubBook: frameless(); break;
    case BubbleDispatch::richLink: richLink(); break;
    case BubbleDispatch::standard:
    case BubbleDispatch::replyWrappedSticker: standard(); break;
  }
  return out_;
}

}  // namespace bubble_plan

namespace {

// Needs as little as it can: no style, the light theme's colours, and a message that may be null.
// The bubble is at most 320 wide with margins of 12; in a 300 wide row the text gets 252 and the
// bubble 276. It has no tap regions.
std::shared_ptr<BubbleLayout> fallbackLayout(const BubbleRowInput& in, double width) {
  auto out = std::make_shared<BubbleLayout>();
  out->fallback = true;
  TextSpec s;
  s.size = 14;
  s.weight = 400;
  s.lineHeight = 1.25;
  s.maxWidth = std::min(320.0, width - 24) - 24;
  const BuiltText t = buildPlainText(renderFallbackText(in.message ? in.message->text : std::nullopt), s);
  const double w = t.width + 24, h = t.height + 16;
  const double x = in.isMine ? width - 12 - w : 12;
  const ThemeRoles theme = lightThemeRoles();
  out->ops.push_back({.kind = BubblePaintOp::fill, .rect = {x, 4, w, h}, .radii = {16, 16, 16, 16},
                      .colour = in.isMine ? withOpacity(theme.primaryContainer, 0.85) : withOpacity(theme.surfaceHighest, 0.9)});
  BubblePaintOp text{.kind = BubblePaintOp::text, .rect = {x + 12, 12, t.width, t.height}, .colour = withOpacity(theme.onSurface, 0.85),
                     .layout = t.layout};
  out->ops.push_back(text);
  out->bubble = {x, 4, w, h};
  out->width = width;
  out->height = h + 8;
  return out;
}

}  // namespace

// Concurrent first calls shape the glyph once. If shaping throws, the flag stays unset and the
// next call tries again. The returned pointer is borrowed and lives as long as this object.
PangoLayout* BubbleEmojiGlyph::layout() const {
  std::call_once(shaped_, [this] {
    TextSpec glyph;
    glyph.size = size_;
    glyph.lineHeight = 1.0;
    glyph.weight = 400;
    layout_ = buildPlainText(text_, glyph).layout;
  });
  return layout_.layout.get();
}

BubbleBlock textPaintBlock(const BuiltText& t, Argb colour) {
  BubbleBlock b;
  BubblePaintOp op;
  op.kind = BubblePaintOp::text;
  op.rect = {0, 0, t.width, t.height};
  op.layout = t.layout;
  op.colour = colour;
  b.ops.push_back(std::move(op));
  for (const auto& e : t.emojis) {
    PangoRectangle at;
    pango_layout_index_to_pos(t.layout.layout.get(), e.index, &at);
    // Pango reports positions in units of 1/1024 pixel, so 15360 means 15. Each emoji is drawn as
    // an op of its own over the text, centred on the height of the place the layout holds for it.
    const double x = at.x / double(PANGO_SCALE), y = at.y / double(PANGO_SCALE), h = at.height / double(PANGO_SCALE);
    if (y >= t.height) continue;  // past an ellipsis
    b.ops.push_back(bubble_plan::emojiPaintOp(e.id, e.key, {x + 1, y + (h - kInlineEmojiSize) / 2, kInlineEmojiSize, kInlineEmojiSize}));
    b.ops.back().emojiStill = e.still;
  }
  b.w = t.width;
  b.h = t.height;
  return b;
}

std::shared_ptr<const BubbleLayout> layoutBubble(const BubbleRowInput& in, double width, const BubbleStyle& style,
                                                 bool expanded, const BubblePreviewPlanner* previews) {
  const std::function<std::shared_ptr<BubbleLayout>()> build = [&] {
    // Thrown inside the guarded step so that a missing message takes the same way to the fallback
    // card as any other failure; fallbackLayout() checks for null itself.
    if (!in.message) throw std::invalid_argument("no message");
    return bubble_plan::Planner(in, width, style, expanded, previews).run();
  };
  const std::function<std::shared_ptr<BubbleLayout>()> fallback = [&] { return fallbackLayout(in, width); };
  return guardChatRender<std::shared_ptr<BubbleLayout>>("MessageBubble.layout", build, fallback);
}

}  // namespace vantrel
