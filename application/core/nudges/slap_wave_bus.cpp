/*
 * Keeps one wave ticket at a time and turns it into row offsets. begin() raises counter_, stores
 * the ticket and emits changed_; update() and end() act only while the caller's id equals
 * counter_, so a replaced wave cannot disturb its successor. slapWaveRowOffset() holds no state
 * and works from the ticket and index lookup it is given.
 */
#include "application/core/nudges/slap_wave_bus.h"

#include <cmath>

namespace vantrel {

bool SlapWaveTicket::anchors(const std::string& messageId, const std::optional<std::string>& clientSendId) const {
  if (isNudge) return false;
  // Both ids are tried against both anchor fields, so a bubble is found whichever of them it
  // matches.
  if (messageId == anchorId || messageId == anchorKey) return true;
  return clientSendId && (*clientSendId == anchorId || *clientSendId == anchorKey);
}

SlapWaveBus& SlapWaveBus::instance() {
  static auto* bus = new SlapWaveBus();  // never destroyed: rows may listen until the process ends
  return *bus;
}

int SlapWaveBus::begin(std::string anchorKey, std::string anchorId, std::string conversationId, double progress,
                       bool isNudge) {
  ++counter_;
  active_ = SlapWaveTicket{std::move(conversationId), std::move(anchorId), std::move(anchorKey), progress, isNudge};
  changed_.emit();
  return counter_;
}

int SlapWaveBus::beginNudge(std::string conversationId, double progress) {
  return begin(kNudgeAnchor, kNudgeAnchor, std::move(conversationId), progress, true);
}

void SlapWaveBus::update(int ticketId, double progress) {
  if (ticketId != counter_ || !active_) return;
  active_->progress = progress;
  changed_.emit();
}

void SlapWaveBus::end(int ticketId) {
  if (ticketId != counter_ || !active_) return;
  active_.reset();
  changed_.emit();
}

// counter_ keeps its value, so an id handed out before the reset does not match a later ticket.
void SlapWaveBus::resetForTesting() {
  active_.reset();
  changed_.emit();
}

Offset2 slapWaveRowOffset(const std::optional<SlapWaveTicket>& ticket, const std::string& conversationId,
                          const std::string& messageId, const std::optional<std::string>& clientSendId,
                          const MessageIndexLookup& indexOf) {
  if (!ticket || ticket->conversationId != conversationId || !indexOf) return {};
  const auto own = indexOf(messageId, clientSendId);
  if (!own) return {};
  Offset2 d;
  if (ticket->isNudge) {
    d = nudgeBubbleDisplacement(*own, ticket->progress);
  } else {
    if (ticket->anchors(messageId, clientSendId)) return {};
    const auto anchor = indexOf(ticket->anchorId, ticket->anchorKey);
    if (!anchor) return {};
    // The list is newest first, so older rows get a positive distance: row 5 with the anchor at 3
    // gives 2.
    d = slapNeighborDisplacement(*own - *anchor, ticket->progress);
  }
  if (std::hypot(d.x, d.y) < 0.15) return {};
  return d;
}

}  // namespace vantrel
