// The chat controller with the real end-to-end service: an encrypted direct chat sends and edits
// only envelopes, shows the clear text itself, and the partner's key opens what the server holds;
// a picture queued offline goes out encrypted after a restart.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/chat/outbox_service.h"
#include "application/services/storage/storage_service.h"
#include "application/core/session/keyring_watch.h"
#include "application/e2e/service/e2e_account_service.h"
#include "application/e2e/service/e2e_partner_memory.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/models/chat/e2e_message_payload.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "support/log_capture.h"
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
    partnerId_ = peer;
    conv_ = server_->call("POST", "/api/conversations/direct", {{"userId", peer}}, token_)["conversation"]["id"];
    // The suite's one direct chat starts empty: what an earlier test forged there is not this
    // test's history (the chat opens every message it loads).
    server_->call("POST", "/api/dev/chat/clear-history", {{"conversationId", conv_}});
    // The partner publishes a key this test holds.
    auto login = server_->login("demo2@example.com");
    partnerToken_ = login["accessToken"].get<std::string>();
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

  // The inner payload bytes the partner opens from a stored or received message.
  std::string partnerPlaintext(const json& m) {
    const Bytes sender = e2ecrypto::base64Decode(m["e2eHeader"]["senderIdentity"].get<std::string>());
    const Bytes key = e2ecrypto::x25519SharedSecret(partner_.privateKey, sender);
    const Bytes plain = e2ecrypto::aesGcmOpen(key, e2ecrypto::base64Decode(m["e2eHeader"]["nonce"].get<std::string>()),
                                              e2ecrypto::base64Decode(m["ciphertext"].get<std::string>()));
    return std::string(plain.begin(), plain.end());
  }
  // What the partner reads from a stored message.
  vantrel::Message partnerOpensMessage(const json& m) {
    vantrel::Message shell;
    return vantrel::E2eMessagePayload::applyToMessage(shell, partnerPlaintext(m));
  }
  std::string partnerOpens(const json& m) { return *partnerOpensMessage(m).text; }

  // The partner replaces its published identity with `keys` (a new install, say).
  void partnerPublishes(const e2ecrypto::X25519KeyPair& keys) {
    const std::string pub = e2ecrypto::base64Encode(keys.publicKey);
    server_->call("POST", "/api/e2e/keys",
                  {{"deviceId", "peer-device"}, {"identityPublicKey", pub}, {"signedPreKey", pub}, {"signedPreKeyId", 1},
                   {"signedPreKeySignature", pub}, {"oneTimePreKeys", json::array()}, {"allowIdentityReplace", true}},
                  partnerToken_);
  }
  vantrel::E2eAccountService& e2e() { return vantrel::installE2eAccountService(*container_); }
  Bytes ownPublicKey() { return platform::blockOn(e2e().keys().ensureIdentityKeys()).publicKey; }
  // The partner posts an envelope as it likes; the stored message's id.
  std::string partnerPosts(const std::string& ciphertext, const json& header) {
    const json m = {{"conversationId", conv_}, {"type", "text"}, {"encrypted", true}, {"ciphertext", ciphertext},
                    {"e2eHeader", header}};
    return server_->call("POST", "/api/conversations/" + conv_ + "/messages", m, partnerToken_)["message"]["id"];
  }
  // The partner seals `text` with `sealer`; the header names `named` (by default the sealer's key).
  std::string partnerSeals(const std::string& text, const e2ecrypto::X25519KeyPair& sealer,
                           std::optional<Bytes> named = std::nullopt) {
    const Bytes key = e2ecrypto::x25519SharedSecret(sealer.privateKey, ownPublicKey());
    const Bytes nonce = e2ecrypto::randomBytes(12);
    const std::string inner = vantrel::E2eMessagePayload::encode(json{{"type", "text"}, {"text", text}});
    const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
    return partnerPosts(e2ecrypto::base64Encode(sealed),
                        {{"v", 1}, {"nonce", e2ecrypto::base64Encode(nonce)},
                         {"senderIdentity", e2ecrypto::base64Encode(named.value_or(sealer.publicKey))}});
  }
  json serverCopy(const std::string& id) {
    for (const auto& m : serverMessages(conv_))
      if (m["id"] == id) return m;
    return nullptr;
  }
  // The message as the chat holds it: listed, and its text once opened.
  bool listed(const std::string& id) { return state(conv_).messages.indexOf(id).has_value(); }
  std::optional<std::string> shownText(const std::string& id) {
    const auto& list = state(conv_).messages;
    const auto at = list.indexOf(id);
    return at ? list[*at].text : std::nullopt;
  }
  std::optional<vantrel::E2eSenderWarningKind> warning() {
    const auto& all = container_->read(vantrel::e2eSenderWarningProvider);
    auto it = all.find(conv_);
    return it == all.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<vantrel::E2eIdentityChange> identityChange() {
    const auto& all = container_->read(vantrel::e2eIdentityChangeProvider);
    auto it = all.find(conv_);
    return it == all.end() ? std::nullopt : std::optional(it->second);
  }
  // A restart of the app over the same database file and keyring.
  void restartApp() {
    restart(/*connectSocket=*/true);
    e2e();
    platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  }

  std::string conv_;
  std::string partnerId_;
  std::string partnerToken_;
  e2ecrypto::X25519KeyPair partner_;
};

// The partner sealed a message with its first key and replaced that key since; this side sent
// under the new one. After a restart the message still opens: the first key is remembered as one
// the partner published, not refused as a stranger's.
TEST_F(E2eChatTest, AMessageUnderAReplacedPartnerKeyStillOpensAfterARestart) {
  auto& c = open(conv_);
  const std::string early = partnerSeals("before the new key", partner_);
  ASSERT_TRUE(pumpUntil([&] { return shownText(early) == "before the new key"; }));
  const auto renewed = e2ecrypto::x25519Generate();
  partnerPublishes(renewed);
  platform::blockOn(e2e().fetchPartnerBundles(partnerId_, /*fresh=*/true));
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "after the new key"}}, true)));
  ASSERT_EQ(platform::blockOn(e2e().keys().loadPartnerIdentity(conv_)), e2ecrypto::base64Encode(renewed.publicKey));

  restartApp();
  const vantrel::Message opened = platform::blockOn(e2e().decryptIncoming(vantrel::Message::fromJson(serverCopy(early)), conv_));
  EXPECT_EQ(opened.text, "before the new key");
  EXPECT_FALSE(e2e().shouldSkipDecryptRetry(early));
  EXPECT_FALSE(warning());
  // It is kept among the database's (sealed) snapshots.
  const auto raw = platform::blockOn(db_->loadSnapshot(vantrel::e2ePartnerRecordKey(meId_, conv_)));
  ASSERT_TRUE(raw && raw->size() == 1u);
  EXPECT_EQ((*raw)[0]["identities"].size(), 2u);
}

// The session key is the same both ways, so one of this side's envelopes, sent back by the
// server under the partner's name, opens as if the partner had written it. Its nonce (which the
// seal binds) or its header naming this account's key gives it away: it is refused, also after a
// restart, while the partner's own words still open.
TEST_F(E2eChatTest, OwnEnvelopesSentBackUnderThePartnersNameAreRefused) {
  auto& c = open(conv_);
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "only mine to say"}}, true)));
  json mine;
  for (const auto& m : serverMessages(conv_))
    if (m["senderId"] == meId_ && m.value("encrypted", false)) mine = m;
  ASSERT_TRUE(mine.is_object());
  const std::string partnerKey = e2ecrypto::base64Encode(partner_.publicKey);
  auto asThePartners = [&](const json& header) {
    json h = header;
    h["senderIdentity"] = partnerKey;
    h.erase("partnerIdentity");
    return h;
  };
  auto nonceAsBytes = [&](const json& header) {
    json h = asThePartners(header);
    json list = json::array();
    for (auto b : e2ecrypto::base64Decode(header["nonce"].get<std::string>())) list.push_back(b);
    h["nonce"] = list;
    return h;
  };
  struct Variant {
    const char* name;
    json header;
  };
  const std::vector<Variant> variants = {
      {"the sender rewritten to the partner's key", asThePartners(mine["e2eHeader"])},
      {"the header as it was sent", mine["e2eHeader"]},
      {"the nonce rewritten as bytes", nonceAsBytes(mine["e2eHeader"])},
  };
  auto refused = [&](const Variant& v) {
    SCOPED_TRACE(v.name);
    const std::string id = partnerPosts(mine["ciphertext"], v.header);
    ASSERT_TRUE(pumpUntil([&] { return listed(id) && e2e().shouldSkipDecryptRetry(id); })) << "not refused";
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_NE(shownText(id), "only mine to say");
    EXPECT_EQ(warning(), vantrel::E2eSenderWarningKind::reflected);
  };
  for (const auto& v : variants) refused(v);
  const std::string genuine = partnerSeals("the partner's own words", partner_);
  EXPECT_TRUE(pumpUntil([&] { return shownText(genuine) == "the partner's own words"; }));

  restartApp();
  open(conv_);
  refused(variants[0]);
}

// The server posts a message under this account's name, sealed for this account by a key of its
// own that it names as the partner's: it would open, as this account's own words. It is refused
// as the partner's forgeries are, the reason logged without the key or the text, and its key does
// not become the chat's: a message sealed with it under the partner's name opens no more. This
// account's own words, sealed for the partner's published key, still open.
TEST_F(E2eChatTest, AnOwnMessageSealedForAKeyThePartnerNeverPublishedIsRefused) {
  auto& c = open(conv_);
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "mine indeed"}}, true)));
  std::string mine;
  for (const auto& m : state(conv_).messages)
    if (m.text == "mine indeed" && !m.pending) mine = m.id;
  LogCapture log;
  const auto stranger = e2ecrypto::x25519Generate();
  const std::string strangerKey = e2ecrypto::base64Encode(stranger.publicKey);
  auto sealedByStranger = [&](const std::string& text) {
    const Bytes key = e2ecrypto::x25519SharedSecret(stranger.privateKey, ownPublicKey());
    const Bytes nonce = e2ecrypto::randomBytes(12);
    const std::string inner = vantrel::E2eMessagePayload::encode(json{{"type", "text"}, {"text", text}});
    const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
    return std::make_pair(e2ecrypto::base64Encode(sealed), e2ecrypto::base64Encode(nonce));
  };
  const auto [forged, forgedNonce] = sealedByStranger("words never written here");
  const json asMine = {{"conversationId", conv_}, {"type", "text"}, {"encrypted", true}, {"ciphertext", forged},
                       {"e2eHeader", {{"v", 1}, {"nonce", forgedNonce}, {"senderIdentity", e2ecrypto::base64Encode(ownPublicKey())},
                                      {"partnerIdentity", strangerKey}}}};
  const std::string id = server_->call("POST", "/api/conversations/" + conv_ + "/messages", asMine, token_)["message"]["id"];
  ASSERT_TRUE(pumpUntil([&] { return listed(id) && e2e().shouldSkipDecryptRetry(id); })) << "not refused";
  EXPECT_NE(shownText(id), "words never written here");
  EXPECT_EQ(warning(), vantrel::E2eSenderWarningKind::unknownKey);

  const auto [next, nextNonce] = sealedByStranger("nor these");
  const std::string follow = partnerPosts(next, {{"v", 1}, {"nonce", nextNonce}, {"senderIdentity", e2ecrypto::base64Encode(partner_.publicKey)}});
  ASSERT_TRUE(pumpUntil([&] { return listed(follow) && e2e().shouldSkipDecryptRetry(follow); })) << "not refused";
  EXPECT_NE(shownText(follow), "nor these");

  EXPECT_TRUE(log.mentions("E2E: message " + id + " in " + conv_ + " not opened"));
  for (const auto& line : log.lines) {
    EXPECT_EQ(line.find(strangerKey.substr(0, 12)), std::string::npos) << line;
    EXPECT_EQ(line.find("never written"), std::string::npos) << line;
  }
  restartApp();
  EXPECT_EQ(platform::blockOn(e2e().decryptIncoming(vantrel::Message::fromJson(serverCopy(mine)), conv_)).text, "mine indeed");
  EXPECT_NE(platform::blockOn(e2e().decryptIncoming(vantrel::Message::fromJson(serverCopy(id)), conv_)).text,
            "words never written here");
}

// A partner who has published two keys seals with the newer one but names the older one: the
// message opens under the published key, and the chat says that its header named another.
TEST_F(E2eChatTest, AHeaderNamingAnotherKeyThanTheOneThatOpenedItRaisesTheWarning) {
  open(conv_);
  const std::string first = partnerSeals("under the first key", partner_);
  ASSERT_TRUE(pumpUntil([&] { return shownText(first) == "under the first key"; }));
  EXPECT_FALSE(warning());
  const auto renewed = e2ecrypto::x25519Generate();
  partnerPublishes(renewed);
  platform::blockOn(e2e().fetchPartnerBundles(partnerId_, /*fresh=*/true));
  const std::string named = partnerSeals("sealed new, named old", renewed, partner_.publicKey);
  ASSERT_TRUE(pumpUntil([&] { return shownText(named) == "sealed new, named old"; }));
  EXPECT_EQ(warning(), vantrel::E2eSenderWarningKind::headerMismatch);
}

// The partner's published key changes from the one the chat accepted: the chat notes it until
// the user looks at the safety number (or dismisses the notice), across restarts too. An
// unchanged key notes nothing.
TEST_F(E2eChatTest, APartnersNewKeyIsNotedUntilTheSafetyNumberIsLookedAt) {
  open(conv_);
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  EXPECT_FALSE(identityChange());
  const auto renewed = e2ecrypto::x25519Generate();
  partnerPublishes(renewed);
  platform::blockOn(e2e().fetchPartnerBundles(partnerId_, /*fresh=*/true));
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  ASSERT_TRUE(identityChange());
  EXPECT_EQ(identityChange()->to, e2ecrypto::base64Encode(renewed.publicKey));
  EXPECT_EQ(identityChange()->from, e2ecrypto::base64Encode(partner_.publicKey));
  EXPECT_EQ(identityChange()->partnerUserId, partnerId_);

  restartApp();
  // Shown from what was kept, also while the server cannot be asked for the partner's keys.
  server_->call("POST", "/api/dev/raw-answers", {{"method", "GET"}, {"path", "/api/e2e/keys/" + partnerId_},
                                                 {"status", 503}, {"times", 50}, {"body", R"({"error":"busy"})"}});
  open(conv_);
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  EXPECT_TRUE(identityChange().has_value()) << "the change is kept over a restart";
  server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
  ASSERT_TRUE(identityChange());
  ASSERT_TRUE(platform::blockOn(e2e().safetyNumberFor(partnerId_)));
  platform::blockOn(e2e().safetyNumberLookedAt(conv_, partnerId_));
  EXPECT_FALSE(identityChange());

  restartApp();
  open(conv_);
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  EXPECT_FALSE(identityChange()) << "the looked-at key is the accepted one now";

  // Dismissing the notice accepts the next new key the same way.
  const auto third = e2ecrypto::x25519Generate();
  partnerPublishes(third);
  platform::blockOn(e2e().fetchPartnerBundles(partnerId_, /*fresh=*/true));
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  ASSERT_TRUE(identityChange());
  platform::blockOn(e2e().acknowledgeIdentityChange(conv_));
  EXPECT_FALSE(identityChange());
  restartApp();
  platform::blockOn(e2e().syncE2eForConversation(conv_));
  EXPECT_FALSE(identityChange());
}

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

// The sender's own encrypted picture: the outbox deletes its staged copy and the upload its
// prepared one, yet the registry keeps a copy of the prepared picture in the clear, which shows
// without the blob being fetched or decrypted.
TEST_F(E2eChatTest, TheSendersOwnPictureShowsFromItsKeptCopyWithoutADownload) {
  namespace fs = std::filesystem;
  testsupport::TempDir files;
  testsupport::ScopedAppUploader roots(files.path());
  const fs::path photo = files.path() / "own.png";
  {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 320, 240);
    gdk_pixbuf_fill(pb, 0x3399CCFF);
    ASSERT_TRUE(gdk_pixbuf_save(pb, photo.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
  }
  auto& c = open(conv_);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  ASSERT_TRUE(platform::blockOn(c.queueOfflineMedia("own.png", photo.string(), "image")));
  const std::string tempId = outbox(conv_)[0].id;
  const std::string staged = outbox(conv_)[0].payload["localPath"];
  auto service = container_->read(vantrel::outboxServiceProvider);
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  platform::blockOn(service->flush(), std::chrono::seconds(60));
  ASSERT_TRUE(pumpUntil([&] { return outbox(conv_).empty() && !service->flushing(); }, std::chrono::seconds(60)));
  EXPECT_FALSE(fs::exists(staged));

  std::optional<vantrel::Message> mine;
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(conv_).messages)
      if (m.clientSendId == tempId && !m.pending && m.media && m.media->url.rfind("/api/", 0) == 0) mine = m;
    return mine.has_value();
  }));
  const auto kept = vantrel::SentMediaLocalRegistry::instance().lookup(mine->media->url, mine->id);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(fs::path(*kept).parent_path(), vantrel::sentMediaPreviewDir());
  int w = 0, h = 0;
  ASSERT_NE(gdk_pixbuf_get_file_info(kept->c_str(), &w, &h), nullptr);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 240));  // the prepared picture in the clear

  // The bubble asks for that file (how it plans an own picture is the bubble tests' part).
  const vantrel::BubbleImageRequest request{*kept, 240, 0, false};
  server_->call("POST", "/api/dev/reset-log", json::object());
  vantrel::BubbleImageStore store([this] { return api_; });
  store.lookup(request);
  ASSERT_TRUE(pumpUntil([&] { return store.pending() == 0; }));
  EXPECT_NE(store.lookup(request), nullptr);
  int mediaGets = 0;
  const json log = server_->call("GET", "/api/dev/requests");
  for (const auto& r : log["requests"])
    if (r["method"] == "GET" && r["path"].get<std::string>().rfind("/api/media/", 0) == 0) ++mediaGets;
  EXPECT_EQ(mediaGets, 0);
}

// The server can only quote an envelope as its placeholder; the quote shows the quoted message's
// own text once this device has opened it, also when both come back from the store after a
// restart.
TEST_F(E2eChatTest, AReplysQuoteShowsTheOpenedTextAlsoAfterARestart) {
  auto& c = open(conv_);
  ASSERT_TRUE(platform::blockOn(c.send(vantrel::textPayload({"the quoted words", std::nullopt, {}, std::nullopt}), true)));
  std::string quotedId;
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(conv_).messages)
      if (!m.pending && m.text == "the quoted words") quotedId = m.id;
    return !quotedId.empty();
  }));
  ASSERT_TRUE(platform::blockOn(c.send(vantrel::textPayload({"the answer", quotedId, {}, std::nullopt}), true)));
  json stored;
  for (const auto& m : serverMessages(conv_))
    if (m["replyTo"].is_object() && m["replyTo"]["messageId"] == quotedId) stored = m;
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored["replyTo"]["preview"], std::string(vantrel::kEncryptedMessagePlaceholder)) << "the server cannot read it";

  auto quoteOf = [&]() -> std::optional<std::string> {
    for (const auto& m : state(conv_).messages)
      if (m.replyTo && m.replyTo->messageId == quotedId && m.text == "the answer") return m.replyTo->preview;
    return std::nullopt;
  };
  auto opened = [&] {
    for (const auto& m : state(conv_).messages)
      if (m.id == quotedId) return m.text == "the quoted words";
    return false;
  };
  EXPECT_TRUE(pumpUntil([&] { return quoteOf() == "the quoted words"; })) << quoteOf().value_or("(no reply)");

  restart(/*connectSocket=*/true);
  vantrel::installE2eAccountService(*container_);
  platform::blockOn(platform::state::notifierOf(*container_, vantrel::conversationsProvider).refreshList());
  open(conv_);
  ASSERT_TRUE(pumpUntil(opened));
  EXPECT_TRUE(pumpUntil([&] { return quoteOf() == "the quoted words"; })) << quoteOf().value_or("(no reply)");
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(quoteOf(), "the quoted words");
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
  // Inside the envelope the nested maps keep the order they were built in too.
  const auto inner = nlohmann::ordered_json::parse(partnerPlaintext(json::parse(got[1].payload.dump())));
  EXPECT_EQ(keysOf(inner), (Keys{"v", "type", "media"}));
  ASSERT_TRUE(inner["media"].is_object());
  const Keys innerMedia = keysOf(inner["media"]);
  ASSERT_GE(innerMedia.size(), 3u);
  EXPECT_EQ(Keys(innerMedia.begin(), innerMedia.begin() + 3), (Keys{"url", "thumbUrl", "mimeType"}));
  for (const auto& r : got) {
    const Keys header = keysOf(r.payload["e2eHeader"]);
    const Keys full = {"v", "nonce", "senderIdentity", "partnerIdentity"};
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header, Keys(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(header.size())));
  }
}

// With the keyring locked, the app may neither make nor publish an identity: the send waits in
// the outbox, unsealed and unsent, and the chat's notice says why. Once the keyring answers, the
// watch publishes the stored identity and the queued message goes out sealed under it.
TEST_F(E2eChatTest, WhileTheKeyringIsLockedNoIdentityIsMadeAndTheQueuedSendGoesOnceItAnswers) {
  // As the start-up and the E2E feature wire the session's hooks.
  auto env = *container_->read(vantrel::sessionEnvironmentProvider);
  env.flushOutbox = [this] { return container_->read(vantrel::outboxServiceProvider)->flush(); };
  env.mayUploadE2eKeys = [this] { return vantrel::installE2eAccountService(*container_).refreshKeyNicknameStatus(); };
  env.uploadE2eDeviceKeys = [this] { return vantrel::installE2eAccountService(*container_).uploadDeviceKeys(false); };
  vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider, std::move(env));
  auto published = [&] {
    return server_->call("GET", "/api/e2e/keys/" + meId_, nullptr, token_)["bundles"];
  };
  ASSERT_TRUE(published().empty());

  const std::size_t before = serverMessages(conv_).size();
  keyringBackend_->setLocked(true);
  auto& c = open(conv_);
  EXPECT_FALSE(platform::blockOn(c.send({{"type", "text"}, {"text", "held while locked"}}, true)));
  EXPECT_TRUE(keyring_.isMemoryOnly());
  EXPECT_TRUE(container_->read(vantrel::keyringWatchProvider).locked);
  EXPECT_TRUE(published().empty()) << "no identity of this run only was published";
  EXPECT_EQ(serverMessages(conv_).size(), before) << "nothing left, sealed or in clear";
  ASSERT_EQ(outbox(conv_).size(), 1u);
  const std::string tempId = outbox(conv_)[0].id;
  EXPECT_EQ(keyringBackend_->entries().count("e2e_identity_private"), 0u);
  EXPECT_EQ(platform::blockOn(keyring_.readAll()).count("e2e_identity_private"), 0u) << "nor one held in memory";

  keyringBackend_->setLocked(false);
  EXPECT_TRUE(platform::blockOn(platform::state::notifierOf(*container_, vantrel::keyringWatchProvider).recheck(),
                                std::chrono::seconds(60)));
  ASSERT_TRUE(pumpUntil([&] { return serverCountWithKey(conv_, tempId) == 1 && outbox(conv_).empty(); }));
  EXPECT_EQ(serverMessages(conv_).size(), before + 1);
  json stored;
  for (const auto& m : serverMessages(conv_))
    if (m.value("clientSendId", json()) == tempId) stored = m;
  EXPECT_TRUE(stored["encrypted"].get<bool>());
  EXPECT_EQ(stored.dump().find("held while"), std::string::npos);
  EXPECT_EQ(partnerOpens(stored), "held while locked");
  // Sealed under the identity the keyring now holds, the one the server has for this account.
  const auto& kept = keyringBackend_->entries();
  ASSERT_EQ(kept.count("e2e_identity_public"), 1u);
  EXPECT_EQ(stored["e2eHeader"]["senderIdentity"], kept.at("e2e_identity_public"));
  ASSERT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0]["identityPublicKey"], kept.at("e2e_identity_public"));
}

// The storage screen's wipe (empty chats, full reset) promises to keep the encryption keys:
// after it, and a restart, history sealed under the partner's earlier key still opens.
TEST_F(E2eChatTest, HistoryStillOpensAfterTheLocalWipe) {
  vantrel::StorageDirectories dirs;
  for (auto* d : {&dirs.support, &dirs.temp, &dirs.documents, &dirs.updates}) *d = dir_->path() / "wipe";
  dirs.temp /= "tmp";
  dirs.contactAvatars = dirs.support / "contact_avatars";
  std::filesystem::create_directories(dirs.temp);
  std::filesystem::permissions(dirs.temp, std::filesystem::perms::owner_all);
  vantrel::StorageDirectories::setForTesting(&dirs);
  vantrel::MediaCache::setRootsForTesting(dir_->path() / "wipe", dir_->path() / "wipe" / "cache");

  auto& c = open(conv_);
  const std::string early = partnerSeals("before the wipe", partner_);
  ASSERT_TRUE(pumpUntil([&] { return shownText(early) == "before the wipe"; }));
  const auto renewed = e2ecrypto::x25519Generate();
  partnerPublishes(renewed);
  platform::blockOn(e2e().fetchPartnerBundles(partnerId_, /*fresh=*/true));
  ASSERT_TRUE(platform::blockOn(c.send({{"type", "text"}, {"text", "after the new key"}}, true)));

  platform::blockOn(db_->saveSnapshot("wipe_probe", {json{{"id", "x"}}}));
  platform::blockOn(vantrel::StorageService::wipeLocalData(*container_));
  EXPECT_FALSE(platform::blockOn(db_->loadSnapshot("wipe_probe")));
  EXPECT_TRUE(platform::blockOn(db_->loadSnapshot(vantrel::e2ePartnerRecordKey(meId_, conv_))));
  restartApp();
  const vantrel::Message opened = platform::blockOn(e2e().decryptIncoming(vantrel::Message::fromJson(serverCopy(early)), conv_));
  EXPECT_EQ(opened.text, "before the wipe");
  EXPECT_FALSE(warning());

  vantrel::StorageDirectories::setForTesting(nullptr);
  vantrel::MediaCache::setRootsForTesting({}, {});
}

}  // namespace
}  // namespace testsupport
