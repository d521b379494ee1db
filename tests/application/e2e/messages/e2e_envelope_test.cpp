/*
 * Follows an encrypted message through its envelope: opening ciphertext, reading the header nonce,
 * choosing which partner keys to try, and building the map that goes out on the wire. The sending
 * tests merge a clear payload with a ready envelope and check what is dropped, since anything left
 * in the map travels unencrypted. The last test holds the debug output to the same rule for
 * secrets. The tests share constants but no changing state.
 */
#include "application/e2e/messages/e2e_envelope.h"

#include <gtest/gtest.h>

#include "application/e2e/messages/e2e_message_debug.h"

namespace vantrel {
namespace {

using e2ecrypto::Bytes;
using nlohmann::json;

const Bytes kKey(32, 0x11);
// Fixed so that sealed text is the same on every run, which suits a test; real messages under one
// key must never repeat a nonce, or AES-GCM loses its protection.
const Bytes kNonce = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Returns base64 of the ciphertext followed by its 16-byte tag, always under kNonce. Passing that
// nonce and the same key to the worker opens it.
std::string sealed(std::string_view text, const Bytes& key = kKey) {
  return e2ecrypto::base64Encode(
      e2ecrypto::aesGcmSeal(key, kNonce, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(E2eEnvelope, DecryptWorkerOutcomes) {
  const std::string nonce = e2ecrypto::base64Encode(kNonce);
  EXPECT_EQ(e2eDecryptInIsolate({kKey, sealed("x"), nonce}).text, "x");  // 17 bytes, the least
  // 16 bytes are a tag with no ciphertext, so an empty text counts as too short.
  EXPECT_EQ(e2eDecryptInIsolate({kKey, e2ecrypto::base64Encode(Bytes(16)), nonce}).error, "ciphertext too short");
  const auto wrong = e2eDecryptInIsolate({Bytes(32, 0x22), sealed("x"), nonce});
  ASSERT_TRUE(wrong.error);
  // A failed tag will fail again with the same key and data, so it is permanent. The other errors
  // tested below are not classed that way.
  EXPECT_TRUE(isPermanentE2eDecryptFailure(*wrong.error));
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it. The seal itself is valid,
  // so the failure comes after decryption.
  const auto badUtf8 = e2eDecryptInIsolate({kKey, sealed("\xc3\x28"), nonce});
  ASSERT_TRUE(badUtf8.error);
  EXPECT_FALSE(isPermanentE2eDecryptFailure(*badUtf8.error));
  const auto badB64 = e2eDecryptInIsolate({kKey, "%%%", nonce});
  ASSERT_TRUE(badB64.error);
  EXPECT_FALSE(isPermanentE2eDecryptFailure(*badB64.error));
  EXPECT_FALSE(isPermanentE2eDecryptFailure("ciphertext too short"));
  // A nonce of another length never opens.
  EXPECT_TRUE(e2eDecryptInIsolate({kKey, sealed("x"), e2ecrypto::base64Encode(Bytes(16))}).error);
}

TEST(E2eEnvelope, HeaderNonceAsTextOrIntegerList) {
  json list = json::array();
  for (auto b : kNonce) list.push_back(b);
  // A list of byte values is encoded to the same base64 that the text form would carry, so later
  // steps see one format.
  EXPECT_EQ(e2eHeaderNonceB64({{"nonce", list}}), e2ecrypto::base64Encode(kNonce));
  EXPECT_EQ(e2eHeaderNonceB64({{"nonce", "AAAA"}}), "AAAA");
  // Empty text, a number, no nonce at all and an empty list end in the same error.
  for (const json& h : {json{{"nonce", ""}}, json{{"nonce", 5}}, json::object(), json{{"nonce", json::array()}}}) {
    try {
      e2eHeaderNonceB64(h);
      ADD_FAILURE() << h.dump();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "E2E header missing nonce");
    }
  }
}

TEST(E2eEnvelope, CandidatesInOrderWithoutRepeats) {
  const std::string a = e2ecrypto::base64Encode(Bytes(32, 1));
  Bytes prefixed(32, 1);
  prefixed.insert(prefixed.begin(), 0x05);
  const std::string aPrefixed = e2ecrypto::base64Encode(prefixed);
  const std::string b = e2ecrypto::base64Encode(Bytes(32, 2));
  const std::string c = e2ecrypto::base64Encode(Bytes(32, 3));
  const std::vector<json> bundles = {{{"identityPublicKey", aPrefixed}}, {{"identityPublicKey", "bad"}}, {{"identityPublicKey", b}}};
  // Key a leads. The first bundle holds the same key with 0x05 in front and is dropped as a
  // repeat, "bad" is dropped as no key, and c is left out while the flag is false.
  EXPECT_EQ(e2ePartnerIdentitiesToTry(bundles, c, false, a), (std::vector<std::string>{a, b}));
  // With the flag set, c leads and a is not added. The first bundle is then no repeat and appears
  // as it was written, prefix included.
  EXPECT_EQ(e2ePartnerIdentitiesToTry(bundles, c, true, a), (std::vector<std::string>{c, aPrefixed, b}));
  EXPECT_EQ(e2ePartnerIdentitiesToTry({}, std::nullopt, false, std::string()), std::vector<std::string>{});
}

TEST(E2eEnvelope, WireMapCarriesOnlyTheClearShell) {
  const json envelope = {{"encrypted", true}, {"ciphertext", "CT"}, {"e2eHeader", {{"v", 1}}}};
  const json text = mergeE2eOutgoingPayload({{"type", "text"}, {"text", "secret"}, {"clientSendId", "t1"}}, envelope);
  EXPECT_EQ(text, (json{{"encrypted", true}, {"ciphertext", "CT"}, {"e2eHeader", {{"v", 1}}}, {"type", "text"}, {"clientSendId", "t1"}}));
  const json code = mergeE2eOutgoingPayload({{"type", "code"}, {"media", {{"url", "/u"}}}}, envelope);
  EXPECT_FALSE(code.contains("media"));
  const json image = mergeE2eOutgoingPayload(
      {{"type", "image"},
       {"forwarded", "true"},
       {"media", {{"url", "  /api/media/files/f  "}, {"thumbUrl", ""}, {"quality", 5}, {"fileKey", "K"}, {"mimeType", "image/jpeg"}}}},
      envelope);
  // The URL is trimmed, the empty thumbnail is dropped and the number 5 becomes text. The file key
  // and the MIME type stay out, as they belong inside the ciphertext.
  EXPECT_EQ(image["media"], (json{{"url", "/api/media/files/f"}, {"quality", "5"}}));
  // The text "true" is not the boolean, which alone sets the flag.
  EXPECT_FALSE(image.contains("forwarded"));
  EXPECT_EQ(mergeE2eOutgoingPayload({{"type", "image"}, {"forwarded", true}}, envelope)["forwarded"], true);
  // Media without a URL is left out whole, even with a thumbnail, while a URL of the wrong type
  // throws.
  EXPECT_FALSE(mergeE2eOutgoingPayload({{"type", "image"}, {"media", {{"thumbUrl", "/t"}}}}, envelope).contains("media"));
  EXPECT_THROW(mergeE2eOutgoingPayload({{"type", "image"}, {"media", {{"url", 3}}}}, envelope), std::invalid_argument);
}

TEST(E2eEnvelope, WireMapKeysAreInWireOrder) {
  using Keys = std::vector<std::string>;
  // Plain json sorts its keys, so comparing it cannot reveal their order. ordered_json keeps them
  // as inserted, and this reads them back in that order.
  auto keysOf = [](const nlohmann::ordered_json& j) {
    Keys k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
  };
  const nlohmann::ordered_json envelope = {
      {"encrypted", true}, {"ciphertext", "CT"}, {"e2eHeader", {{"v", 1}, {"nonce", "N"}, {"senderIdentity", "S"}}}};
  const nlohmann::ordered_json text = mergeE2eOutgoingPayload(
      {{"type", "text"}, {"text", "secret"}, {"replyToId", "r"}, {"mentions", {"u"}}, {"clientSendId", "t1"}}, envelope);
  EXPECT_EQ(keysOf(text), (Keys{"encrypted", "ciphertext", "e2eHeader", "type", "replyToId", "mentions", "clientSendId"}));
  EXPECT_EQ(keysOf(text["e2eHeader"]), (Keys{"v", "nonce", "senderIdentity"}));
  const nlohmann::ordered_json image = mergeE2eOutgoingPayload({{"type", "image"},
                                                                 {"media", {{"quality", "hq"}, {"thumbUrl", "/t"}, {"url", "/u"}}},
                                                                 {"bubbleEffect", "slap"},
                                                                 {"forwarded", true},
                                                                 {"clientSendId", "t2"}},
                                                                envelope);
  // For an image the type comes first, while for text it follows the envelope fields. The order is
  // set by the merge and not by the caller: quality is given first in the media here and comes out
  // last.
  EXPECT_EQ(keysOf(image),
            (Keys{"type", "encrypted", "ciphertext", "e2eHeader", "forwarded", "clientSendId", "bubbleEffect", "media"}));
  EXPECT_EQ(keysOf(image["media"]), (Keys{"url", "thumbUrl", "quality"}));
}

TEST(E2eMessageDebug, HintsNeverShowKeys) {
  const std::string key = e2ecrypto::base64Encode(Bytes(32, 1));
  // Eight characters are enough to tell public keys apart in a log. A missing key shows as "-",
  // text that is no valid key as "bad".
  EXPECT_EQ(e2eDebugPubHint(key), key.substr(0, 8));
  EXPECT_EQ(e2eDebugPubHint(std::string()), "-");
  EXPECT_EQ(e2eDebugPubHint(std::nullopt), "-");
  EXPECT_EQ(e2eDebugPubHint(std::string("nope!")), "bad");
  const json media = {{"url", std::string(97, 'u')}, {"fileKey", "SECRET"}, {"fileNonce", "NONCE"}, {"mimeType", "image/png"}};
  const auto shape = e2eDebugMediaShape(&media);
  // The 97-character URL is cut to 96. For the file key the shape tells merely that one is there.
  EXPECT_EQ(shape["url"].get<std::string>().size(), 96u);
  EXPECT_EQ(shape["hasFileKey"], true);
  EXPECT_EQ(shape.dump().find("SECRET"), std::string::npos);
  EXPECT_EQ(shape.dump().find("NONCE"), std::string::npos);
  EXPECT_EQ(e2eDebugMediaShape(nullptr), (nlohmann::ordered_json{{"present", false}}));
  // A trace that was just begun counts as "partial" until it is given another outcome. Its empty
  // trace id is written out, but the unset message id is left out.
  const auto wire = E2eMessageDebugTrace::begin("c", "text").toWireJson();
  EXPECT_EQ(wire["traceId"], "");
  EXPECT_EQ(wire["phase"], "send");
  EXPECT_EQ(wire["outcome"], "partial");
  EXPECT_FALSE(wire.contains("messageId"));
  EXPECT_TRUE(wire["steps"].empty());
  EXPECT_EQ(E2eMessageDebugStep("s").toJson().size(), 2u);
}

}  // namespace
}  // namespace vantrel
