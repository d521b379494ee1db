/*
 * Decides how one message row looks and is grouped, keeping nothing between calls but compiled
 * patterns. The type predicates at the top feed the view dispatch, the colours and the meta row,
 * while the group flags drive radii and margins. Where several conditions can hold at once, the
 * order of the tests is the rule. Functions that look at in.message dereference it unchecked; only
 * typingBubbleJoinsAbove accepts a row without a message.
 */
#include "application/core/chat/bubbles/bubble_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "application/core/chat/bubbles/emoji_scan.h"
#include "application/core/chat/link_preview/link_preview_rules.h"
#include "application/core/chat/link_preview/rich_links.h"
#include "application/core/common/text_trim.h"

namespace vantrel {
namespace {

// Missing, empty and whitespace-only text are all blank. The lambda takes unsigned char because
// std::isspace is undefined for negative values, which UTF-8 bytes can be as plain char.
bool isBlank(const std::optional<std::string>& s) {
  return !s || std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

bool isCodeBubble(const Message& m) { return m.type == "code" && !m.deleted; }
bool isApkBubble(const Message& m) { return m.type == "file" && !m.deleted && m.media && isApkMedia(*m.media); }
bool isMdxBubble(const Message& m) { return m.type == "file" && !m.deleted && m.media && isMdxMedia(*m.media); }
// A transcript of spaces counts as none, but any entry in translations, even a blank one, ends the
// bare player.
bool isBareAudioPlayer(const Message& m) {
  if (m.deleted || !m.media || !m.translations.empty()) return false;
  if (!isBlank(m.transcript)) return false;
  return m.type == "audio" || (m.type == "file" && isAudioMedia(*m.media));
}
// Pending and failed messages are left out, so a bubble does not take the fallback colours while
// it is being sent. An empty ciphertext counts as a missing one.
bool isE2ePlaintextFallbackMessage(const Message& m) {
  return !m.encrypted && !m.pending && !m.failed && !m.deleted && (!m.ciphertext || m.ciphertext->empty());
}
bool isLightSentBubble(const BubbleRowInput& in) {
  return in.isMine && in.isE2eConversation && isE2ePlaintextFallbackMessage(*in.message);
}
bool isOnLightBubble(const BubbleRowInput& in) {
  return in.isSpeaking || isLightSentBubble(in) || isApkBubble(*in.message);
}
// Stickers and emoji-only texts keep the ordinary width limit in car mode too.
bool isCarFullWidthBubble(const BubbleRowInput& in) {
  return in.carMode && in.message->type != "sticker" && !isEmojiOnlyMessage(in.message->text);
}

// A reply always gets a bubble, because it has to hold the quote. Pictures and videos lose theirs
// only while the caption is blank.
bool messageUsesNoBubble(const Message& m) {
  if (m.deleted || m.type == "system" || m.replyTo) return false;
  if (m.type == "sticker" || m.type == "emoji" || m.type == "location" || m.type == "galleryAlbum") return true;
  if (m.type == "image" || m.type == "video") return isBlank(m.text);
  if (m.type == "text") return isEmojiOnlyMessage(m.text);
  return false;
}
bool isEmojiOnlyFramelessMessage(const Message& m) {
  return m.type == "emoji" || (m.type == "text" && isEmojiOnlyMessage(m.text));
}
bool framelessReactionsBelowMeta(const Message& m) { return isEmojiOnlyFramelessMessage(m) || m.type == "sticker"; }
bool hasBubbleEffectMark(const Message& m) {
  return !m.deleted && m.bubbleEffect &&
         (*m.bubbleEffect == "shake" || *m.bubbleEffect == "sight" || *m.bubbleEffect == "slap");
}

// Stored previews are tested before the text is searched for links. Each switch covers both: with
// youtube off, neither stored YouTube cards nor a YouTube link in the text counts through that
// test.
bool isRichLinkMessage(const Message& m, const MessagePreviewFlags& f) {
  if (m.type != "text" || isEmojiOnlyMessage(m.text)) return false;
  const std::string text = m.text.value_or("");
  if (f.imdb && (!m.imdbPreviews.empty() || messageTextHasImdbLink(text))) return true;
  if (f.youtube && (!m.youtubePreviews.empty() || messageTextHasYoutubeLink(text))) return true;
  const LinkPreviewSwitches s{.linkPreviews = f.links, .instagram = f.instagram, .tiktok = f.tiktok};
  return !visibleStoredLinkPreviews(m, s).empty() || messageTextHasVisibleLinkPreview(m.text, s);
}

// System comes before deleted, so a deleted system message keeps the system view. An EPUB file
// gets the book view even as a reply, since replies are only told apart further down. A sticker is
// frameless on its own and replyWrappedSticker when it answers something.
BubbleDispatch bubbleDispatchFor(const Message& m, const MessagePreviewFlags& previews) {
  if (m.type == "system") return BubbleDispatch::system;
  if (m.deleted) return BubbleDispatch::deleted;
  if (m.type == "file" && m.media && isEpubMedia(*m.media)) return BubbleDispatch::epubBook;
  if (isRichLinkMessage(m, previews)) return BubbleDispatch::richLink;
  if (messageUsesNoBubble(m) && !m.replyTo) return BubbleDispatch::frameless;
  if (!m.replyTo) return BubbleDispatch::standard;
  if (m.type == "sticker") return BubbleDispatch::replyWrappedSticker;
  return BubbleDispatch::standard;
}

ThemeRoles lightThemeRoles() { return {}; }
// Sets all six roles; a role added to ThemeRoles without a value here would keep its light default
// in the dark theme.
ThemeRoles darkThemeRoles() {
  return {.primary = 0xFF9D93F5, .tertiary = 0xFFF5A7C6, .onSurface = 0xFFECE8FA, .onSurfaceVariant = 0xFFB3ABD1,
          .surfaceHighest = 0xFF2E2945, .primaryContainer = 0xFF3A3366};
}

// Mixes each 8-bit channel, alpha included, on its own: t = 0 gives `from`, t = 1 gives `to`. Keep
// t within 0 to 1, because a channel is not clamped and would spill into its neighbours' bits.
Argb blendArgb(Argb from, Argb to, double t) {
  auto ch = [&](int shift) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return static_cast<Argb>(std::lround(a + (b - a) * t)) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}
// Replaces the colour's alpha instead of multiplying it: opacity 0.5 becomes 127.5, rounded to 128
// (0x80).
Argb withOpacity(Argb c, double opacity) {
  return (static_cast<Argb>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)) << 24) | (c & 0xFFFFFF);
}

// Failed is tested before pending, so a message carrying both flags shows as failed. The fallback
// test cannot clash with either, as it excludes both.
Argb sentBubbleColor(const BubbleRowInput& in) {
  const Message& m = *in.message;
  if (m.failed) return 0xFFB85C5C;
  if (in.isE2eConversation && isE2ePlaintextFallbackMessage(m)) return 0xFFD48C00;
  // Works out to 0xFF3E71DD; red, for example, is 44 + (142 - 44) * 0.18 = 61.64, rounded to 62
  // (0x3E).
  if (m.pending) return blendArgb(0xFF2C6BED, 0xFF8E8E93, 0.18);
  return 0xFF2C6BED;
}
Argb receivedBubbleColor(const BubbleRowInput& in) {
  return in.isE2eConversation && isE2ePlaintextFallbackMessage(*in.message) ? 0xFFD4CDB8 : 0xFFE9E9EB;
}
// Speaking wins over APK, and APK over sent or received. bubbleTextColor tests in the same order;
// keep the two in step, or text lands on a fill it was not chosen for.
Argb bubbleFillColor(const BubbleRowInput& in) {
  if (in.isSpeaking) return 0xFFFFE082;
  if (isApkBubble(*in.message)) return 0xFFE8C36A;
  return in.isMine ? sentBubbleColor(in) : receivedBubbleColor(in);
}
Argb bubbleTextColor(const BubbleRowInput& in) {
  if (in.isSpeaking) return 0xFF000000;
  if (isApkBubble(*in.message)) return 0xFF1A1430;
  if (in.isMine) return isLightSentBubble(in) ? kBlack87 : 0xFFFFFFFF;
  return kBlack87;
}
Argb bubbleLinkColor(const BubbleRowInput& in, const ThemeRoles& theme) {
  if (in.isMine && !in.isSpeaking) return isLightSentBubble(in) ? theme.primary : 0xFFD4E8FF;
  return theme.primary;
}
Argb mineMutedColor(const BubbleRowInput& in) { return isLightSentBubble(in) ? kBlack54 : kWhite70; }
Argb senderNameColor(const BubbleRowInput& in, const ThemeRoles& theme) {
  if (in.isSpeaking) return kBlack54;
  return in.isMine ? mineMutedColor(in) : theme.primary;
}
Argb forwardedMarkColor(const BubbleRowInput& in, const ThemeRoles& theme) {
  if (in.isSpeaking) return kBlack54;
  return in.isMine ? mineMutedColor(in) : theme.onSurfaceVariant;
}

// The 20 taken off in car mode equals the two side margins of 10 in bubbleMargin. A chat 400 wide
// allows 380 there and 260 otherwise, which leaves 236 for text.
double bubbleMaxWidth(const BubbleRowInput& in, double chatWidth) {
  return isCarFullWidthBubble(in) ? chatWidth - 20 : chatWidth * 0.65;
}
double textMaxWidth(const BubbleRowInput& in, double chatWidth) { return bubbleMaxWidth(in, chatWidth) - 24; }
// Car mode scales by 22/15, so size 15 becomes 22.
double scaledText(bool carMode, double size) { return carMode ? size * 22 / 15 : size; }

CornerRadii bubbleBorderRadius(bool startsGroup, bool endsGroup, bool isMine, double large, double small) {
  // The sender's side tightens where the bubble joins its neighbours.
  const double top = startsGroup ? large : small;
  const double bottom = endsGroup ? large : small;
  // With 18 and 4, a sent bubble that starts a group without ending it gets 18 in every corner but
  // the bottom right, which gets 4.
  if (isMine) return {.topLeft = large, .topRight = top, .bottomRight = bottom, .bottomLeft = large};
  return {.topLeft = top, .topRight = large, .bottomRight = large, .bottomLeft = bottom};
}
CornerRadii bubbleRadii(const BubbleRowInput& in) {
  return in.carMode ? bubbleBorderRadius(in.startsGroup, in.endsGroup, in.isMine, 7.2, 1.6)
                    : bubbleBorderRadius(in.startsGroup, in.endsGroup, in.isMine, 18, 4);
}
// The 48 lies on the side away from the sender's edge, pushing sent bubbles right and received
// ones left. The sender name adds to the top margin only at a group's start.
Insets bubbleMargin(const BubbleRowInput& in) {
  const double top = in.startsGroup ? (in.showSenderName ? 8 : 6) : 1;
  if (in.carMode) return {10, top, 10, in.endsGroup ? 8.0 : 1.0};
  const double bottom = in.endsGroup ? 4 : 1;
  return in.isMine ? Insets{48, top, 12, bottom} : Insets{12, top, 48, bottom};
}
Insets deletedTombstoneMargin(const BubbleRowInput& in) {
  return {in.isMine ? 48.0 : 12.0, in.startsGroup ? 6.0 : 2.0, in.isMine ? 12.0 : 48.0, in.endsGroup ? 4.0 : 2.0};
}

namespace {
// The emoji test looks at the text of any type, so a picture with an emoji-only caption breaks a
// group too.
bool breaksGroups(const Message& m) {
  return m.type == "system" || m.type == "sticker" || m.type == "emoji" || isEmojiOnlyMessage(m.text);
}
}  // namespace

// A null `b` stands for no neighbour and never groups. A deleted message on either side ends the
// group.
bool sameBubbleGroup(const Message& a, const Message* b) {
  if (!b) return false;
  if (a.senderId != b->senderId || a.deleted || b->deleted) return false;
  return !breaksGroups(a) && !breaksGroups(*b);
}
bool typingBubbleJoinsAbove(const BubbleRowInput& newest) {
  return newest.message && !newest.isMine && !newest.message->deleted && !breaksGroups(*newest.message);
}
double chatBubbleTextLineHeight(double fontSize) { return fontSize * 1.2; }
// Top margin, 16 of vertical padding (twice kBubblePadV), one line and bottom margin. Font size 15
// gives 6 + 16 + 18 + 4 = 44 for a bubble alone and 1 + 16 + 18 + 1 = 36 inside a group. The
// margins repeat bubbleMargin's values outside car mode without a sender name, so change both
// together.
double chatIncomingOneLineSlotHeight(bool endsGroup, bool continuesGroup, double fontSize) {
  return (continuesGroup ? 1 : 6) + 16 + fontSize * 1.2 + (endsGroup ? 4 : 1);
}
// Equals bubbleBorderRadius for a received bubble that ends its group, with radii 18 and 4.
CornerRadii chatIncomingBubbleBorderRadius(bool startsGroup) {
  return {.topLeft = startsGroup ? 18.0 : 4.0, .topRight = 18, .bottomRight = 18, .bottomLeft = 18};
}
// Font size 15 gives a chrome of 18 + 16 = 34: heights up to 40, or not yet measured (0), stay
// centred, and taller bubbles get an inset of (34 - 12) / 2 = 11.
EffectMarkPlacement effectMarkPlacement(double measuredHeight, double fontSize) {
  const double chrome = chatBubbleTextLineHeight(fontSize) + 16;
  if (measuredHeight <= 0 || measuredHeight <= chrome + 6) return {};
  return {.centred = false, .bottomInset = std::clamp(chrome - 12, 0.0, 40.0) / 2};
}

ParsedMessageText parseMessageDisplayText(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  // Every pattern below needs a '[', a '<' or three line breaks in a row; most texts hold none,
  // and only need their ends trimmed (this runs for each row as it is bound).
  if (text->find_first_of("[<") == std::string::npos && text->find("\n\n\n") == std::string::npos)
    return {.displayText = trimmedText(*text), .hadWebSearch = false};
  // The patterns are static so that they are compiled once, on the first text that needs them, and
  // not for each row.
  static const std::regex webSearch(R"(\[web_search:\s*[^\]]+\])", std::regex::icase);
  // ECMAScript has no [\s\S] shortcut problem; the full-width bar is matched as its UTF-8 bytes.
  static const std::regex toolCalls(
      R"(<\s*(\||\xEF\xBD\x9C)?\s*DSML[\s\S]*?<\s*/?\s*(\||\xEF\xBD\x9C)?\s*DSML\s*(\||\xEF\xBD\x9C)?[^>]*>|<\s*tool_calls[\s\S]*?<\s*/\s*tool_calls\s*>)",
      std::regex::icase);
  static const std::regex manyBreaks("\n{3,}");
  ParsedMessageText out;
  // Asked of the raw text, since the next step removes the marker it looks for.
  out.hadWebSearch = std::regex_search(*text, webSearch);
  std::string s = std::regex_replace(*text, webSearch, "");
  s = std::regex_replace(s, toolCalls, "");
  // Runs after both removals, because cutting a block out can join the breaks around it: two
  // before and two after make four, reduced here to two.
  s = std::regex_replace(s, manyBreaks, "\n\n");
  out.displayText = trimmedText(s);
  return out;
}

bool metaRowShown(const BubbleRowInput& in) { return in.endsGroup || in.message->editedAt.has_value(); }

std::optional<ReceiptState> receiptStateFor(const BubbleRowInput& in) {
  const Message& m = *in.message;
  if (!in.isMine || m.deleted || in.viewerId.empty()) return std::nullopt;
  // A message that was not sent was neither delivered nor read, whatever came after it: it
  // keeps the lowest mark, as while it was pending; its fill says it failed, a tap retries.
  if (m.failed) return ReceiptState::sent;
  // A later incoming message counts as proof of reading, even without a read record. This comes
  // before the pending test, so such a message shows read while still pending.
  if (m.readByOthers(in.viewerId) || in.hasLaterIncoming) return ReceiptState::read;
  if (m.pending) return ReceiptState::sent;
  if (m.deliveredToOthers(in.viewerId)) return ReceiptState::delivered;
  return ReceiptState::sent;
}

// The place decides first: on media or outside the bubble, the fill behind the text is not the
// bubble's, so its colours do not matter.
Argb metaRowColor(const BubbleRowInput& in, MetaPlace place, const ThemeRoles& theme) {
  if (place == MetaPlace::onMedia) return 0xFFFFFFFF;
  if (place == MetaPlace::outsideBubble) return theme.onSurfaceVariant;
  if (isLightSentBubble(in) || in.isSpeaking || isApkBubble(*in.message)) return kBlack54;
  if (in.isMine) return kWhite70;
  return theme.onSurfaceVariant;
}
bool metaReceiptLight(const BubbleRowInput& in, MetaPlace place) {
  return place == MetaPlace::onMedia ||
         (in.isMine && place != MetaPlace::outsideBubble && !isLightSentBubble(in) && !in.isSpeaking);
}

std::optional<std::string> shownTranslation(const Message& m) {
  if (m.translations.empty()) return std::nullopt;
  // Takes the last entry in the container's order; when that one is blank, no earlier translation
  // is tried.
  std::string t = m.translations.rbegin()->second;
  const auto a = t.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return std::nullopt;
  // For "  Szia " the first kept index is 2 and the last 5, so the length is 5 - 2 + 1 = 4.
  return t.substr(a, t.find_last_not_of(" \t\n\r") - a + 1);
}

std::string renderFallbackText(const std::optional<std::string>& text) {
  std::string t = text.value_or("");
  const auto a = t.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return "Message unavailable";
  t = t.substr(a, t.find_last_not_of(" \t\n\r") - a + 1);
  // 240 characters, not bytes: count UTF-8 lead bytes.
  std::size_t chars = 0, cut = 0;
  // Continuation bytes (10xxxxxx) are skipped without counting. The loop breaks on the lead byte
  // of the 241st character, so the cut never splits a character, and a text of exactly 240 stays
  // whole without an ellipsis.
  for (; cut < t.size(); ++cut) {
    if ((static_cast<unsigned char>(t[cut]) & 0xC0) != 0x80 && chars++ == 240) break;
  }
  return cut < t.size() ? t.substr(0, cut) + "…" : t;
}

}  // namespace vantrel
