// The planner's card parts: contacts, file rows, audio players, PDF, APK, diagnostic and book
// cards, gallery albums.
#include <algorithm>

#include "application/core/chat/file_cards/audio_message_rules.h"
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/file_cards/mdx_header_cache.h"
#include "application/core/common/text_trim.h"
#include "application/widgets/bubbles/bubble_album_card.h"
#include "application/widgets/bubbles/bubble_planner.h"

namespace vantrel::bubble_plan {

// Lays out a contact from the top down in the block's own coordinates, starting at 0, 0: the
// circle with the name beside it, then phones, then emails. The message must have a contact, since
// it is read without a check. The block is as wide as its widest line and as high as the last
// one's lower edge.
Planner::Block Planner::contact() const {
  Block b;
  const ContactInfo& c = *m_.contact;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 32, 32}, .radii = {16, 16, 16, 16}, .colour = 0xFF5CCBB4});
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {7, 7, 18, 18}, .colour = 0xFFFFFFFF, .iconKind = BubbleIcon::person});
  const Argb tc = bubbleTextColor(in_);
  TextSpec ns = bubbleSpec(-1, 700);
  // The 40 is the 32 px circle and an 8 px gap, the same 40 at which the name is placed.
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
  // Without media the row is an empty tile of fixed size and adds no hit, so there is nothing to
  // open.
  if (!m_.media) {
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 240, 56}, .radii = {10, 10, 10, 10}, .colour = 0x22000000});
    b.w = 240;
    b.h = 56;
    return b;
  }
  // The generic row: an icon tile, then the name over the size.
  const bool dark = ownDark();
  // The 22 px icon with 8 px on both sides makes a 38 px tile, and the text column starts 8 px
  // later, at 46.
  const double tile = 8 + 22 + 8;
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, tile, tile}, .radii = {8, 8, 8, 8},
                   .colour = dark ? withOpacity(0xFFFFFFFF, 0.22) : style_.theme.primary});
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {8, 8, 22, 22}, .colour = 0xFFFFFFFF,
                   .iconKind = isTextMedia(*m_.media) ? BubbleIcon::copy : BubbleIcon::file});
  TextSpec s = bubbleSpec(14, 500);
  // The name keeps at least 60 px: a text limit of 90 leaves 44 after the tile and gap, and
  // becomes 60. The row can then be wider than that limit.
  s.maxWidth = std::max(60.0, textMaxWidth(in_, width_) - tile - 8);
  s.maxLines = 1;
  std::string name = m_.media->name.value_or("");
  const BuiltText t = buildPlainText(name.empty() ? tr(style_, "File", "Fájl") : name, s);
  append(b, textOp(t, dark ? 0xFFFFFFFF : kBlack87), tile + 8, 1);
  TextSpec ss = bubbleSpec(11, 400);
  const BuiltText st = buildPlainText(fileAttachmentSizeLabel(m_.media->size), ss);
  // The name starts at 1, so 3 plus its height puts the size 2 px under it.
  append(b, textOp(st, dark ? withOpacity(0xFFFFFFFF, 0.7) : style_.theme.onSurfaceVariant), tile + 8, 3 + t.height);
  b.w = tile + 8 + std::max(t.width, st.width);
  // The tile sets the least height: a name of 19 and a size of 15 reach 37, so the row stays 38.
  b.h = std::max(tile, 3 + t.height + st.height);
  // Built after the width and height are known. The ink reaches 4 px past the row on all sides,
  // which is why it is 8 px larger each way.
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
  // The player's width rules the whole block: the name, transcript and translation are held to it
  // too. From here y is the lower edge of what has been placed, and each optional part adds its
  // gap only when it is there.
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
  // The three targets follow the card's fixed 40 px row: play from 0 to 40, save from 44 to 66,
  // the waveform from 72. The offsets of 9 and 5 centre the 22 px and 30 px heights in the row, so
  // they must move together with the card's drawing.
  b.hits.push_back({BubbleHit::card, {0, y, 40, 40}, m_.id, static_cast<int>(BubbleCardPart::play)});
  b.hits.push_back({BubbleHit::card, {44, y + 9, 22, 22}, m_.id, static_cast<int>(BubbleCardPart::save)});
  const double wave = audioWaveformWidth(w);
  // A player too narrow for a waveform gets no target for it.
  if (wave > 0) b.hits.push_back({BubbleHit::card, {72, y + 5, wave, 30}, m_.id, static_cast<int>(BubbleCardPart::wave)});
  y += 40;
  TextSpec ts = bubbleSpec(14, 400);
  ts.maxWidth = w;
  if (m_.transcript) {
    const std::string text = trimmedText(*m_.transcript);
    // A transcript of nothing but blanks takes no room, not even the gap.
    if (!text.empty()) {
      const BuiltText t = buildPlainText(text, ts);
      append(b, textOp(t, body), 0, y + 8);
      y += 8 + t.height;
    }
  }
  // The rule sits between two 8 px gaps and is 1 px high, so the label starts 17 px below the text
  // above it.
  if (auto translation = shownTranslation(m_)) {
    const std::string& text = *translation;
    y += 8;
    b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, y, w, 1}, .colour = dark ? withOpacity(0xFFFFFFFF, 0.25) : 0x1F000000});
    y += 1 + 8;
    b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {0, y, 13, 13}, .colour = withOpacity(body, 0.6), .iconKind = BubbleIcon::translate});
    TextSpec ls = bubbleSpec(11, 600);
    const BuiltText label = buildPlainText(tr(style_, "Translated", "Lefordítva"), ls);
    append(b, textOp(label, withOpacity(body, 0.6)), 17, y);
    // The label's row is at least as high as its 13 px icon, then 3 px lead to the translated
    // text.
    y += std::max(13.0, label.height) + 3;
    const BuiltText t = buildPlainText(text, ts);
    // This colour follows who sent the message, while the other colours of the block follow
    // ownDark().
    append(b, textOp(t, in_.isMine ? 0xFFFFE894 : 0xFFDBB84A), 0, y);
    y += t.height;
  }
  b.w = w;
  b.h = y;
  return b;
}

// A4 portrait: 148 wide, 148 * 297 / 210 high; the page itself is a card (it renders later).
Planner::Block Planner::pdfPreview() const {
  // Needs m_.media to be set. The page is about 209.3 px high, so the name starts near 217.3.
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
  // Without a size the block ends at the name, with no gap kept for the missing line.
  if (m_.media->size) {
    TextSpec ss = bubbleSpec(11, 400);
    const BuiltText st = buildPlainText(fileAttachmentSizeLabel(m_.media->size), ss);
    append(b, textOp(st, dark ? withOpacity(0xFFFFFFFF, 0.7) : style_.theme.onSurfaceVariant), 0, y + 2);
    y += 2 + st.height;
  }
  // One target for the page and its captions, added once y has its final value.
  b.hits.push_back({BubbleHit::media, {0, 0, 148, y}, m_.id});
  b.w = 148;
  b.h = y;
  return b;
}

Planner::Block Planner::apkCard() const {
  Block b;
  const MediaInfo& media = *m_.media;
  // A fixed ink: unlike the neighbouring cards this one does not ask ownDark().
  const Argb ink = 0xFF1A1430;
  BubblePaintOp icon{.kind = BubblePaintOp::card, .rect = {0, 0, 48, 48}, .radii = {14, 14, 14, 14}};
  icon.cardKind = BubbleCard::apkIcon;
  b.ops.push_back(icon);
  // The text column begins 10 px after the 48 px icon and runs to the card's edge at 236, which
  // leaves 178 px.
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
  // Puts the separator only between parts that have text, so a missing version gives "APK · 12 MB"
  // and not a leading dot.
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
  // The track is placed under whatever lines came before it, so a missing file name moves it up.
  // It is a card op, drawn by the host's painter.
  BubblePaintOp track{.kind = BubblePaintOp::card, .rect = {cx, y, cw, 11}};
  track.cardKind = BubbleCard::apkTrack;
  b.ops.push_back(track);
  y += 11;
  b.w = 236;
  // Never lower than the icon, even when the text and track end above 48; the hit below uses this
  // height.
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
  // Centred in the 40 px tile. The floor of 0 keeps a label larger than the tile from starting
  // outside it at the left or top.
  append(b, textOp(ext, ink), std::max(0.0, (40 - ext.width) / 2), std::max(0.0, (40 - ext.height) / 2));
  const double cx = 50, cw = 236 - cx;
  double y = 0;
  // Each call starts where the last one ended, so the order of the calls is the order on the card.
  // The app name and the device details may wrap to two lines and push the rest down.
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
  // The button lies 8 px under the taller of tile and text: text ending at 30 puts it at 48, text
  // ending at 52 at 60.
  y = std::max(40.0, y) + 8;
  // The button's label travels in the card op, so the host can dim it while saving.
  BubblePaintOp button{.kind = BubblePaintOp::card, .rect = {0, y, 236, 36}, .radii = {14, 14, 14, 14}, .colour = ink};
  button.cardKind = BubbleCard::mdxButton;
  TextSpec ls = bubbleSpec(14, 700);
  ls.maxLines = 1;
  button.layout = buildPlainText(tr(style_, "Download", "Letöltés"), ls).layout;
  b.ops.push_back(std::move(button));
  // Only the button reacts; the tile and the labels above it have no hit. The rectangle repeats
  // the button op's and has to change with it.
  b.hits.push_back({BubbleHit::card, {0, y, 236, 36}, m_.id, static_cast<int>(BubbleCardPart::download)});
  b.w = 236;
  b.h = y + 36;
  return b;
}

// The closed book: its cover text is read from the file later, so the whole book is a card.
Planner::Block Planner::epubBook() const {
  Block b;
  // The card is 156 px wide, but its hit and ink below stop at 149, so the last 7 px on the right
  // do not take a tap.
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
  // An empty album gives a block without ops or hits. The return also comes before galleryAlbum is
  // read.
  if (m_.isEmptyGalleryAlbum()) return b;
  const auto& a = *m_.galleryAlbum;
  // A hook with a painter replaces the built-in card and sets its size; a hook without one falls
  // through to the tile below.
  if (const auto* hook = bubbleAlbumCardHook(); hook && hook->paint) {
    BubblePaintOp op{.kind = BubblePaintOp::custom, .rect = {0, 0, hook->width, hook->height}};
    // The painter and the album are captured by value, because the op can be painted long after
    // this call. The local `a` is only a reference into the message. Behind the shared pointer,
    // copies of the op share one function.
    op.paint = std::make_shared<const std::function<void(cairo_t*, const BubbleRect&)>>(
        [paint = hook->paint, a](cairo_t* cr, const BubbleRect& r) { paint(cr, r, a); });
    b.ops.push_back(std::move(op));
    b.hits.push_back({BubbleHit::media, {0, 0, hook->width, hook->height}, m_.id});
    b.w = hook->width;
    b.h = hook->height;
    return b;
  }
  b.ops.push_back({.kind = BubblePaintOp::fill, .rect = {0, 0, 220, 140}, .radii = bubbleRadii(in_), .colour = 0xFFEDE9FF});
  // Centred across the tile: 94 + 32 / 2 is 110, half of 220.
  b.ops.push_back({.kind = BubblePaintOp::icon, .rect = {94, 34, 32, 32}, .colour = style_.theme.primary, .iconKind = BubbleIcon::album});
  TextSpec s = bubbleSpec(14, 600);
  // Placed at x 10, a 200 px limit leaves 10 px free at both edges of the 220 px tile.
  s.maxWidth = 200;
  s.maxLines = 1;
  const BuiltText t = buildPlainText(a.title.empty() ? "Album" : a.title, s);
  append(b, textOp(t, 0xFF1A1430), 10, 84);
  b.hits.push_back({BubbleHit::media, {0, 0, 220, 140}, m_.id});
  b.w = 220;
  b.h = 140;
  return b;
}

}  // namespace vantrel::bubble_plan
