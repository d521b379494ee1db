/*
 * Holds the one process-wide set of hooks, built on first call.
 */
#include "application/core/shell/shell_hooks.h"

namespace vantrel {

ShellHooks& shellHooks() {
  static ShellHooks hooks;
  return hooks;
}

}  // namespace vantrel
