// The live dot's halo breathes out and back over 1200 ms each way.
#include <gtest/gtest.h>

#include "application/widgets/pets/pulsing_live_dot.h"

namespace vantrel {
namespace {

TEST(PulsingLiveDotRules, TheHaloFadesOutAndBackEvery2400Ms) {
  for (auto [ms, opacity] : {std::pair{0.0, 0.28}, {600.0, 0.14}, {1200.0, 0.0}, {1800.0, 0.14}, {2400.0, 0.28}, {3600.0, 0.0}})
    EXPECT_NEAR(PulsingLiveDot::haloOpacityAt(ms * 1000), opacity, 1e-12) << ms;
}

}  // namespace
}  // namespace vantrel
