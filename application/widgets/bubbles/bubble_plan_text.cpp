// The planner's text parts: sender name, forwarded mark, reply quote, text and code bodies, the
// meta row and the reactions strip.
#include <algorithm>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/bubbles/receipt_mark.h"
#include "application/core/chat/bubbles/shell_code.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/shell/time_format.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/widgets/bubbles/bubble_planner.h"

namespace vantrel::bubble_plan {

// Builds the row from left to right, with x as the running position and, at the end, the row's
// width. The height is fixed at 13, which the text bodies use to place it.
Planner::Block Planner::metaRow(MetaPlace place, bool showTime) const {
  Block b;
  const bool edited = m_.editedAt.has_value();
  // An empty block has a width of 0, which callers test to tell whether there is a row. An edited
  // message keeps its badge even when the time is not due.
  if ((!showTime && !edited) || in_.viewerId.empty()) return b;
  const Argb c = metaRowColor(in_, place, style_.theme);
  double x = 0;
  const double h = 13;
  // The lambda captures x by reference: it draws at the current position and moves x past the
  // badge itself. A label 30 wide gives 5 + 10 + 3 + 30 + 5 = 53, with its text starting at 18.
  auto badge = [&](BubbleIcon icon, const std::string& label, double size) {
    TextSpec s;
    s.size = size;
    s.weight = 600;
    s.lineHeight = 1.0;
    const BuiltText t = buildPlainText(label, s);
    const double w = 5 + 10 + 3 + t.width + 5;
    // The outline's opacity is multiplied by the text colour's own alpha, so it fades along with a
    // translucent colour. At half alpha it comes to about 0.23.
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
    // Set while the text is still the first op of its own block; after append it could no longer
    // be reached by this index.
    tb.ops[0].shadow = place == MetaPlace::onMedia;
    append(b, std::move(tb), x, (h - t.height) / 2);
    x += t.width;
    // The web search mark and the receipt belong to the timed row. An edited message without a
    // time shows neither.
    if (parseMessageDisplayText(m_.text).hadWebSearch) {
      x += 6;
      badge(BubbleIcon::globe, tr(style_, "Searching web", "Webes keresés"), 10);
    }
    // Without a receipt state neither the mark nor its gap is added.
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
  // Replaces the text's own width by one with 2 on each side; the shift below moves the text into
  // that frame.
  b.w = 2 + t.width + 2;
  shift(b, 2, 0);
  if (in_.senderIsBot) {
    // The first match wins: the code bubble's colour, then speaking, then own messages, then the
    // theme.
    const Argb bot = isCodeBubble(m_) ? kCodeHeader : in_.isSpeaking ? kBlack54 : in_.isMine ? mineMutedColor(in_) : style_.theme.tertiary;
    // Example: a name 40 wide makes b.w 44, so the icon spans 46 to 58 and the width becomes 60.
    // The icon has to be placed before the width is raised.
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
  // The text starts at 18, which leaves 4 after the icon of 12 that begins at 2.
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
  // Null when the quoted message is not loaded or carries no media; the checks below treat both
  // alike.
  const MediaInfo* quoted = in_.replyMessage && in_.replyMessage->media ? &*in_.replyMessage->media : nullptr;
  if (quoted && replyTypeHasThumb(r.type) && E2eMediaCrypto::needsE2eMediaFileDecrypt(*quoted)) {
    // The request comes from the loaded message's own descriptor. When none can be made, the next
    // line falls back to the reference's address, or to the message's own.
    if (auto req = encryptedMediaRequest(*quoted, r.type == "video", 48)) return req;
    return BubbleImageRequest{r.thumbUrl.value_or(quoted->url), 48, 48, false};  // a pending send's own file
  }
  if (!replyHasDisplayableThumb(nullptr, r.thumbUrl, r.type)) return std::nullopt;
  MediaInfo address;
  // This descriptor holds nothing but the address, so the check below judges the address alone.
  address.url = *r.thumbUrl;
  // A loaded quoted message with media settles the doubt: past the first check its file needs no
  // decryption, or its type shows no picture. Only without it does an encrypted chat or message
  // make the address suspect.
  const bool mayBeBlob = E2eMediaCrypto::needsE2eMediaFileDecrypt(address) ||
                         (!quoted && (in_.isE2eConversation || m_.encrypted) && !isPendingMediaUrl(*r.thumbUrl));
  // An empty request is not the same as nullopt. replyQuote keeps the picture's place and paints a
  // plain tile for the first, and leaves no room at all for the second.
  if (mayBeBlob) return BubbleImageRequest{};
  return BubbleImageRequest{*r.thumbUrl, 48, 48, false};
}

Planner::Block Planner::replyQuote(double minWidth) const {
  Block b;
  // The caller must have checked that the message is a reply, since replyTo is read without a
  // test.
  const ReplyRef& r = *m_.replyTo;
  const bool own = in_.isMine;
  const Argb fill = own ? 0xFFB8D7F8 : 0xFFFFFFFF, bar = own ? 0xFF6BA3E8 : 0xFF2C6BED;
  const Argb nameC = own ? 0xFF1C1C1E : 0xFF2C6BED, previewC = own ? 0xFF1C1C1E : 0xFF636366;
  const double maxW = std::max(80.0, textMaxWidth(in_, width_));
  const std::optional<BubbleImageRequest> thumbRequest = r.type != "sticker" ? replyThumbRequest(r) : std::nullopt;
  const bool thumb = thumbRequest.has_value();
  // Takes off 10 on each side, the bar of 3 and 32 for a picture: 240 leaves 185 with a picture
  // and 217 without.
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
  // A sticker is drawn small in place of the preview text, which is why it was kept out of the
  // thumbnail request above.
  if (r.type == "sticker" && r.thumbUrl) {
    preview.ops.push_back({.kind = BubblePaintOp::image, .rect = {0, 0, 20, 20}, .radii = {6, 6, 6, 6},
                           .imageRequest = {*r.thumbUrl, 40, 40, true}});
    previewH = previewW = 20;
  } else {
    // A quote the server could only write as a placeholder reads from the quoted message when
    // this device has it open.
    const bool fromLoaded = in_.replyMessage && isWeakGalleryAlbumReplyPreview(r) && canRebuildReplyFrom(r, *in_.replyMessage);
    const BuiltText p = buildPreviewText(fromLoaded ? replyPreviewFromMessage(*in_.replyMessage) : r.preview, ps);
    preview = textOp(p, previewC);
    previewH = p.height;
    previewW = p.width;
  }
  const double contentW = std::max(name.width, previewW) + (thumb ? 32 : 0);
  // minWidth wins even over maxW, so the quote can fill a bubble widened by its other parts. A
  // content of 150 with no minimum gives 173.
  const double w = std::max(minWidth, std::min(maxW, 3 + 10 + contentW + 10));
  const double h = 6 + name.height + previewH + 6;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = fill});
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 3, h}, .radii = {10, 0, 0, 10}, .colour = bar});
  append(b, textOp(name, nameC), 13, 6);
  append(b, std::move(preview), 13, 6 + name.height);
  if (thumb) {
    // The source tells the two kinds of request apart. The picture or tile of 24 uses the reserved
    // 32, leaving 8 between it and the text.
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
  // The extra 6 is space below the quote; the fill and the tap area use h and do not cover it.
  b.h = h + 6;
  return b;
}

Planner::Block Planner::textBody(Argb textColour, double maxW, bool expandMeta, double expandTo) {
  Block b;
  const bool meta = metaRowShown(in_);
  const std::string shown = parseMessageDisplayText(m_.text).displayText;
  // Only an encrypted message gets this notice. An unencrypted one with no text goes on through
  // the normal path.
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
    // Example with a limit of 260 for an own message and a meta row of 60: the reserve is 74. A
    // last line of 150 needs 224 and shares its line; one of 200 needs 274, so the height grows by
    // 13 + 2 instead.
    if (t.lastLineWidth + reserve <= maxW) {
      w = std::max(w, t.lastLineWidth + reserve);
    } else {
      h += metaB.h + 2;
      w = std::max(w, reserve);
    }
  }
  // Twelve lines at a line height of 1.2; at size 16 that is 230.4.
  const double collapseAt = s.size * 1.2 * 12;
  // The half unit of slack keeps a text of exactly twelve lines from being cut by a rounding
  // difference.
  const bool overflow = t.height > collapseAt + 0.5;
  // Tells the plan's user whether the text can collapse, whether or not it is expanded at the
  // moment.
  out_->collapsible = overflow;
  Block tb = textOp(t, textColour);
  double shownH = h;
  if (overflow && !expanded_) {
    // The clip applies to the text op alone. Emoji are ops of their own, so those whose middle
    // lies at or below the cut are removed separately.
    tb.ops[0].clipHeight = collapseAt;
    shownH = collapseAt;
    std::erase_if(tb.ops, [&](const BubblePaintOp& op) {
      return op.kind == BubblePaintOp::emoji && op.rect.y + op.rect.h / 2 >= collapseAt;  // its line is cut
    });
  }
  // Links are added after the cut is known, so those starting below the visible part give no tap
  // area.
  for (const auto& link : t.links)
    for (const auto& rect : textRangeRects(t.layout.layout.get(), link.start, link.end, 0, 0))
      if (rect.y < shownH) tb.hits.push_back({BubbleHit::link, rect, link.url});
  append(b, std::move(tb), 0, 0);
  // Must come after the reservation and before metaX, which puts the meta row at the right edge of
  // the final width.
  if (expandMeta) w = std::max(w, expandTo);
  if (overflow) {
    TextSpec ts;
    ts.size = 13;
    ts.weight = 700;
    const BuiltText toggle = buildPlainText(expanded_ ? tr(style_, "Show less", "Kevesebb") : tr(style_, "Read more", "Tovább"), ts);
    Block tg = textOp(toggle, bubbleLinkColor(in_, style_.theme));
    tg.hits.push_back({BubbleHit::toggle, {0, 0, toggle.width, toggle.height}, ""});
    append(b, std::move(tg), 0, shownH + 4);
    // From here shownH covers the toggle and its gap. The meta row then gets a line of its own
    // below the toggle, instead of sharing the last line of text.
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
  // While collapsed, h still holds the full text's height and must not be used. Otherwise the
  // larger of the two applies.
  b.h = overflow && !expanded_ ? shownH : std::max(shownH, h);
  return b;
}

Planner::Block Planner::codeBody(double maxW, bool expandMeta, double expandTo) {
  Block b;
  const bool meta = metaRowShown(in_);
  const std::string code = m_.text.value_or("");
  // Whitespace alone counts as unreadable only in an encrypted message.
  const bool unreadable = code.find_first_not_of(" \t\n\r") == std::string::npos && m_.encrypted;
  // Keeps room for the buttons at the right, 34 for each: one when the text is unreadable, two
  // otherwise.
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
    // With no tokens, as empty code may give, the code goes in as a single span, so the text is
    // always built from at least one.
    if (spans.empty()) spans.push_back({code, kCodeText});
    t = buildColouredText(spans, s);
  }
  Block metaB = meta ? metaRow(MetaPlace::onMedia, in_.endsGroup) : Block{};
  const double pad = in_.isMine ? 14 : 8;
  double w = t.width + reserve - 4, h = t.height;
  if (meta && metaB.w > 0) {
    // The meta row is weighed against the text's width, without the button space, since the
    // buttons stand at the top and the row at the bottom.
    if (t.lastLineWidth + pad + metaB.w <= textW) w = std::max(w, t.lastLineWidth + pad + metaB.w);
    else h += metaB.h + 2;
  }
  if (expandMeta) w = std::max(w, expandTo);
  append(b, textOp(t, kCodeText), 0, 0);
  // Buttons overlap the padding: top-right corner 6 above and 8 right of the body's corner.
  double bx = w + 8 - 36;
  const std::string trimmed = code;
  // The icon of 18 is centred in a tap area of 36. With a body 200 wide the area runs from 172 to
  // 208, 8 past the edge.
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {bx + 9, -6 + 9, 18, 18}, .colour = kCodeHeader, .iconKind = BubbleIcon::copy});
  b.hits.push_back({BubbleHit::copy, {bx, -6, 36, 36}, code});
  // Unreadable text has nothing to save as a file, so only the copy button remains, in line with
  // the smaller reserve.
  if (!unreadable) {
    bx -= 34;
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {bx + 9, -6 + 9, 18, 18}, .colour = kCodeHeader, .iconKind = BubbleIcon::download});
    b.hits.push_back({BubbleHit::download, {bx, -6, 36, 36}, code});
  }
  if (meta) append(b, std::move(metaB), w - metaB.w, h - metaB.h + 1);
  b.w = w;
  // The buttons reach from -6 to 30, so a single line of code still needs a body of 30 to hold
  // them.
  b.h = std::max(h, 30.0);
  return b;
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
  // x runs along the strip, starting with the left padding of 5. The background waits until all
  // entries are placed, because its width depends on them.
  double x = 5;
  std::vector<Block> entries;
  for (const auto& e : summary) {
    Block entry;
    const BuiltText g = buildPlainText(e.emoji, es);
    // Shrinks a large glyph into a square of 16 and does not enlarge a small one: 20 by 18 gets
    // the factor 0.8 and becomes 16 by 14.4.
    const double sc = std::min(1.0, 16 / std::max(g.width, g.height));
    Block gb = textOp(g, 0xFF000000);
    gb.ops[0].rect.w *= sc;  // the painter scales text whose rect is narrower than the layout
    gb.ops[0].rect.h *= sc;
    append(entry, std::move(gb), (16 - g.width * sc) / 2, (16 - g.height * sc) / 2);
    double w = 16;
    // A single reaction shows no number. Otherwise the count starts at 19, after the glyph's 16
    // and a gap of 3.
    if (e.count > 1) {
      const BuiltText c = buildPlainText(std::to_string(e.count), cs);
      append(entry, textOp(c, 0xFF3C3C43), 19, (16 - c.height) / 2);
      w += 3 + c.width;
    }
    // The entry is placed at 2, so starting at -2 with a height of 20 makes the tap area cover the
    // strip's full height.
    entry.hits.push_back({BubbleHit::reaction, {0, -2, w, 20}, e.emoji});
    append(b, std::move(entry), x, 2);
    x += w + 3;
  }
  // Takes back the gap after the last entry and adds the right padding: one entry without a count
  // leaves x at 24 and gives a width of 26.
  const double w = x - 3 + 5, h = 20;
  // Inserted at the front so that it is painted behind the emoji already in the list; the outline
  // goes in at the second place, over the fill.
  b.ops.insert(b.ops.begin(), {.kind = BubblePaintOp::fill, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = 0xFFC7C7CC});
  b.ops.insert(b.ops.begin() + 1, {.kind = BubblePaintOp::stroke, .rect = {0, 0, w, h}, .radii = {10, 10, 10, 10}, .colour = 0xFFFFFFFF, .width = 0.65});
  // Each hit keeps its own tap area but is given the whole strip as its ink, which is possible
  // only now that the width is known.
  for (auto& hit : b.hits) hit.ink = {0, 0, w, h};
  b.w = w;
  b.h = h;
  return b;
}

}  // namespace vantrel::bubble_plan
