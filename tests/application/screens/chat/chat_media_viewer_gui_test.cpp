// A tapped picture in a real chat against the development server opens the full-screen gallery
// over the chat's pictures at that message, drawn from the server's file; the gallery steps to
// the next one, and its reply pick makes the chat answer that picture. A tile of a mosaic opens
// the gallery at its own picture. The screenshot goes to test-artifacts/media_viewer/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>

#include "application/core/chat/e2e_service.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/camera/capture_files.h"
#include "application/services/upload/chat/chat_image_remix.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "platform/image/picture_decode.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

// Gives null both when nothing is on the navigator and when the top page is of another type, so
// the tests poll it to wait for the gallery to open and, later, for it to be gone. It looks the
// page up afresh on each call.
vantrel::MediaGalleryScreen* topGallery() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
}

// Draws the widget into a pixbuf and reads the one pixel in the middle. The row offset uses the
// rowstride, since a pixbuf's rows may be padded beyond width times channels. A widget that gives
// no drawing yields -1 in each channel, which is far from the strong channel of each colour these
// tests use, so the comparison fails.
std::array<int, 3> centreColour(Gtk::Widget& w) {
  auto pb = testsupport::drawWidget(w);
  if (!pb) return {-1, -1, -1};
  const guint8* p = pb->get_pixels() + (pb->get_height() / 2) * pb->get_rowstride() + (pb->get_width() / 2) * pb->get_n_channels();
  return {p[0], p[1], p[2]};
}

// The colour is packed as red, green, blue, alpha from the high byte down, and alpha is ignored.
// Each channel may be off by at most 11: for 0xD03020FF the red is 208, so 197 to 219 passes.
bool near(const std::array<int, 3>& got, guint32 rgba) {
  const int r = (rgba >> 24) & 0xFF, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
  return std::abs(got[0] - r) < 12 && std::abs(got[1] - g) < 12 && std::abs(got[2] - b) < 12;
}

class ChatMediaViewerGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatMediaViewerGuiTest() : ChatPageTest(900, 800) {}

  void SetUp() override {
    // The base comes first, because it makes the window and the overlay host that the stack goes
    // into.
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    // Read before the test's own host replaces it, so that TearDown can put it back.
    saved_ = vantrel::appNavigator().host();
    vantrel::appNavigator().setHomePage({"ChatMediaViewerHome", ""});
    // This host treats the first page it is given as the home page and leaves it out of the stack;
    // to show home it shows the child named "chat". The tests must therefore add their screen
    // under exactly that name.
    stackHost_ = std::make_unique<testsupport::chatpage::StackHost>(*stack_);
    vantrel::appNavigator().setHost(stackHost_.get());
    host_->add(*stack_);
  }
  void TearDown() override {
    // Pushed pages go while the stack host is still installed, as it takes them out of the stack
    // and deletes them in an idle. Pumping until idle runs those deletions before the old host
    // returns and the base destroys the window with the stack in it.
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    vantrel::appNavigator().setHost(saved_);
    ChatPageTest::TearDown();
  }

  // A solid 320 x 240 PNG stored on the server, sent by the peer; the new message's id.
  std::string peerSendsPicture(const std::string& conv, guint32 rgba) {
    // No alpha channel, so the fill's lowest byte has no effect and the stored picture is opaque.
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 240);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", nullptr, nullptr));
    // The picture travels inside a JSON body, hence base64. Both this string and the PNG buffer
    // are GLib allocations, freed once the request has been made.
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string url =
        server_->call("POST", "/api/dev/media-picture", {{"base64", std::string(b64)}, {"contentType", "image/png"}})["url"];
    g_free(b64);
    g_free(buffer);
    // The width and height repeat the pixbuf's own, and the file name is what the edit test later
    // expects to find again with another extension.
    const json media = {{"url", url}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 320}, {"height", 240}};
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "image"}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }

  // The centre of the row's picture (the k-th tile of a mosaic), in the row's coordinates.
  std::optional<std::array<double, 2>> mediaCentre(const std::string& id, int tile = -1) {
    // Without a tile number it looks for the hit area of a single picture, otherwise for the
    // mosaic tile with that zero-based index. A row that is not bound, or still has GTK's initial
    // width of 1, gives nullopt, so callers can poll until the row is laid out.
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return std::nullopt;
    const auto plan = b->layoutAt(b->get_allocated_width());
    for (const auto& h : plan->hits) {
      const bool wanted = tile < 0 ? h.kind == vantrel::BubbleHit::media : h.kind == vantrel::BubbleHit::tile && h.index == tile;
      if (wanted) return std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
    }
    return std::nullopt;
  }

  // Managed by the overlay host it is added to, so it goes with the window.
  Gtk::Stack* stack_ = nullptr;
  std::unique_ptr<testsupport::chatpage::StackHost> stackHost_;
  // Not owned: the navigator's host from before the test.
  vantrel::NavigatorHost* saved_ = nullptr;
};

TEST_F(ChatMediaViewerGuiTest, ATappedPictureOpensTheChatsGalleryAndItsReplyAnswersIt) {
  signIn();
  const auto conv = newGroup("gallery");
  const guint32 red = 0xD03020FF, green = 0x30A050FF, blue = 0x2050D0FF;
  const auto first = peerSendsPicture(conv, red);
  // The text ends the run of pictures, so the first stays a single picture with a media hit area,
  // while the two after it share one mosaic.
  peerSays(conv, "and two more");
  const auto second = peerSendsPicture(conv, green);
  const auto third = peerSendsPicture(conv, blue);
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  stack_->add(*screen_, "chat");
  stack_->set_visible_child(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] { return mediaCentre(first).has_value(); }));

  const auto at = *mediaCentre(first);
  ASSERT_TRUE(bubbleOf(first)->activateAt(at[0], at[1]));
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  auto* g = topGallery();
  // The gallery holds the three pictures and skips the text. The tapped one is the oldest and has
  // index 0, so stepping to the next moves towards newer pictures.
  EXPECT_EQ(g->count(), 3u);
  EXPECT_EQ(g->index(), 0u);
  EXPECT_TRUE(g->replyOffered());
  // Drawn from the server's file through the media cache.
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), red));
  testsupport::chatpage::screenshot(*window_, "media_viewer", "chat_gallery_picture");

  g->next();
  EXPECT_EQ(g->current()->id, second);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), green));
  g->pickReply();
  // Two effects are awaited together: the gallery has left the navigator and the chat holds the
  // reply. The gallery pointer from above is not used after this.
  ASSERT_TRUE(pumpUntilDone([&] { return topGallery() == nullptr && screen_->controller().replyTo().has_value(); }));
  EXPECT_EQ(screen_->controller().replyTo()->id, second);
  screen_->controller().setReplyTo(std::nullopt);

  // The two consecutive pictures are one mosaic on the newer one's row; its second tile opens
  // the gallery at that picture.
  ASSERT_TRUE(pumpUntilDone([&] { return mediaCentre(third, 1).has_value(); }));
  // Tiles count from the oldest, so in the mosaic of the second and third pictures index 1 is the
  // third, which is also the message whose row draws the mosaic.
  const auto tile = *mediaCentre(third, 1);
  ASSERT_TRUE(bubbleOf(third)->activateAt(tile[0], tile[1]));
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  EXPECT_EQ(topGallery()->current()->id, third);
  ASSERT_TRUE(pumpUntilDone([] { return topGallery()->pictureShown(); }));
  ASSERT_TRUE(pumpUntilPainted(*topGallery()));
  EXPECT_TRUE(near(centreColour(topGallery()->imageView()), blue));
  topGallery()->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));
  // The page leaves the stack and is deleted here, while the fixture's container and server still
  // stand.
  stack_->remove(*screen_);
  delete screen_;
  screen_ = nullptr;
}

// "Edit image": the peer's picture, turned a quarter in the editor, comes back into the chat as
// this user's new image message; the private copy made for the edit is gone afterwards.
TEST_F(ChatMediaViewerGuiTest, EditImageSendsTheEditedPictureIntoTheChat) {
  signIn();
  const auto conv = newGroup("remix");
  const auto first = peerSendsPicture(conv, 0xD03020FF);
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  stack_->add(*screen_, "chat");
  stack_->set_visible_child(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] { return mediaCentre(first).has_value(); }));
  const auto at = *mediaCentre(first);
  ASSERT_TRUE(bubbleOf(first)->activateAt(at[0], at[1]));
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  auto* g = topGallery();
  ASSERT_TRUE(g->editOffered());
  // Detached, since the edit goes on while the test works the preview and the crop editor;
  // blocking on it here would leave nobody to drive them.
  g->editAndSendImage().detach();
  // The edit is the capture preview over a private copy; its crop tool opens the crop editor.
  vantrel::MediaCapturePreviewScreen* preview = nullptr;
  // The failure text is built only if the wait runs out. It tells how far the edit came: a preview
  // not yet ready, or none at all and the toast that is up instead.
  ASSERT_TRUE(pumpUntilDone([&] {
    preview = vantrel::MediaCapturePreviewScreen::current();
    return preview && preview->imageProbed() && preview->editorTools().get_visible();
  })) << (preview ? std::string("probed ") + (preview->imageProbed() ? "yes" : "no") + ", tools " +
                        (preview->editorTools().get_visible() ? "shown" : "hidden")
                  : std::string("no preview; toast: ") +
                        (vantrel::AppToast::current() ? vantrel::AppToast::current()->text() : std::string("none")));
  const auto tools = preview->editorTools().get_children();
  ASSERT_EQ(tools.size(), 2u) << "draw and crop";
  preview->cropButton()->clicked();
  vantrel::ImageCropEditorScreen* editor = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* top = vantrel::appNavigator().top();
    editor = top ? dynamic_cast<vantrel::ImageCropEditorScreen*>(top->widget) : nullptr;
    return editor && editor->area().hasImage();
  }));
  EXPECT_EQ(editor->area().imageWidth(), 320);
  editor->transform(vantrel::ImageCropEditorScreen::Turn::rotate90).detach();
  // The turn runs asynchronously, so the wait needs both an idle editor and the swapped side: 320
  // x 240 turned a quarter is 240 wide.
  ASSERT_TRUE(pumpUntilDone([&] { return !editor->busy() && editor->area().imageWidth() == 240; }));
  editor->applyCrop().detach();
  // Applying the crop brings the preview back with the new size, 240 x 320; sending before that
  // could send the unturned picture.
  ASSERT_TRUE(pumpUntilDone([&] {
    return preview->get_visible() && preview->imageSize() == std::make_optional(std::make_pair(240, 320));
  }));
  preview->send();

  json mine;
  ASSERT_TRUE(pumpUntilDone([&] {
    // The outer json makes a value of its own for the loop to hold, so the array outlives the
    // response it was taken from. The sender is checked because the peer's original is an image
    // message too.
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + conv + "/messages", nullptr, token_)["messages"]))
      if (m["type"] == "image" && m["senderId"] == meId_) mine = m;
    return !mine.is_null();
  }));
  // A missing, null or empty text each count as no caption.
  EXPECT_FALSE(mine.contains("text") && !mine["text"].is_null() && mine["text"] != "") << "no caption";
  // The peer's file was pic.png: the edited copy keeps the stem and becomes a JPEG by name.
  EXPECT_EQ(mine["media"]["name"], "pic.jpg");
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  const std::string bytes = platform::blockOn(api_->http().get(mine["media"]["url"].get<std::string>(), raw)).body;
  // Decoding the stored file shows that the pixels themselves were turned, not just the sizes in
  // the message.
  auto sent = platform::image::pictureFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->get_width(), 240) << "the turned picture";
  EXPECT_EQ(sent->get_height(), 320);
  ASSERT_EQ(topGallery(), g) << "the gallery stays open";
  ASSERT_TRUE(pumpUntilDone([] {
    std::error_code ec;
    // With an error code the iterator does not throw: a directory that is not there gives an empty
    // loop, which counts as deleted. Only names that begin with the prefix matter.
    for (const auto& e : std::filesystem::directory_iterator(vantrel::cameraCaptureDir(), ec))
      if (e.path().filename().string().rfind("chat_edit_", 0) == 0) return false;
    return true;
  })) << "the copy made for the edit is deleted";
  g->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));
  stack_->remove(*screen_);
  delete screen_;
  screen_ = nullptr;
}

// The edit of a picture that came encrypted, in a chat that is no longer end-to-end encrypted,
// goes as that chat's pictures go now: uploaded plain and sent as an image message that opens
// without a key.
TEST_F(ChatMediaViewerGuiTest, AnEditOfAnEncryptedPictureGoesToAChatNoLongerEncryptedAsItsPicturesGo) {
  signIn();
  const auto conv = newGroup("remix-plain");
  open(conv);
  // The case rests on this: the conversation must be unencrypted when the edit is sent.
  ASSERT_FALSE(container_->read(vantrel::conversationByIdProvider(conv))->e2eEnabled);
  const auto picture = dir_->path() / "edited.jpg";
  auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
  pb->fill(0x30A050FF);
  pb->save(picture.string(), "jpeg");
  // Either callback ends the wait below, so a failed upload shows its own message at once instead
  // of a timeout.
  std::optional<std::string> failure;
  bool completed = false;
  vantrel::enqueueEditedChatImage(
      conv, [&] { completed = true; },
      [&](std::exception_ptr e, const std::string&) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& x) {
          failure = x.what();
        }
      },
      *container_, {picture.string(), "edited.jpg", "", true});
  ASSERT_TRUE(pumpUntilDone([&] { return failure.has_value() || completed; }));
  EXPECT_EQ(failure, std::nullopt);
  json sent;
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& m : json(server_->call("GET", "/api/conversations/" + conv + "/messages", nullptr, token_)["messages"]))
      if (m["type"] == "image" && m["senderId"] == meId_) sent = m;
    return !sent.is_null();
  }));
  // An absent flag counts as not encrypted.
  EXPECT_FALSE(sent.value("encrypted", false)) << sent.dump();
  EXPECT_FALSE(vantrel::E2eMediaCrypto::mediaInfoNeedsFileDecrypt(vantrel::MediaInfo::fromJson(sent["media"])))
      << sent.dump();
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  const std::string bytes = platform::blockOn(api_->http().get(sent["media"]["url"].get<std::string>(), raw)).body;
  // The bytes are decoded just as downloaded, with no key applied; an encrypted file would not
  // decode as a picture. The size must still be the 64 x 48 drawn above.
  auto shown = platform::image::pictureFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(shown) << "the file on the server is the picture itself";
  EXPECT_EQ(shown->get_width(), 64);
  EXPECT_EQ(shown->get_height(), 48);
}

}  // namespace
