// The sticker labels page against the development server: its loader until the packs arrive, the
// explanation and the packs' rows, one centred text for a failed load or no packs, and a saved
// meaning that comes back in its row without the list giving way to the loader.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/data/stats_providers.h"
#include "application/screens/stickers/sticker_labels_screen.h"
#include "application/widgets/shell/app_toast.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using testsupport::chatpage::pumpUntilDone;

namespace {

class StickerLabelsScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  StickerLabelsScreenGuiTest() : ChatPageTest(480, 720) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    signIn("demo1@example.com");
  }
  void TearDown() override {
    vantrel::AppToast::hide();
    if (screen_) host_->remove();
    screen_.reset();
    server_->call("POST", "/api/dev/state-faults", {{"brokenPacks", false}, {"emptyPacks", false}});
    ChatPageTest::TearDown();
  }
  vantrel::StickerLabelsScreen& open() {
    container_->invalidate(vantrel::stickerPacksProvider);
    screen_ = std::make_unique<vantrel::StickerLabelsScreen>();
    host_->add(*screen_);
    window_->show_all();
    return *screen_;
  }
  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (auto* row : screen_->rows()) texts.push_back(row->shownText());
    return texts;
  }
  std::unique_ptr<vantrel::StickerLabelsScreen> screen_;
};

using Shown = vantrel::StickerLabelsScreen::Shown;

TEST_F(StickerLabelsScreenGuiTest, TheLoaderGivesWayToTheExplanationAndThePacksAndASavedMeaningComesBackInPlace) {
  auto& screen = open();
  EXPECT_EQ(screen.shown(), Shown::loading) << "nothing has answered before the main loop runs";
  ASSERT_TRUE(pumpUntilDone([&] { return screen.shown() == Shown::list; }));
  // Birds (robin, owl in file order: "owl" < "robin") then cats.
  EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Tap to add a meaning", "Robin", "Nap"}));
  testsupport::chatpage::screenshot(*window_, "stickers", "sticker_labels");

  // The reload after each save keeps the list on screen throughout.
  bool leftTheList = false;
  auto save = screen.saveLabel("birds", "owl.webp", "wise, calm");
  ASSERT_TRUE(pumpUntilDone([&] {
    leftTheList |= screen.shown() != Shown::list;
    return shownTexts()[0] == "wise, calm";
  }));
  auto clear = screen.saveLabel("birds", "owl.webp", "");
  ASSERT_TRUE(pumpUntilDone([&] {
    leftTheList |= screen.shown() != Shown::list;
    return shownTexts()[0] == "Tap to add a meaning";
  }));
  EXPECT_FALSE(leftTheList);
}

TEST_F(StickerLabelsScreenGuiTest, AFailedLoadAndAServerWithoutPacksEachSayWhatHappened) {
  struct Case {
    const char* fault;
    Shown shown;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{
           {"brokenPacks", Shown::failed, "Could not load stickers"},
           {"emptyPacks", Shown::empty, "No sticker packs yet. Upload some in the Admin panel first."},
       }) {
    SCOPED_TRACE(c.fault);
    server_->call("POST", "/api/dev/state-faults", {{c.fault, true}});
    if (screen_) host_->remove();
    auto& screen = open();
    ASSERT_TRUE(pumpUntilDone([&] { return screen.shown() != Shown::loading; }));
    EXPECT_EQ(screen.shown(), c.shown);
    EXPECT_EQ(screen.stateText(), c.text);
    EXPECT_TRUE(screen.rows().empty());
    server_->call("POST", "/api/dev/state-faults", {{c.fault, false}});
  }
  testsupport::chatpage::screenshot(*window_, "stickers", "sticker_labels_empty");
}

}  // namespace
