#pragma once
// The call slots through which the composer, the keyboard host and the built-in keyboard reach
// each other without holding references. Each slot holds one callback; the last owner to
// register is served, and an owner going away clears only the slots still holding its own
// callbacks, so a newer owner's registration survives an older owner's disposal.
#include <functional>

#include "platform/async/task.h"

namespace vantrel {

class VantrelComposerBridge {
 public:
  using Owner = const void*;

  // The composer, on an Ubuntu Touch session, when it starts.
  static void setEmojiAccessory(Owner owner, std::function<void()> open);
  static void setSend(Owner owner, std::function<platform::Task<void>()> send);
  // The keyboard host, when it starts.
  static void setDismissHost(Owner owner, std::function<void()> dismiss);
  static void setRebindHost(Owner owner, std::function<void()> rebind);
  // Empties the slots that `owner` still holds.
  static void clearOwner(Owner owner);

  // Each does nothing while its slot is empty.
  static void requestEmojiAccessory();
  static void requestDismissKeyboardHost();
  static void requestRebindKeyboardHost();
  static platform::Task<void> requestSendComposerMessage();
  // Unfocuses the primary focus (if any), then asks the host to drop its keyboard.
  static void dismissComposerKeyboards();

  static void resetForTesting();
};

}  // namespace vantrel
