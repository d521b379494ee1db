/*
 * Decides what the menu of a message offers, which receipt lines it shows and where it is placed.
 * Each entry depends on the message's state, its type and whether the viewer sent it; labels come
 * in English or Hungarian. The placement adds up estimated heights, so the number of entries and
 * timestamp lines must be known before it is called. Apart from the constant reaction list,
 * nothing is kept between calls.
 */
#include "application/core/chat/bubbles/message_menu.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "application/core/shell/time_format.h"

namespace vantrel {
namespace {

bool blank(const std::optional<std::string>& s) {
  return !s || s->find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}
const char* tr(bool hu, const char* en, const char* hun) { return hu ? hun : en; }
bool settled(const Message& m) {
  // The rfind from position 0 is a prefix test: a message whose id starts with temp_ is not
  // settled even when no flag says so.
  return !m.deleted && !m.pending && !m.failed && m.id.rfind("temp_", 0) != 0;
}
// An effect name outside these three counts as no effect, and the menu then offers to add one.
bool hasEffect(const Message& m) {
  return m.bubbleEffect && (*m.bubbleEffect == "shake" || *m.bubbleEffect == "sight" || *m.bubbleEffect == "slap");
}
// Clamp whose upper bound below the lower yields the lower.
double clampLow(double v, double lo, double hi) { return hi < lo ? lo : std::clamp(v, lo, hi); }

}  // namespace

// Entries are appended in a fixed order, which is the order of the result. Reply has no condition,
// so the list is never empty, even for a deleted message.
std::vector<MessageMenuEntry> messageMenuActions(const Message& m, const MessageMenuContext& ctx) {
  const bool hu = ctx.hungarian;
  // Without a viewer id nobody owns the message, so edit, animation, size and delete are left out.
  const bool mine = !ctx.viewerId.empty() && m.senderId == ctx.viewerId;
  const bool textual = m.type == "text" || m.type == "code";
  const bool pinned = ctx.pinnedMessageId && *ctx.pinnedMessageId == m.id;
  std::vector<MessageMenuEntry> out;
  out.push_back({MenuChoice::reply, tr(hu, "Reply", "Válasz"), MenuIcon::reply, 0xFF7C6FF0, false, MessageAction::reply});
  // Settling is not required, so an own text that is pending or failed can still be edited.
  if (mine && textual && !m.deleted)
    out.push_back({MenuChoice::edit, tr(hu, "Edit", "Szerkesztés"), MenuIcon::edit, 0xFF7C6FF0, false, MessageAction::edit});
  if (!m.deleted)
    out.push_back({MenuChoice::forward, tr(hu, "Forward", "Továbbítás"), MenuIcon::forward, 0xFF6FB1F0, false, MessageAction::forward});
  if (settled(m) && m.type != "system") {
    if (pinned)
      out.push_back({MenuChoice::unpin, tr(hu, "Unpin", "Rögzítés feloldása"), MenuIcon::pinOutlined, 0xFFF6B964, false, MessageAction::unpin});
    else
      out.push_back({MenuChoice::pin, tr(hu, "Pin", "Rögzítés"), MenuIcon::pin, 0xFFF6B964, false, MessageAction::pin});
  }
  if (!ctx.targetGiven && !m.deleted && !m.pending && !m.failed)
    out.push_back({MenuChoice::select, tr(hu, "Select", "Kijelölés"), MenuIcon::select, 0xFF7C6FF0, false, MessageAction::select});
  // Copying is the one entry without a MessageAction, so the caller has to recognise it by its
  // MenuChoice.
  if (textual && !m.deleted)
    out.push_back({MenuChoice::copyText, tr(hu, "Copy text", "Szöveg másolása"), MenuIcon::copy, 0xFF5CCBB4, false, std::nullopt});
  const bool savable = (m.media && (m.type == "image" || m.type == "video" || m.type == "audio" || m.type == "file")) ||
                       (m.type == "galleryAlbum" && m.galleryAlbum && !m.galleryAlbum->isEmptyPack());
  if (!m.deleted && savable)
    out.push_back({MenuChoice::save, tr(hu, "Save to device", "Mentés az eszközre"), MenuIcon::download, 0xFFF6B964, false, MessageAction::save});
  // An audio message without text or transcript offers Transcribe but not Translate; once it has a
  // transcript, the two change places.
  if (!m.deleted && !m.encrypted && m.type == "audio" && blank(m.transcript))
    out.push_back({MenuChoice::transcribe, tr(hu, "Transcribe", "Leiratozás"), MenuIcon::transcribe, 0xFF6FB1F0, false, MessageAction::transcribe});
  if (!m.deleted && !m.encrypted && (!blank(m.text) || !blank(m.transcript)))
    out.push_back({MenuChoice::translate, tr(hu, "Translate", "Fordítás"), MenuIcon::translate, 0xFF5CCBB4, false, MessageAction::translate});
  // Both labels lead to the same choice and action, so code that handles them cannot tell adding
  // from changing.
  if (mine && settled(m) && m.type != "system")
    out.push_back({MenuChoice::addAnimation,
                   hasEffect(m) ? tr(hu, "Change animation", "Animáció módosítása") : tr(hu, "Add animation", "Animáció hozzáadása"),
                   MenuIcon::sparkles, 0xFFF6B964, false, MessageAction::addAnimation});
  if (mine && settled(m) && m.type == "sticker" && m.sticker)
    out.push_back({MenuChoice::changeSize, tr(hu, "Change size", "Méret módosítása"), MenuIcon::photoSize, 0xFF7C6FF0, false, MessageAction::changeSize});
  // Pending and failed messages can be deleted too, as settled is not asked here.
  if (mine && !m.deleted)
    out.push_back({MenuChoice::del, tr(hu, "Delete", "Törlés"), MenuIcon::trash, 0xFFE05252, true, MessageAction::del});
  return out;
}

// The list is built once and returned by reference. The heart includes U+FE0F and the thumb a
// skin-tone modifier, so a string comparison with the bare emoji fails.
const std::vector<std::string>& quickReactionEmojis() {
  static const std::vector<std::string> e = {"\u2764\uFE0F", "\U0001F44D\U0001F3FB", "\U0001F973", "\U0001F923",
                                             "\U0001F914", "\U0001F644", "\U0001F928"};
  return e;
}
bool menuOffersReactions(const Message& m) { return !m.deleted && !m.pending && !m.failed; }
// If the viewer has several reactions, the first in the list is returned.
std::optional<std::string> activeReaction(const Message& m, const std::string& viewerId) {
  if (viewerId.empty()) return std::nullopt;
  for (const auto& r : m.reactions)
    if (r.userId == viewerId) return r.emoji;
  return std::nullopt;
}

// formatTime is called without a null check, so a real function must be passed. Without a viewer
// id there are no lines at all.
std::vector<MessageMenuTimestampLine> menuTimestamps(const Message& m, const MessageMenuContext& ctx,
                                                     std::string (*formatTime)(Timestamp, const std::string&),
                                                     const std::string& locale) {
  if (ctx.viewerId.empty()) return {};
  const bool hu = ctx.hungarian;
  const bool mine = m.senderId == ctx.viewerId;
  // A message that was not sent has no receipt to show, whatever its copy carries.
  const bool unsent = mine && m.failed;
  // For an own message the receipt is looked up among the other people; for a received one it is
  // the viewer's own.
  const auto delivered = unsent ? std::nullopt
                         : mine ? Message::receiptToOthers(m.deliveredTo, ctx.viewerId)
                                : Message::receiptForUser(m.deliveredTo, ctx.viewerId);
  const auto read = unsent ? std::nullopt
                    : mine ? Message::receiptToOthers(m.readBy, ctx.viewerId)
                           : Message::receiptForUser(m.readBy, ctx.viewerId);
  // A delivery in the same local minute as the sending is folded into the first line as Sent +
  // Delivered, so the result has two lines instead of three.
  const bool sameMinute = delivered && isSameLocalMinute(delivered->at, m.createdAt);
  const std::string deliveredLabel = mine ? tr(hu, "Delivered", "Kézbesítve") : tr(hu, "Delivered to you", "Neked kézbesítve");
  const std::string readLabel = mine ? tr(hu, "Read", "Elolvasva") : tr(hu, "Read by you", "Te elolvastad");
  // Failed is tested before pending, so a message with both flags reads Not sent.
  const std::string placeholder = m.failed ? tr(hu, "Not sent", "Nem küldve")
                                  : m.pending ? tr(hu, "Sending…", "Küldés…")
                                              : tr(hu, "Not yet", "Még nem");
  const bool ownLive = mine && !m.deleted;
  std::vector<MessageMenuTimestampLine> lines;
  MessageMenuTimestampLine sent;
  sent.label = sameMinute ? std::string(tr(hu, "Sent", "Elküldve")) + " + " + deliveredLabel : tr(hu, "Sent", "Elküldve");
  sent.value = formatTime(m.createdAt, locale);
  sent.accent = 0xFF7C6FF0;
  if (ownLive) sent.receipt = sameMinute ? ReceiptState::delivered : ReceiptState::sent;
  lines.push_back(sent);
  if (!sameMinute) {
    // The last value marks a line that shows the placeholder instead of a time.
    MessageMenuTimestampLine d{deliveredLabel, delivered ? formatTime(delivered->at, locale) : placeholder, 0xFF6FB1F0, !delivered};
    if (ownLive) {
      // Until delivery the line keeps the sent state, but a pending or failed message gets no
      // state here.
      if (delivered) d.receipt = ReceiptState::delivered;
      else if (!m.pending && !m.failed) d.receipt = ReceiptState::sent;
    }
    lines.push_back(d);
  }
  MessageMenuTimestampLine r{readLabel, read ? formatTime(read->at, locale) : placeholder, 0xFF5CCBB4, !read};
  if (ownLive && read) r.receipt = ReceiptState::read;
  lines.push_back(r);
  return lines;
}

bool isQuickEditEligible(bool isMine, bool quickEditCandidate, const Message& m, Timestamp now) {
  if (!quickEditCandidate || !isMine || m.deleted || (m.type != "text" && m.type != "code")) return false;
  const auto age = now - m.createdAt;
  // Both ends count, so exactly three seconds still qualifies. A creation time ahead of now gives
  // a negative age and is refused.
  return age >= std::chrono::microseconds(0) && age <= std::chrono::microseconds(3'000'000);
}

double overlayHeaderEstimate(int rowLines, int compactLines) {
  if (rowLines + compactLines == 0) return 0;
  // Compact lines stand two to a row: one row line and three compact lines give 36 + 2 x 66 + 20 =
  // 188. With no lines the 20 is dropped as well.
  return 36.0 * rowLines + 66.0 * std::ceil(compactLines / 2.0) + 20;
}

OverlayPlacement overlayPlacement(std::optional<std::pair<double, double>> anchor, double W, double H, double padTop,
                                  double padBottom, bool reactions, int actions, int rowLines, int compactLines) {
  // Without an anchor the menu is placed as if pressed at mid-width and 45 percent down the
  // screen.
  const auto [x, y] = anchor.value_or(std::pair<double, double>{W / 2, H * 0.45});
  const double total = (reactions ? 64 : 0) + 16 + overlayHeaderEstimate(rowLines, compactLines) + 52.0 * actions;
  // The menu goes above the anchor if it fits below the top padding, otherwise beneath it. A total
  // of 496 with top padding 40 and the anchor at 600 gives 90; at 300 it would be -210, so it
  // becomes 314.
  double top = y - total - 14;
  if (top < padTop + 12) top = y + 14;
  const double left = clampLow(x - 140, 12, W - 280 - 12);
  // Pulls the menu back from the bottom: on a height of 800 with bottom padding 20, that 314
  // becomes 272. A menu too tall for the screen keeps its top edge visible, because clampLow then
  // returns the lower bound, where std::clamp would be undefined.
  top = clampLow(top, padTop + 12, H - total - padBottom - 12);
  return {left, top, total};
}

}  // namespace vantrel
