#pragma once
// The pure parts of the chat screen's overlays: the banner stack below the header (pet danger
// panel, pinned message, live locations), the deploy-warning card and the reply preview popup.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/data/deploy_warning_notifier.h"
#include "application/models/chat/message.h"

namespace vantrel {

// ---- banner stack ----------------------------------------------------------------------
struct ChatPetStatus {
  std::string id;
  bool outsideSafeZone = false;
};
struct ChatBannerStack {
  bool dangerPanelVisible = false;
  std::vector<std::string> petsShown;  // in panel order
  double reservedPanelHeight = 0;      // min(n, 4) x 28 while visible
  std::optional<double> pinnedBannerTop;
  std::optional<double> liveLocationBannerTop;
};
inline constexpr double kChatPetRowHeight = 28;
inline constexpr double kChatPinnedBannerHeight = 64;
inline constexpr auto kChatPawReveal = std::chrono::seconds(6);
// enabled: the danger-panel setting is on and tracking works; pets in the tracker's order.
ChatBannerStack chatBannerStackFor(double topOffset, bool enabled, bool revealAll, const std::vector<ChatPetStatus>& pets,
                                   bool hasPinnedMessage, bool hasLiveLocations);

// ---- deploy warning card -----------------------------------------------------------------
struct DeployWarningTexts {
  std::string title;
  std::optional<std::string> subtitle;
};
DeployWarningTexts deployWarningTexts(DeployWarningPhase phase, bool hungarian);
// The card's look at t (0 open .. 1 compact); every value moves linearly between its ends.
struct DeployCardLook {
  double outerLeft, outerRight, outerBottom;
  double maxWidth;
  double cornerRadius;
  double padH, padV;
  double shadowBlur, shadowOffset, shadowOpacity, borderOpacity;
  double orbDiameter, orbIconSize, gap, titleSize;
  double textOpacity;  // 1 - t, also the text's share of its natural width
  int titleMaxLines;   // 2 while t <= 0.2
  bool showSubtitle;   // while t < 0.15
  double alignX;       // 0 centred .. 1 at the right end
};
DeployCardLook deployCardLook(double t, bool pending, double screenWidth);
inline constexpr auto kDeployCompactAfter = std::chrono::seconds(5);
inline constexpr auto kDeployCompactRun = std::chrono::milliseconds(520);

// ---- reply preview popup -----------------------------------------------------------------
// "Location"/"Hely", "File"/"Fájl" (file, document), else "message"/"üzenet".
std::string replyPopupTypeLabel(const std::string& type, bool hungarian);
struct ReplyPopupBounds {
  double maxThumbWidth, maxThumbHeight;
};
ReplyPopupBounds replyPopupThumbBounds(double screenWidth, double screenHeight, std::optional<double> mediaWidth,
                                       std::optional<double> mediaHeight);
// The body's width without a thumbnail, and the text box's greatest height.
double replyPopupPlainBodyWidth(double screenWidth);
double replyPopupTextMaxHeight(double screenHeight, std::optional<double> thumbHeight);
// A symbolic icon name for the row of a message with neither text nor thumbnail.
std::string replyPopupTypeIcon(const std::string& type);
// The popup of message m on a screen of `width` x `height`.
struct ReplyPopupLayout {
  bool thumbnail = false;
  double thumbWidth = 0, thumbHeight = 0;
  std::optional<std::string> thumbUrl;
  std::string text;          // trimmed; empty: none
  double textMaxHeight = 0;  // the scrolling box's cap
  bool typeRow = false;      // neither text nor thumbnail
  double bodyWidth = 0;
  double cardWidth = 0;      // body + 24
  double cardMaxHeight = 0;  // 0.64 H
};
ReplyPopupLayout replyPopupLayout(const Message& m, double width, double height);

}  // namespace vantrel
