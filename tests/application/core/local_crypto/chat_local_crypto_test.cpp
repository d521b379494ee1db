#include "application/core/local_crypto/chat_local_crypto.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vantrel {
namespace {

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

TEST(ChatLocalCrypto, SealsABatchInPlaceEachUnderItsOwnNonce) {
  auto c = ChatLocalCrypto::withKey(ChatLocalCrypto::randomKey());
  // Lengths around the base64 padding boundaries, an empty text and a long one.
  std::vector<std::string> texts = {"a", "ab", "abc", "", "{\"text\":\"h\u00e9\"}", std::string(70000, 'x'), "a"};
  const auto originals = texts;
  std::vector<std::string*> refs;
  for (auto& t : texts) refs.push_back(&t);
  c->sealEachNow(refs);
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

}  // namespace
}  // namespace vantrel
