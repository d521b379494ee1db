// What the chat page lays behind and over its messages against the development server: the
// wallpaper playlist taking turns, the seasonal decor, and the media quick offer's card.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/deploy_warning_notifier.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "platform/async/clock.h"
#include "support/stack_page_host.h"
#include "support/on_scope_exit.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

// Shared fixture of the ambient tests. A test usually signs in, makes a group, opens its screen,
// then changes something through the server or a notifier in the container and pumps the main loop
// until the widgets follow. Waiting on a condition instead of a fixed delay keeps the tests
// independent of how fast downloads and animations run.
class ChatAmbientGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatAmbientGuiTest() : ChatPageTest(900, 640) {}

  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }
  vantrel::MediaQuickOfferNotifier& offers() {
    // Taken from the container whose providers the tests read, so a call on it changes the state
    // the page under test is showing.
    return platform::state::notifierOf(*container_, vantrel::mediaQuickOfferProvider);
  }
  // Writes a solid 360 by 640 PNG and returns its path. The colour is packed as red, green, blue,
  // alpha: 0x3A7BD5FF is red 3A, green 7B, blue D5. The pixbuf has no alpha channel, so the last
  // byte changes nothing. Use a new name for each picture in a test, because an offer is
  // remembered by its path.
  std::string picture(const std::string& name, guint32 rgba) {
    const auto path = (files_.path() / name).string();
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 360, 640);
    pixels->fill(rgba);
    pixels->save(path, "png");
    return path;
  }
  // Asks the server instead of the container, so a match proves that the value was stored and not
  // just held by the client.
  json meState(const std::string& conv) { return server_->call("GET", "/api/conversations/" + conv + "/me-state", nullptr, token_); }

  testsupport::TempDir files_;
};

TEST_F(ChatAmbientGuiTest, APlaylistTakesTurnsAtItsIntervalCrossFadingAndRemembersThePhotoShown) {
  signIn();
  const auto conv = newGroup("playlist");
  std::error_code ec;
  // A photo left by an earlier run would let the prefetch wait below pass without any download.
  // With the error code, a removal that fails does not throw.
  for (const auto* id : {"photo:nature/dawn.png", "photo:nature/dusk.png"})
    std::filesystem::remove(*vantrel::localWallpaperFileFor(id), ec);
  peerSays(conv, "new wallpapers");
  // Set before the chat is opened, so the page finds the playlist on its first read. With shuffle
  // off and two photos the order is fixed: dawn, dusk, dawn.
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs",
                {{"wallpaperIds", {"photo:nature/dawn.png", "photo:nature/dusk.png"}},
                 {"wallpaperId", "photo:nature/dawn.png"},
                 {"wallpaperRotateSeconds", 15},
                 {"wallpaperShuffle", false},
                 {"wallpaperOpacity", 0.8}},
                token_);
  open(conv);
  // The rotation timer runs on the fake clock; everything else keeps real time.
  platform::ScopedFakeClock clock;
  // Opened after the fake clock is in place, so that the rotation timer starts on it and moves
  // only through advance.
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaperRotation().shownId() == std::optional<std::string>("photo:nature/dawn.png"); }));
  EXPECT_TRUE(screen.wallpaperActive());
  EXPECT_NE(screen.wallpaperPath().find("chat_wallpapers/nature/dawn.png"), std::string::npos);
  // The downloaded photo is recorded, so the storage page lists it.
  EXPECT_TRUE(container_->read(vantrel::chatWallpaperDownloadsProvider).count("photo:nature/dawn.png"));
  // The seconds advanced below count from the timer's start, so it has to be running before the
  // clock moves.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaperRotation().timerRunning(); }));
  // The prefetch makes the other photo local before its turn.
  ASSERT_TRUE(pumpUntilDone([&] { return vantrel::localPathForWallpaperId("photo:nature/dusk.png").has_value(); }));
  shot("chat_wallpaper_playlist_first");

  // Showing the first photo may already have counted as a fade, so the test compares with this
  // starting value and not with zero.
  const int fades = screen.wallpaper().crossFades();
  // 14 s is one short of the 15 s interval, so dawn must stay; the next single second completes it
  // and brings dusk.
  clock.advance(14s);
  EXPECT_EQ(screen.wallpaper().photoKey(), "photo:nature/dawn.png");
  clock.advance(1s);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaper().photoKey() == "photo:nature/dusk.png"; }));
  EXPECT_EQ(screen.wallpaper().crossFades(), fades + 1);
  // During the fade both photos are mixed, so the screenshot waits for its end.
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.wallpaper().fading(); }));
  shot("chat_wallpaper_playlist_second");
  // The chat reopens at the photo now shown.
  ASSERT_TRUE(pumpUntilDone([&] { return meState(conv).value("wallpaperId", "") == "photo:nature/dusk.png"; }));

  // In the background the playlist rests; back in front it turns a full interval later.
  vantrel::ChatScreen::notifyLifecycle("paused");
  // Checked without pumping: the lifecycle call stops the timer before it returns, and the resume
  // below starts it the same way.
  EXPECT_FALSE(screen.wallpaperRotation().timerRunning());
  clock.advance(60s);
  EXPECT_EQ(screen.wallpaper().photoKey(), "photo:nature/dusk.png");
  vantrel::ChatScreen::notifyLifecycle("resumed");
  EXPECT_TRUE(screen.wallpaperRotation().timerRunning());
  // The 60 s spent in the background are not made up. One full interval after the resume the
  // playlist wraps from its last photo to its first.
  clock.advance(15s);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaper().photoKey() == "photo:nature/dawn.png"; }));
}

TEST_F(ChatAmbientGuiTest, APageOverTheChatRestsThePlaylistAndCloseItTurnsAFullIntervalLater) {
  signIn();
  const auto conv = newGroup("covered");
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs",
                {{"wallpaperIds", {"photo:nature/dawn.png", "photo:nature/dusk.png"}},
                 {"wallpaperId", "photo:nature/dawn.png"},
                 {"wallpaperRotateSeconds", 15},
                 {"wallpaperShuffle", false}},
                token_);
  open(conv);
  // The chat as the navigator's page, as the app shows it; the route observer as the app has it.
  vantrel::ensureFeaturesRegistered();
  auto* stack = Gtk::make_managed<Gtk::Stack>();
  // Kept before the host is replaced, so the clean-up can put it back.
  auto* saved = vantrel::appNavigator().host();
  vantrel::appNavigator().setHomePage({"ChatAmbientHome", ""});
  // Every page of the navigator on one stack, the chat page too.
  testsupport::StackPageHost stackHost(*stack, false);
  // The navigator is the process's: it leaves this test's pages and host, however the test ends.
  testsupport::OnScopeExit restore([saved] {
    vantrel::popToHome(vantrel::appNavigator());
    // Lets the popped pages finish leaving while stackHost is still set. This is an EXPECT because
    // an ASSERT would return here and skip restoring the observers and the host.
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::appNavigator().clearObservers();
    vantrel::appNavigator().setHost(saved);
  });
  vantrel::appNavigator().setHost(&stackHost);
  // Added before the first push, so the observer sees the chat page arrive as well as the page
  // that later covers it.
  vantrel::appNavigator().addObserver(&vantrel::appRouteObserver());
  host_->add(*stack);
  window_->show_all();
  // Declared after the clean-up guard, so the fake clock is gone before the guard pumps the loop.
  platform::ScopedFakeClock clock;
  vantrel::pushChatPage(vantrel::appNavigator(), conv, false).detach();
  vantrel::ChatScreen* chat = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // The push is not awaited, so the page is looked up afresh on each pass. The wait succeeds
    // only with a mapped ChatScreen on top, which makes the pointer non-null from here on.
    const auto* top = vantrel::appNavigator().top();
    chat = top ? dynamic_cast<vantrel::ChatScreen*>(top->widget) : nullptr;
    return chat && chat->get_mapped() && chat->wallpaperRotation().timerRunning();
  }));
  vantrel::pushAppPage(vantrel::appNavigator(), {"ChatLinksScreen", conv}).detach();
  // The clock must not move until the cover has been noticed, or the 60 s could reach a timer that
  // is still running.
  ASSERT_TRUE(pumpUntilDone([&] { return !chat->wallpaperRotation().timerRunning(); }));
  clock.advance(60s);
  EXPECT_EQ(chat->wallpaper().photoKey(), "photo:nature/dawn.png");
  vantrel::popAppRoute(vantrel::appNavigator());
  ASSERT_TRUE(pumpUntilDone([&] { return chat->wallpaperRotation().timerRunning(); }));
  // The count starts again from zero on return: 14 s still shows dawn and the fifteenth second
  // brings dusk.
  clock.advance(14s);
  EXPECT_EQ(chat->wallpaper().photoKey(), "photo:nature/dawn.png");
  clock.advance(1s);
  ASSERT_TRUE(pumpUntilDone([&] { return chat->wallpaper().photoKey() == "photo:nature/dusk.png"; }));
}

TEST_F(ChatAmbientGuiTest, APlaylistOfOneWithoutALocalFileShowsNoWallpaper) {
  signIn();
  const auto conv = newGroup("one photo");
  // One "photo:" entry is too few for a playlist; the active id names no photo.
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs",
                {{"wallpaperIds", {"photo:nature/only.png", "gradient:blue"}}, {"wallpaperId", "gradient:blue"}}, token_);
  open(conv);
  auto& screen = openScreen(conv);
  // The checks below expect nothing to be shown, so they would also pass on a page that has not
  // read its settings yet. This wait rules that out.
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::conversationMeStateProvider(conv)).hasValue(); }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen.wallpaperActive());
  EXPECT_TRUE(screen.wallpaperPath().empty());
  EXPECT_FALSE(screen.wallpaperRotation().timerRunning());
}

TEST_F(ChatAmbientGuiTest, TheSeasonalDecorLaysItsThemeOverTheChatAndGoesWithIt) {
  signIn();
  const auto conv = newGroup("decor");
  peerSays(conv, "merry christmas!");
  open(conv);
  auto& screen = openScreen(conv);
  // Switched off (the fixture's choice): nothing drawn, no room taken.
  EXPECT_FALSE(screen.seasonalDecor().get_visible());
  // The preview picks a theme directly, so the test depends neither on today's date nor on the
  // fixture having the decor switched off.
  auto& preview = platform::state::notifierOf(*container_, vantrel::seasonalPreviewProvider);
  preview.preview(vantrel::SeasonalThemeId::christmas);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.seasonalDecor().get_visible(); }));
  // An ASSERT, because the next line dereferences the selection.
  ASSERT_TRUE(screen.seasonalDecor().selection());
  EXPECT_EQ(screen.seasonalDecor().selection()->themeId, vantrel::SeasonalThemeId::christmas);
  // Animated: the cycle moves from frame to frame.
  ASSERT_TRUE(pumpUntilPainted(*window_));
  const double t0 = screen.seasonalDecor().phase();
  // Compared for difference and not for growth, since a repeating cycle can step back to a smaller
  // value.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.seasonalDecor().phase() != t0; }));
  // Holds the animation a quarter of the way through, so the screenshot does not depend on when it
  // is taken.
  screen.seasonalDecor().holdPhaseForTesting(0.25);
  shot("chat_seasonal_christmas");
  // The partner's birthday in a group is nobody's: the birthday look is labelled for the user.
  preview.preview(vantrel::SeasonalThemeId::birthday);
  // The decor is already visible with the Christmas look, so waiting for visibility would pass at
  // once; the theme itself has to change.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& s = screen.seasonalDecor().selection();
    return s && s->themeId == vantrel::SeasonalThemeId::birthday;
  }));
  EXPECT_EQ(screen.seasonalDecor().selection()->label, container_->read(vantrel::signedInUserInputProvider)->displayName);
  shot("chat_seasonal_birthday");
  preview.clear();
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.seasonalDecor().get_visible(); }));
}

TEST_F(ChatAmbientGuiTest, TheQuickOfferCardSendsItsPictureAndTakesTheScrollButtonsCorner) {
  signIn();
  const auto conv = newGroup("offer");
  peerSays(conv, "send me the screenshot");
  open(conv);
  auto& screen = openScreen(conv);
  EXPECT_FALSE(screen.quickOfferShown());
  const auto path = picture("clipboard_paste_1.png", 0x3A7BD5FF);
  offers().showClipboardImage("pasted_image.png", path);
  // The card can be shown before its picture has loaded, and the screenshot needs both.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.quickOfferShown() && screen.quickOfferCard().pictureLoaded(); }));
  EXPECT_EQ(screen.quickOfferBottom(), 4);
  EXPECT_FALSE(screen.scrollDownShown());
  ASSERT_TRUE(pumpUntilPainted(screen.quickOfferCard()));
  // Placed 4 from the right and from the bottom of the message area.
  int x = 0, y = 0;
  // Gives the card's left edge in window coordinates. Adding its width gives the right edge, which
  // in a window 900 wide must be at 896.
  screen.quickOfferCard().translate_coordinates(*window_, 0, 0, x, y);
  EXPECT_EQ(x + screen.quickOfferCard().get_allocated_width(), window_->get_allocated_width() - 4);
  shot("chat_quick_offer");

  // Send: the offer goes and the picture reaches the chat as an image message.
  const auto at = screen.quickOfferCard().sendCentre();
  // Tapped at the position the card itself reports for its send button, so the test holds no
  // layout numbers of its own.
  screen.quickOfferCard().tapAt(at.x, at.y);
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.quickOfferShown(); }));
  // Reads the server's messages, so a picture still waiting on the client does not count. The
  // longer limit leaves room for the upload.
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : serverMessages(conv))
      if (m.value("type", "") == "image") return true;
    return false;
  }, 30000));
  // Dismissed by the send: the same picture is not offered again.
  offers().showClipboardImage("pasted_image.png", path);
  // Nothing is expected to happen, so there is no condition to wait for; the loop is run until
  // idle to give a wrong offer its chance to appear.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen.quickOfferShown());
}

TEST_F(ChatAmbientGuiTest, TheCardFlingsOutPastNinetySnapsBackShortOfItAndClosesWithItsButton) {
  signIn();
  const auto conv = newGroup("fling");
  open(conv);
  auto& screen = openScreen(conv);
  auto& card = screen.quickOfferCard();
  const auto first = picture("clipboard_paste_2.png", 0xD5573AFF);
  offers().showClipboardImage("pasted_image.png", first);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.quickOfferShown(); }));
  ASSERT_TRUE(pumpUntilPainted(card));
  // One short of the threshold of 90: on release the card animates back to offset 0 and the offer
  // stays.
  card.dragTo(89);
  card.endDrag();
  ASSERT_TRUE(pumpUntilDone([&] { return !card.animating(); }));
  EXPECT_EQ(card.offset(), 0);
  EXPECT_TRUE(screen.quickOfferShown());
  // The distance counts in either direction and 90 itself is enough, so this release flings the
  // card out to the left.
  card.dragTo(-90);
  card.endDrag();
  EXPECT_TRUE(card.flinging());
  card.dragTo(40);  // ignored while flinging
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.quickOfferShown(); }));
  // A dismissed offer is stored under "clip:" and the picture's path, with the newest entry last.
  EXPECT_EQ(offers().dismissed().back().first, "clip:" + first);

  // A new picture resets the card; its close button dismisses it.
  const auto second = picture("clipboard_paste_3.png", 0x2FA84FFF);
  offers().showClipboardImage("pasted_image.png", second);
  // The same card widget is used again, so the offset and the fling left by the first picture must
  // both be cleared.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.quickOfferShown() && card.offset() == 0 && !card.flinging(); }));
  ASSERT_TRUE(pumpUntilPainted(card));
  const auto close = card.closeCentre();
  card.tapAt(close.x, close.y);
  ASSERT_TRUE(pumpUntilDone([&] { return !screen.quickOfferShown(); }));
  EXPECT_EQ(offers().dismissed().back().first, "clip:" + second);

  // Over the deploy card the offer sits 56 from the bottom.
  const auto third = picture("clipboard_paste_4.png", 0x8E44ADFF);
  platform::state::notifierOf(*container_, vantrel::deployWarningProvider).onEvent({{"active", true}, {"phase", "pending"}});
  // The deploy card has to be in place before the offer comes, so that the offer is positioned
  // above it: 56 from the bottom instead of the usual 4.
  ASSERT_TRUE(pumpUntilDone([&] { return screen.deployWarning().get_visible(); }));
  offers().showClipboardImage("pasted_image.png", third);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.quickOfferShown(); }));
  ASSERT_TRUE(pumpUntilPainted(card));
  EXPECT_EQ(screen.quickOfferBottom(), 56);
}

TEST_F(ChatAmbientGuiTest, APictureThatCannotBeReadHidesTheOfferWithoutRememberingIt) {
  signIn();
  const auto conv = newGroup("broken");
  open(conv);
  auto& screen = openScreen(conv);
  const auto broken = (files_.path() / "clipboard_paste_9.png").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is offered.
  std::ofstream(broken) << "not a picture";
  offers().showClipboardImage("pasted_image.png", broken);
  // Waits first for the offer to arrive. Without this the next wait would pass at once on the
  // state that is still empty.
  ASSERT_TRUE(pumpUntilDone([&] { return container_->read(vantrel::mediaQuickOfferProvider).has_value(); }));
  ASSERT_TRUE(pumpUntilDone([&] { return !container_->read(vantrel::mediaQuickOfferProvider).has_value(); }));
  EXPECT_FALSE(screen.quickOfferShown());
  // Checks every remembered entry, so it holds for an empty list too.
  for (const auto& [id, at] : offers().dismissed()) EXPECT_NE(id, "clip:" + broken);
}

// The display's clipboard is shared by every test process: these take turns (by their name).
class ChatQuickOfferClipboardGuiTest : public ChatAmbientGuiTest {};

TEST_F(ChatQuickOfferClipboardGuiTest, TheComposersChipOffersACopiedPictureAsTheQuickOffer) {
  signIn();
  const auto conv = newGroup("clipboard");
  open(conv);
  auto& screen = openScreen(conv);
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 200, 300);
  pixels->fill(0xF2C94CFF);
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_image(pixels);
  ASSERT_TRUE(pumpUntilIdle());
  // The offer is handed to the notifier directly, so the test does not depend on when the composer
  // looks at the clipboard. The picture itself still comes from the real clipboard set above.
  platform::state::notifierOf(*container_, vantrel::composerClipboardPeekProvider)
      .applyOffer(vantrel::ComposerClipboardOffer::image(), "copied picture");
  ASSERT_TRUE(pumpUntilDone([&] { return screen.composer().clipboardButton().get_visible(); }));
  screen.composer().clipboardButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.quickOfferShown(); }));
  // Dereferenced without a check, which the wait above allows: the card is shown, so there is an
  // offer.
  const auto& offer = *container_->read(vantrel::mediaQuickOfferProvider);
  EXPECT_EQ(offer.displayName, "pasted_image.png");
  // rfind from position 0 can match only at the start, which makes this a prefix test. The display
  // name is fixed, while the file on disk has its own name with this prefix.
  EXPECT_EQ(std::filesystem::path(offer.path).filename().string().rfind("clipboard_paste_", 0), 0u);
  // A file with content shows that the copied picture was written to disk and not just named in
  // the offer.
  EXPECT_TRUE(std::filesystem::file_size(offer.path) > 0);
}

}  // namespace
