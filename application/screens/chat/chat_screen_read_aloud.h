#pragma once
// Reading aloud from the chat page: the switches of the moment, the header's read-aloud, car
// and stop buttons, and the batch of messages the screen's rules hand over to be spoken.
#include <vector>

#include "application/core/chat/screen/chat_read_aloud.h"
#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

ReadAloudSwitches chatReadAloudSwitches(platform::state::ProviderContainer& container);
// The read-aloud button: the car's speech in car mode, else automatic reading; on warms the
// voice up, off stops it.
void toggleChatReadAloudAuto(platform::state::ProviderContainer& container);
// The car button: car reading mode on or off (off by hand is remembered).
void toggleChatCarReading(platform::state::ProviderContainer& container);
void stopChatReadAloud(platform::state::ProviderContainer& container);
// What the chat around a batch gives its reading: the texts of every loaded message (accent
// hints) and whether the conversation is end-to-end encrypted (its texts stay on the device).
struct ChatReadAloudContext {
  bool group = false;
  bool hungarian = false;
  bool endToEnd = false;
  std::vector<std::string> loadedTexts;
};
// Speaks `messages` after what is queued, or instead of it (`replace`); done once they are read.
platform::Task<void> speakChatMessages(platform::state::ProviderContainer& container, std::vector<Message> messages,
                                       bool replace, ChatReadAloudContext chat);

}  // namespace vantrel
