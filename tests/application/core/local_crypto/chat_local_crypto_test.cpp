#include "application/core/local_crypto/chat_local_crypto.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <set>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// sealEachInto, split back into one text per input.
std::vector<std::string> sealEach(const ChatLocalCrypto& c, const std::vector<std::string>& texts) {
  std::vector<std::string_view> views(texts.begin(), texts.end());
  std::string out = "left over from an earlier chunk";
  std::vector<size_t> ends;
  c.sealEachInto(views, out, ends);
  EXPECT_EQ(ends.size(), texts.size());
  EXPECT_EQ(ends.empty() ? 0 : ends.back(), out.size());
  std::vector<std::string> sealed;
  for (size_t i = 0, from = 0; i < ends.size(); from = ends[i++]) sealed.push_back(out.substr(from, ends[i] - from));
  return sealed;
}

TEST(ChatLocalCrypto, SealsToPrefixedFormAndOpensBack) {
  auto c = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  std::string text = "{\"text\":\"árvíztűrő tükörfúrógép\"}";
  std::string sealed = c->sealNow(text);
  ASSERT_EQ(sealed.rfind("vnxenc1:", 0), 0u);
  // nonce (12 bytes -> 16 base64 chars), ':', ciphertext+tag
  EXPECT_EQ(sealed.find(':', 8), 8u + 16u);
  EXPECT_NE(sealed, c->sealNow(text)) << "fresh nonce per seal";
  EXPECT_EQ(c->tryOpenNow(sealed), text);
  EXPECT_EQ(c->sealNow(""), "");
}

TEST(ChatLocalCrypto, OpeningFailuresGiveNoneButForeignFormsPassThrough) {
  auto a = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  auto b = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  std::string sealed = a->sealNow("hello there");
  EXPECT_EQ(b->tryOpenNow(sealed), std::nullopt) << "wrong key";
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(a->tryOpenNow(damaged), std::nullopt) << "damaged tag";
  EXPECT_EQ(a->tryOpenNow("vnxenc1:AAAAAAAAAAAAAAAA:!!!notbase64!!!"), std::nullopt);

  struct Case {
    const char* in;
  } passThrough[] = {
      {"plain text"},
      {"vnxenc1:no-colon-here"},
      {"vnxenc1:AAAAAAAAAAAAAAAA:AAAAAAAAAAAAAAAAAAAAAA=="},  // 16 bytes: tag only
      {""},
  };
  for (const auto& c : passThrough) EXPECT_EQ(a->tryOpenNow(c.in), std::string(c.in)) << c.in;
}

TEST(ChatLocalCrypto, SealsABatchIntoOneBufferEachUnderItsOwnNonce) {
  auto c = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  // Lengths around the base64 padding boundaries, an empty text and a long one.
  std::vector<std::string> texts = {"a", "ab", "abc", "", "{\"text\":\"h\u00e9\"}", std::string(70000, 'x'), "a"};
  const auto originals = texts;
  texts = sealEach(*c, texts);
  std::set<std::string> nonces;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (originals[i].empty()) {
      EXPECT_EQ(texts[i], "") << i;
      continue;
    }
    ASSERT_EQ(texts[i].rfind("vnxenc1:", 0), 0u) << i;
    EXPECT_EQ(texts[i].find(':', 8), 8u + 16u) << i;
    nonces.insert(texts[i].substr(8, 16));
    EXPECT_EQ(c->tryOpenNow(texts[i]), originals[i]) << i;
    // The same layout as a single seal of the same text.
    EXPECT_EQ(texts[i].size(), c->sealNow(originals[i]).size()) << i;
  }
  EXPECT_EQ(nonces.size(), texts.size() - 1) << "every sealed text has its own nonce";
  EXPECT_NE(texts[0], texts[6]) << "equal texts seal differently";
}

// The key 00 01 .. 1f, and a row sealed under it by an earlier build (nonce 64 65 .. 6f).
ChatLocalCrypto::Key fixtureKey() {
  ChatLocalCrypto::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i);
  return k;
}
constexpr const char* kSealedEarlier =
    "vnxenc1:ZGVmZ2hpamtsbW5v:Mzm9CRefM+xNAyuBtQsjmWD4JGm6Tt9QxKPJKY/GwQngy3rifiKpMNDDSxLNc57+K2Go1xp6cQbKwZyMza2H42yu4Sy5J"
    "180qUPPMHTkVYMWMXsWnef49/3dFLAeazpztFPhGwoh3RqTmKflw2OYjUNZ7HakC5lWxxD/1fp3oeUevezRGVdgEes9M339oiE2j0OelZhuQM+s9d9LY"
    "JwD";

// Stored values stay readable both ways: what an earlier build sealed opens, and what this one
// seals is the standard padded base64 of nonce and ciphertext that every earlier reader decodes.
TEST(ChatLocalCrypto, TheStoredFormStaysTheOneEarlierBuildsWrote) {
  auto c = ChatLocalCrypto::withKey(fixtureKey());
  EXPECT_EQ(c->tryOpenNow(kSealedEarlier),
            "{\"conversationId\":\"c1\",\"createdAt\":\"2024-03-01T10:00:00.000Z\",\"id\":\"old1\",\"senderId\":\"u1\","
            "\"text\":\"sealed by an earlier build \u00e9\",\"type\":\"text\"}");

  // Every length of the last base64 group, one by one and as a batch.
  std::vector<std::string> texts;
  for (size_t n = 1; n <= 50; ++n) texts.push_back(std::string(n, static_cast<char>('a' + n % 26)));
  const std::vector<std::string> batch = sealEach(*c, texts);
  auto reencoded = [](const std::string& part) {
    std::vector<unsigned char> bytes(part.size());
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    EXPECT_GE(n, 0) << part;
    const size_t pad = part.size() >= 2 ? (part.end()[-1] == '=') + (part.end()[-2] == '=') : 0;
    std::string out(part.size() + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), n - static_cast<int>(pad));
    out.resize(static_cast<size_t>(len));
    return out;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    for (const std::string& sealed : {c->sealNow(texts[i]), batch[i]}) {
      SCOPED_TRACE("length " + std::to_string(texts[i].size()));
      const std::string nonce = sealed.substr(8, 16);
      const std::string body = sealed.substr(8 + 16 + 1);
      EXPECT_EQ(reencoded(nonce), nonce);
      EXPECT_EQ(reencoded(body), body);
      EXPECT_EQ(body.size(), (texts[i].size() + 16 + 2) / 3 * 4);
      EXPECT_EQ(c->tryOpenNow(sealed), texts[i]);
    }
  }
}

}  // namespace
}  // namespace vantrel
