#pragma once
// Two process-wide keyboard flags. The keyboard host sets "host bound" while it serves a focused
// text field (readers lighten their work while the user types); the composer sets "replaces
// keyboard" while one of its panels stands where the keyboard would be, and the host then
// shows nothing. Each setter notifies only on a change.
#include "platform/state/providers.h"

namespace vantrel {

class InAppKeyboardHostBoundNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void setBound(bool bound) {
    if (bound != state()) setState(bound);
  }
};
extern const platform::state::NotifierProvider<InAppKeyboardHostBoundNotifier> inAppKeyboardHostBoundProvider;

class InAppComposerReplacesKeyboardNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void setReplaces(bool replaces) {
    if (replaces != state()) setState(replaces);
  }
};
extern const platform::state::NotifierProvider<InAppComposerReplacesKeyboardNotifier>
    inAppComposerReplacesKeyboardProvider;

}  // namespace vantrel
