#pragma once
// Whether the application window has the input focus (an open chat counts as seen only then),
// and running work after the next frame.
#include <functional>

#include "platform/state/providers.h"

typedef struct _GtkWindow GtkWindow;

namespace vantrel {

class WindowFocusNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void setFocused(bool focused) { setState(focused); }
};
extern const platform::state::NotifierProvider<WindowFocusNotifier> windowFocusedProvider;

// Follows the window's is-active property until the window goes away.
void bindWindowFocus(GtkWindow* window);

// Once, after the next frame; skipped when isValid is given and is not true then.
void deferAfterFrame(std::function<void()> callback, std::function<bool()> isValid = {});

}  // namespace vantrel
