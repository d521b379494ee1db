/*
 * Checks how a message payload becomes the compact JSON text that is sealed, and how decrypted
 * text is merged back onto a message. The encode tests compare whole strings, because key order
 * and dropped fields decide the bytes. The apply tests start from the message built by shell(), so
 * a field that the plaintext does not carry shows up with the shell's own value.
 */
#include "application/models/chat/e2e_message_payload.h"

#include <gtest/gtest.h>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel {
namespace {

using nlohmann::json;

Message shell() {
  Message m;
  m.id = "m1";
  m.conversationId = "c1";
  m.senderId = "u2";
  m.type = "text";
  m.text = "shell text";
  m.encrypted = true;
  m.ciphertext = "abc";
  m.e2eHeader = json{{"v", 1}};
  m.clientSendId = "temp_1";
  m.stickerSize = 120;
  m.bubbleEffect = "shake";
  return m;
}

TEST(E2eMessagePayload, HiEncodesToThe33ByteInnerAnd49ByteCiphertext) {
  // clientSendId goes in but must not come out: the inner text holds v, type and text alone.
  const std::string inner = E2eMessagePayload::encode(json{{"type", "text"}, {"text", "hi"}, {"clientSendId", "x"}});
  EXPECT_EQ(inner, R"({"v":1,"type":"text","text":"hi"})");
  EXPECT_EQ(inner.size(), 33u);
  const auto sealed = e2ecrypto::aesGcmSeal(e2ecrypto::Bytes(32, 1), e2ecrypto::Bytes(12, 2),
                                            reinterpret_cast<const uint8_t*>(inner.data()), inner.size());
  // 33 plaintext bytes plus the 16-byte GCM tag make 49; the nonce is not part of the result.
  EXPECT_EQ(sealed.size(), 49u);
}

TEST(E2eMessagePayload, EncodeKeepsKeyOrderAndDropsWhatDoesNotFit) {
  struct Case {
    json payload;
    std::string inner;
  };
  // A missing type becomes text, an empty text is left out, media must be an object, and an
  // unknown effect is dropped. The last input has its keys in alphabetical order, so the expected
  // order can only come from encode itself.
  const Case cases[] = {
      {json::object(), R"({"v":1,"type":"text"})"},
      {{{"text", ""}}, R"({"v":1,"type":"text"})"},
      {{{"type", "image"}, {"media", "x"}, {"bubbleEffect", "wobble"}}, R"({"v":1,"type":"image"})"},
      {{{"type", "image"}, {"media", json::array()}, {"bubbleEffect", 3}}, R"({"v":1,"type":"image"})"},
      {{{"bubbleEffect", "slap"}, {"galleryAlbum", {{"albumId", "a"}}}, {"media", {{"url", "/u"}}}, {"text", "t"}, {"type", "image"}},
       R"({"v":1,"type":"image","text":"t","media":{"url":"/u"},"galleryAlbum":{"albumId":"a"},"bubbleEffect":"slap"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(E2eMessagePayload::encode(c.payload), c.inner) << c.payload.dump();
  // A type or text that is not a string throws, while unfit media or effects are dropped silently.
  EXPECT_THROW(E2eMessagePayload::encode(json{{"type", 1}}), std::invalid_argument);
  EXPECT_THROW(E2eMessagePayload::encode(json{{"text", 1}}), std::invalid_argument);
}

TEST(E2eMessagePayload, LegacyAndUnversionedPlaintextBecomeText) {
  struct Case {
    std::string plain;
    std::optional<std::string> text;
  };
  // Only an object whose v amounts to 1 is read as a payload, and "1" and 1.0 count as well. Other
  // input, such as v 2 or an array, becomes the text as it stands. Empty input or a payload
  // without text keeps the shell's text, 42 turns into a string, and the invalid byte FF becomes
  // U+FFFD.
  const Case cases[] = {
      {"hello", "hello"},
      {"", "shell text"},
      {"\xff" "ab", "\xEF\xBF\xBD" "ab"},
      {R"({"v":2,"text":"x"})", R"({"v":2,"text":"x"})"},
      {R"({"text":"x"})", R"({"text":"x"})"},
      {"[1]", "[1]"},
      {R"({"v":"1","text":"x"})", "x"},
      {R"({"v":1.0,"text":"x"})", "x"},
      {R"({"v":1,"text":42})", "42"},
      {R"({"v":1})", "shell text"},
  };
  for (const auto& c : cases) EXPECT_EQ(E2eMessagePayload::applyToMessage(shell(), c.plain).text, c.text) << c.plain;
}

TEST(E2eMessagePayload, AppliedMessageKeepsTheEnvelopeAndShellFields) {
  const Message m = E2eMessagePayload::applyToMessage(
      shell(), R"({"v":1,"type":"image","media":{"url":"/api/media/files/f1","mimeType":"image/jpeg"},"bubbleEffect":"bogus"})");
  EXPECT_EQ(m.type, "image");
  ASSERT_TRUE(m.media);
  EXPECT_EQ(m.media->url, "/api/media/files/f1");
  EXPECT_EQ(m.text, "shell text");
  // The unknown effect "bogus" must not overwrite the shell's valid one.
  EXPECT_EQ(m.bubbleEffect, "shake");
  EXPECT_TRUE(m.encrypted);
  EXPECT_EQ(m.ciphertext, "abc");
  EXPECT_EQ(m.clientSendId, "temp_1");
  EXPECT_EQ(m.stickerSize, 120);
  EXPECT_THROW(E2eMessagePayload::applyToMessage(shell(), R"({"v":1,"type":3})"), std::invalid_argument);
}

TEST(E2eMessagePayload, ApplyFromPayloadWithoutContentKeepsTheShell) {
  // This entry point takes parsed JSON and needs no v: the type is replaced, the absent text is
  // not.
  const Message m = E2eMessagePayload::applyFromPayload(shell(), json{{"type", "code"}});
  EXPECT_EQ(m.type, "code");
  EXPECT_EQ(m.text, "shell text");
}

}  // namespace
}  // namespace vantrel
