// Runs first in every test session (a CTest fixture): an unlocked keyring owns the Secret Service
// name before any test can reach the bus, so the bus never activates the desktop's own daemon,
// whose login keyring is locked and whose prompt cannot show without a display.
#include <gtest/gtest.h>

#include "support/test_keyring.h"

TEST(SessionKeyring, AnUnlockedKeyringOwnsTheSecretServiceName) {
  bool skip = false;
  const std::string problem = testsupport::ensureKeyring(&skip);
  if (skip) GTEST_SKIP() << problem;
  EXPECT_EQ(problem, "");
}
