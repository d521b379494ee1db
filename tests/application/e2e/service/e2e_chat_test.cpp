// The chat controller with the real end-to-end service: an encrypted direct chat sends and edits
// only envelopes, shows the clear text itself, and the partner's key opens what the server holds;
// a picture queued offline goes out encrypted after a restart.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/models/chat/e2e_message_payload.h"
#include "application/services/media/cache/media_cache.h"
#include "support/scoped_app_uploader.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace testsupport {
namespace {

using nlohmann::json;
using vantrel::e2ecrypto::Bytes;
namespace e2ecrypto = vantrel::e2ecrypto;

class E2eChatTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    signIn();
    vantrel::installE2eAccountService(*container_);
    const std::string peer = userIdOf("demo2@example.com", token_);
    conv_ = server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
    // The partner publishes a key this test holds.
    auto login = server_->login("demo2@example.com");
    partner_ = e2ecrypto::x25519Generate();
    server_->call("POST", "/api/e2e/keys",
                  {{"deviceId", "peer-device"}, {"identityPublicKey", e2ecrypto::base64Encode(partner_.publicKey)},
                   {"signedPreKey", e2ecrypto::base64Encode(partner_.publicKey)}, {"signedPreKeyId", 1},
                   {"signedPreKeySignature", e2ecrypto::base64Encode(partner_.publicKey)}, {"oneTimePreKeys", json::array()}},
                  login["accessToken"].get<std::string>());
    server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv_}, {"on", true}});
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
    ASSERT_TRUE(pumpUntil([&] {
      auto c = container_->read(vantrel::conversationByIdProvider(conv_));
      return c && c->e2eEnabled;
    }));
  }

  // What the partner reads from a stored message.
  vantrel::Message partnerOpensMessage(const json& m) {
    const Bytes sender = e2ecrypto::base64Decode(m["e2eHeader"]["senderIdentity"].get<std::string>());
    const Bytes key = e2ecrypto::x25519SharedSecret(partner_.privateKey, sender);
    const Bytes plain = e2ecrypto::aesGcmOpen(key, e2ecrypto::base64Decode(m["e2eHeader"]["nonce"].get<std::string>()),
                                              e2ecrypto::base64Decode(m["ciphertext"].get<std::string>()));
    vantrel::Message shell;
    return vantrel::E2eMessagePayload::applyToMessage(shell, std::string(plain.begin(), plain.end()));
  }
  std::string partnerOpens(const json& m) { return *partnerOpensMessage(m).text; }

  std::string conv_;
  e2ecrypto::X25519KeyPair partner_;
};

TEST_F(E2eChatTest, SendAndEditTravelSealedAndShowInTheClear) {
  auto& c = open(conv_);
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "meet at noon"}}, true)));
  ASSERT_TRUE(pumpUntil([&] {
    const auto& s = state(conv_);
    return !s.messages.empty() && !s.messages.front().pending && s.messages.front().text == "meet at noon";
  }));
  const std::string id = state(conv_).messages.front().id;
  json stored;
  for (const auto& m : serverMessages(conv_))
    if (m["id"] == id) stored = m;
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored.dump().find("noon"), std::string::npos);
  EXPECT_TRUE(stored["encrypted"].get<bool>());
  EXPECT_EQ(partnerOpens(stored), "meet at noon");

  platform::blockOn(c.edit(id, "meet at one"));
  EXPECT_EQ(state(conv_).messages.front().text, "meet at one");
  for (const auto& m : serverMessages(conv_))
    if (m["id"] == id) stored = m;
  EXPECT_EQ(stored.dump().find("meet at"), std::string::npos);
  EXPECT_EQ(partnerOpens(stored), "meet at one");
}

// The composer queues a picture while sending is impossible; the app restarts before the network
// returns. The replay uploads it through the chat's uploader by the rule of the chat as it is
// then: encrypted, so the server holds neither the picture nor its key in the clear.
TEST_F(E2eChatTest, APictureQueuedOfflineIsUploadedEncryptedAfterARestart) {
  namespace fs = std::filesystem;
  testsupport::TempDir files;
  testsupport::ScopedAppUploader roots(files.path());
  const fs::path photo = files.path() / "photo.png";
  {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480);
    gdk_pixbuf_fill(pb, 0xCC6633FF);
    ASSERT_TRUE(gdk_pixbuf_save(pb, photo.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
  }

  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  ASSERT_TRUE(platform::blockOn(open(conv_).queueOfflineMedia("photo.png", photo.string(), "image")));
  ASSERT_EQ(outbox(conv_).size(), 1u);
  const std::string tempId = outbox(conv_)[0].id;

  restart(/*connectSocket=*/false);
  vantrel::installE2eAccountService(*container_);
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  ASSERT_TRUE(pumpUntil([&] {
    auto c = container_->read(vantrel::conversationByIdProvider(conv_));
    return c && c->e2eEnabled;
  }));
  open(conv_);
  auto service = container_->read(vantrel::outboxServiceProvider);
  platform::blockOn(service->flush(), std::chrono::seconds(60));
  EXPECT_TRUE(outbox(conv_).empty());

  // The direct chat is the suite's one conversation of the two users: find this test's message.
  ASSERT_EQ(serverCountWithKey(conv_, tempId), 1);
  json stored;
  for (const auto& m : serverMessages(conv_))
    if (m.value("clientSendId", json()) == tempId) stored = m;
  EXPECT_TRUE(stored["encrypted"].get<bool>());
  // In the clear only the media's access subset: the server may check who fetches the blob, but
  // never learns its key, name, type or size.
  ASSERT_TRUE(stored["media"].is_object());
  for (const auto& [key, value] : stored["media"].items())
    EXPECT_TRUE(key == "url" || key == "thumbUrl" || key == "hqUrl" || key == "quality") << key;
  const vantrel::Message opened = partnerOpensMessage(stored);
  ASSERT_TRUE(opened.media.has_value());
  EXPECT_TRUE(opened.media->encryptedFile);
  const std::string url = opened.media->url;
  EXPECT_EQ(server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1))["name"], "image.enc");
  // The partner's descriptor opens the blob to the prepared picture.
  const fs::path view = platform::blockOn(vantrel::MediaCache::getForMedia(api_, *opened.media));
  int w = 0, h = 0;
  ASSERT_NE(gdk_pixbuf_get_file_info(view.c_str(), &w, &h), nullptr);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
}

TEST_F(E2eChatTest, EnvelopesGoOutInWireOrder) {
  using Keys = std::vector<std::string>;
  auto& c = open(conv_);
  clearReceivedPayloads();  // the direct chat is the same in every test
  const nlohmann::ordered_json media = {{"url", "/api/media/files/f1"}, {"thumbUrl", "/api/media/files/t1"},
                                        {"mimeType", "image/jpeg"}};
  ASSERT_TRUE(platform::blockOn(c.send(vantrel::textPayload({"sealed order", std::nullopt, {}, "shake"}), true)));
  ASSERT_TRUE(platform::blockOn(c.send(vantrel::mediaPayload("image", media, "", std::nullopt, std::nullopt), true)));
  const auto got = receivedPayloads(conv_);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(keysOf(got[0].payload),
            (Keys{"encrypted", "ciphertext", "e2eHeader", "type", "clientSendId", "bubbleEffect", "conversationId"}));
  EXPECT_EQ(keysOf(got[1].payload),
            (Keys{"type", "encrypted", "ciphertext", "e2eHeader", "clientSendId", "media", "conversationId"}));
  EXPECT_EQ(keysOf(got[1].payload["media"]), (Keys{"url", "thumbUrl"}));
  for (const auto& r : got) {
    const Keys header = keysOf(r.payload["e2eHeader"]);
    const Keys full = {"v", "nonce", "senderIdentity", "partnerIdentity"};
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header, Keys(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(header.size())));
  }
}

}  // namespace
}  // namespace testsupport
