/*
 * Checks the helpers that turn media references into URLs and keep access tokens with the server
 * they belong to, mostly as pairs of input and expected output. A reference is resolved against a
 * base URL and gains a token only when it lands on that base's origin; a stricter variant returns
 * nothing unless the result can be loaded over http or https. The reverse helpers remove a token
 * from a URL or mask it inside free text. The last test changes an environment variable, so the
 * order of its lines matters.
 */
#include <gtest/gtest.h>

#include "application/core/transport/media_urls.h"
#include "application/core/transport/server_config.h"

namespace vantrel {
namespace {

const std::string kBase = "http://127.0.0.1:8787";

TEST(NetworkImageUrl, Loadable) {
  struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"pending:tmp_123", false}, {"  https://img.example.org/a.png  ", true}, {"http://h/x", true},
      {"file:///tmp/a.png", false}, {"data:image/png;base64,AAA", false},      {"/api/media/a", false},
      {"https://", false},          {"https:///path", false},                  {"", false},
      {"   ", false},               {"ftp://h/a", false},                      {"HTTPS://H/A", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoadableNetworkImageUrl(c.url), c.ok) << c.url;
}

TEST(MediaUrl, ServerPathsTokensAndOtherReferences) {
  EXPECT_EQ(mediaUrlFor(kBase, "/api/media/f1", std::nullopt), kBase + "/api/media/f1");
  EXPECT_EQ(mediaUrlFor(kBase, "/api/media/f1", "tok"), kBase + "/api/media/f1?token=tok");
  // The reference already has a query, so the token joins with "&"; a second "?" would become part
  // of the value of w.
  EXPECT_EQ(mediaUrlFor(kBase, "/api/media/f1?w=2", "tok"), kBase + "/api/media/f1?w=2&token=tok");
  EXPECT_EQ(mediaUrlFor(kBase, "", "tok"), "");
  for (const char* unchanged : {"file:///tmp/a.jpg", "data:image/png;base64,AA", "pending:abc", "content://x/y"}) {
    EXPECT_EQ(mediaUrlFor(kBase, unchanged, "tok"), unchanged);
  }
  // A reference without ":" is a server path too (no separator is added).
  EXPECT_EQ(mediaUrlFor(kBase, "api/x", std::nullopt), kBase + "api/x");
  // Absolute URLs on the server's origin get the token; other hosts never do.
  EXPECT_EQ(mediaUrlFor(kBase, "http://127.0.0.1:8787/api/media/f", "tok"), "http://127.0.0.1:8787/api/media/f?token=tok");
  // Host, port and scheme each differ from the base in one of these three cases, and one
  // difference is enough to withhold the token.
  EXPECT_EQ(mediaUrlFor(kBase, "http://evil.example/api/media/f", "tok"), "http://evil.example/api/media/f");
  EXPECT_EQ(mediaUrlFor(kBase, "http://127.0.0.1:9999/api/media/f", "tok"), "http://127.0.0.1:9999/api/media/f");
  EXPECT_EQ(mediaUrlFor(kBase, "https://127.0.0.1:8787/f", "tok"), "https://127.0.0.1:8787/f");
}

TEST(MediaUrl, NetworkImageUrl) {
  EXPECT_EQ(networkImageUrlFor(kBase, std::nullopt), std::nullopt);
  EXPECT_EQ(networkImageUrlFor(kBase, std::string("  ")), std::nullopt);
  EXPECT_EQ(networkImageUrlFor(kBase, std::string("pending:1")), std::nullopt);
  EXPECT_EQ(networkImageUrlFor(kBase, std::string(" https://cdn.example/a.png ")), "https://cdn.example/a.png");
  EXPECT_EQ(networkImageUrlFor(kBase, std::string("/api/media/f")), kBase + "/api/media/f");
  // Without a base the server path stays relative and cannot be loaded, while the absolute URL
  // below needs no base.
  EXPECT_EQ(networkImageUrlFor("", std::string("/api/media/f")), std::nullopt);
  EXPECT_EQ(networkImageUrlFor("", std::string("https://cdn.example/a.png")), "https://cdn.example/a.png");
  EXPECT_EQ(networkImageUrlFor(kBase, std::string("file:///a.png")), std::nullopt);
}

TEST(MediaUrl, AccessTokensLeaveUrlsAndTexts) {
  // Parameter names are compared whole, after percent-decoding and without regard to case:
  // "%74oken" is "token", but "mytoken" and "tokens" stay. The "?" goes when no parameter is left,
  // and a fragment survives.
  const std::pair<const char*, const char*> urls[] = {
      {"http://h/api/media/file/a.mp4?token=abc", "http://h/api/media/file/a.mp4"},
      {"http://h/a?exp=1&token=abc&sig=x", "http://h/a?exp=1&sig=x"},
      {"http://h/a?Access_Token=abc#t=3", "http://h/a#t=3"},
      {"http://h/a?%74oken=abc&q=1", "http://h/a?q=1"},
      {"http://h/a?mytoken=1&tokens=2", "http://h/a?mytoken=1&tokens=2"},
      {"http://h/a?exp=1&sig=x", "http://h/a?exp=1&sig=x"},
      {"/api/media/file/a", "/api/media/file/a"},
  };
  for (const auto& [in, out] : urls) EXPECT_EQ(withoutAccessToken(in), out) << in;

  // A masked value ends at "&", a quote or a closing bracket, so the text around it stays
  // readable. Masking twice changes nothing.
  const std::pair<const char*, const char*> texts[] = {
      {"Not Found (http://h/a.mp4?token=eyJ.abc.def)", "Not Found (http://h/a.mp4?token=***)"},
      {"GET http://h/a?x=1&TOKEN=s3cr3t&y=2 failed", "GET http://h/a?x=1&TOKEN=***&y=2 failed"},
      {"uri 'http://h/a?access_token=k1' and \"http://g/b?token=k2\"", "uri 'http://h/a?access_token=***' and \"http://g/b?token=***\""},
      {"token=", "token=***"},
      {"no credential here", "no credential here"},
      {"token=***", "token=***"},
  };
  for (const auto& [in, out] : texts) EXPECT_EQ(redactAccessTokens(in), out) << in;
}

TEST(ServerConfig, OriginsAndBaseUrl) {
  EXPECT_TRUE(sameOrigin("http://127.0.0.1:8787/api/x", "HTTP://127.0.0.1:8787"));
  // 443 is the default port of https, so naming it or leaving it out gives the same origin.
  EXPECT_TRUE(sameOrigin("https://Chat.Example.org/a", "https://chat.example.org:443"));
  EXPECT_FALSE(sameOrigin("http://127.0.0.1:8788/", "http://127.0.0.1:8787"));
  EXPECT_FALSE(sameOrigin("https://127.0.0.1:8787/", "http://127.0.0.1:8787"));
  EXPECT_FALSE(sameOrigin("http://chat.example.org.evil.net/", "http://chat.example.org"));
  // Everything before "@" is user information; the host here is evil.net.
  EXPECT_FALSE(sameOrigin("http://chat.example.org@evil.net/", "http://chat.example.org"));
  EXPECT_FALSE(sameOrigin("/api/x", "/api/x"));
  EXPECT_FALSE(sameOrigin("file:///etc/passwd", "https://chat.example.org"));
  EXPECT_FALSE(sameOrigin("https://chat.example.org/a.png", ""));

  // Both trailing slashes must go, because server paths begin with their own and are appended as
  // they are.
  g_setenv("VANTREL_SERVER_URL", "https://chat.example.org//", TRUE);
  EXPECT_EQ(serverBaseUrl(), "https://chat.example.org");
  g_unsetenv("VANTREL_SERVER_URL");
  EXPECT_EQ(serverBaseUrl(), "http://127.0.0.1:8787");
}

}  // namespace
}  // namespace vantrel
