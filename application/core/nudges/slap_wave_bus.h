#pragma once
// The one wave of the chat lists at a time: a slapping bubble or an arriving nudge opens a ticket,
// reports its progress and ends it; every row of the conversation moves by its offset from the
// active ticket. Only the ticket that opened last is active.
#include <functional>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "application/core/chat/bubbles/bubble_effect.h"

namespace vantrel {

struct SlapWaveTicket {
  std::string conversationId;
  std::string anchorId;
  std::string anchorKey;
  double progress = 0;  // 0..1
  bool isNudge = false;
  // Whether a message is the ticket's slapping bubble (never for a nudge).
  bool anchors(const std::string& messageId, const std::optional<std::string>& clientSendId) const;
};

inline constexpr const char* kNudgeAnchor = "__nudge__";

class SlapWaveBus {
 public:
  static SlapWaveBus& instance();
  // Makes a new ticket the active one (replacing any other) and returns its id.
  int begin(std::string anchorKey, std::string anchorId, std::string conversationId, double progress, bool isNudge = false);
  int beginNudge(std::string conversationId, double progress);
  // Only for the active ticket; older ids are ignored.
  void update(int ticketId, double progress);
  void end(int ticketId);
  const std::optional<SlapWaveTicket>& active() const { return active_; }
  int counter() const { return counter_; }
  sigc::signal<void()>& changed() { return changed_; }
  void resetForTesting();

 private:
  std::optional<SlapWaveTicket> active_;
  int counter_ = 0;
  sigc::signal<void()> changed_;
};

// A message's index in its conversation's list (newest first) by its id, else by its client
// send id; none when it is not there or the list cannot be read.
using MessageIndexLookup =
    std::function<std::optional<int>(const std::string& id, const std::optional<std::string>& clientSendId)>;

// How far one row of `conversationId` moves for the active ticket: nothing for another
// conversation, a row that is not in the list, or the slapping bubble itself (its own motion is
// its effect); the nudge wave by the row's index, the slap by its distance from the anchor.
// Offsets shorter than 0.15 are nothing, so resting rows stay exactly in place.
Offset2 slapWaveRowOffset(const std::optional<SlapWaveTicket>& ticket, const std::string& conversationId,
                          const std::string& messageId, const std::optional<std::string>& clientSendId,
                          const MessageIndexLookup& indexOf);

}  // namespace vantrel
