// The read-aloud preferences as start-up loads them: defaults of an empty store, the legacy
// language key, exact enumeration names, and the engine mode put back to the one engine here.
#include <gtest/gtest.h>

#include "application/core/read_aloud/read_aloud_feature.h"
#include "tests/support/scoped_test_prefs.h"
#include "tests/support/test_env.h"

namespace {

// Each test writes raw strings into a preferences store in its own temporary directory, loads them
// with loadSavedReadAloudPrefs(), and checks both the result and what the load wrote back. Loading
// is not a pure read: it rewrites the engine mode, so tests look at the store again afterwards.
// dir_ is declared before prefs_ because prefs_ is built from its path.
class ReadAloudPrefsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  platform::prefs::Preferences& store() { return prefs_.prefs(); }
};

TEST_F(ReadAloudPrefsTest, AnEmptyStoreLoadsTheDefaultsAndRecordsOnlyTheEngine) {
  const auto p = vantrel::loadSavedReadAloudPrefs();
  EXPECT_EQ(p, vantrel::ReadAloudPrefs{});
  EXPECT_EQ(store().getString("read_aloud_engine_mode"), std::optional<std::string>("piper"));
  // The defaults are returned but not saved, so these keys stay absent and can still be told from
  // a stored choice.
  for (const char* key : {"read_aloud_enabled", "read_aloud_language_mode", "read_aloud_voice_id", "read_aloud_piper_gender"})
    EXPECT_FALSE(store().contains(key)) << key;
}

TEST_F(ReadAloudPrefsTest, StoredValuesReadExactlyAndTheEngineIsRewrittenToPiper) {
  struct Case {
    const char* stored;
    bool rewritten;
  };
  for (const auto& c : std::vector<Case>{{"system", true}, {"chipmunk", true}, {"Piper", true}, {"piper", false}}) {
    SCOPED_TRACE(c.stored);
    store().setString("read_aloud_engine_mode", c.stored);
    // Taken between the write and the load, because the load replaces the value. "Piper" with a
    // capital differs from the exact name and is rewritten like an unknown one.
    const auto before = store().getString("read_aloud_engine_mode");
    EXPECT_EQ(vantrel::loadSavedReadAloudPrefs().engineMode, "piper");
    EXPECT_EQ(store().getString("read_aloud_engine_mode"), std::optional<std::string>("piper"));
    EXPECT_EQ(before != std::optional<std::string>("piper"), c.rewritten);
  }
  // Names match by exact case: "MALE" is not recognised and gives female, while "male" is read as
  // stored.
  store().setString("read_aloud_piper_gender", "MALE");
  EXPECT_EQ(vantrel::loadSavedReadAloudPrefs().piperGender, vantrel::PiperVoiceGender::female);
  store().setString("read_aloud_piper_gender", "male");
  EXPECT_EQ(vantrel::loadSavedReadAloudPrefs().piperGender, vantrel::PiperVoiceGender::male);
}

TEST_F(ReadAloudPrefsTest, TheLegacyLanguageKeyServesUntilTheNewOneIsWritten) {
  // The old key is read but not copied to the new one. Once the new key exists it wins, although
  // the old one still says "english".
  store().setString("car_reading_tts_language_mode", "english");
  EXPECT_EQ(vantrel::loadSavedReadAloudPrefs().languageMode, std::optional<std::string>("english"));
  EXPECT_FALSE(store().contains("read_aloud_language_mode"));
  store().setString("read_aloud_language_mode", "hungarian");
  EXPECT_EQ(vantrel::loadSavedReadAloudPrefs().languageMode, std::optional<std::string>("hungarian"));
}

}  // namespace
