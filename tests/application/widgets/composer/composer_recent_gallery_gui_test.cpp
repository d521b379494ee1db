// The composer's recent gallery on an Ubuntu Touch phone, in a real chat page against the
// development server, over real pictures in the temporary home's Pictures folder: on a card
// above the input row with the system keyboard, in the keyboard's place with the built-in one; a
// tap sends in the background, "Draw on it" previews, "More photos" opens the whole gallery; and
// the keyboard slot's hand-off back to the keyboard, followed frame by frame. Screenshots go to
// test-artifacts/composer/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/core/gallery/ut_recent_gallery_picks.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/gallery/ut_recent_gallery_strip.h"
#include "application/core/data/state_inputs.h"
#include "application/core/session/offline_state.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/keyboard/keyboard_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"
#include "support/on_scope_exit.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntil;
using Panel = ComposerView::Panel;

class ComposerRecentGalleryGuiTest : public testsupport::PickerChatTest {
 protected:
  void SetUp() override {
    UbuntuTouchPicturesGallery::resetForTesting();
    resetUtFlyoutSharedForTesting();
    VantrelComposerBridge::resetForTesting();
    resetSavedComposerKeyboardHeightForTesting();
    PickerChatTest::SetUp();
    window_->set_default_size(420, 860);
    // The stored mode outlives other tests in this process.
    platform::blockOn(platform::state::notifierOf(*container_, composerImageButtonModeProvider)
                          .setMode(ComposerImageButtonMode::recentGallery));
    for (int i = 0; i < 3; ++i) photo("IMG_" + std::to_string(i) + ".png", 1700000000 + i, 0x3d6fd0ff + (i << 16));
  }
  void TearDown() override {
    PickerChatTest::TearDown();
    g_unsetenv("VANTREL_UT_MALIIT");
    platform::blockOn(UbuntuTouchSystemKeyboard::preload());
    preloadInAppKeyboardSource(InAppKeyboardSource::vantrel);
    UbuntuTouchPicturesGallery::resetForTesting();
    resetUtFlyoutSharedForTesting();
    VantrelComposerBridge::resetForTesting();
    resetSavedComposerKeyboardHeightForTesting();
  }
  // The phone types with the system keyboard (the runner armed it) or with the built-in one.
  void useSystemKeyboard(bool system) {
    if (system) g_setenv("VANTREL_UT_MALIIT", "1", TRUE);
    else g_unsetenv("VANTREL_UT_MALIIT");
    platform::blockOn(UbuntuTouchSystemKeyboard::preload());
    preloadInAppKeyboardSource(system ? InAppKeyboardSource::system : InAppKeyboardSource::vantrel);
  }
  // The real keyboard host over the page, as the application builder places it.
  VantrelKeyboardHost& withKeyboardHost() {
    window_->remove();
    auto* host = Gtk::make_managed<VantrelKeyboardHost>(*host_);
    window_->add(*host);
    return *host;
  }
  std::string photo(const std::string& name, std::int64_t sec, guint32 colour) {
    const fs::path p = home_.home() / "Pictures" / name;
    fs::create_directories(p.parent_path());
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 480, 360);
    pb->fill(colour);
    pb->save(p.string(), "png");
    const struct timespec t[2] = {{static_cast<time_t>(sec), 0}, {static_cast<time_t>(sec), 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
    return p.string();
  }
  // The flyout with its three pictures drawn.
  UtComposerRecentGalleryFlyout& flyoutReady(ComposerView& c) {
    EXPECT_TRUE(pumpUntil([&] {
      auto* f = c.recentGallery();
      if (!f || f->loading() || f->tiles().size() != 3u) return false;
      for (auto* t : f->tiles())
        if (!t->showsPicture()) return false;
      return true;
    }));
    return *c.recentGallery();
  }
  static int topIn(Gtk::Widget& w, Gtk::Widget& in) {
    int x = 0, y = 0;
    w.translate_coordinates(in, 0, 0, x, y);
    return y;
  }
  bool replacesKeyboard() { return container_->read(inAppComposerReplacesKeyboardProvider); }
  nlohmann::json imageMessages(const std::string& conv) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& m : serverMessages(conv))
      if (m.value("type", "") == "image") out.push_back(m);
    return out;
  }

  testsupport::ScopedEnvironment phone_{{"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX",
                                         "VANTREL_UT_MALIIT", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"},
                                        {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}}};
  testsupport::ScopedHome home_;
};

TEST_F(ComposerRecentGalleryGuiTest, WithTheSystemKeyboardACardAboveTheRowSendsATappedPictureInTheBackground) {
  useSystemKeyboard(true);
  const auto conv = newGroup("phone gallery card");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(isUbuntuTouchSession());
  ASSERT_FALSE(c.usesInAppAccessory());
  c.imageButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::recentGallery);
  auto& flyout = flyoutReady(c);
  ASSERT_NE(c.recentGalleryCard(), nullptr);
  ASSERT_TRUE(painted(*window_));
  // On a card above the input row; the button now brings the keyboard back.
  EXPECT_FALSE(c.accessoryZone().get_visible());
  EXPECT_LE(topIn(*c.recentGalleryCard(), c) + c.recentGalleryCard()->get_allocated_height(), topIn(c.field(), c));
  EXPECT_EQ(c.imageButton().get_tooltip_text(), "Show keyboard");
  EXPECT_TRUE(replacesKeyboard());
  shot("composer", "recent_gallery_card");

  // A tap: the panel closes, the picture goes up and the message arrives.
  const UtGalleryItem newest = flyout.tiles()[0]->item();
  EXPECT_EQ(newest.name, "IMG_2.png");
  flyout.tiles()[0]->tap();
  ASSERT_TRUE(pumpUntil([&] { return c.openPanel() == Panel::none; }));
  EXPECT_FALSE(replacesKeyboard());
  ASSERT_TRUE(pumpUntil([&] { return imageMessages(conv).size() == 1u; }, std::chrono::seconds(30)));
  ASSERT_TRUE(pumpUntil([&] { return utFlyoutShared().sentIds.count(newest.path) == 1u; }, std::chrono::seconds(30)));
  EXPECT_TRUE(utFlyoutShared().pendingIds.empty());

  // Opened again it shows its marks at once; the sent picture takes no more taps.
  c.imageButton().clicked();
  ASSERT_NE(c.recentGallery(), nullptr);
  EXPECT_FALSE(c.recentGallery()->loading());
  EXPECT_TRUE(c.recentGallery()->tileFor(newest.path)->look().sent);
  ASSERT_TRUE(painted(*window_));
  // With a message in the list above it the card still keeps its square cells.
  auto* cell = c.recentGallery()->tiles()[0];
  EXPECT_EQ(cell->get_allocated_height(), cell->get_allocated_width());
  EXPECT_GT(cell->get_allocated_width(), 100);
  c.recentGallery()->tileFor(newest.path)->tap();
  EXPECT_EQ(c.openPanel(), Panel::recentGallery);
  ASSERT_TRUE(painted(*window_));
  shot("composer", "recent_gallery_card_sent");
  // The keyboard button closes it and focuses the field.
  c.imageButton().clicked();
  EXPECT_EQ(c.openPanel(), Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
  testsupport::pumpUntilIdle();
  EXPECT_EQ(imageMessages(conv).size(), 1u);
}

TEST_F(ComposerRecentGalleryGuiTest, WithTheBuiltInKeyboardItStandsInTheKeyboardsPlaceAndLeadsToTheWholeGallery) {
  useSystemKeyboard(false);
  const auto conv = newGroup("phone gallery zone");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(c.usesInAppAccessory());
  std::vector<ComposerPreviewRequest> previews;
  bool sendFromPreview = false;
  c.setPreviewOpener([&](ComposerPreviewRequest r) -> platform::Task<std::optional<ComposerPreviewResult>> {
    previews.push_back(r);
    // Sent as the preview sends: the same file, its name, a caption.
    if (sendFromPreview)
      return platform::readyTask(std::optional<ComposerPreviewResult>(ComposerPreviewResult{
          .path = r.path, .isVideo = r.video, .fileName = r.fileName, .caption = "drawn", .uploadImageHq = false}));
    return platform::readyTask(std::optional<ComposerPreviewResult>());
  });
  c.field().requestFocus();
  c.imageButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::recentGallery);
  EXPECT_TRUE(replacesKeyboard());
  EXPECT_FALSE(c.field().textView().is_focus());
  auto& flyout = flyoutReady(c);
  EXPECT_EQ(c.recentGalleryCard(), nullptr);
  ASSERT_TRUE(painted(*window_));
  // Below the row, filling the keyboard's room.
  EXPECT_EQ(flyout.get_parent(), &c.accessoryZone());
  EXPECT_GE(topIn(flyout, c), topIn(c.field(), c) + c.field().get_allocated_height());
  int w = 0, h = 0;
  window_->get_size(w, h);
  EXPECT_EQ(c.accessoryZone().get_allocated_height(), static_cast<int>(resolveComposerAccessoryHeight(h)));
  shot("composer", "recent_gallery_zone");

  // "Draw on it": the preview opens with the panel closed; cancelled, nothing is sent.
  flyout.drawButton().clicked();
  flyout.tiles()[1]->tap();
  ASSERT_TRUE(pumpUntil([&] { return previews.size() == 1u; }));
  EXPECT_EQ(previews[0].fileName, "IMG_1.png");
  EXPECT_EQ(c.openPanel(), Panel::none);
  EXPECT_TRUE(utFlyoutShared().sentIds.empty());

  // "More photos": the whole gallery in the keyboard's place; a tap previews, a send goes up.
  c.toggleRecentGalleryPanel();
  auto& again = flyoutReady(c);
  again.morePhotosButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::gallery);
  EXPECT_TRUE(replacesKeyboard());
  ASSERT_NE(c.galleryPanel(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return c.galleryPanel()->tiles().size() == 3u; }));
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* t : c.galleryPanel()->tiles())
      if (!t->showsPicture()) return false;
    return true;
  }));
  ASSERT_TRUE(painted(*window_));
  EXPECT_EQ(c.galleryPanel()->get_allocated_height(), static_cast<int>(h * UtGalleryPickerPanel::kScreenShare));
  shot("composer", "gallery_panel");
  sendFromPreview = true;
  c.galleryPanel()->tiles()[2]->tap();
  ASSERT_TRUE(pumpUntil([&] { return previews.size() == 2u && c.openPanel() == Panel::none; }));
  EXPECT_EQ(previews[1].fileName, "IMG_0.png");
  ASSERT_TRUE(pumpUntil([&] { return imageMessages(conv).size() == 1u; }, std::chrono::seconds(30)));
  EXPECT_EQ(imageMessages(conv)[0].value("text", ""), "drawn");
}

TEST_F(ComposerRecentGalleryGuiTest, ATapOnTheFieldHandsBackToTheKeyboardFollowingItsHeightFrameByFrame) {
  useSystemKeyboard(true);
  const auto conv = newGroup("phone hand-off");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  auto& inset = platform::state::notifierOf(*container_, keyboardViewInsetProvider);
  c.imageButton().clicked();
  flyoutReady(c);

  // The tap closes the card and starts the hand-off; the field gets the focus after a frame.
  c.field().requestFocus();
  c.onFieldTap();
  EXPECT_EQ(c.openPanel(), Panel::none);
  ASSERT_TRUE(c.keyboardSlot().handOffInProgress);
  EXPECT_FALSE(replacesKeyboard());  // the host shows its keyboard again
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
  // Without a keyboard yet the slot keeps measuring on every frame.
  const int before = c.metricsTicks();
  ASSERT_TRUE(pumpUntil([&] { return c.metricsTicks() >= before + 3; }));
  EXPECT_TRUE(c.keyboardSlot().handOffInProgress);

  // The keyboard rises over a few frames and settles: the hand-off ends and keeps its height.
  for (double hgt : {120.0, 240.0, 318.0}) {
    inset.setInset(hgt);
    const int now = c.metricsTicks();
    ASSERT_TRUE(pumpUntil([&] { return c.metricsTicks() > now; }));
  }
  ASSERT_TRUE(pumpUntil([&] { return !c.keyboardSlot().handOffInProgress; }));
  EXPECT_EQ(c.keyboardSlot().lastInset, 318);
  EXPECT_GE(c.keyboardSlot().stableTicks, 2);
  ASSERT_TRUE(savedComposerKeyboardHeight().has_value());
  EXPECT_EQ(*savedComposerKeyboardHeight(), 318);
  EXPECT_EQ(c.keyboardSlot().sessionSlotHeight, 318);
  // Once settled nothing ticks on its own.
  const int settled = c.metricsTicks();
  testsupport::pumpUntilIdle();
  ASSERT_TRUE(painted(*window_));
  EXPECT_LE(c.metricsTicks(), settled + 1);

  // A second tap while a hand-off runs drops it.
  inset.setInset(0);
  c.imageButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::recentGallery);
  c.onFieldTap();
  ASSERT_TRUE(c.keyboardSlot().handOffInProgress);
  c.onFieldTap();
  EXPECT_FALSE(c.keyboardSlot().handOffInProgress);
  EXPECT_EQ(c.openPanel(), Panel::none);
}

TEST_F(ComposerRecentGalleryGuiTest, AFailedBackgroundUploadIsTriedOnceMoreQuietlyAndTwoFailuresShowOneToast) {
  useSystemKeyboard(true);
  const auto conv = newGroup("phone gallery retry");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  // The server is the suite's: faults this test did not use up go with it.
  testsupport::OnScopeExit noFaults([&] { server_->call("POST", "/api/dev/chat/reset-faults", nlohmann::json::object()); });
  auto fail = [&](int times) {
    server_->call("POST", "/api/dev/chat/http-faults",
                  {{"method", "POST"}, {"path", "/api/media/upload"}, {"statuses", std::vector<int>(times, 400)}});
  };
  auto send = [&](const std::string& name, int& queued) {
    const std::string path = (home_.home() / "Pictures" / name).string();
    auto t = c.sendUtGalleryItemInBackground({path, name, 1, false}, [&queued] { ++queued; });
    EXPECT_TRUE(pumpUntil([&] { return t.isDone(); }, std::chrono::seconds(30)));
    return platform::blockOn(std::move(t));
  };
  auto toast = [] { return AppToast::current() ? AppToast::current()->text() : std::string(); };

  fail(1);
  int queued = 0;
  EXPECT_TRUE(send("IMG_0.png", queued));
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(imageMessages(conv).size(), 1u);

  fail(2);
  queued = 0;
  EXPECT_FALSE(send("IMG_1.png", queued));
  EXPECT_EQ(queued, 1);
  EXPECT_NE(toast(), "");
  EXPECT_EQ(imageMessages(conv).size(), 1u);
}

TEST_F(ComposerRecentGalleryGuiTest, UnderTheKeyboardHostTheGalleryStandsWhereTheBuiltInKeyboardWas) {
  useSystemKeyboard(false);
  auto& host = withKeyboardHost();
  const auto conv = newGroup("phone gallery with the keyboard");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  c.field().requestFocus();
  ASSERT_TRUE(pumpUntil([&] { return host.showsSoftKeyboard() && container_->read(keyboardViewInsetProvider) > 80; }));
  ASSERT_TRUE(painted(*window_));
  shot("composer", "keyboard_before_recent_gallery");

  // The gallery replaces the keyboard: the host shows none and takes no room.
  c.imageButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::recentGallery);
  ASSERT_TRUE(pumpUntil([&] { return !host.showsSoftKeyboard() && container_->read(keyboardViewInsetProvider) == 0; }));
  auto& flyout = flyoutReady(c);
  EXPECT_EQ(flyout.get_parent(), &c.accessoryZone());
  ASSERT_TRUE(painted(*window_));
  EXPECT_LE(topIn(c.accessoryZone(), *window_) + c.accessoryZone().get_allocated_height(), window_->get_allocated_height());
  shot("composer", "recent_gallery_in_keyboards_place");

  // The keyboard button hands the place back to the keyboard.
  c.imageButton().clicked();
  EXPECT_EQ(c.openPanel(), Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return host.showsSoftKeyboard() && container_->read(keyboardViewInsetProvider) > 80; }));
  EXPECT_FALSE(c.accessoryZone().get_visible());
}

TEST_F(ComposerRecentGalleryGuiTest, UnderTheKeyboardHostTheHandOffSettlesOnTheSystemKeyboardsRoom) {
  useSystemKeyboard(true);
  auto& host = withKeyboardHost();
  const auto conv = newGroup("phone hand-off with the host");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  c.imageButton().clicked();
  flyoutReady(c);
  EXPECT_EQ(container_->read(keyboardViewInsetProvider), 0);
  c.field().requestFocus();
  c.onFieldTap();
  ASSERT_TRUE(c.keyboardSlot().handOffInProgress);
  // The host keeps the system keyboard's room for the refocused field; the slot settles on it.
  ASSERT_TRUE(pumpUntil([&] { return host.showsLomiriSlot(); }));
  ASSERT_TRUE(pumpUntil([&] { return !c.keyboardSlot().handOffInProgress; }));
  const double room = container_->read(keyboardViewInsetProvider);
  EXPECT_GT(room, 200);
  EXPECT_EQ(c.keyboardSlot().lastInset, room);
  ASSERT_TRUE(savedComposerKeyboardHeight().has_value());
  EXPECT_EQ(*savedComposerKeyboardHeight(), room);
}

TEST_F(ComposerRecentGalleryGuiTest, OfflineAnOrdinaryChatKeepsABackgroundItemInItsOutboxAtOnce) {
  useSystemKeyboard(true);
  const auto conv = newGroup("phone gallery offline");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  setInput(*container_, isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(cannotSendProvider); }));
  int queued = 0;
  const std::string path = (home_.home() / "Pictures" / "IMG_1.png").string();
  auto t = c.sendUtGalleryItemInBackground({path, "IMG_1.png", 1, false}, [&queued] { ++queued; });
  EXPECT_EQ(queued, 1);  // reported queued before anything goes up
  ASSERT_TRUE(pumpUntil([&] { return t.isDone(); }));
  EXPECT_TRUE(platform::blockOn(std::move(t)));
  // A pending bubble in the chat, no upload job.
  bool pending = false;
  for (const auto& m : state(conv).messages) pending = pending || m.type == "image";
  EXPECT_TRUE(pending);
  EXPECT_TRUE(container_->read(mediaUploadQueueProvider).empty());
  EXPECT_TRUE(imageMessages(conv).empty());
}

TEST_F(ComposerRecentGalleryGuiTest, OnThePhoneTheAttachPanelShowsTheRecentStripAndPhotosAndBrowsingUseTheGallery) {
  useSystemKeyboard(true);
  const auto conv = newGroup("phone attach");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  std::vector<std::string> previews;
  c.setPreviewOpener([&](ComposerPreviewRequest r) -> platform::Task<std::optional<ComposerPreviewResult>> {
    previews.push_back(r.fileName);
    return platform::readyTask(std::optional<ComposerPreviewResult>());
  });
  // The compact attach panel's strip is the phone gallery's; a tap previews the item.
  c.attachButton().clicked();
  ASSERT_EQ(c.openPanel(), Panel::attach);
  auto* strip = dynamic_cast<UtRecentGalleryStrip*>(c.attachPanel().strip());
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return strip->tiles().size() == 3u; }));
  strip->tiles()[0]->tap();
  ASSERT_TRUE(pumpUntil([&] { return previews.size() == 1u; }));
  EXPECT_EQ(previews[0], "IMG_2.png");

  // "Photos" opens the whole gallery in the keyboard's place.
  c.attachButton().clicked();
  c.attachButton().clicked();
  ASSERT_NE(c.attachPanel().action("Photos"), nullptr);
  c.attachPanel().action("Photos")->clicked();
  EXPECT_EQ(c.openPanel(), Panel::gallery);
  ASSERT_NE(c.galleryPanel(), nullptr);

  // "Browse" asks the file explorer for pictures and videos; each chosen one is previewed in turn.
  std::optional<std::set<std::string>> asked;
  std::optional<std::string> title;
  const std::string clip = (home_.home() / "clip.MOV").string();
  testsupport::writeFile(clip, "a clip");
  struct Restore {
    ~Restore() { setUtFileExplorerPick({}); }  // the fake reaches this test's locals
  } restore;
  setUtFileExplorerPick([&](bool multiple, std::optional<std::set<std::string>> endings,
                            std::optional<std::string> t) -> platform::Task<std::optional<std::vector<std::string>>> {
    EXPECT_TRUE(multiple);
    asked = std::move(endings);
    title = std::move(t);
    return platform::readyTask(std::optional<std::vector<std::string>>(
        std::vector<std::string>{(home_.home() / "notes.txt").string(), clip,
                                 (home_.home() / "Pictures" / "IMG_0.png").string()}));
  });
  ASSERT_TRUE(pumpUntil([&] { return c.galleryPanel()->filterBar().browseButton().get_visible(); }));
  c.galleryPanel()->filterBar().browseButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return previews.size() == 3u; }));
  EXPECT_EQ(previews[1], "clip.MOV");
  EXPECT_EQ(previews[2], "IMG_0.png");
  EXPECT_EQ(c.openPanel(), Panel::none);
  EXPECT_EQ(asked, utComposerBrowseEndings());
  EXPECT_EQ(title, "Choose photos or videos");
}

}  // namespace
}  // namespace vantrel
