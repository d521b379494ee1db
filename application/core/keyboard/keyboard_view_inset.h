#pragma once
// The room the keyboard takes at the bottom of the window (logical px), published by the
// keyboard host: the built-in keyboard's estimated height, or the Lomiri slot's reserve (plus
// its hint bar while the hint shows); 0 while neither shows. The host lays its child out above
// that room itself; screens read the value when they need the number (the composer's slot
// measures it frame by frame). Notifies only on a change.
#include "platform/state/providers.h"

namespace vantrel {

class KeyboardViewInsetNotifier : public platform::state::Notifier<double> {
 public:
  double build() override { return 0; }
  void setInset(double inset) {
    if (inset != state()) setState(inset);
  }
};
extern const platform::state::NotifierProvider<KeyboardViewInsetNotifier> keyboardViewInsetProvider;

}  // namespace vantrel
