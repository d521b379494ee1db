#pragma once
// What the open chat hands to reading aloud: which messages a tap or a new incoming message
// reads, in which order, under which switches. Speaking itself belongs to the read-aloud
// service, reached through ChatScreenHooks::speakMessages.
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/message_list.h"
#include "application/core/read_aloud/read_aloud_speech.h"

namespace vantrel {

struct ReadAloudSwitches {
  bool carMode = false;
  bool carTtsEnabled = false;  // car mode: read incoming messages aloud
  bool enabled = false;        // read aloud enabled
  bool autoEnabled = false;    // automatic reading of new messages
  bool othersOnly = false;     // only other people's messages
};

// Reading on tap and automatic reading are in force.
bool readAloudAutoActive(const ReadAloudSwitches& s);
// n, n-1, ..., 0 (empty below 0).
std::vector<int> readAloudQueueIndices(int n);
// A tap reads the tapped message and every newer one, oldest first; empty when it reads nothing.
std::vector<Message> readAloudTapMessages(const Message& tapped, const MessageList& shown, const ReadAloudSwitches& s);
// Whether a new incoming head is read automatically.
bool readAloudAutoAccepts(const Message& m, const ReadAloudSwitches& s, const std::string& me);

}  // namespace vantrel
