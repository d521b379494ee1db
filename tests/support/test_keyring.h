#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// Makes sure an unlocked Secret Service runs on this test's session bus: reuses one that is
// already there (another test process may have started it) or starts gnome-keyring-daemon with
// a fresh login keyring unlocked by a password on stdin. Returns an error text, or "" on success;
// *skip is set when there is no session bus at all.
std::string ensureKeyring(bool* skip);

// A test against the real keyring, with a schema of its own so its entries never meet another
// test's.
class KeyringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    bool skip = false;
    const auto problem = ensureKeyring(&skip);
    if (skip) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");
    schema_ = "one.brennic.vantrel.Test." + std::to_string(getpid()) + "." +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::string schema_;
};

}  // namespace testsupport
