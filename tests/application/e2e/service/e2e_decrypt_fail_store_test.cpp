/*
 * Checks the stored lists of message ids that failed to decrypt, one list per conversation under
 * its own preferences key. The fixture installs a fresh preferences file as the process-wide
 * instance, so the store's functions and the tests' direct reads and writes through prefs_ meet on
 * the same values.
 */
#include "application/e2e/service/e2e_decrypt_fail_store.h"

#include <gtest/gtest.h>

#include "platform/prefs/preferences.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace Store = E2eDecryptFailStore;
using Ids = std::vector<std::string>;

class E2eDecryptFailStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = std::make_unique<platform::prefs::Preferences>(dir_.path() / "prefs.json",
                                                            platform::prefs::Preferences::Options{.writeInBackground = false});
    // The former instance is kept for TearDown to put back; otherwise the global pointer would
    // outlive prefs_.
    previous_ = platform::prefs::Preferences::setInstanceForTesting(prefs_.get());
  }
  void TearDown() override { platform::prefs::Preferences::setInstanceForTesting(previous_); }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::prefs::Preferences> prefs_;
  platform::prefs::Preferences* previous_ = nullptr;
};

TEST_F(E2eDecryptFailStoreTest, FirstUseDropsOldListsOnce) {
  prefs_->setString("e2e_decrypt_fail_c1", R"(["old"])");
  EXPECT_TRUE(Store::load("c1").empty());
  EXPECT_EQ(prefs_->getBool(Store::kClearedFlag), true);
  // The flag is set by now, so a list written under the same key survives the next load.
  prefs_->setString("e2e_decrypt_fail_c1", R"(["kept"])");
  EXPECT_EQ(Store::load("c1"), Ids{"kept"});
}

TEST_F(E2eDecryptFailStoreTest, MarksAccumulateOnceEachAndNothingIsLost) {
  Store::mark("c1", "m1");
  Store::mark("c1", "m2");
  Store::mark("c1", "m1");
  Store::mark("c2", "m9");
  EXPECT_EQ(Store::load("c1"), (Ids{"m1", "m2"}));
  EXPECT_EQ(Store::load("c2"), Ids{"m9"});
  Store::replace("c1", {"m2"});
  EXPECT_EQ(Store::load("c1"), Ids{"m2"});
  // An empty replacement removes the key itself instead of storing an empty array.
  Store::replace("c1", {});
  EXPECT_FALSE(prefs_->getString("e2e_decrypt_fail_c1"));
}

TEST_F(E2eDecryptFailStoreTest, UnreadableValuesLoadEmptyAndNumbersAsText) {
  // Uses up the one-time wipe first; otherwise it could empty the first value and hide how that
  // value is parsed.
  Store::clearPoisonedFailuresOnce();
  for (const char* raw : {"not json", R"({"a":1})", ""}) {
    prefs_->setString("e2e_decrypt_fail_c", raw);
    EXPECT_TRUE(Store::load("c").empty()) << raw;
  }
  prefs_->setString("e2e_decrypt_fail_c", R"([12,"x"])");
  EXPECT_EQ(Store::load("c"), (Ids{"12", "x"}));
}

}  // namespace
}  // namespace vantrel
