#pragma once
// rlottie as the app calls it: opened with the first animation drawn (an animated emoji, the
// typing indicator), not with the app.
#include <rlottie_capi.h>

namespace vantrel {
const char* rlottieSoname();
}

#define VANTREL_LOTTIE_CALLS(X)       \
  X(lottie_animation_destroy)         \
  X(lottie_animation_from_data)       \
  X(lottie_animation_get_framerate)   \
  X(lottie_animation_get_size)        \
  X(lottie_animation_get_totalframe)  \
  X(lottie_animation_render)

#include "platform/system/lazy_calls.h"

namespace vantrel::rlottie {
VANTREL_LAZY_CALLS(::vantrel::rlottieSoname(), VANTREL_LOTTIE_CALLS)
}  // namespace vantrel::rlottie
