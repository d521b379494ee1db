/*
 * Supplies the rlottie library name, fixed at build time by a macro.
 */
#include "application/widgets/emoji/lottie_calls.h"

namespace vantrel {

const char* rlottieSoname() { return VANTREL_RLOTTIE_SONAME; }

}  // namespace vantrel
