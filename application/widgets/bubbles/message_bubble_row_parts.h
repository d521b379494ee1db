#pragma once
// What the files of `MessageBubbleRow` share: message_bubble_row.cpp (gestures, binding, size,
// paint, its windows), message_bubble_row_motion.cpp (entrance, deletion, effects, lift, waves,
// ripples) and message_bubble_row_taps.cpp (what a press runs, the action menu, code actions).
// For this folder only.
#include <glib.h>

#include <chrono>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "platform/async/clock.h"

namespace vantrel::bubble_row {

// Motion runs on the process clock, so a test's fake clock drives it; frames only redraw.
inline gint64 motionNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(platform::clock().steadyNow().time_since_epoch()).count();
}

inline bool isMediaOrFileMessage(const Message& m) { return m.type == "image" || m.type == "video" || m.type == "file"; }

inline bool emojiOnlyFrameless(const Message& m) {
  return !m.replyTo && isEmojiOnlyFramelessMessage(m);
}

}  // namespace vantrel::bubble_row
