#include "application/core/local_crypto/chat_local_crypto.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel
