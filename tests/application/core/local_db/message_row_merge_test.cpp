#include "application/core/local_db/message_row_merge.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using nlohmann::json;

json base() {
  return json{{"id", "m1"}, {"conversationId", "c1"}, {"senderId", "u1"}, {"type", "text"},
              {"createdAt", "2024-05-01T10:00:00.000Z"}};
}

TEST(MergeIncomingMessageRow, EncryptedRowKeepsDecryptedContentOfStoredCopy) {
  json stored = base();
  stored["text"] = "hello";
  stored["location"] = {{"lat", 1.5}, {"lng", 2.5}};
  stored["contact"] = {{"name", "Ann"}};
  stored["sticker"] = {{"file", "s.webp"}};
  stored["emoji"] = {{"id", "e1"}};
  stored["galleryAlbum"] = {{"albumId", "a1"}};
  json incoming = base();
  incoming["encrypted"] = true;
  incoming["text"] = "";
  incoming["ciphertext"] = "CT";

  json r = mergeIncomingMessageRow(incoming, stored);
  EXPECT_EQ(r["text"], "hello");
  for (const char* k : {"location", "contact", "sticker", "emoji", "galleryAlbum"}) EXPECT_EQ(r[k], stored[k]) << k;
  EXPECT_EQ(r["encrypted"], true);
  EXPECT_EQ(r["ciphertext"], "CT");

  incoming.erase("ciphertext");
  EXPECT_EQ(mergeIncomingMessageRow(incoming, stored)["encrypted"], false);
}

TEST(MergeIncomingMessageRow, CasesLeftAsTheyCame) {
  json incoming = base();
  incoming["encrypted"] = true;
  incoming["ciphertext"] = "CT";
  json storedEncrypted = incoming;
  EXPECT_EQ(mergeIncomingMessageRow(incoming, storedEncrypted), incoming) << "nothing to add";
  EXPECT_EQ(mergeIncomingMessageRow(incoming, std::nullopt), incoming) << "no stored copy";

  json plain = base();
  plain["text"] = "";
  json decrypted = base();
  decrypted["text"] = "secret";
  EXPECT_EQ(mergeIncomingMessageRow(plain, decrypted), plain) << "not encrypted: stored as it came";
}

TEST(MergeIncomingMessageRow, UrlOnlyMediaKeepsStoredDescriptionAndTakesNewUrl) {
  json stored = base();
  stored["encrypted"] = true;
  stored["media"] = {{"url", "old"},        {"name", "a.jpg"},         {"mimeType", "image/jpeg"},
                     {"appName", "Vantrel"}, {"appVersion", "2.8.2"},  {"thumbUrl", "t"},
                     {"size", 10}};
  json incoming = base();
  incoming["encrypted"] = true;
  incoming["ciphertext"] = "CT";
  incoming["media"] = {{"url", "new"}, {"name", "  "}};
  json r = mergeIncomingMessageRow(incoming, stored);
  EXPECT_EQ(r["media"]["url"], "new");
  for (const char* k : {"name", "mimeType", "appName", "appVersion", "thumbUrl"})
    EXPECT_EQ(r["media"][k], stored["media"][k]) << k;
  EXPECT_EQ(r["media"]["size"], 10);

  // Media that describes itself is not a url-only shell: left alone when nothing else changed.
  incoming["media"] = {{"url", "new"}, {"name", "b.png"}};
  EXPECT_EQ(mergeIncomingMessageRow(incoming, stored)["media"], incoming["media"]);
  // Missing media takes the stored one.
  incoming.erase("media");
  EXPECT_EQ(mergeIncomingMessageRow(incoming, stored)["media"], stored["media"]);
}

}  // namespace
}  // namespace vantrel
