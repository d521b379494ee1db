/*
 * Checks the static slots through which a composer and a keyboard host offer callbacks to callers
 * that know neither of them. Each slot is registered under an owner's address, a request runs what
 * the slot holds, and clearOwner empties only slots still held by that owner.
 */
#include "application/core/keyboard/vantrel_composer_bridge.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// The counter is held by reference in the coroutine, so it has to outlive the task; the tests
// block on the send before reading it.
platform::Task<void> countSend(int& n) {
  ++n;
  co_return;
}

class VantrelComposerBridgeTest : public ::testing::Test {
 protected:
  // The slots outlast a test while their callbacks capture its locals by reference, so they are
  // emptied before another test could call into a dead frame.
  void TearDown() override { VantrelComposerBridge::resetForTesting(); }
};

}  // namespace

TEST_F(VantrelComposerBridgeTest, EmptySlotsDoNothing) {
  VantrelComposerBridge::resetForTesting();
  VantrelComposerBridge::requestEmojiAccessory();
  VantrelComposerBridge::requestDismissKeyboardHost();
  VantrelComposerBridge::requestRebindKeyboardHost();
  platform::blockOn(VantrelComposerBridge::requestSendComposerMessage());
  SUCCEED();
}

// The last owner to register is served; an older owner going away leaves the newer slots.
TEST_F(VantrelComposerBridgeTest, LastOwnerIsServedAndKeepsItsSlots) {
  int first = 0, second = 0, sentFirst = 0, sentSecond = 0, dismissed = 0, rebound = 0;
  // Only the addresses of these matter, as owner identities.
  int composerA = 0, composerB = 0, host = 0;
  VantrelComposerBridge::setEmojiAccessory(&composerA, [&] { ++first; });
  VantrelComposerBridge::setSend(&composerA, [&] { return countSend(sentFirst); });
  VantrelComposerBridge::setEmojiAccessory(&composerB, [&] { ++second; });
  VantrelComposerBridge::setSend(&composerB, [&] { return countSend(sentSecond); });
  VantrelComposerBridge::setDismissHost(&host, [&] { ++dismissed; });
  VantrelComposerBridge::setRebindHost(&host, [&] { ++rebound; });

  // Composer B has already taken over both slots, so clearing A must change nothing.
  VantrelComposerBridge::clearOwner(&composerA);
  VantrelComposerBridge::requestEmojiAccessory();
  platform::blockOn(VantrelComposerBridge::requestSendComposerMessage());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(sentFirst, 0);
  EXPECT_EQ(sentSecond, 1);

  VantrelComposerBridge::clearOwner(&composerB);
  VantrelComposerBridge::requestEmojiAccessory();
  VantrelComposerBridge::requestDismissKeyboardHost();
  VantrelComposerBridge::requestRebindKeyboardHost();
  EXPECT_EQ(second, 1);
  EXPECT_EQ(dismissed, 1);  // the host's slots are its own
  EXPECT_EQ(rebound, 1);
  VantrelComposerBridge::clearOwner(&host);
  VantrelComposerBridge::requestDismissKeyboardHost();
  EXPECT_EQ(dismissed, 1);
}

// A callback may replace its own slot while it runs.
TEST_F(VantrelComposerBridgeTest, CallbackMayReplaceItsSlot) {
  int owner = 0, calls = 0;
  VantrelComposerBridge::setDismissHost(&owner, [&] {
    ++calls;
    // The callback overwrites the slot it was called from, so the bridge has to keep the running
    // function alive until it returns. The first request adds 1 and the second runs the
    // replacement, adding 10.
    VantrelComposerBridge::setDismissHost(&owner, [&] { calls += 10; });
  });
  VantrelComposerBridge::requestDismissKeyboardHost();
  VantrelComposerBridge::requestDismissKeyboardHost();
  EXPECT_EQ(calls, 11);
}
