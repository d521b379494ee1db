// Two signed-in accounts, each with its own provider container, keys and service, against the
// development server.
#include "application/e2e/service/e2e_account_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/service/e2e_decrypt_fail_store.h"
#include "application/e2e/service/e2e_sender_warning.h"
#include "application/e2e/sync/e2e_sync_feature.h"
#include "application/models/chat/e2e_message_payload.h"
#include "platform/async/async.h"
#include "platform/async/subscription.h"
#include "platform/http/client.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "support/memory_keyring.h"
#include "support/fake_clock_steps.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using nlohmann::json;
using testsupport::DevServer;
using testsupport::WithDevServer;

// One device of an account: its own in-memory keyring, provider container, API client and service.
// Two Clients signed in with the same email therefore act as two devices with separate identity
// keys, and a new Client also stands for a restarted app, since nothing held in memory carries
// over.
struct Client {
  std::unique_ptr<AppSecureStorage> storage = std::make_unique<AppSecureStorage>(std::make_unique<testsupport::MemoryKeyring>());
  std::unique_ptr<platform::state::ProviderContainer> container = std::make_unique<platform::state::ProviderContainer>();
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<E2eAccountService> service;
  std::string token;
  std::string id;

  // Logs in and wires the container by hand. The inputs go in before the conversation list is
  // refreshed, because that refresh needs the API client and the signed-in user; the service comes
  // last, on a container that is ready. The users list is not loaded here, so tests that depend on
  // it call loadUsers.
  void signIn(DevServer& server, const std::string& email) {
    auto login = server.login(email);
    token = login["accessToken"].get<std::string>();
    api = ApiClient::create();
    api->configure(token, login.value("refreshToken", std::string()));
    auto me = server.call("GET", "/api/users/me", nullptr, token)["user"];
    id = me["id"].get<std::string>();
    // The session is told neither to start nor to bind its inputs, since the next two calls supply
    // them directly.
    setInput(*container, sessionEnvironmentProvider,
             SessionEnvironment{.storage = storage.get(), .startOnBuild = false, .bindInputs = false});
    setInput(*container, apiClientInputProvider, api);
    setInput(*container, signedInUserInputProvider, std::optional<AppUser>(AppUser::fromJson(me)));
    platform::blockOn(platform::state::notifierOf(*container, conversationsProvider).refreshList());
    E2eAccountService::Options options;
    options.storage = storage.get();
    // Both hooks finish at once, so the service does its work without a realtime connection or an
    // outbox.
    options.ensureRealtimeOnline = []() -> platform::Task<void> { co_return; };
    options.flushOutbox = []() -> platform::Task<void> { co_return; };
    service = std::make_unique<E2eAccountService>(*container, options);
  }
  // The service was built on *container, so this reference to it is dropped before the container
  // is disposed.
  ~Client() {
    service.reset();
    container->dispose();
  }
};

// Gives each test two accounts, a_ and b_, with no published keys and a direct conversation whose
// encryption flag is off. Tests act through the services and then compare with what the server
// stored or logged.
class E2eServiceTest : public WithDevServer<::testing::Test> {
 protected:
  void SetUp() override {
    server_->call("POST", "/api/dev/e2e/reset", json::object());
    a_.signIn(*server_, "demo1@example.com");
    b_.signIn(*server_, "demo2@example.com");
    conv_ = server_->call("POST", "/api/conversations/direct", {{"userId", b_.id}}, a_.token)["conversation"]["id"];
    // The direct conversation of these two accounts can come back from an earlier test with its
    // flag still on.
    server_->call("POST", "/api/e2e/conversations/" + conv_ + "/disable", json::object(), a_.token);
    // The lists loaded in signIn are older than the two calls above, so both are fetched again to
    // hold the conversation with its flag off.
    for (Client* c : {&a_, &b_}) platform::blockOn(platform::state::notifierOf(*c->container, conversationsProvider).refreshList());
  }

  // Sends the wire map as `from` over REST; the server's stored message.
  json post(Client& from, json wire) {
    // wire is a copy, so the caller's JSON stays without the id and can be reused for another
    // message.
    wire["conversationId"] = conv_;
    return server_->call("POST", "/api/conversations/" + conv_ + "/messages", wire, from.token)["message"];
  }
  // Reads the message back as the server holds it, which is what the partner would receive and
  // what must not contain plain text. Gives null when the id isn't in the conversation.
  json stored(const std::string& messageId) {
    const json all = server_->call("GET", "/api/dev/chat/messages/" + conv_);
    for (const auto& m : all["messages"])
      if (m["id"] == messageId) return m;
    return nullptr;
  }
  // Counts log entries whose method and path match exactly. The count runs from the last reset-log
  // call, so a test resets the log just before the step it measures.
  int requestsTo(const std::string& method, const std::string& path) {
    int n = 0;
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["method"] == method && r["path"] == path) ++n;
    return n;
  }

  Client a_;
  Client b_;
  std::string conv_;
};


TEST_F(E2eServiceTest, TextTravelsSealedAndOpensOnTheOtherSide) {
  // B has to publish first: enableE2e throws E2ePartnerKeysMissing while the partner has no keys.
  platform::blockOn(b_.service->uploadDeviceKeys());
  platform::blockOn(a_.service->enableE2e(conv_));
  EXPECT_TRUE(server_->call("GET", "/api/conversations", nullptr, a_.token)["conversations"].dump().find("\"e2eEnabled\":true") !=
              std::string::npos);
  const json wire = platform::blockOn(a_.service->wrapOutgoingPayloadOrFallback(
      conv_, b_.id, json{{"type", "text"}, {"text", "hi there, secretly"}, {"clientSendId", "temp_1"}}));
  ASSERT_TRUE(isEncryptedEnvelope(wire));
  EXPECT_FALSE(wire.contains("text"));
  const json sent = post(a_, wire);
  const json copy = stored(sent["id"]);
  // Searching the whole dump catches the text in whichever field it might have leaked into, not
  // just in "text".
  EXPECT_EQ(copy.dump().find("secretly"), std::string::npos);
  EXPECT_TRUE(copy["text"].is_null());
  EXPECT_EQ(copy["e2eHeader"]["senderIdentity"], wire["e2eHeader"]["senderIdentity"]);

  const Message opened = platform::blockOn(b_.service->decryptIncoming(Message::fromJson(copy), conv_));
  EXPECT_EQ(opened.text, "hi there, secretly");
  EXPECT_TRUE(opened.encrypted);
  // The sender opens its own copy (another device of the account would too).
  Client a2;
  a2.signIn(*server_, "demo1@example.com");
  // a2 starts with an empty keyring and would make an identity of its own, which can't open this
  // message. Importing the seed gives it the identity that sealed the copy.
  platform::blockOn(a2.service->importIdentityFromTransfer(platform::blockOn(a_.service->exportIdentitySeed())));
  EXPECT_EQ(platform::blockOn(a2.service->decryptIncoming(Message::fromJson(copy), conv_)).text, "hi there, secretly");
}

TEST_F(E2eServiceTest, BothSidesShowTheSameSafetyNumber) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(b_.service->uploadDeviceKeys());
  const auto ours = platform::blockOn(a_.service->safetyNumberFor(b_.id));
  const auto theirs = platform::blockOn(b_.service->safetyNumberFor(a_.id));
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->size(), 71u);
  EXPECT_EQ(ours, theirs);
  server_->call("POST", "/api/dev/e2e/reset", {{"email", "demo2@example.com"}});
  // A new client has fetched nothing of B, so its answer can't come from the bundles a_ already
  // holds.
  Client fresh;
  fresh.signIn(*server_, "demo1@example.com");
  EXPECT_FALSE(platform::blockOn(fresh.service->safetyNumberFor(b_.id)));
}

TEST_F(E2eServiceTest, ForgedSenderIdentityIsRefusedAndRaisesTheWarning) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(b_.service->uploadDeviceKeys());
  platform::blockOn(a_.service->enableE2e(conv_));
  // A third key, never published by B, seals for A's published identity and poses as B.
  const auto third = e2ecrypto::x25519Generate();
  const auto aKeys = platform::blockOn(a_.service->keys().ensureIdentityKeys());
  // X25519 gives A the same secret from its own private key and the public key named in the
  // header, so this message would decrypt correctly. The refusal can thus come only from checking
  // the claimed identity against what B published.
  const Bytes key = e2ecrypto::x25519SharedSecret(third.privateKey, aKeys.publicKey);
  const Bytes nonce = e2ecrypto::randomBytes(12);
  const std::string inner = E2eMessagePayload::encode(json{{"type", "text"}, {"text", "trust me"}});
  const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
  const json forged = {{"conversationId", conv_},
                       {"type", "text"},
                       {"encrypted", true},
                       {"ciphertext", e2ecrypto::base64Encode(sealed)},
                       {"e2eHeader", {{"v", 1}, {"nonce", e2ecrypto::base64Encode(nonce)}, {"senderIdentity", e2ecrypto::base64Encode(third.publicKey)}}}};
  // Posted with B's token: the server names B as the sender while the header carries the third
  // key.
  const json sent = post(b_, forged);
  const Message m = Message::fromJson(stored(sent["id"]));
  const Message result = platform::blockOn(a_.service->decryptIncoming(m, conv_));
  // A refused message comes back as a message without the forged text; decryptIncoming does not
  // throw.
  EXPECT_FALSE(result.text && *result.text == "trust me");
  EXPECT_TRUE(a_.service->shouldSkipDecryptRetry(m.id));
  EXPECT_TRUE(a_.container->read(e2eSenderWarningProvider).count(conv_));

  // The same construction with B's real identity opens.
  const auto bKeys = platform::blockOn(b_.service->keys().ensureIdentityKeys());
  json genuine = forged;
  const Bytes realKey = e2ecrypto::x25519SharedSecret(bKeys.identity.privateKey, aKeys.publicKey);
  genuine["ciphertext"] = e2ecrypto::base64Encode(
      e2ecrypto::aesGcmSeal(realKey, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size()));
  genuine["e2eHeader"]["senderIdentity"] = e2ecrypto::base64Encode(bKeys.publicKey);
  const json sent2 = post(b_, genuine);
  EXPECT_EQ(platform::blockOn(a_.service->decryptIncoming(Message::fromJson(stored(sent2["id"])), conv_)).text, "trust me");
}

// This side cached the partner's bundles while the partner had none (a chat opened first); the
// partner then publishes and sends. The claim is judged against the server's bundles, not the
// stale empty answer: the message opens and nothing is remembered or warned.
TEST_F(E2eServiceTest, APartnerWhoPublishesAfterTheirBundlesWereCachedIsAccepted) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(a_.service->uploadDeviceKeys());
  // Leaves an empty answer for B in a_'s cache, which is the state this test is about.
  EXPECT_TRUE(platform::blockOn(a_.service->fetchPartnerBundles(b_.id)).empty());
  platform::blockOn(b_.service->uploadDeviceKeys());
  const auto aKeys = platform::blockOn(a_.service->keys().ensureIdentityKeys());
  const auto bKeys = platform::blockOn(b_.service->keys().ensureIdentityKeys());
  // The envelope is built by hand with B's real key, so the test needs neither the conversation's
  // flag nor a session on B's side.
  const Bytes nonce = e2ecrypto::randomBytes(12);
  const std::string inner = E2eMessagePayload::encode(json{{"type", "text"}, {"text", "just published"}});
  const Bytes key = e2ecrypto::x25519SharedSecret(bKeys.identity.privateKey, aKeys.publicKey);
  const Bytes sealed = e2ecrypto::aesGcmSeal(key, nonce, reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
  const json sent = post(b_, {{"type", "text"},
                              {"encrypted", true},
                              {"ciphertext", e2ecrypto::base64Encode(sealed)},
                              {"e2eHeader", {{"v", 1}, {"nonce", e2ecrypto::base64Encode(nonce)},
                                             {"senderIdentity", e2ecrypto::base64Encode(bKeys.publicKey)}}}});
  const Message m = Message::fromJson(stored(sent["id"]));
  // Opening takes a fresh look at B's bundles: judged by the cached empty list, B's identity would
  // count as unpublished and end like the forgery in the test before.
  EXPECT_EQ(platform::blockOn(a_.service->decryptIncoming(m, conv_)).text, "just published");
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry(m.id));
  EXPECT_FALSE(a_.container->read(e2eSenderWarningProvider).count(conv_));
}

TEST_F(E2eServiceTest, WrongKeyIsRememberedButTooShortIsNot) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(b_.service->uploadDeviceKeys());
  const auto bKeys = platform::blockOn(b_.service->keys().ensureIdentityKeys());
  // The header names B's published identity, so the sender check passes and the outcome depends on
  // the ciphertext alone. Bytes(12, 1) is twelve bytes of value 1, the usual GCM nonce length;
  // with braces it would be two bytes.
  auto envelope = [&](const std::string& ciphertext) {
    return json{{"conversationId", conv_},
                {"type", "text"},
                {"encrypted", true},
                {"ciphertext", ciphertext},
                {"e2eHeader", {{"v", 1}, {"nonce", e2ecrypto::base64Encode(Bytes(12, 1))}, {"senderIdentity", e2ecrypto::base64Encode(bKeys.publicKey)}}}};
  };
  // A GCM tag takes 16 bytes, so 40 bytes are 24 of content and a tag that doesn't match: a
  // lasting failure that is remembered. The 16 bytes of the next envelope leave no content at all,
  // and that case stays open to another try.
  const json wrong = post(b_, envelope(e2ecrypto::base64Encode(Bytes(40, 3))));
  const json tooShort = post(b_, envelope(e2ecrypto::base64Encode(Bytes(16, 3))));
  platform::blockOn(a_.service->decryptIncoming(Message::fromJson(stored(wrong["id"])), conv_));
  platform::blockOn(a_.service->decryptIncoming(Message::fromJson(stored(tooShort["id"])), conv_));
  EXPECT_TRUE(a_.service->shouldSkipDecryptRetry(wrong["id"]));
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry(tooShort["id"]));
}

TEST_F(E2eServiceTest, PublishRulesConflictAndBundleCache) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  EXPECT_TRUE(a_.container->read(e2eKeyNicknameStatusProvider).accountPublished);
  // A device with its own identity meets 409 and keeps its last-uploaded entry empty.
  Client other;
  other.signIn(*server_, "demo1@example.com");
  // The argument asks the server to accept a different identity for the account. From here on the
  // published key is this device's, and a_'s plain upload on the next line meets a key that isn't
  // its own.
  platform::blockOn(other.service->uploadDeviceKeys(true));
  platform::blockOn(a_.service->uploadDeviceKeys());
  EXPECT_TRUE(a_.container->read(e2eKeyNicknameStatusProvider).mismatch);
  Client third;
  third.signIn(*server_, "demo1@example.com");
  // This device has uploaded nothing, yet the comparison still takes place: its own identity is
  // set against the published one, and false reports that they differ.
  EXPECT_FALSE(platform::blockOn(third.service->refreshKeyNicknameStatus()));
  const auto status = third.container->read(e2eKeyNicknameStatusProvider);
  EXPECT_TRUE(status.compared && status.mismatch && status.accountPublished);

  server_->call("POST", "/api/dev/reset-log", json::object());
  // The first call asks the server and the second is answered from the cache, hence a single GET
  // in the log.
  platform::blockOn(b_.service->fetchPartnerBundles(a_.id));
  platform::blockOn(b_.service->fetchPartnerBundles(a_.id));
  EXPECT_EQ(requestsTo("GET", "/api/e2e/keys/" + a_.id), 1);
}

// Compares the key order of the raw upload text, once for a normal upload and once for one that
// may replace the identity.
TEST_F(E2eServiceTest, TheKeyBundleReachesTheServerInItsOrder) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  Client other;
  other.signIn(*server_, "demo1@example.com");
  platform::blockOn(other.service->uploadDeviceKeys(true));
  json uploads = json::array();
  const json log = server_->call("GET", "/api/dev/e2e/key-uploads");
  // Keeps this account's uploads alone; their order in the log tells the plain one from the
  // replacing one.
  for (const auto& u : log["uploads"])
    if (u["userId"] == a_.id) uploads.push_back(u);
  // An ASSERT, because the checks below index entries 0 and 1.
  ASSERT_EQ(uploads.size(), 2u);
  auto keysOf = [](const json& upload) {
    std::vector<std::string> keys;
    // A plain json object sorts its keys by name and would lose the order that was sent;
    // ordered_json keeps it.
    const auto body = nlohmann::ordered_json::parse(upload["json"].get<std::string>());
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    return keys;
  };
  const std::vector<std::string> bundle = {"deviceId", "identityPublicKey", "signedPreKey", "signedPreKeyId",
                                           "signedPreKeySignature", "oneTimePreKeys"};
  EXPECT_EQ(keysOf(uploads[0]), bundle);
  auto replacing = bundle;
  // The replace flag comes last, and a plain upload doesn't carry it at all.
  replacing.push_back("allowIdentityReplace");
  EXPECT_EQ(keysOf(uploads[1]), replacing);
}

TEST_F(E2eServiceTest, ABurstOfSendsPublishesOnce) {
  platform::blockOn(b_.service->uploadDeviceKeys());
  platform::blockOn(a_.service->enableE2e(conv_));
  server_->call("POST", "/api/dev/reset-log", json::object());
  // The three tasks are created before the first is awaited, so the sends overlap instead of each
  // finding the previous one's work done.
  std::vector<platform::Task<nlohmann::ordered_json>> sends;
  for (int i = 0; i < 3; ++i)
    sends.push_back(a_.service->wrapOutgoingPayloadOrFallback(conv_, b_.id, json{{"type", "text"}, {"text", "m" + std::to_string(i)}}));
  for (auto& t : sends) EXPECT_TRUE(isEncryptedEnvelope(platform::blockOn(std::move(t))));
  // At most one, not exactly one: enableE2e may already have published the keys before the log was
  // reset.
  EXPECT_LE(requestsTo("POST", "/api/e2e/keys"), 1);
}

TEST_F(E2eServiceTest, PartnerWithoutKeysFallsBackToTheClearPayload) {
  const nlohmann::ordered_json payload = {{"type", "text"}, {"text", "plain"}};
  // The same lack of keys has two outcomes: the fallback variant hands the payload back unchanged,
  // while the strict one and enableE2e throw.
  EXPECT_EQ(platform::blockOn(a_.service->wrapOutgoingPayloadOrFallback(conv_, b_.id, payload)), payload);
  EXPECT_THROW(platform::blockOn(a_.service->wrapOutgoingPayload(conv_, b_.id, payload)), E2ePartnerKeysMissing);
  EXPECT_THROW(platform::blockOn(a_.service->enableE2e(conv_)), E2ePartnerKeysMissing);
}

// ---- a conversation's end-to-end flag ----

// The flag's switches and the reactions to it, with the failure memory in its own preferences.
class E2eConversationStateTest : public E2eServiceTest {
 protected:
  // Prepared answers and the bot flag live on the server, not in the fixture. Undoing them here
  // works even when an ASSERT has ended the test body early.
  void TearDown() override {
    server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
    server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"isBot", false}}}});
  }

  // The conversation as the server lists it for `c`.
  json serverConversation(Client& c) {
    const json all = server_->call("GET", "/api/conversations", nullptr, c.token);
    for (const auto& conv : all["conversations"])
      if (conv["id"] == conv_) return conv;
    return nullptr;
  }
  // Looks at the client's own list, whereas serverConversation asks the server. Tests compare the
  // two to see whether a change has reached the client; a conversation missing from the list
  // counts as off.
  static bool listedEnabled(Client& c, const std::string& id) {
    const auto conv = c.container->read(conversationByIdProvider(id));
    return conv && conv->e2eEnabled;
  }
  // Whether the partner is a bot is read from the users list, so it has to be loaded before an
  // auto-enable and again after the flag changes on the server.
  static void loadUsers(Client& c) {
    platform::blockOn(platform::state::notifierOf(*c.container, usersProvider).refreshUsers());
  }
  // Answers the next `times` requests to `path` with `status` and `body`.
  void fault(const std::string& path, int status, int times, const std::string& body = R"({"error":"busy"})") {
    // Matches POST requests alone. Once the prepared answers are used up the real handler replies
    // again: with three 503 answers, the fourth attempt is the one that takes effect.
    server_->call("POST", "/api/dev/raw-answers",
                  {{"method", "POST"}, {"path", path}, {"status", status}, {"times", times}, {"body", body}});
  }
  // Moves `clock` through a toggle's waits between its `attempts` to `path`: a millisecond before
  // each wait ends nothing more has gone out, at its end the next attempt does. The waits before
  // attempts 2, 3 and 4 double from 450 ms.
  void expectDoublingWaitsBetween(platform::FakeClock& clock, const std::string& path, int attempts) {
    // The first attempt goes out without a wait. The count starts at zero only if the log was
    // reset before the toggle began, and the fake clock must be installed by then too, or the
    // waits would follow real time.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return requestsTo("POST", path) == 1; }));
    for (int i = 1; i < attempts; ++i) {
      // For i = 1, 2 and 3 the shift gives 450, 900 and 1800 ms, so four attempts span 3150 ms of
      // fake time.
      const std::chrono::milliseconds wait(450 << (i - 1));
      // Pending work is settled after the move, so an attempt sent too early would already be in
      // the log when it is counted.
      ASSERT_TRUE(testsupport::advanceSettled(clock, wait - std::chrono::milliseconds(1)));
      EXPECT_EQ(requestsTo("POST", path), i) << "attempt " << i + 1 << " before its wait ended";
      clock.advance(std::chrono::milliseconds(1));
      ASSERT_TRUE(testsupport::pumpUntil([&] { return requestsTo("POST", path) == i + 1; })) << "attempt " << i + 1;
    }
  }
  std::string enablePath() const { return "/api/e2e/conversations/" + conv_ + "/enable"; }
  std::string disablePath() const { return "/api/e2e/conversations/" + conv_ + "/disable"; }

  // Declared before prefs_, whose initializer uses its path. Members are destroyed in reverse
  // order, so the directory also outlives the preferences inside it.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(E2eConversationStateTest, AutoEnableSkipsGroupsOptOutsAndBots) {
  // B has keys, so the absence of a request below can't be explained by a partner who hasn't
  // published.
  platform::blockOn(b_.service->uploadDeviceKeys());
  // Each case edits the conversation as the client will see it, or the partner's account on the
  // server.
  struct Case {
    const char* name;
    std::function<void(Client&, json&)> change;
  };
  const std::vector<Case> cases = {
      {"opted out", [](Client&, json& conv) { conv["e2eOptOut"] = true; }},
      {"group", [](Client&, json& conv) { conv["type"] = "group"; }},
      {"bot partner",
       [this](Client& c, json&) {
         server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"isBot", true}}}});
         loadUsers(c);
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new client for each case, because a service keeps its decision about a conversation for
    // its whole run and would carry it into the next case.
    Client c;
    c.signIn(*server_, "demo1@example.com");
    loadUsers(c);
    json conv = serverConversation(c);
    tc.change(c, conv);
    // The edited copy goes into the client's list alone. The server still holds an ordinary
    // one-to-one chat, so it is the client that must hold back, without sending a request.
    platform::blockOn(platform::state::notifierOf(*c.container, conversationsProvider).mergeConversation(conv));
    server_->call("POST", "/api/dev/reset-log", json::object());
    platform::blockOn(c.service->maybeAutoEnableE2e(conv_));
    EXPECT_EQ(requestsTo("POST", enablePath()), 0);
    EXPECT_FALSE(serverConversation(c)["e2eEnabled"].get<bool>());
  }
  // A person with keys in a one-to-one chat is switched on, and the list follows.
  server_->call("POST", "/api/dev/user-update", {{"email", "demo2@example.com"}, {"changes", {{"isBot", false}}}});
  loadUsers(a_);
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_));
  EXPECT_TRUE(serverConversation(a_)["e2eEnabled"].get<bool>());
  EXPECT_TRUE(listedEnabled(a_, conv_));
}

// "No keys" is no decision: the partner who publishes later is found, by the server's answer
// and not the cached one. A decision (here: enabled) holds for the run, and the next run tries
// again.
TEST_F(E2eConversationStateTest, AutoEnableKeepsDecisionsForTheRunButNotTheLackOfKeys) {
  loadUsers(a_);
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open));  // no keys yet
  EXPECT_FALSE(serverConversation(a_)["e2eEnabled"].get<bool>());
  platform::blockOn(b_.service->uploadDeviceKeys());
  server_->call("POST", "/api/dev/reset-log", json::object());
  // Within the minute a change or a send does not ask; the chat opening again does.
  for (auto trigger : {E2eAutoEnableTrigger::change, E2eAutoEnableTrigger::send})
    platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, trigger));
  EXPECT_EQ(requestsTo("GET", "/api/e2e/keys/" + b_.id), 0);
  EXPECT_FALSE(serverConversation(a_)["e2eEnabled"].get<bool>());
  // Opening the chat asks at once, without waiting for the minute to end: one bundle request, then
  // one enable.
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open));
  EXPECT_EQ(requestsTo("GET", "/api/e2e/keys/" + b_.id), 1);
  EXPECT_EQ(requestsTo("POST", enablePath()), 1);
  EXPECT_TRUE(serverConversation(a_)["e2eEnabled"].get<bool>());
  EXPECT_TRUE(listedEnabled(a_, conv_));

  // Switched off again (by the partner): this run has decided, and leaves it off.
  server_->call("POST", "/api/dev/chat/e2e", {{"conversationId", conv_}, {"on", false}});
  platform::blockOn(platform::state::notifierOf(*a_.container, conversationsProvider).refreshList());
  ASSERT_FALSE(listedEnabled(a_, conv_));
  server_->call("POST", "/api/dev/reset-log", json::object());
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open));
  EXPECT_EQ(requestsTo("POST", enablePath()), 0);
  EXPECT_FALSE(serverConversation(a_)["e2eEnabled"].get<bool>());
  // The next run tries again.
  Client restarted;
  restarted.signIn(*server_, "demo1@example.com");
  loadUsers(restarted);
  platform::blockOn(restarted.service->maybeAutoEnableE2e(conv_));
  EXPECT_TRUE(serverConversation(a_)["e2eEnabled"].get<bool>());
}

// A refusal of the server is its answer for the run; a failure on the way is not.
TEST_F(E2eConversationStateTest, AutoEnableTakesARefusalAsADecisionAndAFailureAsNone) {
  loadUsers(a_);
  platform::blockOn(b_.service->uploadDeviceKeys());
  // Four answers cover all the attempts of one toggle, so none gets through and the auto-enable
  // ends with a failure, not a refusal.
  fault(enablePath(), 503, 4);
  server_->call("POST", "/api/dev/reset-log", json::object());
  {
    // Limited to this block, so the calls after it run on the real clock again.
    platform::ScopedFakeClock clock;
    clock.setWallNow(std::chrono::system_clock::now());
    // The task is kept and awaited only after the waits were stepped through. Blocking on it here
    // would hang, since this test is the one that moves the clock.
    auto autoEnable = a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open);
    expectDoublingWaitsBetween(clock, enablePath(), 4);
    platform::blockOn(std::move(autoEnable));
  }
  EXPECT_EQ(requestsTo("POST", enablePath()), 4);
  EXPECT_FALSE(serverConversation(a_)["e2eEnabled"].get<bool>());
  // The request this answers is itself the proof that the four failures left no decision. A 403
  // isn't repeated, so the log shows one request.
  fault(enablePath(), 403, 1, R"({"error":"not allowed"})");
  server_->call("POST", "/api/dev/reset-log", json::object());
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open));
  EXPECT_EQ(requestsTo("POST", enablePath()), 1);
  // The log was not reset in between, so a count that stays at 1 means this call sent nothing: the
  // refusal stands.
  platform::blockOn(a_.service->maybeAutoEnableE2e(conv_, E2eAutoEnableTrigger::open));
  EXPECT_EQ(requestsTo("POST", enablePath()), 1);
  EXPECT_FALSE(serverConversation(a_)["e2eEnabled"].get<bool>());
}

// Encryption switched on (here by the partner) while this side still holds the partner's
// "no keys" answer: the session is derived from the server's fresh answer, and the first send
// goes sealed instead of failing.
TEST_F(E2eConversationStateTest, ACachedNoKeysAnswerNeverFailsASend) {
  // a_ has to publish before B's enableE2e below, which needs the partner's keys just as a_'s
  // would.
  platform::blockOn(a_.service->uploadDeviceKeys());
  EXPECT_TRUE(platform::blockOn(a_.service->fetchPartnerBundles(b_.id)).empty());
  platform::blockOn(b_.service->uploadDeviceKeys());
  platform::blockOn(b_.service->enableE2e(conv_));
  // Brings the flag B switched on into a_'s list; the empty bundle answer from above is still in
  // a_'s cache.
  platform::blockOn(platform::state::notifierOf(*a_.container, conversationsProvider).refreshList());
  ASSERT_TRUE(listedEnabled(a_, conv_));
  const json wire = platform::blockOn(
      a_.service->wrapOutgoingPayloadOrFallback(conv_, b_.id, json{{"type", "text"}, {"text", "first try"}}));
  ASSERT_TRUE(isEncryptedEnvelope(wire));
  const json sent = post(a_, wire);
  Message m = Message::fromJson(stored(sent["id"]));
  EXPECT_EQ(platform::blockOn(b_.service->decryptIncoming(m, conv_)).text, "first try");
}

TEST_F(E2eConversationStateTest, ToggleWaitsOutBusyAnswersAndGivesUpOnRefusals) {
  platform::blockOn(b_.service->uploadDeviceKeys());
  server_->call("POST", "/api/dev/reset-log", json::object());
  // Three busy answers and four attempts: the last one reaches the real handler and switches the
  // flag on.
  fault(enablePath(), 503, 3);
  platform::ScopedFakeClock clock;
  clock.setWallNow(std::chrono::system_clock::now());
  auto enable = a_.service->enableE2e(conv_);
  expectDoublingWaitsBetween(clock, enablePath(), 4);
  platform::blockOn(std::move(enable));
  EXPECT_EQ(requestsTo("POST", enablePath()), 4);
  EXPECT_TRUE(serverConversation(a_)["e2eEnabled"].get<bool>());
  EXPECT_TRUE(listedEnabled(a_, conv_));

  // A refusal ends at once, with the server's failure.
  server_->call("POST", "/api/dev/reset-log", json::object());
  fault(disablePath(), 403, 1, R"({"error":"Not allowed."})");
  // One request in the log shows that a 403 isn't tried again, unlike the 502 and 503 answers in
  // this test.
  EXPECT_THROW(platform::blockOn(a_.service->disableE2e(conv_)), platform::http::RequestFailure);
  EXPECT_EQ(requestsTo("POST", disablePath()), 1);

  // Four busy answers in a row: the last one is passed on.
  server_->call("POST", "/api/dev/reset-log", json::object());
  fault(disablePath(), 502, 4);
  auto disable = a_.service->disableE2e(conv_);
  // The fake clock from the start of the test is still installed, so these waits need stepping
  // through as well.
  expectDoublingWaitsBetween(clock, disablePath(), 4);
  // EXPECT_THROW checks the type alone; catching the failure here also lets the test look at its
  // status.
  try {
    platform::blockOn(std::move(disable));
    ADD_FAILURE() << "four busy answers were taken for success";
  } catch (const platform::http::RequestFailure& f) {
    EXPECT_EQ(f.status(), 502);
  }
  EXPECT_EQ(requestsTo("POST", disablePath()), 4);
  // No disable request got past the prepared answers, so the flag is still on.
  EXPECT_TRUE(serverConversation(a_)["e2eEnabled"].get<bool>());
}

TEST_F(E2eConversationStateTest, AnAnswerWithoutTheConversationStillRefreshesTheList) {
  platform::blockOn(b_.service->uploadDeviceKeys());
  // The server switches the flag (another client did) but this client's answer carries nothing.
  server_->call("POST", enablePath(), json::object(), b_.token);
  fault(enablePath(), 200, 1, "{}");
  // a_'s list is still the old one, so the flag can't have been there before enableE2e ran.
  ASSERT_FALSE(listedEnabled(a_, conv_));
  platform::blockOn(a_.service->enableE2e(conv_));
  // Pumps instead of checking once, because the list refresh may finish after enableE2e has
  // returned.
  EXPECT_TRUE(testsupport::pumpUntil([&] { return listedEnabled(a_, conv_); }));
}

TEST_F(E2eConversationStateTest, AFlippedFlagResetsTheSessionAndTheFailureMemory) {
  platform::blockOn(a_.service->uploadDeviceKeys());
  platform::blockOn(b_.service->uploadDeviceKeys());
  // The watch gets the service from this provider, so it has to be set before the watch starts.
  platform::state::notifierOf(*a_.container, e2eServiceProvider).set(a_.service);
  FeatureRegistry registry;
  registerE2eSyncFeature(registry);
  // Holds the one watch this test is about; the reactions below last as long as this subscription
  // does.
  platform::Subscription watch;
  for (const auto& w : registry.serviceWatches())
    if (w.name == "e2eConversationSyncProvider") watch = w.watch(*a_.container);
  auto& list = platform::state::notifierOf(*a_.container, conversationsProvider);
  auto sessionKey = [&] { return platform::blockOn(a_.service->keys().loadSessionKey(conv_)); };
  // A recognizable key that no derivation will plausibly give, so "differs from stale" means a new
  // session was derived.
  const Bytes stale(32, 7);
  // Puts back what a flip should clear: the old session key, a failure in this conversation and
  // one in another. It runs before each of the three phases, because a flip uses these up.
  auto remember = [&] {
    platform::blockOn(a_.service->keys().saveSessionKey(conv_, stale));
    a_.service->markPermanentDecryptFailure(conv_, "lost-1");
    a_.service->markPermanentDecryptFailure("elsewhere", "lost-2");
  };

  // Switched on by the partner: everything is forgotten and a fresh session is derived.
  remember();
  server_->call("POST", enablePath(), json::object(), b_.token);
  platform::blockOn(list.refreshList());
  // The key may be missing for a moment between the reset and the new derivation, so both
  // conditions are needed.
  ASSERT_TRUE(testsupport::pumpUntil([&] {
    const auto key = sessionKey();
    return key && *key != stale;
  }));
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry("lost-1"));
  // The memory of failures is emptied for all conversations, while the stored lists lose just this
  // conversation's entry. That is why "lost-2" is forgotten here and still loads from the store
  // below.
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry("lost-2"));
  EXPECT_TRUE(E2eDecryptFailStore::load(conv_).empty());
  EXPECT_EQ(E2eDecryptFailStore::load("elsewhere"), std::vector<std::string>{"lost-2"});

  // Switched off: the same reset, and no session comes back.
  remember();
  server_->call("POST", disablePath(), json::object(), b_.token);
  platform::blockOn(list.refreshList());
  ASSERT_TRUE(testsupport::pumpUntil([&] { return !sessionKey(); }));
  // After the key is gone, the remaining work is run to its end, so that a session derived late
  // would still be noticed.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(sessionKey());
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry("lost-1"));
  EXPECT_TRUE(E2eDecryptFailStore::load(conv_).empty());

  // A list refresh that changes no flag resets nothing.
  remember();
  platform::blockOn(list.refreshList());
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // With no flip the exact old key is still there, which shows that the earlier resets came from
  // the flag and not from the refresh.
  EXPECT_EQ(sessionKey(), std::optional<Bytes>(stale));
  EXPECT_TRUE(a_.service->shouldSkipDecryptRetry("lost-1"));
}

TEST_F(E2eConversationStateTest, HydrateKeepsOnlyTheShownMessagesFailures) {
  // The messages can be plain ones, since hydrating needs nothing but the ids the chat shows.
  const json first = post(b_, {{"type", "text"}, {"text", "one"}});
  const json second = post(b_, {{"type", "text"}, {"text", "two"}});
  const std::vector<Message> shown = {Message::fromJson(stored(first["id"])), Message::fromJson(stored(second["id"]))};
  const std::string a = first["id"], b = second["id"];
  E2eDecryptFailStore::replace(conv_, {a, "gone", b});
  // Keeps the stored ids that are among the shown messages: {a, "gone", b} becomes {a, b}, both in
  // the store and in the service's memory.
  platform::blockOn(a_.service->hydratePermanentDecryptFailures(conv_, shown));
  EXPECT_EQ(E2eDecryptFailStore::load(conv_), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(a_.service->shouldSkipDecryptRetry(a));
  EXPECT_TRUE(a_.service->shouldSkipDecryptRetry(b));
  EXPECT_FALSE(a_.service->shouldSkipDecryptRetry("gone"));

  // All stored ids shown: the list is left as it is.
  E2eDecryptFailStore::replace(conv_, {b, a});
  platform::blockOn(a_.service->hydratePermanentDecryptFailures(conv_, shown));
  EXPECT_EQ(E2eDecryptFailStore::load(conv_), (std::vector<std::string>{b, a}));
  // Nothing stored: nothing is written or remembered.
  Client fresh;
  // a_ already remembers both ids, so a client with an empty memory is needed. The preferences are
  // shared in this process, so the list emptied on the next line is the one it reads.
  fresh.signIn(*server_, "demo1@example.com");
  E2eDecryptFailStore::replace(conv_, {});
  platform::blockOn(fresh.service->hydratePermanentDecryptFailures(conv_, shown));
  EXPECT_TRUE(E2eDecryptFailStore::load(conv_).empty());
  EXPECT_FALSE(fresh.service->shouldSkipDecryptRetry(a));
}

}  // namespace
}  // namespace vantrel
