// The chat's shared-media grid in a real window against the development server: the listing's
// photos and videos in day sections, paged as the user nears the end, a tapped cell opening the
// gallery whose reply comes back to the chat, Forward from a cell or from that gallery; and in an
// end-to-end chat the decrypted pictures and poster frames, with an item this device holds no key
// for shown as its placeholder and never fetched. Screenshots go to test-artifacts/chat_media_grid/.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/transport/api_provider.h"
#include "application/core/shell/time_format.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/features.h"
#include "application/screens/chat/chat_media_grid_screen.h"
#include "application/widgets/home/avatar_view.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/chat/forward_screen.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/core/home/contact_info_rules.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "platform/async/clock.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

namespace fs = std::filesystem;
namespace e2ecrypto = vantrel::e2ecrypto;

template <class Page>
Page* topPage() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<Page*>(top->widget) : nullptr;
}

std::string imageBytes(int w, int h, guint32 rgba, const char* format) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(pb, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, format, nullptr, nullptr);
  std::string out(buf, len);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

// The colour at the centre of what `w` draws.
std::array<int, 3> quarterColour(Gtk::Widget& w) {
  auto pb = testsupport::drawWidget(w);
  if (!pb) return {-1, -1, -1};
  const guint8* p = pb->get_pixels() + (pb->get_height() / 2) * pb->get_rowstride() + (pb->get_width() / 4) * pb->get_n_channels();
  return {p[0], p[1], p[2]};
}

std::string iso(std::chrono::system_clock::time_point t) {
  return vantrel::formatIsoTime(std::chrono::time_point_cast<std::chrono::microseconds>(t));
}

bool nearColour(const std::array<int, 3>& got, guint32 rgba) {
  const int r = (rgba >> 24) & 0xFF, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
  return std::abs(got[0] - r) < 24 && std::abs(got[1] - g) < 24 && std::abs(got[2] - b) < 24;
}

class ChatMediaGridGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatMediaGridGuiTest() : ChatPageTest(720, 900) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    vantrel::E2ePrivateFiles::setRootForTesting(files_.path() / "private");
    vantrel::UploadPrivateFiles::setRootForTesting(files_.path() / "upload");
    vantrel::MediaCache::setRootsForTesting(files_.path() / "support", files_.path() / "cache");
    vantrel::E2eMediaDisplayCache::clearForTesting();
    stack_ = Gtk::make_managed<Gtk::Stack>();
    saved_ = vantrel::appNavigator().host();
    vantrel::appNavigator().setHomePage({"ChatMediaGridHome", ""});
    stackHost_ = std::make_unique<testsupport::chatpage::StackHost>(*stack_);
    vantrel::appNavigator().setHost(stackHost_.get());
    host_->add(*stack_);
  }
  void TearDown() override {
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    if (screen_) {
      stack_->remove(*screen_);
      delete screen_;
      screen_ = nullptr;
    }
    vantrel::appNavigator().setHost(saved_);
    ChatPageTest::TearDown();
    vantrel::setVideoFrameGrabber({});
    vantrel::setMediaCacheApiClient({});
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::E2ePrivateFiles::setRootForTesting({});
    vantrel::UploadPrivateFiles::setRootForTesting({});
    vantrel::E2eMediaDisplayCache::clearForTesting();
  }

  void showChat(const std::string& conv) {
    open(conv);
    screen_ = new vantrel::ChatScreen(conv, false);
    stack_->add(*screen_, "chat");
    stack_->set_visible_child(*screen_);
    window_->show_all();
    ASSERT_TRUE(pumpUntilPainted(*window_));
  }
  vantrel::ChatMediaGridScreen* openGrid() {
    screen_->mediaGridButton().clicked();
    EXPECT_TRUE(pumpUntilDone([] { return topPage<vantrel::ChatMediaGridScreen>() != nullptr; }));
    auto* grid = topPage<vantrel::ChatMediaGridScreen>();
    if (grid) {
      EXPECT_TRUE(pumpUntilDone([&] { return !grid->loading(); }, 30000));
    }
    return grid;
  }
  std::string pictureUrl(guint32 rgba) {
    const std::string png = imageBytes(320, 240, rgba, "png");
    return server_->call("POST", "/api/dev/media-picture",
                         {{"base64", e2ecrypto::base64Encode(e2ecrypto::Bytes(png.begin(), png.end()))},
                          {"contentType", "image/png"}})["url"];
  }
  int mediaListings() {
    int n = 0;
    const auto answer = server_->call("GET", "/api/dev/requests");  // kept: the loop reads into it
    for (const auto& r : answer["requests"]) {
      const std::string path = r["path"];
      if (path.size() > 6 && path.compare(path.size() - 6, 6, "/media") == 0) ++n;
    }
    return n;
  }

  // An end-to-end direct chat with the peer: my encrypted picture (orange) and video, sent
  // through the chat's uploader, then a peer's envelope this device cannot open; its id.
  std::string encryptedChatWithMedia() {
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    signIn();
    vantrel::setMediaCacheApiClient(api_);
    vantrel::installE2eAccountService(*container_);
    const std::string peer = userIdOf("demo2@example.com", token_);
    peer_ = peer;
    const std::string conv = server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
    auto peerLogin = server_->login("demo2@example.com");
    const auto partner = e2ecrypto::x25519Generate();
    server_->call("POST", "/api/e2e/keys",
                  {{"deviceId", "peer-device"}, {"identityPublicKey", e2ecrypto::base64Encode(partner.publicKey)},
                   {"signedPreKey", e2ecrypto::base64Encode(partner.publicKey)}, {"signedPreKeyId", 1},
                   {"signedPreKeySignature", e2ecrypto::base64Encode(partner.publicKey)}, {"oneTimePreKeys", json::array()}},
                  peerLogin["accessToken"].get<std::string>());
    server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    EXPECT_TRUE(pumpUntilDone([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv));
      return c && c->e2eEnabled;
    }));

    // The video's poster is a frame of the decrypted file: the grabber answers only for it.
    const std::string clip = "pretend this is an mp4 clip";
    vantrel::setVideoFrameGrabber([this, clip](std::string path, int, int, int) -> platform::Task<std::optional<std::string>> {
      grabbed_.push_back(path);
      if (testsupport::readFile(path) != clip) co_return std::nullopt;
      co_return imageBytes(160, 90, 0x2050D0FF, "jpeg");
    });
    const fs::path photo = files_.path() / "photo.jpg", video = files_.path() / "clip.mp4";
    testsupport::writeFile(photo, imageBytes(400, 300, kOrange, "jpeg"));
    testsupport::writeFile(video, clip);
    auto& chat = open(conv);
    for (const auto& [type, path] : std::vector<std::pair<std::string, fs::path>>{{"image", photo}, {"video", video}}) {
      vantrel::ChatMediaUploadRequest r;
      r.conversationId = conv;
      r.e2e = true;
      r.type = type;
      r.localPath = path.string();
      r.fileName = path.filename().string();
      const json media = platform::blockOn(vantrel::uploadChatMedia(api_, r), std::chrono::seconds(60));
      EXPECT_TRUE(media.contains("fileKey"));
      EXPECT_TRUE(platform::blockOn(chat.send(vantrel::mediaPayload(type, nlohmann::ordered_json::parse(media.dump()), "",
                                                                    std::nullopt, std::nullopt),
                                              true)));
    }
    // The peer's picture arrives as an envelope that does not open here; its blob is ciphertext.
    const fs::path secret = files_.path() / "peer.png";
    testsupport::writeFile(secret, imageBytes(64, 64, 0x00FF00FF, "png"));
    auto peerApi = server_->signedInClient("demo2@example.com");
    const json peerMedia = platform::blockOn(vantrel::E2eMediaTransfer::uploadEncrypted(peerApi, secret, true, false));
    sealedUrl_ = peerMedia["url"];
    server_->call("POST", "/api/dev/chat/history",
                  {{"conversationId", conv},
                   {"email", "demo2@example.com"},
                   {"messages",
                    {{{"createdAt", iso(platform::clock().wallNow())},
                      {"type", "image"},
                      {"encrypted", true},
                      {"ciphertext", e2ecrypto::base64Encode(e2ecrypto::randomBytes(48))},
                      {"e2eHeader", {{"v", 1}, {"nonce", e2ecrypto::base64Encode(e2ecrypto::randomBytes(12))},
                                     {"senderIdentity", e2ecrypto::base64Encode(partner.publicKey)}}},
                      {"media", {{"url", sealedUrl_}}}}}}});
    return conv;
  }

  static constexpr guint32 kOrange = 0xE07020FF;
  std::string peer_, sealedUrl_;
  std::vector<std::string> grabbed_;
  testsupport::TempDir files_;
  Gtk::Stack* stack_ = nullptr;
  std::unique_ptr<testsupport::chatpage::StackHost> stackHost_;
  vantrel::NavigatorHost* saved_ = nullptr;
};

TEST_F(ChatMediaGridGuiTest, PhotosAndVideosByDayPageInAndAReplyComesBackToTheChat) {
  signIn();
  const auto conv = newGroup("media grid");
  const guint32 red = 0xD03020FF, green = 0x30A050FF, blue = 0x2050D0FF;
  const std::string redUrl = pictureUrl(red), greenUrl = pictureUrl(green), blueUrl = pictureUrl(blue);
  // Yesterday: 60 pictures of the peer; today: my picture, the peer's video and a voice note.
  const auto yesterday = vantrel::localYesterdayMidnight() + std::chrono::hours(9);
  json older = json::array();
  for (int i = 0; i < 60; ++i)
    older.push_back({{"createdAt", iso(yesterday + std::chrono::seconds(i * 10))},
                     {"type", "image"},
                     {"media", {{"url", i % 2 ? greenUrl : blueUrl}, {"mimeType", "image/png"}, {"width", 320}, {"height", 240}}}});
  server_->call("POST", "/api/dev/chat/history", {{"conversationId", conv}, {"email", "demo2@example.com"}, {"messages", older}});
  const auto now = platform::clock().wallNow();
  const auto today = vantrel::localTodayMidnight() + (now - vantrel::localTodayMidnight()) / 2;
  const json mine = server_->call(
      "POST", "/api/dev/chat/history",
      {{"conversationId", conv},
       {"email", "demo1@example.com"},
       {"messages",
        {{{"createdAt", iso(today)},
          {"type", "image"},
          {"media", {{"url", redUrl}, {"mimeType", "image/png"}, {"width", 320}, {"height", 240}, {"hqUrl", redUrl}}}}}}});
  const std::string myPicture = mine["messages"][0]["id"];
  server_->call("POST", "/api/dev/chat/history",
                {{"conversationId", conv},
                 {"email", "demo2@example.com"},
                 {"messages",
                  {{{"createdAt", iso(today + std::chrono::seconds(5))},
                    {"type", "video"},
                    {"media", {{"url", "/api/media/files/no-such-clip"}, {"mimeType", "video/mp4"}, {"durationMs", 65000}}}},
                   {{"createdAt", iso(today + std::chrono::seconds(9))},
                    {"type", "audio"},
                    {"media", {{"url", "/api/media/files/no-such-voice"}, {"mimeType", "audio/wav"}}}}}}});
  showChat(conv);

  server_->call("POST", "/api/dev/reset-log");
  auto* grid = openGrid();
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->contentPage(), "grid");
  EXPECT_EQ(mediaListings(), 1);
  // The first page holds the 60 newest: the voice note, the video, my picture and 57 of the
  // peer's; the voice note is no cell.
  EXPECT_EQ(grid->dayTitles(), (std::vector<std::string>{"Today", "Yesterday"}));
  auto cells = grid->cells();
  ASSERT_EQ(cells.size(), 59u);
  EXPECT_EQ(cells[0]->item().item.type, "video");
  EXPECT_FALSE(cells[0]->mine());
  EXPECT_EQ(cells[1]->item().item.messageId, myPicture);
  EXPECT_TRUE(cells[1]->mine());
  EXPECT_EQ(cells[1]->timeText(), vantrel::formatMessageTime(std::chrono::time_point_cast<std::chrono::microseconds>(today)));
  EXPECT_TRUE(grid->hasMore());
  EXPECT_TRUE(grid->footerShown());
  ASSERT_TRUE(pumpUntilDone([&] { return cells[1]->showsPicture() && cells[2]->showsPicture(); }, 30000));
  // Each picture fades in over 120 ms once it arrives.
  ASSERT_TRUE(pumpUntilDone([&] { return cells[1]->pictureOpacity() == 1.0 && cells[2]->pictureOpacity() == 1.0; }));
  ASSERT_TRUE(pumpUntilPainted(*cells[1]));
  EXPECT_TRUE(nearColour(quarterColour(*cells[1]), red));
  EXPECT_TRUE(nearColour(quarterColour(*cells[2]), green));  // yesterday's newest, the 60th
  // A member's items carry their avatar, mine the pill only.
  ASSERT_TRUE(pumpUntilDone([&] { return cells[0]->senderBadge() && cells[2]->senderBadge(); }));
  EXPECT_EQ(cells[0]->senderBadge()->initials(), "DT");
  EXPECT_EQ(cells[1]->senderBadge(), nullptr);
  EXPECT_EQ(cells[0]->senderBadge()->mark(), vantrel::PresenceMark::none);
  testsupport::chatpage::screenshot(*window_, "chat_media_grid", "plain_chat");

  // Scrolling to the end asks for the older page once, however often it is asked meanwhile.
  auto adj = grid->scroller().get_vadjustment();
  adj->set_value(adj->get_upper());
  grid->loadMore();
  grid->loadMore();
  ASSERT_TRUE(pumpUntilDone([&] { return !grid->hasMore() && !grid->loading(); }, 30000));
  EXPECT_EQ(mediaListings(), 2);
  bool sawBefore = false;
  const auto listed = server_->call("GET", "/api/dev/requests");
  for (const auto& r : listed["requests"])
    if (r["query"].contains("before")) sawBefore = true;
  EXPECT_TRUE(sawBefore);
  EXPECT_EQ(grid->cells().size(), 62u);
  EXPECT_FALSE(grid->footerShown());

  // A tap opens the gallery over the grid's items at that cell; its reply closes the gallery and
  // the grid, and the chat answers my picture.
  grid->openGallery(1);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() != nullptr; }));
  auto* gallery = topPage<vantrel::MediaGalleryScreen>();
  EXPECT_EQ(gallery->count(), 62u);
  EXPECT_EQ(gallery->current()->id, myPicture);
  ASSERT_TRUE(pumpUntilDone([&] { return gallery->pictureShown(); }, 30000));
  gallery->pickReply();
  ASSERT_TRUE(pumpUntilDone([&] {
    return topPage<vantrel::ChatMediaGridScreen>() == nullptr && screen_->controller().replyTo().has_value();
  }, 30000));
  EXPECT_EQ(screen_->controller().replyTo()->id, myPicture);
  screen_->controller().setReplyTo(std::nullopt);

  // Forward from a cell: the forward screen over the grid with the one item.
  grid = openGrid();
  ASSERT_TRUE(grid);
  grid->onCellAction(0, vantrel::SharedMediaSheetAction::forward);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::ForwardScreen>() != nullptr; }));
  ASSERT_EQ(topPage<vantrel::ForwardScreen>()->messages().size(), 1u);
  EXPECT_EQ(topPage<vantrel::ForwardScreen>()->messages()[0].type, "video");
  vantrel::appNavigator().pop();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::ChatMediaGridScreen>() != nullptr; }));
  // Forward from the gallery opened on the grid: the same forward screen over the grid, with
  // that item, and no reply in the chat.
  topPage<vantrel::ChatMediaGridScreen>()->openGallery(1);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() != nullptr; }));
  gallery = topPage<vantrel::MediaGalleryScreen>();
  EXPECT_EQ(gallery->current()->id, myPicture);
  ASSERT_TRUE(pumpUntilDone([&] { return gallery->pictureShown(); }, 30000));
  gallery->pickForward();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::ForwardScreen>() != nullptr; }, 30000));
  ASSERT_EQ(topPage<vantrel::ForwardScreen>()->messages().size(), 1u);
  EXPECT_EQ(topPage<vantrel::ForwardScreen>()->messages()[0].id, myPicture);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(screen_->controller().replyTo().has_value()) << "a forward starts no reply";
  vantrel::appNavigator().pop();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::ChatMediaGridScreen>() != nullptr; }));
  // Reply from a cell's menu choice hands the id back at once.
  topPage<vantrel::ChatMediaGridScreen>()->onCellAction(1, vantrel::SharedMediaSheetAction::reply);
  ASSERT_TRUE(pumpUntilDone([&] { return screen_->controller().replyTo().has_value(); }, 30000));
  EXPECT_EQ(screen_->controller().replyTo()->id, myPicture);
}

TEST_F(ChatMediaGridGuiTest, AnEmptyChatShowsTheEmptyText) {
  signIn();
  const auto conv = newGroup("no media");
  peerSays(conv, "just words");
  showChat(conv);
  auto* grid = openGrid();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->contentPage(), "empty");
  EXPECT_TRUE(grid->cells().empty());
}

// An end-to-end direct chat: my encrypted picture and video (sent through the chat's uploader),
// and a peer's envelope this device cannot open.
TEST_F(ChatMediaGridGuiTest, InAnEncryptedChatCellsShowDecryptedPicturesAndPosterFramesNeverTheBlob) {
  const std::string conv = encryptedChatWithMedia();
  ASSERT_FALSE(HasFailure());
  const std::string sealedUrl = sealedUrl_;
  const guint32 orange = kOrange;
  auto& grabbed = grabbed_;
  showChat(conv);
  EXPECT_TRUE(screen_->headerLockBadge().get_visible());
  EXPECT_EQ(screen_->headerLockBadge().get_tooltip_text(), "End-to-end encrypted");
  ASSERT_TRUE(pumpUntilPainted(*window_));

  auto* grid = openGrid();
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->contentPage(), "grid");
  auto cells = grid->cells();
  ASSERT_EQ(cells.size(), 3u);
  // Newest first: the peer's envelope, my video, my picture.
  EXPECT_EQ(cells[0]->item().access, vantrel::GridMediaAccess::sealed);
  EXPECT_FALSE(cells[0]->request().has_value());
  EXPECT_EQ(cells[1]->item().access, vantrel::GridMediaAccess::decrypt);
  EXPECT_EQ(cells[2]->item().access, vantrel::GridMediaAccess::decrypt);
  EXPECT_TRUE(cells[1]->mine());
  ASSERT_TRUE(pumpUntilDone([&] { return cells[1]->showsPicture() && cells[2]->showsPicture(); }, 30000));
  ASSERT_TRUE(pumpUntilDone([&] { return cells[1]->pictureOpacity() == 1.0 && cells[2]->pictureOpacity() == 1.0; }));
  ASSERT_TRUE(pumpUntilPainted(*cells[2]));
  EXPECT_TRUE(nearColour(quarterColour(*cells[2]), orange)) << "the decrypted picture is drawn";
  EXPECT_TRUE(nearColour(quarterColour(*cells[1]), 0x2050D0FF)) << "the poster frame is drawn";
  ASSERT_FALSE(grabbed.empty());
  for (const auto& p : grabbed) EXPECT_EQ(fs::path(p).parent_path(), vantrel::E2ePrivateFiles::dir()) << p;
  testsupport::chatpage::screenshot(*window_, "chat_media_grid", "encrypted_chat");

  // The gallery decrypts the picture; the sealed item ends in its placeholder.
  grid->openGallery(2);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() != nullptr; }));
  auto* gallery = topPage<vantrel::MediaGalleryScreen>();
  ASSERT_TRUE(pumpUntilDone([&] { return gallery->pictureShown(); }, 30000));
  gallery->showIndex(0);
  ASSERT_TRUE(pumpUntilDone([&] { return gallery->loadFailed(); }, 30000));
  gallery->close();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() == nullptr; }));
  // The listing never carried a key: the server has none to give.
  const auto stored = server_->call("GET", "/api/dev/chat/messages/" + conv);
  for (const auto& r : stored["messages"]) {
    if (r["media"].is_object()) {
      EXPECT_FALSE(r["media"].contains("fileKey"));
    }
  }
  // Neither the bubble, the cell nor the gallery asked for the sealed blob.
  const auto requests = server_->call("GET", "/api/dev/requests");  // kept: the loop reads into it
  for (const auto& r : requests["requests"]) EXPECT_NE(r["path"].get<std::string>(), sealedUrl) << r.dump();
}

// The contact page's "All media" row of the same encrypted chat: its tiles decrypt with this
// device's copies like the grid's cells, and the envelope this device cannot open is a lock.
TEST_F(ChatMediaGridGuiTest, TheContactPagesMediaTilesOfAnEncryptedChatShowTheDecryptedPictures) {
  const std::string conv = encryptedChatWithMedia();
  ASSERT_FALSE(HasFailure());
  showChat(conv);
  window_->resize(420, 900);
  // The contact page talks through the session's client, signed in as this chat's client is.
  g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
  container_->invalidate(vantrel::apiProvider);
  container_->read(vantrel::apiProvider)->configure(token_, std::nullopt);
  vantrel::pushAppPage(vantrel::appNavigator(), vantrel::contactInfoPage(peer_, conv)).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::ContactInfoScreen>() != nullptr; }));
  auto* page = topPage<vantrel::ContactInfoScreen>();
  ASSERT_TRUE(pumpUntilDone([&] { return page->mediaState() != vantrel::ContactInfoScreen::MediaState::loading; }, 30000));
  ASSERT_EQ(page->mediaState(), vantrel::ContactInfoScreen::MediaState::loaded);
  // The suite's server keeps the direct chat of the tests before this one: newest first, the
  // row holds at least this test's envelope, video and picture.
  ASSERT_GE(page->previewTileCount(), 3u);
  // The row is rebuilt as it settles to its width: its tiles are looked up afresh each time.
  std::vector<vantrel::E2eMediaViewBase*> tiles;
  std::vector<Gtk::Widget*> locks;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (auto* v = dynamic_cast<vantrel::E2eMediaViewBase*>(&w)) tiles.push_back(v);
    if (w.get_name() == "ContactMediaSealed") locks.push_back(&w);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children()) walk(*child);
  };
  auto collect = [&] {
    tiles.clear();
    locks.clear();
    walk(*page);
  };
  ASSERT_TRUE(pumpUntilDone([&] {
    collect();
    return tiles.size() >= 2 && tiles.size() + locks.size() == page->previewTileCount() &&
           std::all_of(tiles.begin(), tiles.end(), [](auto* t) { return t->showsPicture(); });
  }, 30000)) << tiles.size() << " pictures, " << locks.size() << " locks";
  EXPECT_GE(locks.size(), 1u);
  // Not compared with a reference: the suite's earlier tests add their media to the same direct
  // chat, so how many tiles share the row depends on which tests ran before.
  testsupport::chatpage::screenshot(*window_, "chat_media_grid", "contact_all_media_encrypted");
  const auto requests = server_->call("GET", "/api/dev/requests");  // kept: the loop reads into it
  for (const auto& r : requests["requests"]) EXPECT_NE(r["path"].get<std::string>(), sealedUrl_) << r.dump();
}

}  // namespace
