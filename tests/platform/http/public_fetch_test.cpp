/*
 * Checks the rule that tells public addresses from others, then PublicWebClient against StubSite
 * servers. The stubs listen on loopback, which the rule refuses, so tests that need an answer open
 * the way through PublicFetchOptions, for one address or for all. What a stub has in seen() shows
 * whether a request really reached it, which the client's error alone would not.
 */
#include "platform/http/public_fetch.h"

#include <gtest/gtest.h>

#include "platform/async/async.h"
#include "tests/platform/http/stub_site.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

// Catches only RequestFailure; another exception passes through and fails the test. If the fetch
// succeeds, the failure is recorded and a placeholder returned, so the caller's checks can still
// run.
RequestFailure failureOf(Task<PublicFetchResult> t) {
  try {
    blockOn(std::move(t));
  } catch (const RequestFailure& f) {
    return f;
  }
  ADD_FAILURE() << "the fetch succeeded";
  return RequestFailure({}, std::nullopt, FailureKind::unknown, "none");
}

TEST(PublicAddressRule, RefusesEveryNonPublicRange) {
  struct Case {
    const char* address;
    bool nonPublic;
  } cases[] = {
      {"8.8.8.8", false},         {"93.184.216.34", false},  {"2606:4700::1111", false},
      {"127.0.0.1", true},        {"127.9.9.9", true},       {"10.1.2.3", true},
      {"172.16.0.1", true},       {"172.31.255.255", true},  {"172.32.0.1", false},
      {"192.168.1.1", true},      {"169.254.169.254", true}, {"100.64.0.1", true},
      {"100.128.0.1", false},     {"0.0.0.0", true},         {"224.0.0.251", true},
      {"255.255.255.255", true},  {"::", true},              {"::1", true},
      {"fe80::1", true},          {"fd00::1", true},         {"ff02::1", true},
      {"::ffff:127.0.0.1", true}, {"::ffff:8.8.8.8", false}, {"64:ff9b::a00:1", true},
      {"2002:c0a8:101::1", true}, {"not an address", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isNonPublicAddress(c.address), c.nonPublic) << c.address;
}

TEST(PublicWebClientTest, LoopbackIsRefusedBeforeAnyRequest) {
  testsupport::StubSite site;
  // The page exists, so a client that let the address through would succeed and failureOf would
  // report it.
  site.on("/page", {200, "<title>hi</title>", {}});
  PublicWebClient client;
  auto f = failureOf(client.get(site.url("/page")));
  EXPECT_EQ(f.kind, FailureKind::connectionError);
  EXPECT_EQ(f.message, "The address is not public");
  EXPECT_TRUE(site.seen().empty());
}

TEST(PublicWebClientTest, RedirectToAPrivateAddressIsRefused) {
  // The stub on 127.0.0.1 stands in for a public site; its redirect points at another loopback
  // address, which the real rule refuses.
  testsupport::StubSite site;
  testsupport::StubSite inner("127.0.0.2");
  inner.on("/secret", {200, "secret", {}});
  site.on("/go", {302, "", {{"Location", inner.url("/secret")}}});
  PublicFetchOptions o;
  // Only the first hop is exempt. The fetch can therefore fail only if the rule is applied again
  // to the redirect's target.
  o.exemptAddresses = {"127.0.0.1"};
  PublicWebClient client(o);
  auto f = failureOf(client.get(site.url("/go")));
  EXPECT_EQ(f.message, "The address is not public");
  EXPECT_EQ(site.seen().size(), 1u);
  EXPECT_TRUE(inner.seen().empty());
}

TEST(PublicWebClientTest, FollowsRedirectsAndCutsTheBodyAtTheCap) {
  testsupport::StubSite site;
  site.on("/big", {200, std::string(2'000'000, 'x'), {}});
  // A relative Location, which the client has to resolve against the address it just fetched;
  // finalUrl below is the absolute result.
  site.on("/moved", {301, "", {{"Location", "/big"}}});
  site.on("/small", {200, "tiny", {}});
  PublicFetchOptions o;
  o.allowNonPublicAddresses = true;
  PublicWebClient client(o);
  auto big = blockOn(client.get(site.url("/moved"), {{"User-Agent", "WhatsApp/2"}}), 30s);
  EXPECT_EQ(big.status, 200);
  // Of 2,000,000 bytes 900,000 are kept. Going over the cap sets truncated and is not a failure.
  EXPECT_EQ(big.body.size(), 900'000u);
  EXPECT_TRUE(big.truncated);
  EXPECT_EQ(big.finalUrl, site.url("/big"));
  ASSERT_EQ(site.seen().size(), 2u);
  // Entry 1 is the request after the redirect, so this checks that the caller's headers go along
  // to the next hop.
  EXPECT_EQ(site.seen()[1].headers.at("User-Agent"), "WhatsApp/2");
  auto small = blockOn(client.get(site.url("/small")), 30s);
  EXPECT_EQ(small.body, "tiny");
  EXPECT_FALSE(small.truncated);
  // The stub has no answer for this path and sends 404, which comes back as a result and not as a
  // RequestFailure.
  auto missing = blockOn(client.get(site.url("/none")), 30s);
  EXPECT_EQ(missing.status, 404);
}

TEST(PublicWebClientTest, RedirectLoopsEndAndOtherSchemesAreRefused) {
  testsupport::StubSite site;
  site.on("/loop", {302, "", {{"Location", "/loop"}}});
  site.on("/file", {302, "", {{"Location", "file:///etc/passwd"}}});
  PublicFetchOptions o;
  o.allowNonPublicAddresses = true;
  PublicWebClient client(o);
  // The first request and five followed redirects make six requests; the sixth 302 ends the fetch.
  EXPECT_EQ(failureOf(client.get(site.url("/loop"))).message, "Too many redirects");
  EXPECT_EQ(failureOf(client.get(site.url("/file"))).message, "Only http and https addresses are fetched");
  EXPECT_EQ(site.seen().size(), 7u);  // the first request, five redirects, then the file one
}

}  // namespace
}  // namespace platform::http
