/*
 * Feeds hand-made status bodies to e2eLinkVaultStatusFromJson with a fixed current time, so the
 * expiry rule can be tested to the second without a server.
 */
#include <gtest/gtest.h>

#include "application/e2e/portability/link_vault_service.h"

namespace vantrel {
namespace {

using nlohmann::json;

TEST(E2eLinkVaultStatus, ReadsOnlyALiteralActiveWithAFutureOrNoExpiry) {
  const Timestamp now = *parseIsoTime("2026-03-01T12:00:00Z");
  // The string "true" is not active. An expiry equal to now has already passed, and one second
  // later is still valid. A date that cannot be parsed, such as "soon", counts as no expiry and
  // leaves the status active.
  struct Case {
    json body;
    bool active;
    bool hasExpiry;
    bool hasUrl;
  } cases[] = {
      {{{"active", true}}, true, false, false},
      {{{"active", "true"}, {"imageUrl", "/x"}}, false, false, false},
      {{{"active", true}, {"expiresAt", "2026-03-01T11:59:59Z"}, {"imageUrl", "/x"}}, false, false, false},
      {{{"active", true}, {"expiresAt", "2026-03-01T12:00:00Z"}, {"imageUrl", "/x"}}, false, false, false},
      {{{"active", true}, {"expiresAt", "2026-03-01T12:00:01Z"}, {"imageUrl", "/x"}}, true, true, true},
      {{{"active", true}, {"expiresAt", "soon"}, {"imageUrl", "/x"}}, true, false, true},
      {{{"active", true}, {"expiresAt", nullptr}, {"imageUrl", nullptr}}, true, false, false},
      {json::array({true}), false, false, false},
      {json("active"), false, false, false},
  };
  for (const auto& c : cases) {
    const auto s = e2eLinkVaultStatusFromJson(c.body, now);
    EXPECT_EQ(s.active, c.active) << c.body.dump();
    EXPECT_EQ(s.expiresAt.has_value(), c.hasExpiry) << c.body.dump();
    EXPECT_EQ(s.imageUrl.has_value(), c.hasUrl) << c.body.dump();
    // An inactive result must equal the constant as a whole, so no picture address or expiry is
    // handed on with it.
    if (!c.active) { EXPECT_EQ(s, kInactiveLinkVaultStatus); }
  }
  // Null is accepted for both fields, but a number or a boolean throws.
  EXPECT_THROW(e2eLinkVaultStatusFromJson({{"active", true}, {"imageUrl", 3}}, now), json::type_error);
  EXPECT_THROW(e2eLinkVaultStatusFromJson({{"active", true}, {"expiresAt", false}}, now), json::type_error);
}

}  // namespace
}  // namespace vantrel
