// The particle physics of the chat's party and heart layers, without a display.
#include "application/screens/chat/chat_effect_layer.h"

#include <gtest/gtest.h>

using vantrel::ParticleSettings;
using vantrel::ParticleSystem;

namespace {

constexpr std::int64_t kFrame = 16'667;

TEST(ChatEffectParticles, APlayBlastsDownFromTheCornerThenEndsOnceAllHaveFallen) {
  for (const auto& settings : {ParticleSettings::party(), ParticleSettings::heart()}) {
    ParticleSystem s(settings, 7);
    EXPECT_TRUE(s.idle(0));
    s.play(0);
    s.step(0, 720);
    ASSERT_EQ(s.particles().size(), static_cast<std::size_t>(settings.perEmission));
    for (const auto& p : s.particles()) {
      EXPECT_GT(p.vy, 0);  // straight down, fanned a little
      EXPECT_GE(p.w, settings.minSize);
      EXPECT_LE(p.w, settings.maxSize);
      EXPECT_NE(std::find(settings.colours.begin(), settings.colours.end(), p.colour), settings.colours.end());
    }
    std::int64_t t = 0;
    while (s.emitting(t)) s.step(t += kFrame, 720);
    EXPECT_GE(t, ParticleSystem::kRunUs);
    // No more emissions after the run: what is left falls out of the layer.
    int frames = 0;
    while (!s.idle(t) && frames++ < 10'000) s.step(t += kFrame, 720);
    EXPECT_TRUE(s.idle(t));
  }
}

TEST(ChatEffectParticles, ASecondPlayWhileRunningStartsTheRunAgain) {
  ParticleSystem s(ParticleSettings::party(), 3);
  s.play(0);
  s.step(0, 720);
  s.play(2'000'000);
  EXPECT_TRUE(s.emitting(4'000'000));
  EXPECT_FALSE(s.emitting(5'000'001));
}

}  // namespace
