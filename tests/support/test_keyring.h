#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace testsupport {

// Makes sure an unlocked Secret Service runs on this test's session bus: reuses one that is
// already there (another test process may have started it) or starts gnome-keyring-daemon with
// a fresh login keyring unlocked by a password on stdin. Returns an error text, or "" on success;
// *skip is set when there is no session bus at all.
std::string ensureKeyring(bool* skip);

// Lock and unlock the login collection of the private keyring that `connection` reaches (a
// child process on that bus uses its own session bus); "" on success.
std::string lockLoginKeyring(GDBusConnection* connection);
std::string unlockLoginKeyring(GDBusConnection* connection);

// A keyring of one test's own: a private D-Bus session daemon with gnome-keyring-daemon on it, so
// the test may lock and unlock the login collection without touching the keyring other tests
// share. Child processes reach it through DBUS_SESSION_BUS_ADDRESS=address(); this process talks
// to it on a connection of its own. Neither daemon can show an unlock prompt (no display), so a
// locked entry stays locked, as when a user dismisses the prompt.
class PrivateKeyring {
 public:
  PrivateKeyring();
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;
  // "" once the keyring runs, else what went wrong.
  const std::string& problem() const { return problem_; }
  const std::string& address() const { return address_; }
  // Through the Secret Service, as a screen lock does; "" on success.
  std::string lock();
  // With the login password, as the user's unlock does; "" on success.
  std::string unlock();

 private:
  int busPid_ = 0;
  GDBusConnection* connection_ = nullptr;
  std::string address_, home_, problem_;
};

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
