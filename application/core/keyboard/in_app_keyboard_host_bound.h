#pragma once
// True while the in-app keyboard host is bound to a focused text field. The keyboard host sets
// it; readers (the upload queue's publish delay) only read it.
#include "platform/state/providers.h"

namespace vantrel {

class InAppKeyboardHostBoundNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return false; }
  void setBound(bool bound) { setState(bound); }
};

extern const platform::state::NotifierProvider<InAppKeyboardHostBoundNotifier> inAppKeyboardHostBoundProvider;

}  // namespace vantrel
