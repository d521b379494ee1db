// The screen stays awake while any holder holds it: one inhibit for all, lifted by the last.
#include "application/core/shell/keep_screen_on.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vantrel;

namespace {

TEST(KeepScreenOn, EachHolderHasItsOwnHoldAndOnlyTheLastReleaseLetsTheScreenSleep) {
  std::vector<std::string> calls;
  unsigned nextCookie = 40;
  installKeepScreenOnPort({.inhibit = [&](const std::string& reason) {
                             calls.push_back("inhibit " + reason);
                             return ++nextCookie;
                           },
                           .uninhibit = [&](unsigned cookie) { calls.push_back("uninhibit " + std::to_string(cookie)); }});
  enum Holder { gallery, camera, pip };
  struct Step {
    Holder who;
    bool on;
    bool inhibited;  // after the step
    int holds;
  };
  auto gal = std::make_unique<KeepScreenOnHold>("Playing a video");
  auto cam = std::make_unique<KeepScreenOnHold>("Recording a video");
  auto win = std::make_unique<KeepScreenOnHold>("Playing a video");
  KeepScreenOnHold* holders[] = {gal.get(), cam.get(), win.get()};
  const std::vector<Step> steps{
      {gallery, true, true, 1},  {gallery, true, true, 1},  // on twice counts once
      {pip, true, true, 2},      {gallery, false, true, 1},  // the gallery hands over: still awake
      {camera, true, true, 2},   {pip, false, true, 1},      // closing the window keeps the camera's
      {pip, false, true, 1},                                 // releasing twice lifts nothing
      {camera, false, false, 0}, {camera, false, false, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    holders[steps[i].who]->set(steps[i].on);
    EXPECT_EQ(keepScreenOnInhibited(), steps[i].inhibited) << "step " << i;
    EXPECT_EQ(keepScreenOnHolds(), steps[i].holds) << "step " << i;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"inhibit Playing a video", "uninhibit 41"})) << "one inhibit for all holders";

  calls.clear();
  cam->set(true, "Videófelvétel");
  gal->set(true);
  cam.reset();  // a holder that goes releases its hold
  EXPECT_TRUE(keepScreenOnInhibited());
  gal.reset();
  win.reset();
  EXPECT_FALSE(keepScreenOnInhibited());
  EXPECT_EQ(calls, (std::vector<std::string>{"inhibit Videófelvétel", "uninhibit 42"}));
  installKeepScreenOnPort({});
}

}  // namespace
