// The composer's device-gallery views on the desktop, in a real chat page against the development
// server, over real pictures in a temporary Pictures folder: the attach panel's "Photos" opens
// the whole gallery panel (filters, its texts for an empty library, up to 20 picks sent in tap
// order); the attach panel of the compact layout holds the recent flyout (the nine newest,
// "Select multiple", "Draw on it", "More photos"), and a new flyout shows the last result at once.
// Screenshots go to test-artifacts/composer/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "application/core/gallery/device_gallery.h"
#include "application/core/gallery/device_gallery_picks.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/media/composer_recent_gallery_flyout.h"
#include "application/widgets/media/gallery_picker_panel.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntil;
using Panel = ComposerView::Panel;

class ComposerDeviceGalleryGuiTest : public testsupport::PickerChatTest {
 protected:
  void SetUp() override {
    recentGalleryFlyoutMemory() = {};
    PickerChatTest::SetUp();
    window_->set_default_size(420, 860);
    DeviceGallery::setRootsForTesting(std::vector<std::string>{pictures_.path().string()});
  }
  void TearDown() override {
    PickerChatTest::TearDown();
    DeviceGallery::setRootsForTesting(std::nullopt);
    recentGalleryFlyoutMemory() = {};
  }
  std::string photo(const std::string& name, std::int64_t sec, guint32 colour) {
    const fs::path p = pictures_.path() / name;
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 240);
    pb->fill(colour);
    pb->save(p.string(), "png");
    stamp(p, sec);
    return p.string();
  }
  static void stamp(const fs::path& p, std::int64_t sec) {
    const struct timespec t[2] = {{static_cast<time_t>(sec), 0}, {static_cast<time_t>(sec), 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
  }
  std::vector<std::string> imageNames(const std::string& conv) {
    std::vector<std::string> out;
    for (const auto& m : serverMessages(conv))
      if (m.value("type", "") == "image" && m["media"].contains("name")) out.push_back(m["media"]["name"]);
    return out;
  }
  void openAttach(ComposerView& c) {
    c.attachButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return c.attachPanel().get_visible() && c.openPanel() == Panel::attach; }));
  }

  testsupport::TempDir pictures_;
};

TEST_F(ComposerDeviceGalleryGuiTest, ThePanelFiltersTheLibraryAndSendsUpTo20PicksInTapOrder) {
  const auto conv = newGroup("desktop gallery panel");
  auto& c = openScreen(conv).composer();
  openAttach(c);
  ASSERT_NE(c.attachPanel().action("Photos"), nullptr);
  c.attachPanel().action("Photos")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return c.deviceGalleryPanel() != nullptr; }));
  auto& panel = *c.deviceGalleryPanel();
  EXPECT_EQ(c.openPanel(), Panel::gallery);
  // An empty library: each filter says so in its own words.
  ASSERT_TRUE(pumpUntil([&] { return panel.bodyState() == "empty"; }));
  const std::vector<std::pair<UtGalleryMediaFilter, std::string>> empty = {
      {UtGalleryMediaFilter::all, "No photos or videos found"},
      {UtGalleryMediaFilter::images, "No photos found"},
      {UtGalleryMediaFilter::videos, "No videos found"}};
  for (const auto& [f, text] : empty) {
    panel.filterBar().filterButton(f).clicked();
    EXPECT_EQ(panel.emptyText(), text);
  }
  panel.filterBar().filterButton(UtGalleryMediaFilter::all).clicked();

  // Pictures and a video arrive: the silent refresh shows them, newest first.
  photo("a.png", 1700000001, 0xd04040ff);
  photo("b.png", 1700000002, 0x40d040ff);
  photo("c.png", 1700000003, 0x4040d0ff);
  std::ofstream(pictures_.path() / "clip.mp4") << "not really a video";
  stamp(pictures_.path() / "clip.mp4", 1700000004);
  ASSERT_TRUE(pumpUntil([&] { return panel.tiles().size() == 4u; })) << "the 2 s refresh finds them";
  EXPECT_EQ(panel.tiles()[0]->item().name, "clip.mp4");
  panel.filterBar().filterButton(UtGalleryMediaFilter::videos).clicked();
  EXPECT_EQ(panel.visibleAssets().size(), 1u);
  panel.filterBar().filterButton(UtGalleryMediaFilter::images).clicked();
  ASSERT_EQ(panel.visibleAssets().size(), 3u);

  // "Select more": the header slides in with its count, Send waits for a pick.
  ASSERT_TRUE(panel.filterBar().selectMoreButton().get_visible());
  panel.filterBar().selectMoreButton().clicked();
  EXPECT_TRUE(panel.headerShown());
  EXPECT_FALSE(panel.filterBar().selectMoreButton().get_visible());
  EXPECT_EQ(panel.countText(), "0 selected (max 20)");
  EXPECT_FALSE(panel.sendButton().get_sensitive());
  panel.tiles()[2]->tap();  // a.png
  panel.tiles()[0]->tap();  // c.png
  EXPECT_EQ(panel.countText(), "2 selected (max 20)");
  EXPECT_TRUE(panel.tiles()[2]->look().selected);
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* t : panel.tiles())
      if (!t->showsPicture() || (t->look().selected && t->markProgress() < 1)) return false;
    return panel.headerRevealed();
  }));
  testsupport::chatpage::screenshot(*window_, "composer", "device_gallery_panel_selection");
  panel.sendButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return imageNames(conv).size() == 2u; }, std::chrono::seconds(30)));
  EXPECT_EQ(imageNames(conv), (std::vector<std::string>{"a.png", "c.png"})) << "in tap order";
  EXPECT_EQ(c.openPanel(), Panel::none) << "sending closes the panel";
}

TEST_F(ComposerDeviceGalleryGuiTest, TheFlyoutShowsTheNineNewestSendsAMultiplePickDrawsAndOpensThePanel) {
  for (int i = 0; i < 11; ++i) photo("IMG_" + std::to_string(i) + ".png", 1700000000 + i, 0x3d6fd0ff + (i << 16));
  const auto conv = newGroup("desktop gallery flyout");
  auto& c = openScreen(conv).composer();
  openAttach(c);
  ASSERT_NE(c.deviceRecentGallery(), nullptr) << "the compact attach panel holds the recent flyout";
  auto* f = c.deviceRecentGallery();
  ASSERT_TRUE(pumpUntil([&] { return f->bodyState() == "shown" && f->tiles().size() == 9u; }));
  EXPECT_EQ(f->tiles()[0]->item().name, "IMG_10.png");
  EXPECT_EQ(f->tiles()[8]->item().name, "IMG_2.png");
  EXPECT_FALSE(f->limitedShown());

  // A forced load asked for twice during one runs once, after it.
  ASSERT_TRUE(pumpUntil([&] { return !f->loadInFlight(); }));
  const int started = f->loadsStarted();
  platform::TaskScope scope;
  scope.spawn(f->load(true));
  ASSERT_TRUE(f->loadInFlight()) << "the scan runs on a worker";
  scope.spawn(f->load(true));
  scope.spawn(f->load(true));
  EXPECT_EQ(f->loadsStarted(), started + 1) << "none starts beside the one in flight";
  ASSERT_TRUE(pumpUntil([&] { return f->loadsStarted() >= started + 2 && !f->loadInFlight(); })) << "the follow-up runs";

  // Each mode's Cancel goes back to the three actions; the selection goes with it.
  f->drawButton().clicked();
  EXPECT_EQ(f->modeName(), "edit");
  f->cancelEditButton().clicked();
  EXPECT_EQ(f->modeName(), "normal");
  f->selectMultipleButton().clicked();
  f->tiles()[0]->tap();
  f->cancelSelectionButton().clicked();
  EXPECT_EQ(f->modeName(), "normal");
  EXPECT_TRUE(f->selectedIds().empty());

  // "Select multiple": two picks go out one after the other, in tap order, and show as sent.
  f->selectMultipleButton().clicked();
  EXPECT_EQ(f->modeName(), "selection");
  EXPECT_EQ(f->countText(), "0 selected");
  EXPECT_FALSE(f->sendButton().get_sensitive());
  f->tiles()[3]->tap();  // IMG_7
  f->tiles()[1]->tap();  // IMG_9
  EXPECT_EQ(f->countText(), "2 selected");
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* t : f->tiles())
      if (!t->showsPicture()) return false;
    return true;
  }));
  testsupport::chatpage::screenshot(*window_, "composer", "device_gallery_flyout_selection");
  f->sendButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return imageNames(conv).size() == 2u && !f->sending(); }, std::chrono::seconds(30)));
  EXPECT_EQ(imageNames(conv), (std::vector<std::string>{"IMG_7.png", "IMG_9.png"}));
  EXPECT_EQ(f->modeName(), "normal");
  EXPECT_TRUE(f->tiles()[3]->look().sent);

  // "Draw on it": a tap opens that picture in the preview.
  f->drawButton().clicked();
  EXPECT_EQ(f->modeName(), "edit");
  f->tiles()[0]->tap();
  ASSERT_TRUE(pumpUntil([] { return MediaCapturePreviewScreen::current() != nullptr; }));
  EXPECT_EQ(MediaCapturePreviewScreen::current()->fileName(), "IMG_10.png");
  MediaCapturePreviewScreen::current()->back();
  ASSERT_TRUE(pumpUntil([] { return MediaCapturePreviewScreen::current() == nullptr; }));

  // A new flyout shows the last result before its own load returns.
  openAttach(c);
  f = c.deviceRecentGallery();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->bodyState(), "shown");
  EXPECT_EQ(f->tiles().size(), 9u);
  EXPECT_TRUE(f->tiles()[3]->look().sent) << "sent marks outlive the flyout";

  // "More photos" opens the whole gallery panel.
  f->morePhotosButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return c.deviceGalleryPanel() != nullptr; }));
  EXPECT_EQ(c.openPanel(), Panel::gallery);
  ASSERT_TRUE(pumpUntil([&] { return c.deviceGalleryPanel()->tiles().size() == 11u; }));
}

TEST_F(ComposerDeviceGalleryGuiTest, WithoutALibraryTheFlyoutAsksForPhotoAccess) {
  DeviceGallery::setRootsForTesting(std::vector<std::string>{});
  const auto conv = newGroup("desktop gallery none");
  auto& c = openScreen(conv).composer();
  openAttach(c);
  auto* f = c.deviceRecentGallery();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return f->bodyState() == "nothing"; }));
  // The 2 s refreshes find the same nothing and rebuild nothing.
  ASSERT_TRUE(pumpUntil([&] { return !f->loadInFlight(); }));
  const int rebuilt = f->rebuilds(), started = f->loadsStarted();
  ASSERT_TRUE(pumpUntil([&] { return f->loadsStarted() >= started + 1 && !f->loadInFlight(); }));
  EXPECT_EQ(f->rebuilds(), rebuilt);
  EXPECT_EQ(f->bodyState(), "nothing");
}

}  // namespace
}  // namespace vantrel
