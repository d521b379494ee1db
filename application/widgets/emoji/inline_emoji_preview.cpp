/*
 * Splits a text into an ordered list of pieces: styled text, unicode emoji runs, and animated
 * emoji given by asset path. inlineEmojiPreviewPieces chooses between three paths: composer
 * placeholders, plain chat formatting, or a walk over the emoji tokens. The last two send their
 * text through appendFormatted, which parses the formatting and passes each segment to
 * appendTextWithSystemEmojiSpans. Pieces are only ever appended to one vector, so the order of the
 * calls is the order shown.
 */
#include "application/widgets/emoji/inline_emoji_preview.h"

#include "application/core/chat/bubbles/render_guard.h"
#include "application/core/chat/emoji/emoji_catalog.h"

#include <algorithm>
#include <utility>

namespace vantrel {
namespace {

constexpr const char* kLabel = "InlineEmojiPreviewText";

// Empty text adds no piece, so callers can pass the gap between two adjacent emoji without
// checking it.
void appendPlain(std::vector<InlinePreviewPiece>& out, const FormattedSegment& base, std::string text) {
  if (text.empty()) return;
  InlinePreviewPiece p;
  p.segment = base;
  p.segment.text = std::move(text);
  out.push_back(std::move(p));
}

// Each call parses only its own slice, so formatting marks on either side of a thumb are not seen
// together.
void appendFormatted(std::vector<InlinePreviewPiece>& out, std::string_view text) {
  for (const auto& segment : parseChatFormatting(text)) appendTextWithSystemEmojiSpans(out, segment, segment.text);
}

bool hasKnownToken(std::string_view text) {
  for (const auto& t : findEmojiTokens(text))
    if (EmojiCatalog::isKnownId(t.id)) return true;
  return false;
}

// Length of the UTF-8 sequence starting with `lead`.
std::size_t utf8Length(unsigned char lead) {
  // For example 0xF0 >> 3 is 0x1E, giving 4. A stray continuation byte such as 0x80 matches no
  // test and counts as 1, so a walk by this length always moves on.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

}  // namespace

void appendTextWithSystemEmojiSpans(std::vector<InlinePreviewPiece>& out, const FormattedSegment& base,
                                    std::string_view text) {
  if (text.empty()) return;
  std::size_t at = 0;
  for (const auto& run : findUnicodeEmojiRuns(text)) {
    // Needs the runs in ascending order without overlap, as the subtraction is unsigned. With a
    // run at 1 to 5 in a 6-byte text, the pieces are byte 0, the run, then byte 5.
    appendPlain(out, base, stripOrphanEmojiSkinTones(text.substr(at, run.begin - at)));
    InlinePreviewPiece p;
    p.segment = base;
    p.segment.text = std::string(text.substr(run.begin, run.end - run.begin));
    p.emojiRun = true;
    out.push_back(std::move(p));
    at = run.end;
  }
  appendPlain(out, base, stripOrphanEmojiSkinTones(text.substr(at)));
}

std::vector<InlinePreviewPiece> inlineEmojiPreviewPieces(std::string_view text) {
  std::vector<InlinePreviewPiece> out;
  const bool tokens = hasKnownToken(text);
  // A known token takes precedence: placeholders in the same text are then left to the token walk
  // as ordinary text.
  if (!tokens && EmojiCatalog::textHasComposerPlaceholders(text)) {
    // No chat formatting here: one piece per character, placeholders as thumbs.
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
      // The clamp covers a sequence cut off at the end: a 3-byte lead with 2 bytes left gives 2.
      const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
      const auto ch = text.substr(i, n);
      if (const auto id = EmojiCatalog::isComposerPlaceholder(ch) ? EmojiCatalog::idFromComposerPlaceholder(ch)
                                                                 : std::nullopt) {
        // Flushes the text gathered so far before the thumb to keep the order, and leaves the
        // buffer empty for what follows.
        appendPlain(out, {}, std::exchange(plain, {}));
        InlinePreviewPiece p;
        p.kind = InlinePreviewPiece::Kind::emoji;
        p.assetPath = EmojiCatalog::assetForId(*id);
        out.push_back(std::move(p));
      } else {
        plain += ch;
      }
      i += n;
    }
    appendPlain(out, {}, std::move(plain));
    return out;
  }
  if (!tokens) {
    appendFormatted(out, text);
    return out;
  }
  const auto found = findEmojiTokens(text);
  // A 10-byte text gets 104 steps.
  const std::size_t budget = 4 * text.size() + 64;
  std::size_t steps = 0, at = 0, next = 0;
  while (at < text.size()) {
    if (++steps > budget) throw ChatRenderStallException(kLabel, at, text.size());
    while (next < found.size() && found[next].run.begin < at) ++next;
    if (next < found.size() && found[next].run.begin == at) {
      const auto& t = found[next];
      if (EmojiCatalog::isKnownId(t.id)) {
        InlinePreviewPiece p;
        p.kind = InlinePreviewPiece::Kind::emoji;
        p.assetPath = EmojiCatalog::assetForId(t.id);
        out.push_back(std::move(p));
      } else {
        // An unknown token stays visible as its own source text.
        appendFormatted(out, text.substr(t.run.begin, t.run.end - t.run.begin));
      }
      at = t.run.end;
      ++next;
      continue;
    }
    // Tokens before or at this position are dealt with above, so the slice is never empty. With a
    // token at 4 to 9 in 12 bytes, the slices are 0 to 4 and 9 to 12.
    const std::size_t end = next < found.size() ? found[next].run.begin : text.size();
    appendFormatted(out, text.substr(at, end - at));
    at = end;
  }
  // The loop ends at or beyond the text's size, so this catches a token whose end lies past the
  // text.
  if (at != text.size()) throw ChatRenderStallException(kLabel, at, text.size());
  return out;
}

// Unknown tokens are skipped, and a repeated emoji gives its asset again each time.
std::vector<std::string> emojiOnlyRowAssets(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& t : findEmojiTokens(text))
    if (EmojiCatalog::isKnownId(t.id)) out.push_back(EmojiCatalog::assetForId(t.id));
  return out;
}

}  // namespace vantrel
