#pragma once
// Whether the application window has the input focus (an open chat counts as seen only then),
// bringing that window up when something outside asks for it, and running work after the next
// frame.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/state/providers.h"

typedef struct _GtkWindow GtkWindow;

namespace vantrel {

class WindowFocusNotifier : public platform::state::Notifier<bool> {
 public:
  bool build() override { return true; }
  void setFocused(bool focused) { setState(focused); }
};
extern const platform::state::NotifierProvider<WindowFocusNotifier> windowFocusedProvider;

// Follows the window's is-active property until the window goes away; the window is also the one
// presentBoundWindow brings up.
void bindWindowFocus(GtkWindow* window);

// Shows, deiconifies, raises and focuses the bound window for an activation that came from
// elsewhere (a tapped notification). A window manager honours such a request only with proof of
// the user's action: `activationToken`, as the desktop handed it over, becomes the window's
// startup id (on X11 its user time is the token's "_TIME" part) or, under Wayland, the token of
// the activation request. Without a bound window it does nothing.
void presentBoundWindow(const std::string& activationToken);
// The X server time an X11 startup id carries after "_TIME"; 0 (GDK_CURRENT_TIME) when none.
std::uint32_t startupIdTimestamp(const std::string& startupId);

// Once, after the next frame; skipped when isValid is given and is not true then.
void deferAfterFrame(std::function<void()> callback, std::function<bool()> isValid = {});

}  // namespace vantrel
