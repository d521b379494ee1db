#include "application/widgets/bubbles/bubble_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/bubbles/media_mosaic.h"
#include "application/core/chat/bubbles/receipt_mark.h"
#include "application/core/chat/bubbles/render_guard.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/chat/bubbles/shell_code.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/file_cards/audio_message_rules.h"
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/file_cards/mdx_header_cache.h"
#include "application/core/chat/link_preview/link_preview_cards.h"
#include "application/core/chat/link_preview/link_preview_rules.h"
#include "application/core/common/text_trim.h"
#include "application/core/pets/location_map.h"
#include "application/core/shell/time_format.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/widgets/bubbles/bubble_text.h"
#include "application/widgets/bubbles/bubble_album_card.h"

namespace vantrel {

std::optional<BubbleImageRequest> encryptedMediaRequest(const MediaInfo& media, bool video, int decodeWidth) {
  if (!E2eMediaCrypto::needsE2eMediaFileDecrypt(media) || isPendingMediaUrl(media.url)) return std::nullopt;
  BubbleImageRequest req;
  req.source = "e2e|" + E2eMediaDisplayCache::keyFor(media, video ? std::optional<std::string>("vthumb") : std::nullopt);
  req.decodeWidth = decodeWidth;
  req.e2eMedia = media.toJson().dump();
  req.e2eVideo = video;
  return req;
}

namespace {

const char* tr(const BubbleStyle& s, const char* en, const char* hu) { return s.hungarian ? hu : en; }

// Encrypted media this device holds no key for, such as the clear shell of an envelope that did
// not open (it names only the blob's address): nothing can show its blob, so the tile keeps its
// idle placeholder and never asks for it. A cleartext poster or thumbnail still shows.
bool sealedMedia(const MediaInfo& media) {
  return E2eMediaCrypto::needsE2eMediaFileDecrypt(media) && !E2eMediaCrypto::mediaInfoNeedsFileDecrypt(media) &&
         !isPendingMediaUrl(media.url) && !E2eMediaCrypto::e2eHasCleartextThumbUrl(media);
}

// An animated emoji cell; its glyph is what shows when the animation cannot play.
BubblePaintOp emojiPaintOp(const std::string& id, std::string key, const BubbleRect& rect) {
  BubblePaintOp op;
  op.kind = BubblePaintOp::emoji;
  op.rect = rect;
  op.emojiGlyph = std::make_shared<const BubbleEmojiGlyph>(EmojiCatalog::unicodeCharForId(id).value_or("🙂"), rect.h * 0.87);
  op.emojiAsset = EmojiCatalog::assetForId(id);
  op.emojiKey = std::move(key);
  return op;
}

// One planner per row build: positions are relative to the row's top-left corner.
class Planner {
 public:
  Planner(const BubbleRowInput& in, double width, const BubbleStyle& style, bool expanded,
          const BubblePreviewPlanner* previews)
      : in_(in), m_(*in.message), width_(width), style_(style), expanded_(expanded), previews_(previews) {}

  std::shared_ptr<BubbleLayout> run();

 private:
  struct Block {  // content laid out at (0, 0), moved into place later
    std::vector<BubblePaintOp> ops;
    std::vector<BubbleHit> hits;
    double w = 0, h = 0;
  };
  static void shift(Block& b, double dx, double dy);
  static void append(Block& into, Block&& b, double dx, double dy);

  TextSpec bubbleSpec(double size = -1, int weight = -1) const {
    TextSpec t;
    t.size = size > 0 ? size : scaledText(in_.carMode, style_.fontSize);
    t.weight = weight > 0 ? weight : style_.fontWeight;
    return t;
  }
  Block textOp(const BuiltText& t, Argb colour) const;
  Block metaRow(MetaPlace place, bool showTime) const;
  Block replyQuote(double minWidth) const;
  std::optional<BubbleImageRequest> replyThumbRequest(const ReplyRef& r) const;
  Block senderName() const;
  Block forwardedMark() const;
  Block textBody(Argb textColour, double maxW, bool expandMeta, double expandTo);
  Block codeBody(double maxW, bool expandMeta, double expandTo);
  Block content(Argb textColour, double maxW);
  Block imageTile(const Message& m, bool frameless, const CornerRadii& radii, bool withCaption, double captionMaxW);
  Block mosaic();
  static Block knockoutBadge(const std::string& label);
  static Block videoBadgeRow(const MediaInfo& media);
  Block pendingUpload(const BubbleRect& tile) const;
  Block sticker(const Message& m) const;
  Block emojiCells() const;
  Block location(bool frameless, const CornerRadii& radii);
  Block liveStopPill(const std::string& sessionId) const;
  Block contact() const;
  Block fileRow(Argb textColour) const;
  Block audioRow(double maxW, bool showFileName, bool bare = false) const;
  Block pdfPreview() const;
  Block apkCard() const;
  Block mdxCard() const;
  Block epubBook() const;
  bool ownDark() const { return in_.isMine && !isOnLightBubble(in_); }
  Block albumCard() const;
  Block reactions();
  void placeRow(Block&& body, const Insets& margin, bool withEffectMark, bool centred);
  void standard();
  void frameless();
  void system();
  void deleted();
  void richLink();

  const BubbleRowInput& in_;
  const Message& m_;
  double width_;
  const BubbleStyle& style_;
  bool expanded_;
  const BubblePreviewPlanner* previews_;
  std::shared_ptr<BubbleLayout> out_ = std::make_shared<BubbleLayout>();
};

void Planner::shift(Block& b, double dx, double dy) {
  for (auto& op : b.ops) op.rect.x += dx, op.rect.y += dy;
  for (auto& h : b.hits) h.rect.x += dx, h.rect.y += dy, h.ink.x += dx, h.ink.y += dy;
}
void Planner::append(Block& into, Block&& b, double dx, double dy) {
  shift(b, dx, dy);
  for (auto& op : b.ops) into.ops.push_back(std::move(op));
  for (auto& h : b.hits) into.hits.push_back(std::move(h));
}

Planner::Block Planner::textOp(const BuiltText& t, Argb colour) const {
  BubbleBlock tb = textPaintBlock(t, colour);
  return Block{std::move(tb.ops), {}, tb.w, tb.h};
}

Planner::Block Planner::metaRow(MetaPlace place, bool showTime) const {
  Block b;
  const bool edited = m_.editedAt.has_value();
  if ((!showTime && !edited) || in_.viewerId.empty()) return b;
  const Argb c = metaRowColor(in_, place, style_.theme);
  double x = 0;
  const double h = 13;
  auto badge = [&](BubbleIcon icon, const std::string& label, double size) {
    TextSpec s;
    s.size = size;
    s.weight = 600;
    s.lineHeight = 1.0;
    const BuiltText t = buildPlainText(label, s);
    const double w = 5 + 10 + 3 + t.width + 5;
    BubblePaintOp frame{.kind = BubblePaintOp::stroke, .rect = {x, 0, w, h}, .radii = {4, 4, 4, 4},
                        .colour = withOpacity(c, 0.45 * ((c >> 24) / 255.0)), .width = 1};
    b.ops.push_back(frame);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {x + 5, 1.5, 10, 10}, .colour = c, .iconKind = icon});
    Block tb = textOp(t, c);
    append(b, std::move(tb), x + 18, (h - t.height) / 2);
    x += w;
  };
  if (edited) {
    x += 4;
    badge(BubbleIcon::pencil, tr(style_, "Edited", "Szerkesztve"), 9);
    if (showTime) x += 4;
  }
  if (showTime) {
    TextSpec s;
    s.size = in_.carMode ? 13 : 10;
    s.weight = 400;
    s.lineHeight = 1.0;
    const BuiltText t = buildPlainText(formatMessageTime(m_.createdAt), s);
    Block tb = textOp(t, c);
    tb.ops[0].shadow = place == MetaPlace::onMedia;
    append(b, std::move(tb), x, (h - t.height) / 2);
    x += t.width;
    if (parseMessageDisplayText(m_.text).hadWebSearch) {
      x += 6;
      badge(BubbleIcon::globe, tr(style_, "Searching web", "Webes keresés"), 10);
    }
    if (auto r = receiptStateFor(in_)) {
      x += 4;
      b.ops.push_back({.kind = BubblePaintOp::receipt, .rect = {x, 1, receiptMarkWidth(*r), 11}, .receiptState = *r,
                       .light = metaReceiptLight(in_, place)});
      x += receiptMarkWidth(*r);
    }
  }
  b.w = x;
  b.h = h;
  return b;
}

Planner::Block Planner::senderName() const {
  Block b;
  if (!in_.showSenderName || !in_.senderName) return b;
  TextSpec s;
  s.size = 12;
  s.weight = 700;
  s.maxLines = 1;
  const Argb c = isCodeBubble(m_) ? kCodeHeader : senderNameColor(in_, style_.theme);
  const BuiltText t = buildPlainText(*in_.senderName, s);
  b = textOp(t, c);
  b.w = 2 + t.width + 2;
  shift(b, 2, 0);
  if (in_.senderIsBot) {
    const Argb bot = isCodeBubble(m_) ? kCodeHeader : in_.isSpeaking ? kBlack54 : in_.isMine ? mineMutedColor(in_) : style_.theme.tertiary;
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {b.w + 2, (t.height - 12) / 2, 12, 12}, .colour = bot, .iconKind = BubbleIcon::robot});
    b.w += 16;
  }
  b.h = t.height + 2;
  return b;
}

Planner::Block Planner::forwardedMark() const {
  Block b;
  if (!m_.forwarded || m_.deleted) return b;
  const Argb c = isCodeBubble(m_) ? kCodeHeader : forwardedMarkColor(in_, style_.theme);
  TextSpec s;
  s.size = 11;
  s.italic = true;
  s.weight = 400;
  const BuiltText t = buildPlainText("Forwarded", s);
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {2, (t.height - 12) / 2, 12, 12}, .colour = c, .iconKind = BubbleIcon::forward});
  Block tb = textOp(t, c);
  append(b, std::move(tb), 18, 0);
  b.w = 18 + t.width + 2;
  b.h = t.height + 2;
  return b;
}

// The quote's picture, none when the quote shows none. A reference names an address but carries
// no media keys: an encrypted quoted item opens only through the loaded message's own descriptor.
// Without it, an address that may serve an encrypted blob (an encrypted chat or message, or an
// ".enc" address) keeps the placeholder instead of being fetched as a picture.
std::optional<BubbleImageRequest> Planner::replyThumbRequest(const ReplyRef& r) const {
  const MediaInfo* quoted = in_.replyMessage && in_.replyMessage->media ? &*in_.replyMessage->media : nullptr;
  if (quoted && replyTypeHasThumb(r.type) && E2eMediaCrypto::needsE2eMediaFileDecrypt(*quoted)) {
    if (auto req = encryptedMediaRequest(*quoted, r.type == "video", 48)) return req;
    return BubbleImageRequest{r.thumbUrl.value_or(quoted->url), 48, 48, false};  // a pending send's own file
  }
  if (!replyHasDisplayableThumb(nullptr, r.thumbUrl, r.type)) return std::nullopt;
  MediaInfo address;
  address.url = *r.thumbUrl;
  const bool mayBeBlob = E2eMediaCrypto::needsE2eMediaFileDecrypt(address) ||
                         (!quoted && (in_.isE2eConversation || m_.encrypted) && !isPendingMediaUrl(*r.thumbUrl));
  if (mayBeBlob) return BubbleImageRequest{};
  return BubbleImageRequest{*r.thumbUrl, 48, 48, false};
}

Planner::Block Planner::replyQuote(double minWidth) const {
  Block b;
  const ReplyRef& r = *m_.replyTo;
  const bool own = in_.isMine;
  const Argb fill = own ? 0xFFB8D7F8 : 0xFFFFFFFF, bar = own ? 0xFF6BA3E8 : 0xFF2C6BED;
  const Argb nameC = own ? 0xFF1C1C1E : 0xFF2C6BED, previewC = own ? 0xFF1C1C1E : 0xFF636366;
  const double maxW = std::max(80.0, textMaxWidth(in_, width_));
  const std::optional<BubbleImageRequest> thumbRequest = r.type != "sticker" ? replyThumbRequest(r) : std::nullopt;
  const bool thumb = thumbRequest.has_value();
  const double inner = maxW - 20 - 3 - (thumb ? 32 : 0);
  TextSpec ns;
  ns.size = 13;
  ns.weight = 600;
  ns.maxLines = 1;
  ns.maxWidth = inner;
  const BuiltText name = buildPlainText(in_.replySenderName.value_or(tr(style_, "Message", "Üzenet")), ns);
  TextSpec ps = ns;
  ps.weight = style_.fontWeight;
  ps.lineHeight = 1.25;
  ps.maxLines = 2;
  double previewH = 0, previewW = 0;
  Block preview;
  if (r.type == "sticker" && r.thumbUrl) {
    preview.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, 20, 20}, .radii = {6, 6, 6, 6},
                           .imageRequest = {*r.thumbUrl, 40, 40, true}});
    previewH = previewW = 20;
  } else {
    const BuiltText p = buildPreviewText(r.preview, ps);
    preview = textOp(p, previewC);
    previewH = p.height;
    previewW = p.width;
  }
  const double contentW = std::max(name.width, previewW) + (thumb ? 32 : 0);
  const double w = std::max(minWidth, std::min(maxW, 3 + 10 + contentW + 10));
  const double h = 6 + name.height + previewH + 6;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = fill});
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 3, h}, .radii = {10, 0, 0, 10}, .colour = bar});
  append(b, textOp(name, nameC), 13, 6);
  append(b, std::move(preview), 13, 6 + name.height);
  if (thumb) {
    if (thumbRequest->source.empty())  // nothing here can open it: a placeholder tile
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {w - 10 - 24, 6, 24, 24}, .radii = {6, 6, 6, 6},
                       .colour = withOpacity(previewC, 0.18)});
    else
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = {w - 10 - 24, 6, 24, 24}, .radii = {6, 6, 6, 6},
                       .imageRequest = *thumbRequest});
    if (r.type == "video")
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {w - 10 - 24 + 7, 13, 10.08, 10.08}, .colour = withOpacity(0xFFFFFFFF, 0.7), .iconKind = BubbleIcon::play});
  }
  b.hits.push_back({BubbleHit::reply, {0, 0, w, h}, r.messageId});
  b.w = w;
  b.h = h + 6;
  return b;
}

Planner::Block Planner::textBody(Argb textColour, double maxW, bool expandMeta, double expandTo) {
  Block b;
  const bool meta = metaRowShown(in_);
  const std::string shown = parseMessageDisplayText(m_.text).displayText;
  if (shown.empty() && m_.encrypted) {
    TextSpec s = bubbleSpec();
    s.italic = true;
    s.maxWidth = maxW;
    return textOp(buildPlainText(tr(style_, "Could not decrypt this message", "Nem sikerült visszafejteni ezt az üzenetet"), s), textColour);
  }
  TextSpec s = bubbleSpec();
  s.maxWidth = maxW;
  const BuiltText t = buildMessageText(shown, s, bubbleLinkColor(in_, style_.theme));
  Block metaB = meta ? metaRow(MetaPlace::inBubble, in_.endsGroup) : Block{};
  const double pad = in_.isMine ? 14 : 8;
  // The meta row's reservation: it shares the last line when it fits there, else adds a line.
  double w = t.width, h = t.height;
  double metaX = 0, metaY = 0;
  if (meta && metaB.w > 0) {
    const double reserve = pad + metaB.w;
    if (t.lastLineWidth + reserve <= maxW) {
      w = std::max(w, t.lastLineWidth + reserve);
    } else {
      h += metaB.h + 2;
      w = std::max(w, reserve);
    }
  }
  const double collapseAt = s.size * 1.2 * 12;
  const bool overflow = t.height > collapseAt + 0.5;
  out_->collapsible = overflow;
  Block tb = textOp(t, textColour);
  double shownH = h;
  if (overflow && !expanded_) {
    tb.ops[0].clipHeight = collapseAt;
    shownH = collapseAt;
    std::erase_if(tb.ops, [&](const BubblePaintOp& op) {
      return op.kind == BubblePaintOp::emoji && op.rect.y + op.rect.h / 2 >= collapseAt;  // its line is cut
    });
  }
  for (const auto& link : t.links)
    for (const auto& rect : textRangeRects(t.layout.layout.get(), link.start, link.end, 0, 0))
      if (rect.y < shownH) tb.hits.push_back({BubbleHit::link, rect, link.url});
  append(b, std::move(tb), 0, 0);
  if (expandMeta) w = std::max(w, expandTo);
  if (overflow) {
    TextSpec ts;
    ts.size = 13;
    ts.weight = 700;
    const BuiltText toggle = buildPlainText(expanded_ ? tr(style_, "Show less", "Kevesebb") : tr(style_, "Read more", "Tovább"), ts);
    Block tg = textOp(toggle, bubbleLinkColor(in_, style_.theme));
    tg.hits.push_back({BubbleHit::toggle, {0, 0, toggle.width, toggle.height}, ""});
    append(b, std::move(tg), 0, shownH + 4);
    shownH += 4 + toggle.height;
    if (meta) shownH += metaB.h;
    metaX = w - metaB.w;
    metaY = shownH - metaB.h + 1;
  } else {
    metaX = w - metaB.w;
    metaY = h - metaB.h + 1;
  }
  if (meta) append(b, std::move(metaB), metaX, metaY);
  b.w = w;
  b.h = overflow && !expanded_ ? shownH : std::max(shownH, h);
  return b;
}

Planner::Block Planner::codeBody(double maxW, bool expandMeta, double expandTo) {
  Block b;
  const bool meta = metaRowShown(in_);
  const std::string code = m_.text.value_or("");
  const bool unreadable = code.find_first_not_of(" \t\n\r") == std::string::npos && m_.encrypted;
  const double reserve = unreadable ? 34 : 68;
  const double textW = std::max(maxW - reserve, 80.0);
  TextSpec s = bubbleSpec(-1, 700);
  s.monospace = true;
  s.lineHeight = 1.35;
  s.maxWidth = textW;
  BuiltText t;
  if (unreadable) {
    s.italic = true;
    t = buildPlainText(tr(style_, "Could not decrypt this message", "Nem sikerült visszafejteni ezt az üzenetet"), s);
  } else {
    std::vector<ColouredSpan> spans;
    for (const auto& tok : tokenizeShellCode(code))
      spans.push_back({tok.text, shellTokenColour(tok.kind), tok.kind == ShellCodeTokenKind::comment,
                       tok.kind == ShellCodeTokenKind::comment ? 500 : 700});
    if (spans.empty()) spans.push_back({code, kCodeText});
    t = buildColouredText(spans, s);
  }
  Block metaB = meta ? metaRow(MetaPlace::onMedia, in_.endsGroup) : Block{};
  const double pad = in_.isMine ? 14 : 8;
  double w = t.width + reserve - 4, h = t.height;
  if (meta && metaB.w > 0) {
    if (t.lastLineWidth + pad + metaB.w <= textW) w = std::max(w, t.lastLineWidth + pad + metaB.w);
    else h += metaB.h + 2;
  }
  if (expandMeta) w = std::max(w, expandTo);
  append(b, textOp(t, kCodeText), 0, 0);
  // Buttons overlap the padding: top-right corner 6 above and 8 right of the body's corner.
  double bx = w + 8 - 36;
  const std::string trimmed = code;
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {bx + 9, -6 + 9, 18, 18}, .colour = kCodeHeader, .iconKind = BubbleIcon::copy});
  b.hits.push_back({BubbleHit::copy, {bx, -6, 36, 36}, code});
  if (!unreadable) {
    bx -= 34;
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {bx + 9, -6 + 9, 18, 18}, .colour = kCodeHeader, .iconKind = BubbleIcon::download});
    b.hits.push_back({BubbleHit::download, {bx, -6, 36, 36}, code});
  }
  if (meta) append(b, std::move(metaB), w - metaB.w, h - metaB.h + 1);
  b.w = w;
  b.h = std::max(h, 30.0);
  return b;
}

Planner::Block Planner::imageTile(const Message& m, bool frameless, const CornerRadii& givenRadii, bool withCaption,
                                  double captionMaxW) {
  Block b;
  const bool video = m.type == "video";
  const CornerRadii radii = frameless ? givenRadii : CornerRadii{10, 10, 10, 10};
  const std::optional<double> cap = style_.compactThumbs ? std::optional<double>(style_.compactCap) : std::nullopt;
  const auto l = computeChatMediaThumbnailLayout(style_.compactThumbs, cap, m.media ? &*m.media : nullptr);
  const BubbleRect tile{0, 0, l.width, l.height};
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = tile, .radii = radii, .colour = video ? 0xFF1C1C1E : 0xFFD8D8DC});
  if (m.media) {
    const auto path = video ? chatListThumbPath(*m.media, true) : chatListThumbPath(*m.media, false);
    const int dw = chatNetworkDecodeWidth(l.width, l.height, style_.devicePixelRatio);
    if (sealedMedia(*m.media)) {
      if (!video)
        b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {l.width / 2 - 16, l.height / 2 - 16, 32, 32},
                         .colour = 0xFF8E8E93, .iconKind = BubbleIcon::album});
    } else if (auto req = encryptedMediaRequest(*m.media, video, dw)) {
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .radii = radii, .imageRequest = *req});
      out_->images.push_back(*req);
    } else if (path && !isPendingMediaUrl(*path) && !isPendingMediaUrl(m.media->url)) {
      BubbleImageRequest req{*path, dw, 0, false};
      b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .radii = radii, .imageRequest = req});
      out_->images.push_back(req);
    }
    if (video && (m.media->thumbUrl || !m.media->url.empty())) {
      const auto play = chatVideoPlayOverlayStyle(style_.compactThumbs, *m.media);
      const double d = play.iconSize + 2 * play.inset;
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {(l.width - d) / 2, (l.height - d) / 2, d, d},
                       .radii = {d / 2, d / 2, d / 2, d / 2}, .colour = withOpacity(0xFF000000, 0.55)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {(l.width - play.iconSize) / 2, (l.height - play.iconSize) / 2, play.iconSize, play.iconSize},
                       .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::play});
    }
    if (video && (m.media->thumbUrl || !m.media->url.empty())) {
      Block bar = videoBadgeRow(*m.media);
      const double bh = bar.h;
      append(b, std::move(bar), 6, l.height - 6 - bh);
    }
    if (!video && m.media->hasHqOriginal()) {
      Block hq = knockoutBadge("HQ");
      const double hh = hq.h;
      append(b, std::move(hq), 6, l.height - 6 - hh);
    }
    // An own picture or video still going up: its upload's progress in the corner.
    if (m.pending && !m.failed && (in_.isMine || video)) append(b, pendingUpload(tile), 0, 0);
  } else {
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {l.width / 2 - 16, l.height / 2 - 16, 32, 32},
                     .colour = 0xFF8E8E93, .iconKind = video ? BubbleIcon::play : BubbleIcon::album});
  }
  const auto frame = mediaFrameBorder(frameless ? std::optional<Argb>(bubbleFillColor(in_)) : std::nullopt, in_.carMode, style_.outline);
  b.ops.push_back({.kind = BubblePaintOp::stroke, .rect = tile, .radii = radii, .colour = frame.colour, .width = frame.width});
  b.hits.push_back({BubbleHit::media, tile, m.id});
  b.w = l.width;
  b.h = l.height;
  // The caption: images always; videos too, so a captioned video is not shown without its text.
  const std::string caption = parseMessageDisplayText(m.text).displayText;
  if (withCaption && !caption.empty()) {
    TextSpec s = bubbleSpec();
    s.maxWidth = std::min(captionMaxW, l.width);
    const BuiltText t = buildMessageText(caption, s, in_.isMine ? 0xFFD4E8FF : style_.theme.primary);
    Block cb = textOp(t, in_.isMine ? 0xFFFFFFFF : kBlack87);
    for (const auto& link : t.links)
      for (const auto& rect : textRangeRects(t.layout.layout.get(), link.start, link.end, 0, 0))
        cb.hits.push_back({BubbleHit::link, rect, link.url});
    append(b, std::move(cb), 0, l.height + 4);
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
  b.w = t.width + 10;
  b.h = t.height + 4;
  auto layout = t.layout;
  auto paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
      [layout](cairo_t* c, const BubbleRect& r) {
        cairo_push_group(c);
        bubbleRoundedRect(c, r, {4, 4, 4, 4});
        cairo_set_source_rgba(c, 1, 1, 1, 0.92);
        cairo_fill(c);
        cairo_set_operator(c, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_rgba(c, 0, 0, 0, 1);
        cairo_move_to(c, r.x + 5, r.y + 2);
        pango_cairo_show_layout(c, layout.layout.get());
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
  const double w = 62, h = 26;
  BubblePaintOp op{.kind = BubblePaintOp::card, .rect = {tile.x + tile.w - 8 - w, tile.y + tile.h - 8 - h, w, h}};
  op.cardKind = BubbleCard::pendingUpload;
  b.ops.push_back(std::move(op));
  return b;
}

Planner::Block Planner::mosaic() {
  Block b;
  const auto& members = in_.mosaicMessages;
  const auto size = mosaicBoxSize(static_cast<int>(members.size()), width_, style_.compactThumbs, in_.carMode);
  const auto radii = bubbleRadii(in_);
  const auto rects = mosaicTileRects(static_cast<int>(members.size()), style_.devicePixelRatio, size.height, size.width);
  b.ops.push_back({.kind = BubblePaintOp::clipPush, .rect = {0, 0, size.width, size.height}, .radii = radii});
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
      } else if (auto req = encryptedMediaRequest(*mm.media, video, dw)) {
        b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .imageRequest = *req});
        out_->images.push_back(*req);
      } else if (auto path = chatListThumbPath(*mm.media, video); path && !isPendingMediaUrl(*path)) {
        BubbleImageRequest req{*path, dw, 0, false};
        b.ops.push_back({.kind = BubblePaintOp::image, .rect = tile, .imageRequest = req});
        out_->images.push_back(req);
      }
    }
    if (video) {
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {tile.x + tile.w / 2 - 16, tile.y + tile.h / 2 - 16, 32, 32},
                       .radii = {16, 16, 16, 16}, .colour = withOpacity(0xFF000000, 0.55)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {tile.x + tile.w / 2 - 10, tile.y + tile.h / 2 - 10, 20, 20},
                       .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::play});
      if (mm.media) {
        Block bar = videoBadgeRow(*mm.media);
        if (bar.w > 0 && bar.w + 12 <= tile.w) {
          const double bh = bar.h;
          append(b, std::move(bar), tile.x + 6, tile.y + tile.h - 6 - bh);
        }
      }
    }
    b.hits.push_back({BubbleHit::tile, tile, mm.id, static_cast<int>(k)});
  }
  b.ops.push_back({.kind = BubblePaintOp::clipPop});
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
    out_->images.push_back(req);
    b.w = b.h = size;
  } else {
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 140, 140}, .radii = {14, 14, 14, 14}, .colour = 0x22000000});
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {54, 54, 32, 32}, .colour = 0xFF8E8E93, .iconKind = BubbleIcon::sparkle});
    b.w = b.h = 140;
  }
  return b;
}

Planner::Block Planner::emojiCells() const {
  Block b;
  std::vector<EmojiCell> cells;
  if (m_.type == "emoji") {
    if (!m_.emoji) return b;  // takes no space
    cells.push_back({.animated = true, .emojiId = m_.emoji->id, .key = "frameless-" + m_.emoji->id + "-" + m_.id + "-0"});
  } else {
    cells = emojiOnlyCellsForText(m_.text.value_or(""), m_.id);
  }
  const double maxW = std::max(51.0, bubbleMaxWidth(in_, width_));
  const int perLine = std::max(1, static_cast<int>((maxW + 4) / 55));
  const int n = static_cast<int>(cells.size());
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
    const double x0 = in_.isMine ? b.w - lineW : 0;
    const double x = x0 + col * 55.0, y = line * 55.0;
    if (cells[i].animated) {
      b.ops.push_back(emojiPaintOp(cells[i].emojiId, cells[i].key, {x, y, 51, 51}));
      continue;
    }
    const BuiltText t = buildPlainText(cells[i].glyph, s);
    Block g = textOp(t, 0xFF000000);
    append(b, std::move(g), x + (51 - t.width) / 2, y + (51 - t.height) / 2);
  }
  return b;
}

Planner::Block Planner::location(bool frameless, const CornerRadii& givenRadii) {
  Block b;
  const LocationInfo* loc = m_.location ? &*m_.location : nullptr;
  const double w = frameless ? 182 : 240, h = frameless ? 160 : 140;
  const CornerRadii radii = frameless ? givenRadii : CornerRadii{10, 10, 10, 10};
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
  const bool active = loc && loc->isLiveActive();
  const bool mine = in_.isMine || (!in_.viewerId.empty() && m_.senderId == in_.viewerId);
  Block stopBlock;  // the stop control of the user's own running share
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
    const double trailingW = stop.w > 0 || meta.w > 0 ? stop.w + (stop.w > 0 && meta.w > 0 ? 8 : 0) + meta.w : 15;
    TextSpec s;
    s.size = 13;
    s.weight = 600;
    s.maxLines = 1;
    s.maxWidth = std::max(20.0, w - 8 - 15 - 6 - 8 - trailingW - 8);
    const BuiltText t = buildPlainText(label, s);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {8, h - 8 - 15, 15, 15}, .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::pin});
    append(b, textOp(t, 0xFFFFFFFF), 8 + 15 + 6, h - 8 - t.height);
    const double mw = meta.w;
    if (meta.w > 0) {
      const double mh = meta.h;
      append(b, std::move(meta), w - 8 - mw, h - 8 - 7.5 - mh / 2);
    }
    if (stop.w > 0) {
      const double sw = stop.w, sh = stop.h;
      append(stopBlock, std::move(stop), w - 8 - mw - (mw > 0 ? 8 : 0) - sw, h - 8 - sh);
    }
    if (mw <= 0 && stopBlock.ops.empty())
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {w - 8 - 15, h - 8 - 15, 15, 15}, .colour = withOpacity(0xFFFFFFFF, 0.9), .iconKind = BubbleIcon::expand});
    if (live && !active) {
      TextSpec bs;
      bs.size = 8;
      bs.weight = 700;
      const BuiltText e = buildPlainText(tr(style_, "ENDED", "VÉGE"), bs);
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
    s.maxWidth = w - 18;
    const BuiltText t = buildPlainText(label, s);
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, h + 6 + (t.height - 14) / 2, 14, 14}, .colour = bubbleTextColor(in_), .iconKind = BubbleIcon::pin});
    append(b, textOp(t, bubbleTextColor(in_)), 18, h + 6);
    b.w = w;
    b.h = h + 6 + t.height;
  }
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
  b.hits.push_back({BubbleHit::liveStop, {0, 0, b.w, b.h}, sessionId});
  return b;
}

Planner::Block Planner::contact() const {
  Block b;
  const ContactInfo& c = *m_.contact;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 32, 32}, .radii = {16, 16, 16, 16}, .colour = 0xFF5CCBB4});
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {7, 7, 18, 18}, .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::person});
  const Argb tc = bubbleTextColor(in_);
  TextSpec ns = bubbleSpec(-1, 700);
  ns.maxWidth = textMaxWidth(in_, width_) - 40;
  ns.maxLines = 1;
  const BuiltText name = buildPlainText(c.name, ns);
  append(b, textOp(name, tc), 40, (32 - name.height) / 2);
  double y = 32, w = 40 + name.width;
  TextSpec ls = bubbleSpec(13);
  ls.maxWidth = textMaxWidth(in_, width_);
  auto line = [&](const std::string& s, double gap) {
    const BuiltText t = buildPlainText(s, ls);
    y += gap;
    append(b, textOp(t, tc), 0, y);
    y += t.height;
    w = std::max(w, t.width);
  };
  for (const auto& p : c.phones) line(p, 4);
  for (const auto& e : c.emails) line(e, 2);
  b.w = w;
  b.h = y;
  return b;
}

Planner::Block Planner::fileRow(Argb) const {
  Block b;
  if (!m_.media) {
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 240, 56}, .radii = {10, 10, 10, 10}, .colour = 0x22000000});
    b.w = 240;
    b.h = 56;
    return b;
  }
  // The generic row: an icon tile, then the name over the size.
  const bool dark = ownDark();
  const double tile = 8 + 22 + 8;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, tile, tile}, .radii = {8, 8, 8, 8},
                   .colour = dark ? withOpacity(0xFFFFFFFF, 0.22) : style_.theme.primary});
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {8, 8, 22, 22}, .colour = 0xFFFFFFFF,
                   .iconKind = isTextMedia(*m_.media) ? BubbleIcon::copy : BubbleIcon::file});
  TextSpec s = bubbleSpec(14, 500);
  s.maxWidth = std::max(60.0, textMaxWidth(in_, width_) - tile - 8);
  s.maxLines = 1;
  std::string name = m_.media->name.value_or("");
  const BuiltText t = buildPlainText(name.empty() ? tr(style_, "File", "Fájl") : name, s);
  append(b, textOp(t, dark ? 0xFFFFFFFF : kBlack87), tile + 8, 1);
  TextSpec ss = bubbleSpec(11, 400);
  const BuiltText st = buildPlainText(fileAttachmentSizeLabel(m_.media->size), ss);
  append(b, textOp(st, dark ? withOpacity(0xFFFFFFFF, 0.7) : style_.theme.onSurfaceVariant), tile + 8, 3 + t.height);
  b.w = tile + 8 + std::max(t.width, st.width);
  b.h = std::max(tile, 3 + t.height + st.height);
  BubbleHit open{.kind = BubbleHit::media, .rect = {0, 0, b.w, b.h}, .value = m_.id, .ink = {-4, -4, b.w + 8, b.h + 8},
                 .inkRadii = CornerRadii{10, 10, 10, 10}};
  open.holdToPeek = isTextMedia(*m_.media);
  b.hits.push_back(std::move(open));
  return b;
}

// The player row is a card (its progress changes while the plan stays); the file name above and
// the transcript and translation below are plain text.
Planner::Block Planner::audioRow(double maxW, bool showFileName, bool bare) const {
  Block b;
  const bool dark = ownDark();
  const double w = audioPlayerFitWidth(maxW);
  const Argb body = dark ? withOpacity(0xFFFFFFFF, 0.92) : 0xFF1C1C1E;
  double y = 0;
  if (showFileName && m_.media) {
    if (auto name = audioAttachmentFileName(*m_.media)) {
      TextSpec s = bubbleSpec(12, 600);
      s.maxWidth = w;
      s.maxLines = 1;
      const BuiltText t = buildPlainText(*name, s);
      append(b, textOp(t, withOpacity(body, 0.72)), 0, 0);
      y += t.height + 6;
    }
  }
  BubblePaintOp player{.kind = BubblePaintOp::card, .rect = {0, y, w, 40}};
  player.cardKind = BubbleCard::audio;
  player.bare = bare;
  b.ops.push_back(player);
  b.hits.push_back({BubbleHit::card, {0, y, 40, 40}, m_.id, static_cast<int>(BubbleCardPart::play)});
  b.hits.push_back({BubbleHit::card, {44, y + 9, 22, 22}, m_.id, static_cast<int>(BubbleCardPart::save)});
  const double wave = audioWaveformWidth(w);
  if (wave > 0) b.hits.push_back({BubbleHit::card, {72, y + 5, wave, 30}, m_.id, static_cast<int>(BubbleCardPart::wave)});
  y += 40;
  TextSpec ts = bubbleSpec(14, 400);
  ts.maxWidth = w;
  if (m_.transcript) {
    const std::string text = trimmedText(*m_.transcript);
    if (!text.empty()) {
      const BuiltText t = buildPlainText(text, ts);
      append(b, textOp(t, body), 0, y + 8);
      y += 8 + t.height;
    }
  }
  if (auto translation = shownTranslation(m_)) {
    const std::string& text = *translation;
    y += 8;
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, y, w, 1}, .colour = dark ? withOpacity(0xFFFFFFFF, 0.25) : 0x1F000000});
    y += 1 + 8;
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, y, 13, 13}, .colour = withOpacity(body, 0.6), .iconKind = BubbleIcon::translate});
    TextSpec ls = bubbleSpec(11, 600);
    const BuiltText label = buildPlainText(tr(style_, "Translated", "Lefordítva"), ls);
    append(b, textOp(label, withOpacity(body, 0.6)), 17, y);
    y += std::max(13.0, label.height) + 3;
    const BuiltText t = buildPlainText(text, ts);
    append(b, textOp(t, in_.isMine ? 0xFFFFE894 : 0xFFDBB84A), 0, y);
    y += t.height;
  }
  b.w = w;
  b.h = y;
  return b;
}

// A4 portrait: 148 wide, 148 * 297 / 210 high; the page itself is a card (it renders later).
Planner::Block Planner::pdfPreview() const {
  Block b;
  const bool dark = ownDark();
  const double pageH = 148.0 * 297.0 / 210.0;
  BubblePaintOp page{.kind = BubblePaintOp::card, .rect = {0, 0, 148, pageH}, .radii = {10, 10, 10, 10}};
  page.cardKind = BubbleCard::pdfPage;
  b.ops.push_back(page);
  TextSpec ns = bubbleSpec(13, 600);
  ns.maxWidth = 148;
  ns.maxLines = 2;
  const std::string name = m_.media->name.value_or("");
  const BuiltText t = buildPlainText(name.empty() ? "PDF" : name, ns);
  append(b, textOp(t, dark ? 0xFFFFFFFF : kBlack87), 0, pageH + 8);
  double y = pageH + 8 + t.height;
  if (m_.media->size) {
    TextSpec ss = bubbleSpec(11, 400);
    const BuiltText st = buildPlainText(fileAttachmentSizeLabel(m_.media->size), ss);
    append(b, textOp(st, dark ? withOpacity(0xFFFFFFFF, 0.7) : style_.theme.onSurfaceVariant), 0, y + 2);
    y += 2 + st.height;
  }
  b.hits.push_back({BubbleHit::media, {0, 0, 148, y}, m_.id});
  b.w = 148;
  b.h = y;
  return b;
}

Planner::Block Planner::apkCard() const {
  Block b;
  const MediaInfo& media = *m_.media;
  const Argb ink = 0xFF1A1430;
  BubblePaintOp icon{.kind = BubblePaintOp::card, .rect = {0, 0, 48, 48}, .radii = {14, 14, 14, 14}};
  icon.cardKind = BubbleCard::apkIcon;
  b.ops.push_back(icon);
  const double cx = 58, cw = 236 - cx;
  double y = 0;
  auto line = [&](const std::string& text, double size, int weight, Argb colour) {
    TextSpec s = bubbleSpec(size, weight);
    s.maxWidth = cw;
    s.maxLines = 1;
    const BuiltText t = buildPlainText(text, s);
    append(b, textOp(t, colour), cx, y);
    y += t.height;
  };
  line(apkDisplayAppName(media), 14, 700, ink);
  if (auto file = apkDisplayFileName(media)) line(*file, 11, 400, withOpacity(ink, 0.7));
  std::string detail;
  auto part = [&](const std::string& p) {
    if (p.empty()) return;
    if (!detail.empty()) detail += " · ";
    detail += p;
  };
  part(apkDisplayVersion(media).value_or(""));
  part("APK");
  part(fileAttachmentSizeLabel(media.size));
  line(detail, 11, 400, withOpacity(ink, 0.7));
  y += 2;
  BubblePaintOp track{.kind = BubblePaintOp::card, .rect = {cx, y, cw, 11}};
  track.cardKind = BubbleCard::apkTrack;
  b.ops.push_back(track);
  y += 11;
  b.w = 236;
  b.h = std::max(48.0, y);
  b.hits.push_back({BubbleHit::card, {0, 0, 236, b.h}, m_.id, static_cast<int>(BubbleCardPart::open)});
  return b;
}

// A diagnostic capture: the labels come from its header line once read (the card then plans
// again), until then from the file name and the media fields. The button is a card: it shows
// the save in progress.
Planner::Block Planner::mdxCard() const {
  Block b;
  const MediaInfo& media = *m_.media;
  const bool dark = ownDark();
  const Argb ink = dark ? 0xFFFFFFFF : 0xFF000000;
  const Argb secondary = withOpacity(ink, 0.72);
  const std::optional<MdxChatMeta> header = MdxHeaderCache::instance().get(media);
  const std::string extension = header ? header->extension : mdxExtensionLabel(media);
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 40, 40}, .radii = {12, 12, 12, 12},
                   .colour = dark ? withOpacity(0xFFFFFFFF, 0.18) : 0xFFEDE9FF});
  TextSpec es = bubbleSpec(10, 800);
  es.maxWidth = 40;
  es.maxLines = 1;
  const BuiltText ext = buildPlainText(extension, es);
  append(b, textOp(ext, ink), std::max(0.0, (40 - ext.width) / 2), std::max(0.0, (40 - ext.height) / 2));
  const double cx = 50, cw = 236 - cx;
  double y = 0;
  auto line = [&](const std::string& text, double size, int weight, Argb colour, int maxLines) {
    TextSpec s = bubbleSpec(size, weight);
    s.maxWidth = cw;
    s.maxLines = maxLines;
    const BuiltText t = buildPlainText(text, s);
    append(b, textOp(t, colour), cx, y);
    y += t.height;
  };
  line(mdxDisplayAppName(media, header), 14, 700, ink, 2);
  std::string details;
  for (const auto& d : mdxDisplayDeviceDetails(media, header)) details += (details.empty() ? "" : " · ") + d;
  if (!details.empty()) line(details, 12, 400, secondary, 2);
  std::string kind = extension;
  if (const std::string size = fileAttachmentSizeLabel(media.size); !size.empty()) kind += " · " + size;
  line(kind, 11, 400, secondary, 1);
  y = std::max(40.0, y) + 8;
  // The button's label travels in the card op, so the host can dim it while saving.
  BubblePaintOp button{.kind = BubblePaintOp::card, .rect = {0, y, 236, 36}, .radii = {14, 14, 14, 14}, .colour = ink};
  button.cardKind = BubbleCard::mdxButton;
  TextSpec ls = bubbleSpec(14, 700);
  ls.maxLines = 1;
  button.layout = buildPlainText(tr(style_, "Download", "Letöltés"), ls).layout;
  b.ops.push_back(std::move(button));
  b.hits.push_back({BubbleHit::card, {0, y, 236, 36}, m_.id, static_cast<int>(BubbleCardPart::download)});
  b.w = 236;
  b.h = y + 36;
  return b;
}

// The closed book: its cover text is read from the file later, so the whole book is a card.
Planner::Block Planner::epubBook() const {
  Block b;
  BubblePaintOp book{.kind = BubblePaintOp::card, .rect = {0, 0, 156, 200}};
  book.cardKind = BubbleCard::epubBook;
  b.ops.push_back(book);
  // The ripple of a tap takes the cover's shape (2 px corners at the spine, 10 px at the edge).
  b.hits.push_back({.kind = BubbleHit::media, .rect = {0, 0, 149, 200}, .value = m_.id, .ink = {0, 0, 149, 200},
                    .inkRadii = CornerRadii{2, 10, 10, 2}});
  b.w = 156;
  b.h = 200;
  return b;
}

Planner::Block Planner::albumCard() const {
  Block b;
  if (m_.isEmptyGalleryAlbum()) return b;
  const auto& a = *m_.galleryAlbum;
  if (const auto* hook = bubbleAlbumCardHook(); hook && hook->paint) {
    BubblePaintOp op{.kind = BubblePaintOp::custom, .rect = {0, 0, hook->width, hook->height}};
    op.paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
        [paint = hook->paint, a](cairo_t* cr, const BubbleRect& r) { paint(cr, r, a); });
    b.ops.push_back(std::move(op));
    b.hits.push_back({BubbleHit::media, {0, 0, hook->width, hook->height}, m_.id});
    b.w = hook->width;
    b.h = hook->height;
    return b;
  }
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 220, 140}, .radii = bubbleRadii(in_), .colour = 0xFFEDE9FF});
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {94, 34, 32, 32}, .colour = style_.theme.primary, .iconKind = BubbleIcon::album});
  TextSpec s = bubbleSpec(14, 600);
  s.maxWidth = 200;
  s.maxLines = 1;
  const BuiltText t = buildPlainText(a.title.empty() ? "Album" : a.title, s);
  append(b, textOp(t, 0xFF1A1430), 10, 84);
  b.hits.push_back({BubbleHit::media, {0, 0, 220, 140}, m_.id});
  b.w = 220;
  b.h = 140;
  return b;
}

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
      const double y0 = b.h + 6;
      b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, y0, std::max(b.w, 120.0), 1}, .colour = withOpacity(textColour, 0.18)});
      b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, y0 + 7, 13, 13}, .colour = withOpacity(textColour, 0.6), .iconKind = BubbleIcon::translate});
      TextSpec ls;
      ls.size = 11;
      ls.weight = 600;
      const BuiltText label = buildPlainText(this->style_.hungarian ? "Lefordítva" : "Translated", ls);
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

Planner::Block Planner::reactions() {
  Block b;
  if (m_.deleted || m_.reactions.empty()) return b;
  const auto summary = m_.reactionSummary(in_.viewerId);
  if (summary.empty()) return b;
  TextSpec es;
  es.size = 15;
  es.lineHeight = 1.0;
  es.weight = 400;
  TextSpec cs;
  cs.size = 11;
  cs.weight = 700;
  cs.lineHeight = 1.0;
  double x = 5;
  std::vector<Block> entries;
  for (const auto& e : summary) {
    Block entry;
    const BuiltText g = buildPlainText(e.emoji, es);
    const double sc = std::min(1.0, 16 / std::max(g.width, g.height));
    Block gb = textOp(g, 0xFF000000);
    gb.ops[0].rect.w *= sc;  // the painter scales text whose rect is narrower than the layout
    gb.ops[0].rect.h *= sc;
    append(entry, std::move(gb), (16 - g.width * sc) / 2, (16 - g.height * sc) / 2);
    double w = 16;
    if (e.count > 1) {
      const BuiltText c = buildPlainText(std::to_string(e.count), cs);
      append(entry, textOp(c, 0xFF3C3C43), 19, (16 - c.height) / 2);
      w += 3 + c.width;
    }
    entry.hits.push_back({BubbleHit::reaction, {0, -2, w, 20}, e.emoji});
    append(b, std::move(entry), x, 2);
    x += w + 3;
  }
  const double w = x - 3 + 5, h = 20;
  b.ops.insert(b.ops.begin(), {.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = 0xFFC7C7CC});
  b.ops.insert(b.ops.begin() + 1, {.kind = BubblePaintOp::stroke, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = 0xFFFFFFFF, .width = 0.65});
  for (auto& hit : b.hits) hit.ink = {0, 0, w, h};
  b.w = w;
  b.h = h;
  return b;
}

void Planner::placeRow(Block&& body, const Insets& margin, bool withEffectMark, bool centred) {
  const double x = centred ? (width_ - body.w) / 2
                   : in_.isMine ? width_ - margin.right - body.w
                                : margin.left;
  const double y = margin.top;
  out_->bubble = {x, y, body.w, body.h};
  if (in_.highlighted) {
    out_->ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, width_, margin.top + body.h + margin.bottom},
                         .colour = withOpacity(style_.theme.primary, 0.10)});
  }
  shift(body, x, y);
  for (auto& op : body.ops) out_->ops.push_back(std::move(op));
  for (auto& h : body.hits) out_->hits.push_back(std::move(h));
  if (withEffectMark && hasBubbleEffectMark(m_)) {
    const auto place = effectMarkPlacement(body.h, style_.fontSize);
    const double mx = in_.isMine ? x - 3 - 12 : x + body.w + 3;
    const double my = place.centred ? y + (body.h - 12) / 2 : y + body.h - place.bottomInset - 12;
    out_->ops.push_back({.kind = BubblePaintOp::icon, .rect = {mx, my, 12, 12}, .colour = 0xFFFFC107, .iconKind = BubbleIcon::sparkle});
  }
  out_->width = width_;
  out_->height = margin.top + body.h + margin.bottom;
}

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
    if (b.h <= 0 && b.ops.empty()) return;
    const double bw = b.w, bh = b.h;
    append(col, std::move(b), 0, y);
    y += bh;
    w = std::max(w, bw);
  };
  if (m_.type != "sticker" || !reply) {
    push(senderName());
  }
  Block quote = reply ? replyQuote(0) : Block{};
  const double quoteW = quote.w;
  push(std::move(quote));
  if (!(m_.type == "sticker" && reply)) push(forwardedMark());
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
      w = std::max({w, meta.w + 4, slot});
      const double mw = meta.w, mh = meta.h;
      append(col, std::move(meta), w - mw - 2, y + 2 + 1);
      y += 2 + mh;
    }
  }
  if (reply) w = std::max(w, quoteW);
  w = std::min(w, maxBubble - 2 * kBubblePadH);
  Block bubble;
  const double bw = isCarFullWidthBubble(in_) ? width_ - 20 : w + 2 * kBubblePadH;
  const double bh = y + 2 * kBubblePadV;
  const CornerRadii radii = bubbleRadii(in_);
  bubble.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, bw, bh}, .radii = radii, .colour = fill});
  if (code) {
    bubble.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {0.5, 0.5, bw - 1, bh - 1}, .radii = radii, .colour = kCodeOutline, .width = 1});
  } else if (auto side = style_.outline.borderSide()) {
    bubble.ops.push_back({.kind = BubblePaintOp::stroke, .rect = {side->width / 2, side->width / 2, bw - side->width, bh - side->width},
                          .radii = radii, .colour = side->colour, .width = side->width});
  }
  bubble.hits.push_back({BubbleHit::bubble, {0, 0, bw, bh}, m_.id});
  append(bubble, std::move(col), kBubblePadH, kBubblePadV);
  bubble.w = bw;
  bubble.h = bh;
  Block strip = reactions();
  if (strip.w > 0) {
    const double sx = in_.isMine ? 2 : bw - 2 - strip.w;
    append(bubble, std::move(strip), sx, bh + kReactionOverlap - 20);
    bubble.h = bh + kReactionOverlap;
  }
  placeRow(std::move(bubble), bubbleMargin(in_), true, isCarFullWidthBubble(in_));
  out_->bubble.h = bh;
}

void Planner::frameless() {
  const std::string& t = m_.type;
  const bool book = bubbleDispatchFor(m_) == BubbleDispatch::epubBook;
  const bool glyph = t == "text" || t == "sticker" || t == "emoji" || book;
  Block body;
  if (book) {
    // Name, reply quote and forwarded mark stand above the book, as in a bubble.
    double y = 0;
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
  if (in_.isSpeaking && glyph && !book) {
    shift(body, kBubblePadH, kBubblePadV);
    body.ops.insert(body.ops.begin(), {.kind = BubblePaintOp::fill, .rect = {0, 0, body.w + 2 * kBubblePadH, body.h + 2 * kBubblePadV},
                                       .radii = bubbleRadii(in_), .colour = 0xFFFFE082});
    body.w += 2 * kBubblePadH;
    body.h += 2 * kBubblePadV;
  }
  body.hits.insert(body.hits.begin(), {BubbleHit::bubble, {0, 0, body.w, body.h}, m_.id});
  const double contentH = body.h;
  Block strip = reactions();
  if (glyph) {
    if (book && strip.w > 0) {
      // A book's reactions overlap its lower edge, as on a bubble; the meta row follows below.
      const double sx = in_.isMine ? 2 : body.w - 2 - strip.w;
      append(body, std::move(strip), std::max(0.0, sx), body.h + kReactionOverlap - 20);
      body.h += kReactionOverlap;
      strip = Block{};
    }
    // Meta under the content, gathered at the end; reactions below it for stickers and emoji.
    if (in_.endsGroup) {
      Block meta = metaRow(MetaPlace::outsideBubble, true);
      const double inset = t == "sticker" ? 0 : kBubblePadH;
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
    const bool uploading = m_.pending && !m_.failed;
    if (t != "location" && !uploading) {  // a location puts it into its footer
      Block meta = metaRow(MetaPlace::onMedia, in_.endsGroup);
      const double mw = meta.w, mh = meta.h;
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
    s.maxWidth = std::max(40.0, maxBubble - 20);
    const BuiltText t = buildMessageText(shown, s, bubbleLinkColor(in_, style_.theme));
    Block text;
    Block tb = textOp(t, bubbleTextColor(in_));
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
      it.block.ops.insert(it.block.ops.begin(), frame.begin(), frame.end());
      it.block.hits.insert(it.block.hits.begin(), {BubbleHit::bubble, {0, 0, w, h}, m_.id});
      it.block.w = w;
    }
    const double x = in_.isMine && !reply ? hw - it.block.w : 0;
    const double bh = it.block.h;
    append(header, std::move(it.block), x, hy);
    hy += bh + it.below;
  }
  header.w = hw;
  header.h = hy;

  Block cards;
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
  auto place = [&](Block&& b, double x, double at) {
    top = top < 0 ? at : top;
    bottom = at + b.h;
    left = std::min(left, x);
    right = std::max(right, x + b.w);
    shift(b, x, at);
    for (auto& op : b.ops) out_->ops.push_back(std::move(op));
    for (auto& h : b.hits) out_->hits.push_back(std::move(h));
  };
  if (in_.highlighted) out_->ops.push_back({.kind = BubblePaintOp::fill, .colour = withOpacity(style_.theme.primary, 0.10)});
  const std::size_t highlightOp = out_->ops.size() - (in_.highlighted ? 1 : 0);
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
  if (top < 0) top = 0, left = 0, right = 0;
  out_->bubble = {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  out_->hits[bubbleHit].rect = out_->bubble;
  if (in_.highlighted) out_->ops[highlightOp].rect = {0, 0, width_, y};
  out_->width = width_;
  out_->height = y;
}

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
    const double x = at.x / double(PANGO_SCALE), y = at.y / double(PANGO_SCALE), h = at.height / double(PANGO_SCALE);
    if (y >= t.height) continue;  // past an ellipsis
    b.ops.push_back(emojiPaintOp(e.id, e.key, {x + 1, y + (h - kInlineEmojiSize) / 2, kInlineEmojiSize, kInlineEmojiSize}));
    b.ops.back().emojiStill = e.still;
  }
  b.w = t.width;
  b.h = t.height;
  return b;
}

std::shared_ptr<const BubbleLayout> layoutBubble(const BubbleRowInput& in, double width, const BubbleStyle& style,
                                                 bool expanded, const BubblePreviewPlanner* previews) {
  const std::function<std::shared_ptr<BubbleLayout>()> build = [&] {
    if (!in.message) throw std::invalid_argument("no message");
    return Planner(in, width, style, expanded, previews).run();
  };
  const std::function<std::shared_ptr<BubbleLayout>()> fallback = [&] { return fallbackLayout(in, width); };
  return guardChatRender<std::shared_ptr<BubbleLayout>>("MessageBubble.layout", build, fallback);
}

}  // namespace vantrel
