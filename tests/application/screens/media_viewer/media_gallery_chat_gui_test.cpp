// The gallery over a real chat against the development server: a tapped picture opens the
// chat's six pictures; the arrow keys step through five of them, a double tap zooms to 2.5 and
// back, and a drag down closes it over the chat. The reactions of the shown message follow the
// chat while the gallery is open; a full picture the server cannot give shows its thumbnail.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cmath>

#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/media_viewer/gallery_reaction_overlay.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

// Null both when nothing is on top and when the top page is another kind of screen, so the tests
// also use it to wait for the gallery to close.
vantrel::MediaGalleryScreen* topGallery() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
}

// The colour is 0xRRGGBBAA and its alpha is ignored. Each channel may be off by at most 11: for
// 0xD03020FF red is 208, so 197 to 219 pass.
bool near(const std::array<int, 3>& got, guint32 rgba) {
  const int r = (rgba >> 24) & 0xFF, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
  return std::abs(got[0] - r) < 12 && std::abs(got[1] - g) < 12 && std::abs(got[2] - b) < 12;
}

// The -1 values of a failed draw match none of the test colours, whose smallest channel is 32, so
// near() then fails rather than passing by chance.
std::array<int, 3> centreOf(Gtk::Widget& w) {
  auto pb = testsupport::drawWidget(w);
  if (!pb) return {-1, -1, -1};
  const guint8* p = pb->get_pixels() + (pb->get_height() / 2) * pb->get_rowstride() + (pb->get_width() / 2) * pb->get_n_channels();
  return {p[0], p[1], p[2]};
}

// Each is two code points, the heart with its variation selector and the thumb with a skin tone,
// so the summaries are compared on whole sequences.
const std::string kHeart = "\u2764\uFE0F", kThumbs = "\U0001F44D\U0001F3FB";

// Puts the chat screen in a Gtk::Stack and points the app's navigator at that stack for the length
// of a test, so a tapped picture opens a real gallery page over the chat. The server calls let a
// second user send and react.
class MediaGalleryChatGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  MediaGalleryChatGuiTest() : ChatPageTest(900, 700) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    // The navigator is shared by the whole process, so its former host is kept for TearDown to put
    // back.
    saved_ = vantrel::appNavigator().host();
    vantrel::appNavigator().setHomePage({"MediaGalleryChatHome", ""});
    stackHost_ = std::make_unique<testsupport::chatpage::StackHost>(*stack_);
    vantrel::appNavigator().setHost(stackHost_.get());
    host_->add(*stack_);
  }
  void TearDown() override {
    // The order matters: pages above the chat are popped while the stack's host is still set and
    // the chat under them still exists, the pending work is drained, and only then are the host
    // restored and the chat removed.
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::appNavigator().setHost(saved_);
    // Null when a test ended before showChat made the screen.
    if (screen_) {
      stack_->remove(*screen_);
      delete screen_;
      screen_ = nullptr;
    }
    ChatPageTest::TearDown();
  }

  // A solid 320 x 240 PNG stored on the server; its URL.
  std::string storePicture(guint32 rgba) {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 240);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", nullptr, nullptr));
    // The picture travels inside JSON and so as base64. Both buffers are GLib allocations, freed
    // once the call has returned.
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string url =
        server_->call("POST", "/api/dev/media-picture", {{"base64", std::string(b64)}, {"contentType", "image/png"}})["url"];
    g_free(b64);
    g_free(buffer);
    return url;
  }
  // Sends as the second demo user; the server's acknowledgement carries the new message's id,
  // which the tests use to find its bubble.
  std::string peerSends(const std::string& conv, const json& media) {
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "image"}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }
  std::string peerSendsPicture(const std::string& conv, guint32 rgba) {
    return peerSends(conv, {{"url", storePicture(rgba)}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 320}, {"height", 240}});
  }
  // A user has one reaction per message: another emoji replaces it, and the same emoji sent again
  // takes it back. The reactions test relies on both.
  void react(const std::string& email, const std::string& conv, const std::string& id, const std::string& emoji) {
    server_->call("POST", "/api/dev/chat/as-user",
                  {{"email", email},
                   {"event", "message:react"},
                   {"payload", {{"conversationId", conv}, {"messageId", id}, {"emoji", emoji}}}});
  }
  void showChat(const std::string& conv) {
    open(conv);
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    stack_->add(*screen_, "chat");
    stack_->set_visible_child(*screen_);
    window_->show_all();
    ASSERT_TRUE(pumpUntilPainted(*window_));
  }
  // Taps the picture of a message's row; the gallery it opens.
  vantrel::MediaGalleryScreen* tapPicture(const std::string& id) {
    std::optional<std::array<double, 2>> at;
    // The row may not exist or have a width yet, so the layout is asked again until it has a
    // picture or mosaic tile. The tap point is the centre of that hit, in the bubble's own
    // coordinates.
    EXPECT_TRUE(pumpUntilDone([&] {
      auto* b = bubbleOf(id);
      if (!b || b->get_allocated_width() <= 1) return false;
      for (const auto& h : b->layoutAt(b->get_allocated_width())->hits)
        if (h.kind == vantrel::BubbleHit::media || h.kind == vantrel::BubbleHit::tile)
          at = std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
      return at.has_value();
    }));
    // Without a hit there is nothing to tap; callers assert on the null.
    if (!at) return nullptr;
    EXPECT_TRUE(bubbleOf(id)->activateAt((*at)[0], (*at)[1]));
    EXPECT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
    return topGallery();
  }
  GdkWindow* inputOf(Gtk::Widget& w) {
    return testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(w.gobj()));
  }

  Gtk::Stack* stack_ = nullptr;
  std::unique_ptr<testsupport::chatpage::StackHost> stackHost_;
  vantrel::NavigatorHost* saved_ = nullptr;
};

TEST_F(MediaGalleryChatGuiTest, AChatsPictureStepsThroughFiveZoomsOnADoubleTapAndClosesWhenDraggedDown) {
  signIn();
  const auto conv = newGroup("six pictures");
  // Any two of these differ by more than near() allows in at least one channel, so the colour at
  // the centre tells which picture is drawn.
  const std::array<guint32, 6> colours = {0xD03020FF, 0x30A050FF, 0x2050D0FF, 0xE0B020FF, 0x8040C0FF, 0x20B0B0FF};
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    ids.push_back(peerSendsPicture(conv, colours[i]));
    peerSays(conv, "picture " + std::to_string(i + 1));  // one bubble each, no mosaic
  }
  showChat(conv);
  auto* g = tapPicture(ids[0]);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->count(), 6u);
  EXPECT_EQ(g->index(), 0u);
  // Six checks but five key presses: the last round only looks. Each picture must be loaded and
  // painted before its centre is read, or the previous one could still be on screen.
  for (std::size_t step = 0; step <= 5; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(g->current()->id, ids[step]);
    ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }, 30000));
    ASSERT_TRUE(pumpUntilPainted(g->imageView()));
    EXPECT_TRUE(near(centreOf(g->imageView()), colours[step]));
    // Position, time and sender.
    EXPECT_EQ(g->title().get_text().substr(0, 8), std::to_string(step + 1) + " / 6 \u00B7 ");
    if (step < 5) testsupport::pressKey(*window_, GDK_KEY_Right);
  }
  testsupport::pressKey(*window_, GDK_KEY_Right);  // the last stays the last
  EXPECT_EQ(g->index(), 5u);
  testsupport::chatpage::screenshot(*window_, "media_viewer", "chat_gallery_sixth");

  auto& view = g->imageView();
  const auto rect = view.imageRect();
  // Off centre but inside the picture, and rounded to whole pixels. The same point serves both
  // double taps.
  const double x = std::round(rect.x + rect.w * 0.7), y = std::round(rect.y + rect.h * 0.3);
  GdkWindow* in = inputOf(view);
  ASSERT_TRUE(in);
  for (int i = 0; i < 2; ++i) {
    testsupport::sendButton(in, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(in, GDK_BUTTON_RELEASE, x, y);
  }
  // Both halves are needed: before the animation starts zoomAnimating() may be false with the zoom
  // still 1, and during it the zoom can pass 2.4 before settling on 2.5.
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && view.zoom() > 2.4; }));
  EXPECT_DOUBLE_EQ(view.zoom(), 2.5);
  testsupport::pressKey(*window_, GDK_KEY_Left);  // zoomed: the keys do not step
  EXPECT_EQ(g->index(), 5u);
  for (int i = 0; i < 2; ++i) {
    testsupport::sendButton(in, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(in, GDK_BUTTON_RELEASE, x, y);
  }
  ASSERT_TRUE(pumpUntilDone([&] { return !view.zoomAnimating() && view.zoom() == 1; }));

  // rect was measured before zooming and holds again now that the zoom is 1. The drag starts 20
  // below the picture's top and grows with the gallery: at a height of 700 it is 119 + 100 = 219.
  testsupport::dragDown(in, x, rect.y + 20, 0.17 * g->get_allocated_height() + 100);
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));
  // The drag stays with the gallery: the chat beneath has not taken it as the start of a reply.
  EXPECT_FALSE(screen_->controller().replyTo().has_value());
}

TEST_F(MediaGalleryChatGuiTest, TheReactionsFollowTheChatWhileTheGalleryIsOpen) {
  signIn();
  const auto conv = newGroup("reactions");
  const auto id = peerSendsPicture(conv, 0x30A050FF);
  react("demo2@example.com", conv, id, kHeart);
  showChat(conv);
  // Waits for the peer's reaction to be in the chat's state before the gallery opens, so the
  // overlay's first summary has something to show.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& list = chat(conv).state().messages;
    const auto at = list.indexOf(id);
    return at && list[*at].reactions.size() == 1;
  }));
  auto* g = tapPicture(id);
  ASSERT_TRUE(g);
  auto& overlay = g->reactions();
  using Summary = std::vector<vantrel::GalleryReactionEntry>;
  ASSERT_TRUE(pumpUntilDone([&] { return overlay.get_visible(); }));
  EXPECT_EQ(overlay.summary(), (Summary{{kHeart, 1}}));
  // Mine arrives over the socket while the gallery is open, then the peer changes theirs.
  react("demo1@example.com", conv, id, kThumbs);
  ASSERT_TRUE(pumpUntilDone([&] { return overlay.summary() == Summary{{kHeart, 1}, {kThumbs, 1}}; }));
  react("demo2@example.com", conv, id, kThumbs);
  // The peer's heart gives way to a thumb, so the heart entry disappears and the thumb counts two,
  // rather than three reactions being listed.
  ASSERT_TRUE(pumpUntilDone([&] { return overlay.summary() == Summary{{kThumbs, 2}}; }));
  ASSERT_TRUE(overlay.chip(kThumbs));
  overlay.chip(kThumbs)->clicked();
  // Only the start of the hint is pinned: the signed-in user comes first, as "You", with another
  // name after it.
  EXPECT_EQ(overlay.hintText().substr(0, 5), "You, ");
  ASSERT_TRUE(pumpUntilDone([&] { return g->get_opacity() >= 1; }));  // the tile's fade is over
  testsupport::chatpage::screenshot(*window_, "media_viewer", "chat_gallery_reactions");
  // Taken back: the overlay goes.
  react("demo1@example.com", conv, id, kThumbs);
  // The overlay may hide only after this second removal; after the first, one thumb is still left.
  react("demo2@example.com", conv, id, kThumbs);
  ASSERT_TRUE(pumpUntilDone([&] { return !overlay.get_visible(); }));
  g->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));
}

TEST_F(MediaGalleryChatGuiTest, AFullPictureTheServerCannotGiveShowsItsThumbnail) {
  signIn();
  const auto conv = newGroup("thumb");
  // The message's url names a file the server does not have, while this thumbnail is really
  // stored, so its colour on screen can only come from the thumbnail.
  const std::string thumb = storePicture(0x8040C0FF);
  const auto id = peerSends(conv, {{"url", "/api/media/files/no-such-picture.png"},
                                   {"thumbUrl", thumb},
                                   {"mimeType", "image/png"},
                                   {"name", "gone.png"},
                                   {"width", 3200},
                                   {"height", 2400}});
  showChat(conv);
  auto* g = tapPicture(id);
  ASSERT_TRUE(g);
  // Either outcome ends the wait, so a failed load is reported at once by the next line instead of
  // after the timeout.
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown() || g->loadFailed(); }));
  ASSERT_TRUE(g->pictureShown());
  ASSERT_TRUE(pumpUntilPainted(g->imageView()));
  EXPECT_TRUE(near(centreOf(g->imageView()), 0x8040C0FF));
  // The stored thumbnail is 320 wide and fits easily; a picture of the message's declared width,
  // 3200, would not.
  EXPECT_LE(g->imageView().picture()->get_width(), 720);
  g->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));
}

}  // namespace
