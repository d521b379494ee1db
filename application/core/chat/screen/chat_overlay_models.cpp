/*
 * Computes positions, sizes and texts for what is drawn over the chat: the pet and banner stack,
 * the deploy card and the reply popup. The functions are free of state and take the available
 * space as arguments. replyPopupLayout ties the popup helpers together: bounds first, then the
 * thumbnail fitted into them, then the text height and card width that depend on that thumbnail.
 */
#include "application/core/chat/screen/chat_overlay_models.h"

#include <algorithm>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/previews/reply_thumb.h"

namespace vantrel {

ChatBannerStack chatBannerStackFor(double topOffset, bool enabled, bool revealAll, const std::vector<ChatPetStatus>& pets,
                                   bool hasPinnedMessage, bool hasLiveLocations) {
  ChatBannerStack s;
  std::vector<std::string> outside, inside;
  // When disabled, both lists stay empty, so the code below shows the pets in their given order,
  // without a danger panel.
  if (enabled)
    for (const auto& p : pets) (p.outsideSafeZone ? outside : inside).push_back(p.id);
  s.dangerPanelVisible = enabled && (!outside.empty() || revealAll);
  if (revealAll && enabled) {
    // Revealing all puts the pets outside the safe zone first; within each group the given order
    // remains.
    s.petsShown = outside;
    s.petsShown.insert(s.petsShown.end(), inside.begin(), inside.end());
  } else if (outside.empty()) {
    for (const auto& p : pets) s.petsShown.push_back(p.id);
  } else {
    s.petsShown = outside;
  }
  // Space is reserved for at most four rows: six pets shown still reserve four. Without a visible
  // panel or without pets the height stays at its default.
  if (s.dangerPanelVisible && !s.petsShown.empty())
    s.reservedPanelHeight = static_cast<double>(std::min<std::size_t>(s.petsShown.size(), 4)) * kChatPetRowHeight;
  const double below = topOffset + s.reservedPanelHeight + 4;
  if (hasPinnedMessage) s.pinnedBannerTop = below;
  // The live-location banner moves down only when a pinned banner is above it. With topOffset 50
  // and no reserved panel, the pinned banner sits at 54 and this one at 54 plus the pinned height.
  if (hasLiveLocations) s.liveLocationBannerTop = below + (hasPinnedMessage ? kChatPinnedBannerHeight : 0);
  return s;
}

DeployWarningTexts deployWarningTexts(DeployWarningPhase phase, bool hu) {
  if (phase == DeployWarningPhase::pending)
    return {hu ? "Ütemezett szerver telepítés úton.." : "Scheduled Server deploy on the way..",
            std::string(hu ? "Előfordulhatnak megszakítások" : "You might experience interruptions")};
  return {hu ? "A szerver telepítése sikeresen befejeződött" : "Server deployment successfully finished", std::nullopt};
}

DeployCardLook deployCardLook(double t, bool pending, double screenWidth) {
  // Must come before lerp, which copies t: a t outside 0..1 would otherwise push sizes past their
  // end values.
  t = std::clamp(t, 0.0, 1.0);
  auto lerp = [t](double a, double b) { return a + (b - a) * t; };
  DeployCardLook l{};
  l.outerLeft = lerp(20, 0);
  l.outerRight = lerp(20, 14);
  l.outerBottom = lerp(10, 34);
  // t runs from the wide card (0) to the small one (1). On a 400 wide screen, a pending card goes
  // from 360 to 132 and is 246 at t = 0.5.
  l.maxWidth = lerp(std::max(0.0, screenWidth - 40), pending ? 132 : 118);
  l.cornerRadius = lerp(20, 18);
  l.padH = lerp(14, 10);
  l.padV = lerp(14, 8);
  l.shadowBlur = lerp(16, 10);
  l.shadowOffset = lerp(4, 2);
  l.shadowOpacity = lerp(0.16, 0.22);
  l.borderOpacity = lerp(0.35, 0.5);
  l.orbDiameter = lerp(40, 28);
  l.orbIconSize = lerp(20, 15);
  l.gap = lerp(12, 8);
  l.titleSize = lerp(13.5, 12);
  l.textOpacity = std::clamp(1 - t, 0.0, 1.0);
  // Text gives way in steps while it fades: the subtitle goes at 0.15, the second title line just
  // after 0.2.
  l.titleMaxLines = t <= 0.2 ? 2 : 1;
  l.showSubtitle = pending && t < 0.15;
  l.alignX = t;
  return l;
}

std::string replyPopupTypeLabel(const std::string& type, bool hu) {
  if (type == "location") return hu ? "Hely" : "Location";
  if (type == "file" || type == "document") return hu ? "Fájl" : "File";
  return hu ? "üzenet" : "message";
}

ReplyPopupBounds replyPopupThumbBounds(double w, double h, std::optional<double> mw, std::optional<double> mh) {
  // A share of the screen with a fixed cap: 400 by 800 gives 256 by 384, while a width of 500
  // would give 320 and is held at 268.
  ReplyPopupBounds b{std::min(0.64 * w, 268.0), std::min(0.48 * h, 390.0)};
  // With either media dimension unknown or below 1 there is no usable aspect ratio, so both limits
  // drop to 220 at most.
  if (!mw || !mh || *mw < 1 || *mh < 1) {
    b.maxThumbWidth = std::min(b.maxThumbWidth, 220.0);
    b.maxThumbHeight = std::min(b.maxThumbHeight, 220.0);
  }
  return b;
}

double replyPopupPlainBodyWidth(double w) { return std::min(0.68 * w, 248.0); }

double replyPopupTextMaxHeight(double h, std::optional<double> thumbHeight) {
  if (!thumbHeight) return 0.64 * h - 88;
  // The thumbnail takes its height from the text, which keeps at least 72. For height 800, a
  // thumbnail of 300 leaves 116; one of 384 would leave 32 and gives 72.
  return std::max(0.64 * h - *thumbHeight - 96, 72.0);
}

std::string replyPopupTypeIcon(const std::string& type) {
  if (type == "voice") return "audio-input-microphone-symbolic";
  if (type == "location") return "mark-location-symbolic";
  if (type == "contact") return "avatar-default-symbolic";
  if (type == "file" || type == "document") return "text-x-generic-symbolic";
  if (type == "video") return "camera-video-symbolic";
  if (type == "image") return "image-x-generic-symbolic";
  return "chat-message-new-symbolic";
}

ReplyPopupLayout replyPopupLayout(const Message& m, double width, double height) {
  ReplyPopupLayout out;
  const MediaInfo* media = m.media ? &*m.media : nullptr;
  std::optional<double> mw, mh;
  if (media && media->width) mw = static_cast<double>(*media->width);
  if (media && media->height) mh = static_cast<double>(*media->height);
  const auto bounds = replyPopupThumbBounds(width, height, mw, mh);
  const auto url = replyThumbUrlForMessage(m);
  const bool typed = m.type == "image" || m.type == "video" || m.type == "sticker";
  if (typed && url && !url->empty() && replyHasDisplayableThumb(media, url, m.type)) {
    out.thumbnail = true;
    out.thumbUrl = url;
    // This call takes heights before widths, the reverse of replyPopupThumbBounds; swapping them
    // would still compile.
    const auto [w, h] = replyMediaThumbLayoutSize(bounds.maxThumbHeight, bounds.maxThumbWidth, mh, mw, true,
                                                  std::min(bounds.maxThumbWidth, bounds.maxThumbHeight));
    out.thumbWidth = w;
    out.thumbHeight = h;
  }
  if (m.text) {
    const auto a = m.text->find_first_not_of(" \t\r\n");
    // The last non-blank position needs no check, as a first one was found. Blank text leaves
    // out.text empty.
    if (a != std::string::npos) out.text = m.text->substr(a, m.text->find_last_not_of(" \t\r\n") - a + 1);
  }
  // Needs the thumbnail decision and its height from above, so it has to follow that block.
  out.textMaxHeight = replyPopupTextMaxHeight(height, out.thumbnail ? std::optional<double>(out.thumbHeight) : std::nullopt);
  // The type row stands in when there is neither picture nor text.
  out.typeRow = !out.thumbnail && out.text.empty();
  out.bodyWidth = out.thumbnail ? out.thumbWidth : replyPopupPlainBodyWidth(width);
  // On a 400 wide screen, a popup without a thumbnail has a body of 248 and a card of 272.
  out.cardWidth = out.bodyWidth + 24;
  out.cardMaxHeight = 0.64 * height;
  return out;
}

}  // namespace vantrel
