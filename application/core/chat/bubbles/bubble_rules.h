#pragma once
// The rules of one message row: which view a message gets, the frame's colours, radii, margins
// and widths, the grouping of consecutive messages, the meta row and the row metrics. Pure
// functions of the row's inputs, shared by the drawing in widgets/bubbles and by the chat screen.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/previews/epub_media.h"
#include "application/core/media/media_file_types.h"
#include "application/models/chat/message.h"

namespace vantrel {

using Argb = std::uint32_t;
using MessagePtr = std::shared_ptr<const Message>;

// What the chat screen computes once per list build for one row.
struct BubbleRowInput {
  MessagePtr message;
  bool isMine = false;
  bool showSenderName = false;
  bool startsGroup = true;
  bool endsGroup = true;
  bool hasLaterIncoming = false;
  bool highlighted = false;
  bool isE2eConversation = false;
  bool carMode = false;
  bool isSpeaking = false;
  bool quickEditCandidate = false;
  std::string conversationId;
  std::string viewerId;  // the signed-in user's id; empty while nobody is signed in
  std::optional<std::string> senderName;  // a known sender's display name
  bool senderIsBot = false;
  std::optional<std::string> replySenderName;  // the replied-to sender's name when known
  // The replied-to message when it is loaded: a reference carries no media keys, so only this
  // copy can open an encrypted quoted picture.
  MessagePtr replyMessage;
  std::vector<MessagePtr> mosaicMessages;       // oldest first; empty unless it leads a mosaic
};

struct CornerRadii {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
};
struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Insets&) const = default;
};

// The five link-preview switches a bubble follows (the chat preferences, or all off in car mode).
struct MessagePreviewFlags {
  bool imdb = true, youtube = true, links = true, instagram = true, tiktok = true;
  bool operator==(const MessagePreviewFlags&) const = default;
};

// The dispatch of a row, first match wins.
enum class BubbleDispatch { system, deleted, epubBook, richLink, frameless, standard, replyWrappedSticker };
BubbleDispatch bubbleDispatchFor(const Message& m, const MessagePreviewFlags& previews = {});
// A text message with IMDb or YouTube cards, or a visible link preview, under the switches.
bool isRichLinkMessage(const Message& m, const MessagePreviewFlags& previews);

// Derived flags.
bool isCodeBubble(const Message& m);
bool isApkBubble(const Message& m);
// A diagnostic capture: its meta row is laid at the card's width.
bool isMdxBubble(const Message& m);
// A voice or audio file without transcript or translation: the player alone is the body.
bool isBareAudioPlayer(const Message& m);
// A settled message without ciphertext: in an encrypted conversation drawn in the
// plaintext-fallback colours.
bool isE2ePlaintextFallbackMessage(const Message& message);
bool isLightSentBubble(const BubbleRowInput& in);
bool isOnLightBubble(const BubbleRowInput& in);
bool isCarFullWidthBubble(const BubbleRowInput& in);
bool messageUsesNoBubble(const Message& m);
bool isEmojiOnlyFramelessMessage(const Message& m);
bool framelessReactionsBelowMeta(const Message& m);
bool hasBubbleEffectMark(const Message& m);

// Colours.
inline constexpr Argb kBlack87 = 0xDE000000, kBlack54 = 0x8A000000, kWhite70 = 0xB3FFFFFF;
struct ThemeRoles {  // the theme colours bubbles use
  Argb primary = 0xFF7C6FF0, tertiary = 0xFFF38FB6, onSurface = 0xFF1A1430, onSurfaceVariant = 0xFF6B6390,
       surfaceHighest = 0xFFEAE7F5, primaryContainer = 0xFFE9E4F5;
  bool operator==(const ThemeRoles&) const = default;
};
ThemeRoles lightThemeRoles();
ThemeRoles darkThemeRoles();
Argb blendArgb(Argb from, Argb to, double t);
Argb withOpacity(Argb c, double opacity);
Argb sentBubbleColor(const BubbleRowInput& in);
Argb receivedBubbleColor(const BubbleRowInput& in);
Argb bubbleFillColor(const BubbleRowInput& in);
Argb bubbleTextColor(const BubbleRowInput& in);
Argb bubbleLinkColor(const BubbleRowInput& in, const ThemeRoles& theme);
Argb mineMutedColor(const BubbleRowInput& in);
Argb senderNameColor(const BubbleRowInput& in, const ThemeRoles& theme);
Argb forwardedMarkColor(const BubbleRowInput& in, const ThemeRoles& theme);
inline constexpr Argb kCodeFill = 0xFF252526, kCodeText = 0xFFF5F5F7, kCodeHeader = 0xFFD1D1D6, kCodeOutline = 0xFF3E3E42;

// Geometry (logical pixels).
double bubbleMaxWidth(const BubbleRowInput& in, double chatWidth);
double textMaxWidth(const BubbleRowInput& in, double chatWidth);
double scaledText(bool carMode, double size);
CornerRadii bubbleBorderRadius(bool startsGroup, bool endsGroup, bool isMine, double large, double small);
CornerRadii bubbleRadii(const BubbleRowInput& in);
Insets bubbleMargin(const BubbleRowInput& in);
Insets deletedTombstoneMargin(const BubbleRowInput& in);
inline constexpr double kBubblePadH = 10, kBubblePadV = 8, kReactionOverlap = 17.3;

// Grouping and row metrics.
bool sameBubbleGroup(const Message& a, const Message* b);
// The typing bubble continues the newest message's group when that message is the other side's
// and could group at all.
bool typingBubbleJoinsAbove(const BubbleRowInput& newest);
double chatBubbleTextLineHeight(double fontSize);
double chatIncomingOneLineSlotHeight(bool endsGroup, bool continuesGroup, double fontSize);
CornerRadii chatIncomingBubbleBorderRadius(bool startsGroup);
// Where the effect sparkle sits: centred (true) or at the bottom with this inset.
struct EffectMarkPlacement {
  bool centred = true;
  double bottomInset = 0;
};
EffectMarkPlacement effectMarkPlacement(double measuredHeight, double fontSize);

// Text cleaning and the meta row.
struct ParsedMessageText {
  std::string displayText;
  bool hadWebSearch = false;
};
ParsedMessageText parseMessageDisplayText(const std::optional<std::string>& text);
bool metaRowShown(const BubbleRowInput& in);
enum class ReceiptState { sent, delivered, read };
std::optional<ReceiptState> receiptStateFor(const BubbleRowInput& in);
enum class MetaPlace { inBubble, onMedia, outsideBubble };
Argb metaRowColor(const BubbleRowInput& in, MetaPlace place, const ThemeRoles& theme);
bool metaReceiptLight(const BubbleRowInput& in, MetaPlace place);
// The last translation, trimmed; none when there is nothing to show.
std::optional<std::string> shownTranslation(const Message& m);

// The fallback card's text.
std::string renderFallbackText(const std::optional<std::string>& text);

}  // namespace vantrel
