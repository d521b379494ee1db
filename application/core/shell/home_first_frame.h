#pragma once
// Start-up to home on a restored sign-in: what home's first screenful does not need (the people
// strip's lists, module figures, the emoji packs, the rest of the stored conversations, the
// socket and the refreshes it sets off) waits until home's first frame with its list is drawn,
// so none of it competes with that frame for the main loop, the workers or the server. The
// session holds it before it publishes the restored sign-in, while a root view that shows home
// is attached; home ends it once drawn; anything that keeps home from showing (sign-out, a forced
// update, the view going, a hidden window) ends it too, at the latest after
// kHomeFirstFrameHoldLimit. Main loop only.
#include <chrono>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::chrono::milliseconds kHomeFirstFrameHoldLimit{2000};

// Whether a root view that shows home is attached; without one nothing is ever held.
void setHomeFirstFrameHost(bool attached);
// Holds while a host is attached.
void holdUntilHomeFirstFrame();
void endHomeFirstFrameHold();
bool homeFirstFrameHeld();
// Resolves at once while nothing is held, else (on a later turn of the main loop) once the hold
// ends.
platform::Task<void> afterHomeFirstFrame();

}  // namespace vantrel
