// Two signed-in clients as two processes against one development server: this test's process is
// Demo One with the chat page on screen; it starts this program again as Demo Two, which sends a
// text, a picture and a voice note into their end-to-end direct chat through the real send path.
// Demo One decrypts and shows them, both compute the same safety number, and the server's copies
// (messages and blobs) hold none of the plaintext. The screenshot goes to test-artifacts/e2e_two_process/.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <tuple>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/upload/upload_private_files.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/features.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "support/peer_process.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace {

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;
namespace fs = std::filesystem;

// The first variable decides which half of the pair a process plays: the receiving test skips
// itself when it is set, so the child can never start another child, and the sending test skips
// itself unless both are set.
constexpr const char* kChildDirEnv = "VANTREL_TEST_E2E_PEER_DIR";
constexpr const char* kChildConvEnv = "VANTREL_TEST_E2E_PEER_CONV";
// The later searches of the server's copies prove something only because these strings really
// stand in the plaintext: in a comment segment of the picture, in the samples of the voice note
// and as the whole text message.
const std::string kPictureMarker = "VANTREL-PICTURE-PLAINTEXT-MARKER";
const std::string kVoiceMarker = "VANTREL-VOICE-PLAINTEXT-MARKER";
const std::string kTextMarker = "VANTREL-TEXT-PLAINTEXT-MARKER";

// A JPEG of one colour whose comment segment carries the marker, so its bytes are easy to spot.
std::string markedJpeg(guint32 rgba) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 320, 240);
  gdk_pixbuf_fill(pb, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, "jpeg", nullptr, "quality", "90", nullptr);
  // The length is passed along because JPEG data contains zero bytes; the string takes a copy, so
  // the buffer can be freed right after.
  std::string jpeg(buf, len);
  g_free(buf);
  g_object_unref(pb);
  const std::string body = kPictureMarker;
  // A JPEG segment's length counts its own two bytes but not the FF FE in front, and is written
  // high byte first. The marker has 32 characters, so the length is 34 and the bytes are 00 22.
  const std::size_t segment = body.size() + 2;
  std::string com = "\xFF\xFE";
  com += static_cast<char>(segment >> 8);
  com += static_cast<char>(segment & 0xFF);
  com += body;
  // The first two bytes are the start-of-image mark, which has to stay in front; a comment segment
  // may follow it directly, and decoders pass over it.
  return jpeg.substr(0, 2) + com + jpeg.substr(2);
}

// A short 8 kHz mono WAV whose samples spell the marker again and again.
std::string markedWav() {
  // Whole markers are added until 16000 bytes are reached: 534 of 30 characters make 16020 bytes,
  // or 8010 samples of 16 bits, just over a second. The even size also means that the data chunk
  // needs no padding byte.
  std::string samples;
  while (samples.size() < 16000) samples += kVoiceMarker;
  // WAV numbers are stored lowest byte first, so 16020 (0x3E94) becomes 94 3E 00 00.
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The RIFF size leaves out its own eight leading bytes: 36 bytes of remaining header plus 16020
  // of samples give 16056. The byte rate 16000 is 8000 samples of 2 bytes each.
  std::string wav = "RIFF" + le32(36 + samples.size()) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
                    le32(16000) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples;
  return wav;
}

// Null when no page is open and also when the top page is something else, so the same call serves
// to wait for the gallery's opening and for its closing.
vantrel::MediaGalleryScreen* topGallery() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
}

// Both processes run this fixture, each in its own role. The receiving test builds a navigable
// window in it; the sending test leaves stack_ and stackHost_ empty, which is why TearDown checks
// before it undoes anything.
class E2eTwoProcessTest : public testsupport::chatpage::ChatPageTest {
 protected:
  E2eTwoProcessTest() : ChatPageTest(720, 820) {}

  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    // Each role gets its own folders for private files, uploads and cache, so neither can find a
    // decrypted file the other has left and pass without fetching and decrypting it. These roots
    // outlive the test object, hence the resets in TearDown.
    const fs::path own = files_.path() / (g_getenv(kChildDirEnv) ? "child" : "parent");
    vantrel::E2ePrivateFiles::setRootForTesting(own / "private");
    vantrel::UploadPrivateFiles::setRootForTesting(own / "upload");
    vantrel::MediaCache::setRootsForTesting(own / "support", own / "cache");
    vantrel::E2eMediaDisplayCache::clearForTesting();
  }
  void TearDown() override {
    // Order matters here: pages above the chat close first, the loop then runs until idle so that
    // their pending work ends, and only after that is the chat screen deleted.
    vantrel::popToHome(vantrel::appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    if (screen_) {
      stack_->remove(*screen_);
      delete screen_;
      screen_ = nullptr;
    }
    // The navigator holds a plain pointer to the host that stackHost_ owns, so the earlier host
    // must be back before this object is destroyed.
    if (stackHost_) vantrel::appNavigator().setHost(saved_);
    ChatPageTest::TearDown();
    vantrel::setMediaCacheApiClient({});
    // Outstanding cache work has to finish while the test folders are still set; the roots are
    // reset only afterwards.
    platform::blockOn(vantrel::MediaCache::manager()->flush());
    vantrel::MediaCache::setRootsForTesting({}, {});
    vantrel::E2ePrivateFiles::setRootForTesting({});
    vantrel::UploadPrivateFiles::setRootForTesting({});
    vantrel::E2eMediaDisplayCache::clearForTesting();
  }

  void waitForE2e(const std::string& conv) {
    // Turning encryption on happens on the server, so the list is fetched again first; the wait
    // then ends once the local conversation exists and carries the flag.
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    ASSERT_TRUE(pumpUntilDone([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv));
      return c && c->e2eEnabled;
    }, 30000));
  }

  // Runs this program as the peer's process; its exit status, -1 when it did not end in time.
  int runPeerProcess(const fs::path& dir, const std::string& conv) {
    // The name must match the sending test below exactly, as it selects what the child runs. The
    // child is given this process's server address, so both clients meet on the same server.
    testsupport::PeerProcess peer("E2eTwoProcessTest.PeerProcessSendsAPictureAndAVoiceNote",
                                  {{testsupport::kParentServerEnv, server_->url()},
                                   {kChildDirEnv, dir.string()},
                                   {kChildConvEnv, conv}});
    if (!peer.started()) {
      ADD_FAILURE() << peer.error();
      return -1;
    }
    // The main loop runs meanwhile: the peer's messages arrive over this process's socket.
    if (!pumpUntilDone([&] { return peer.done(); }, 180000)) return -1;
    return peer.exitStatus();
  }

  testsupport::TempDir files_;
  Gtk::Stack* stack_ = nullptr;
  std::unique_ptr<testsupport::chatpage::StackHost> stackHost_;
  // The navigator's host from before the test; not owned, only put back.
  vantrel::NavigatorHost* saved_ = nullptr;
};

// The peer's process: Demo Two sends the picture and the voice note its parent wrote, then
// reports the message ids. Skipped unless started by the test below.
TEST_F(E2eTwoProcessTest, PeerProcessSendsAPictureAndAVoiceNote) {
  const char* dir = g_getenv(kChildDirEnv);
  const char* conv = g_getenv(kChildConvEnv);
  if (!dir || !conv) GTEST_SKIP() << "runs only as the two-process test's peer";
  signIn("demo2@example.com");
  vantrel::setMediaCacheApiClient(api_);
  auto& e2e = vantrel::installE2eAccountService(*container_);
  waitForE2e(conv);
  auto& chat = open(conv);
  json report = json::object();
  ASSERT_TRUE(platform::blockOn(chat.send({{"type", "text"}, {"text", kTextMarker}}, true)));
  // A successful send can still leave the message pending. The newest message is at the front, and
  // its id is read only once it is no longer pending, because the parent looks up that id in its
  // own list and in the server's.
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& s = state(conv);
    return !s.messages.empty() && !s.messages.front().pending && s.messages.front().text == kTextMarker;
  }, 30000));
  report["text"] = state(conv).messages.front().id;
  // The type doubles as the key in the report, so the parent reads the ids under "image" and
  // "audio".
  for (const auto& [type, name] : std::vector<std::pair<std::string, std::string>>{{"image", "photo.jpg"}, {"audio", "voice.wav"}}) {
    vantrel::ChatMediaUploadRequest r;
    r.conversationId = conv;
    r.e2e = true;
    r.type = type;
    r.localPath = (fs::path(dir) / name).string();
    r.fileName = name;
    const json media = platform::blockOn(vantrel::uploadChatMedia(api_, r), std::chrono::seconds(60));
    // The file key in the result shows that the upload was encrypted; the payload below carries it
    // to the other person inside the message.
    ASSERT_TRUE(media.contains("fileKey")) << type;
    ASSERT_TRUE(platform::blockOn(chat.send(vantrel::mediaPayload(type, nlohmann::ordered_json::parse(media.dump()), "",
                                                                  std::nullopt, std::nullopt),
                                            true)));
    // Each message sent here differs in type from the one before it, so the type at the front
    // tells the new message from the previous one.
    ASSERT_TRUE(pumpUntilDone([&] {
      const auto& s = state(conv);
      return !s.messages.empty() && !s.messages.front().pending && s.messages.front().type == type;
    }, 30000));
    report[type] = state(conv).messages.front().id;
  }
  const auto safety = platform::blockOn(e2e.safetyNumberFor(userIdOf("demo1@example.com", token_)), std::chrono::seconds(30));
  ASSERT_TRUE(safety);
  report["safetyNumber"] = *safety;
  // Written last: a failed ASSERT returns earlier, so this file exists only when all three
  // messages were sent and the safety number was computed.
  testsupport::writeFile(fs::path(dir) / "sent.json", report.dump());
}

TEST_F(E2eTwoProcessTest, APeerProcessSendsAnEncryptedPictureAndVoiceNoteThatThisOneDecrypts) {
  if (g_getenv(kChildDirEnv)) GTEST_SKIP() << "the peer's process runs only its own part";
  // Old end-to-end state is cleared before this device signs in and publishes its keys; afterwards
  // it would wipe the keys the peer needs.
  server_->call("POST", "/api/dev/e2e/reset", json::object());
  signIn();
  vantrel::setMediaCacheApiClient(api_);
  auto& e2e = vantrel::installE2eAccountService(*container_);
  // The peer's process encrypts to the key this device publishes.
  platform::blockOn(e2e.uploadDeviceKeys(), std::chrono::seconds(30));
  const std::string peer = userIdOf("demo2@example.com", token_);
  const std::string conv = server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv}, {"on", true}});
  waitForE2e(conv);

  const fs::path shared = files_.path() / "peer";
  fs::create_directories(shared);
  const guint32 teal = 0x20A0A0FF;
  // The originals stay in memory to be compared byte by byte with the decrypted files and searched
  // for in the server's blobs.
  const std::string picture = markedJpeg(teal), voice = markedWav();
  testsupport::writeFile(shared / "photo.jpg", picture);
  testsupport::writeFile(shared / "voice.wav", voice);

  stack_ = Gtk::make_managed<Gtk::Stack>();
  saved_ = vantrel::appNavigator().host();
  vantrel::appNavigator().setHomePage({"E2eTwoProcessHome", ""});
  stackHost_ = std::make_unique<testsupport::chatpage::StackHost>(*stack_);
  // From here on pages open inside this window's stack, so the gallery opened later appears there.
  // The earlier host was saved above, before being replaced.
  vantrel::appNavigator().setHost(stackHost_.get());
  host_->add(*stack_);
  open(conv);
  screen_ = new vantrel::ChatScreen(conv, false);
  stack_->add(*screen_, "chat");
  stack_->set_visible_child(*screen_);
  window_->show_all();
  // The page is painted before the peer starts, so the messages arrive in a chat that is already
  // on screen.
  ASSERT_TRUE(pumpUntilPainted(*window_));

  ASSERT_EQ(runPeerProcess(shared, conv), 0) << "the peer's process failed";
  const json sent = json::parse(testsupport::readFile(shared / "sent.json"));
  const std::string imageId = sent["image"], voiceId = sent["audio"], textId = sent["text"];

  // Both arrive here and open: their descriptors carry the keys only the envelope held.
  auto decrypted = [&](const std::string& id) -> std::optional<vantrel::Message> {
    // Gives nothing while the message is absent, has no media or has a descriptor without what
    // file decryption needs. The message is returned as a copy, which stays valid when the list
    // changes.
    const auto& list = state(conv).messages;
    const auto at = list.indexOf(id);
    if (!at || !list[*at].media || !vantrel::E2eMediaCrypto::mediaInfoNeedsFileDecrypt(*list[*at].media)) return std::nullopt;
    return list[*at];
  };
  ASSERT_TRUE(pumpUntilDone([&] { return decrypted(imageId) && decrypted(voiceId); }, 60000));
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto& list = state(conv).messages;
    const auto at = list.indexOf(textId);
    return at && list[*at].text == kTextMarker;
  }));
  // Both people see the same safety number (the bundles it reads are the ones the messages
  // were accepted from).
  const auto safety = platform::blockOn(e2e.safetyNumberFor(peer), std::chrono::seconds(30));
  ASSERT_TRUE(safety);
  EXPECT_EQ(*safety, sent["safetyNumber"].get<std::string>());

  const vantrel::Message image = *decrypted(imageId), note = *decrypted(voiceId);
  EXPECT_EQ(image.type, "image");
  EXPECT_EQ(note.type, "audio");
  // Compares the whole file, so a wrong key, a cut download or a changed byte fails, even if the
  // result would still display as a picture.
  EXPECT_EQ(testsupport::readFile(platform::blockOn(vantrel::MediaCache::getForMedia(api_, *image.media))), picture);
  const fs::path voiceFile = platform::blockOn(vantrel::MediaCache::getForMedia(api_, *note.media));
  EXPECT_EQ(testsupport::readFile(voiceFile), voice);
  // The decrypted voice note must lie directly in the private folder, not in the general media
  // cache.
  EXPECT_EQ(voiceFile.parent_path(), vantrel::E2ePrivateFiles::dir());

  // The chat shows the picture decrypted: its bubble opens the gallery on it.
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(imageId) != nullptr; }));
  testsupport::chatpage::screenshot(*window_, "e2e_two_process", "received_chat");
  screen_->openMessageMedia(image);
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  ASSERT_TRUE(pumpUntilDone([] { return topGallery()->pictureShown(); }, 30000));
  topGallery()->close();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() == nullptr; }));

  // What the server holds: envelopes without the keys or names, blobs without the plaintext.
  const auto listed = server_->call("GET", "/api/dev/chat/messages/" + conv);
  // Counting the matches keeps the loop from passing on an empty or partial list; messages with
  // other ids are skipped.
  int checked = 0;
  for (const auto& m : listed["messages"]) {
    if (m["id"] != imageId && m["id"] != voiceId && m["id"] != textId) continue;
    ++checked;
    EXPECT_TRUE(m["encrypted"].get<bool>());
    const std::string stored = m.dump();
    EXPECT_EQ(stored.find(kTextMarker), std::string::npos);
    // A file key in the stored message would let the server open the blob, so its absence matters
    // as much as that of the text.
    EXPECT_EQ(stored.find(image.media->fileKey.value()), std::string::npos);
    EXPECT_EQ(stored.find(note.media->fileKey.value()), std::string::npos);
    EXPECT_EQ(stored.find("photo.jpg"), std::string::npos);
    EXPECT_EQ(stored.find("voice.wav"), std::string::npos);
  }
  EXPECT_EQ(checked, 3) << "the server holds all three";
  for (const auto& [media, plain, marker] : std::vector<std::tuple<vantrel::MediaInfo, std::string, std::string>>{
           {*image.media, picture, kPictureMarker}, {*note.media, voice, kVoiceMarker}}) {
    platform::http::RequestOptions raw;
    // Fetched straight over HTTP and not through MediaCache, which would hand back the decrypted
    // file.
    raw.responseType = platform::http::ResponseType::bytes;
    const std::string blob = platform::blockOn(api_->http().get(media.url, raw)).body;
    // The stored blob is exactly 16 bytes longer than the plaintext: the voice note's 44 header
    // bytes and 16020 sample bytes make 16064, so its blob has 16080.
    EXPECT_EQ(blob.size(), plain.size() + 16);
    EXPECT_EQ(blob.find(marker), std::string::npos);
    // The picture's marker stands near its start, so a slice of 64 bytes from the middle also
    // catches image data left unencrypted further on.
    EXPECT_EQ(blob.find(plain.substr(plain.size() / 2, 64)), std::string::npos);
    const json info = server_->call("GET", "/api/dev/media-sha256/" + media.url.substr(media.url.rfind('/') + 1));
    EXPECT_NE(info["name"].get<std::string>().find(".enc"), std::string::npos);
    // The general content type and the .enc name keep the server from learning from them whether
    // the blob is a picture or a sound.
    EXPECT_EQ(info["contentType"], "application/octet-stream");
  }
}

}  // namespace
