/*
 * Checks what a chat remembers about its partner's identity keys: which key it accepted, which
 * ones it has seen, and whether a change waits to be looked at. Published lists are fed into a
 * record, and the tests follow its accepted, changedFrom and changedTo fields through a change,
 * its acceptance, a trip through JSON and a switch to another person. A last test covers the
 * canonical form of the header nonce.
 */
#include "application/e2e/service/e2e_partner_memory.h"

#include <gtest/gtest.h>

#include "application/e2e/crypto/e2e_crypto.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Each row: what the record held, what the partner publishes now (newest first) and the
// session's stored identity, then what the record says afterwards.
TEST(E2ePartnerMemory, PublishedIdentitiesAcceptTheFirstAndHoldAChangeUntilLookedAt) {
  // "O" stands for the old key and "N" for the new one. wantChanged is the expected return value,
  // which tells whether the call altered the record.
  struct Case {
    const char* name;
    std::optional<std::string> accepted, pendingTo;
    std::vector<std::string> published;
    std::optional<std::string> stored;
    std::optional<std::string> wantAccepted, wantFrom, wantTo;
    bool wantChanged;
  };
  const std::vector<Case> cases = {
      {"first sight takes the newest", {}, {}, {"N", "O"}, {}, "N", {}, {}, true},
      {"first sight keeps the session's identity", {}, {}, {"N"}, "O", "O", "O", "N", true},
      {"unchanged key changes nothing", "O", {}, {"O"}, "O", "O", {}, {}, false},
      {"a new key waits to be looked at", "O", {}, {"N", "O"}, "O", "O", "O", "N", true},
      {"the same new key again changes nothing", "O", "N", {"N", "O"}, "N", "O", "O", "N", false},
      {"back on the accepted key", "O", "N", {"O"}, "N", "O", {}, {}, true},
      {"nothing published keeps the record", "O", "N", {}, {}, "O", "O", "N", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    E2ePartnerRecord r;
    r.partnerUserId = "u2";
    r.accepted = c.accepted;
    // Rebuilds the record as earlier calls would have left it: both keys known, and a pending
    // change running from the accepted key to the new one.
    if (c.accepted) r.identities.push_back(*c.accepted);
    if (c.pendingTo) {
      r.identities.push_back(*c.pendingTo);
      r.changedFrom = c.accepted;
      r.changedTo = c.pendingTo;
    }
    EXPECT_EQ(e2eNotePublishedIdentities(r, "u2", c.published, c.stored), c.wantChanged);
    EXPECT_EQ(r.accepted, c.wantAccepted);
    EXPECT_EQ(r.changedFrom, c.wantFrom);
    EXPECT_EQ(r.changedTo, c.wantTo);
    for (const auto& id : c.published) EXPECT_TRUE(r.knows(id)) << id;
  }
}

TEST(E2ePartnerMemory, AcceptingMakesTheNewKeyTheChatsAndTheRecordSurvivesItsStoredForm) {
  E2ePartnerRecord r;
  e2eNotePublishedIdentities(r, "u2", {"O"}, std::nullopt);
  // The list comes newest first, but the record appends keys as it meets them: "O" from the first
  // call, then "N", hence {"O", "N"} below.
  e2eNotePublishedIdentities(r, "u2", {"N", "O"}, std::nullopt);
  const auto stored = E2ePartnerRecord::fromJson(json::parse(r.toJson().dump()));
  EXPECT_EQ(stored.partnerUserId, "u2");
  EXPECT_EQ(stored.identities, (std::vector<std::string>{"O", "N"}));
  EXPECT_EQ(stored.accepted, "O");
  EXPECT_EQ(stored.changedTo, "N");
  EXPECT_EQ(stored.changedFrom, "O");

  EXPECT_TRUE(e2eAcceptIdentityChange(r));
  EXPECT_EQ(r.accepted, "N");
  EXPECT_FALSE(r.pending());
  // With nothing pending any more, a second acceptance changes nothing and says so.
  EXPECT_FALSE(e2eAcceptIdentityChange(r));
  EXPECT_TRUE(r.knows("O")) << "an old key stays known: its messages still open";
  // Another person in the record's place starts from nothing.
  EXPECT_TRUE(e2eNotePublishedIdentities(r, "u3", {"X"}, std::nullopt));
  EXPECT_FALSE(r.knows("O"));
  EXPECT_EQ(r.accepted, "X");
  // A damaged stored form gives an empty record, never a failure.
  for (const char* text : {"[]", R"({"identities":"x","accepted":5})", "null"}) {
    const auto bad = E2ePartnerRecord::fromJson(json::parse(text));
    EXPECT_TRUE(bad.identities.empty()) << text;
    EXPECT_FALSE(bad.accepted) << text;
  }
}

// The nonce is compared by its bytes: the server may rewrite its text form.
TEST(E2ePartnerMemory, TheHeaderNonceIsComparedByItsBytes) {
  // The first three bytes encode to "+//+", so the URL-safe text, "-__-", really differs. Bytes
  // without those characters would make both forms equal and the test empty.
  const e2ecrypto::Bytes bytes = {0xfb, 0xff, 0xfe, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::string standard = e2ecrypto::base64Encode(bytes);
  std::string urlSafe = standard;
  for (char& ch : urlSafe) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  ASSERT_NE(urlSafe, standard);
  json list = json::array();
  for (auto b : bytes) list.push_back(b);
  for (const json& nonce : {json(standard), json(urlSafe), list})
    EXPECT_EQ(e2eCanonicalHeaderNonce({{"nonce", nonce}}), standard) << nonce.dump();
  // A nonce that is absent, empty, a bare number or not base64 gives no value instead of an
  // exception.
  for (const json& header : {json::object(), json{{"nonce", ""}}, json{{"nonce", 7}}, json{{"nonce", "!!"}}})
    EXPECT_FALSE(e2eCanonicalHeaderNonce(header)) << header.dump();
}

}  // namespace
}  // namespace vantrel
