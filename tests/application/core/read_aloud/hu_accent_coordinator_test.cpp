// The accent restore coordinator against the development server and a real learned-accents
// file: the server's answer and its pairs, the local fallback (a short answer, a 503), offline,
// and an end-to-end encrypted chat whose texts never reach the server.
#include "application/core/read_aloud/hu_accent_learned.h"

#include <gtest/gtest.h>

#include "application/core/read_aloud/read_aloud_service.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/chat/chat_screen_read_aloud.h"
#include "tests/support/scoped_test_prefs.h"
#include "tests/support/shared_state_fixture.h"

namespace {

using namespace std::chrono_literals;

// Runs the coordinator inside a signed-in container and compares two things: the texts that come
// back and the calls the development server recorded. SetUp points the learned pairs at a file in
// the test's directory and the word map at a path that does not exist, so a local result can come
// from hints or learned pairs alone. Tests choose the server's behaviour by posting a mode, call
// restore(), then read calls() and learned(). The last test goes through the chat's reading
// function instead, with a recording voice in place of a real one.
class HuAccentCoordinatorTest : public testsupport::SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    prefs_ = std::make_unique<testsupport::ScopedTestPrefs>(dir_->path());
    vantrel::HuAccentLearnedCache::setPathForTesting((dir_->path() / "hu_accent_learned.db").string());
    vantrel::HuAccentRestore::setAssetPathForTesting("/nonexistent/map.bin");  // hints and learned pairs only
    signIn();
    container_->read(vantrel::apiProvider)->configure(token_, "");
    // Posting a mode also starts the call list afresh. The loops below rely on this: they post a
    // mode at the start of each round and expect that round's calls alone.
    server_->call("POST", "/api/dev/accent-restore", {{"mode", "normal"}});
  }
  void TearDown() override {
    // The base class tears down first, while the test paths and preferences still stand; the
    // static overrides are cleared after that, so they do not leak into later tests.
    SharedStateTest::TearDown();
    vantrel::HuAccentLearnedCache::setPathForTesting({});
    vantrel::HuAccentRestore::setAssetPathForTesting({});
    prefs_.reset();
  }
  // A new coordinator is made for each call, so what one call leaves for the next lives in the
  // container, the server or the learned store. The wait is limited to 20 s.
  std::vector<std::string> restore(std::vector<std::string> texts, vantrel::HuAccentWordMap hints = {}, bool e2e = false) {
    vantrel::HuAccentRestoreCoordinator c(*container_);
    return platform::blockOn(c.restoreBatch({std::move(texts), std::move(hints), e2e}), 20s);
  }
  nlohmann::json calls() { return server_->call("GET", "/api/dev/accent-restore")["calls"]; }
  vantrel::HuAccentWordMap learned() { return vantrel::HuAccentLearnedCache::instance().loadAllNow(); }
  std::unique_ptr<testsupport::ScopedTestPrefs> prefs_;
};

TEST_F(HuAccentCoordinatorTest, TheServerRestoresAndItsPairsAreLearned) {
  // "ok" comes back as it was and in its place, so results line up with the texts sent. The
  // learned keys are folded and lower case: "Kerdes" is stored under "kerdes".
  EXPECT_EQ(restore({"Kerdes: szep nap", "ok"}), (std::vector<std::string>{"Kérdés: szép nap", "ok"}));
  EXPECT_EQ(calls().size(), 1u);
  const auto pairs = learned();
  EXPECT_EQ(pairs.at("kerdes"), "kérdés");
  EXPECT_EQ(pairs.at("szep"), "szép");
}

TEST_F(HuAccentCoordinatorTest, AShortAnswerOrA503GivesTheLocalResultAndStoresNothing) {
  for (const char* mode : {"short", "503"}) {
    SCOPED_TRACE(mode);
    server_->call("POST", "/api/dev/accent-restore", {{"mode", mode}});
    // "megyunk" is restored from the hint, while "szep" stays plain because no local source knows
    // it. Had the server's answer been used, it would read "szép". The empty store shows that a
    // failed answer teaches nothing.
    EXPECT_EQ(restore({"szep nap", "holnap megyunk"}, {{"megyunk", "megyünk"}}),
              (std::vector<std::string>{"szep nap", "holnap megyünk"}));
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_TRUE(learned().empty());
  }
}

TEST_F(HuAccentCoordinatorTest, AnEncryptedChatsTextsStayOnTheDevice) {
  // The learned "szíp" is wrong on purpose, so the result tells which source was used: "Kérdés"
  // can come from the learned pairs alone, and "szép" from the hint alone.
  vantrel::HuAccentLearnedCache::instance().upsertNow({{"kerdes", "kérdés"}, {"szep", "szíp"}});
  // The chat's hint wins over a learned pair for the same word.
  EXPECT_EQ(restore({"Kerdes: szep"}, {{"szep", "szép"}}, true), (std::vector<std::string>{"Kérdés: szép"}));
  EXPECT_TRUE(calls().empty());
}

TEST_F(HuAccentCoordinatorTest, RestorationOffReturnsTheTextsAndAsksNobody) {
  platform::state::notifierOf(*container_, vantrel::readAloudSettingsProvider).setHuAccentRestore(false);
  // The hint would restore this word, so the plain result shows that the setting stops the local
  // path as well as the server.
  EXPECT_EQ(restore({"kerdes"}, {{"kerdes", "kérdés"}}), (std::vector<std::string>{"kerdes"}));
  EXPECT_TRUE(calls().empty());
}

TEST_F(HuAccentCoordinatorTest, TheLearnedStoreKeepsTheNewest8000) {
  auto& cache = vantrel::HuAccentLearnedCache::instance();
  std::vector<std::pair<std::string, std::string>> old = {{"old1", "óld1"}, {"old2", "óld2"}, {"old3", "óld3"}};
  cache.upsertNow(old);
  g_usleep(2000);  // a later write time for the rest
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 8000; ++i) rows.emplace_back("w" + std::to_string(i), "á" + std::to_string(i));
  // The 3 old rows and these 8000 make 8003. Trimming to 8000 drops the three with the earlier
  // write time, which is why "old1" is gone.
  cache.upsertNow(rows);
  const auto all = learned();
  EXPECT_EQ(all.size(), 8000u);
  EXPECT_FALSE(all.contains("old1"));
  // A folded word with quotes and a semicolon is only ever a bound value.
  cache.upsertNow({{"x'); DROP TABLE learned;--", "y"}});
  EXPECT_EQ(learned().at("x'); DROP TABLE learned;--"), "y");
}

}  // namespace

namespace {

// A voice that says nothing and finishes at once.
struct HuAccentSilentVoice : vantrel::SpeechEngine {
  // Shared with the test, because the factory hands each voice away as a unique pointer and the
  // record has to be readable afterwards.
  std::shared_ptr<std::vector<std::string>> said;
  explicit HuAccentSilentVoice(std::shared_ptr<std::vector<std::string>> s) : said(std::move(s)) {}
  platform::Task<bool> speak(std::string text, std::string) override {
    said->push_back(text);
    co_return true;
  }
  void stop() override {}
  platform::Task<bool> warmUp() override { co_return true; }
};

// Both rounds expect the same spoken text and differ in where it came from. In the encrypted round
// the hints come from loadedTexts, whose "szép" and "kérdés" cover both accented words, and the
// server sees no call. In the plain round it is asked once. The earlier voice is kept in previous
// and put back at the end, since the voice is a global setting.
TEST_F(HuAccentCoordinatorTest, AnEncryptedChatsReadingNeverReachesTheServerAndAPlainOneDoes) {
  auto said = std::make_shared<std::vector<std::string>>();
  const auto previous = vantrel::setReadAloudVoice([said] { return std::make_unique<HuAccentSilentVoice>(said); });
  platform::state::notifierOf(*container_, vantrel::readAloudSettingsProvider)
      .setLanguageMode(vantrel::ReadAloudLanguageMode::hungarian);
  vantrel::Message m;
  m.id = "m1";
  m.senderId = "someone";
  m.type = "text";
  m.text = "Kerdes: szep nap";
  for (const bool e2e : {true, false}) {
    SCOPED_TRACE(e2e);
    server_->call("POST", "/api/dev/accent-restore", {{"mode", "normal"}});
    vantrel::ChatReadAloudContext chat{.hungarian = true, .endToEnd = e2e, .loadedTexts = {"milyen szép kérdés"}};
    platform::blockOn(vantrel::speakChatMessages(*container_, {m}, true, chat), 20s);
    EXPECT_EQ(calls().size(), e2e ? 0u : 1u);
    // back() needs a non-empty list, so a reading that said nothing stops the test here.
    ASSERT_FALSE(said->empty());
    EXPECT_EQ(said->back(), "Kérdés: szép nap") << "restored from the chat's own words, or by the server";
  }
  vantrel::setReadAloudVoice(previous);
}

}  // namespace
