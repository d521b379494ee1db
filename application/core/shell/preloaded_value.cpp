/*
 * Keeps reset callbacks in a list built on first use, so static objects elsewhere can register
 * before main begins.
 */
#include "application/core/shell/preloaded_value.h"

#include <vector>

namespace vantrel {

namespace {
std::vector<std::function<void()>>& resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace

void addPreloadReset(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void resetPreloadsForTesting() {
  for (const auto& r : resets()) r();
}

}  // namespace vantrel
