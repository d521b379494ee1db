// The vault item and metadata JSON that the account's other devices read.
#include "application/models/vault/personal_vault_item.h"

#include <gtest/gtest.h>

#include "application/models/common/parse_error.h"

using nlohmann::json;
using vantrel::PersonalVaultItem;
using vantrel::PersonalVaultMeta;

namespace {

// The item tests start from this object and erase or overwrite keys in their own copy. createdAt
// and updatedAtMs name the same instant, 10:00:00.250Z being 1772359200250 ms, and the fallback
// check further down relies on that.
json itemJson() {
  return {{"id", "AAAAAAAAAAAAAAAAAAAAAA=="}, {"type", "video"},     {"blobUrl", "/api/media/files/f_1.enc"},
          {"thumbUrl", "/t"},                {"blobNonce", "bm9uY2Vub25jZTEy"}, {"thumbNonce", "dGh1bWJub25jZTEy"},
          {"meta", {{"mimeType", "video/mp4"}, {"name", "a.mp4"}, {"size", 31457280}, {"keepOffline", true}}},
          {"createdAt", "2026-03-01T10:00:00.250Z"}, {"updatedAtMs", 1772359200250}, {"dirty", true},
          {"deleted", false}};
}

// The dumps are compared as text, so key order counts. It is not alphabetical, while a plain
// nlohmann::json sorts its keys, so toJson must return a type that keeps insertion order.
// keepOffline is written even at its default.
TEST(PersonalVaultMetaJson, KeysInOrderAndOnlyWhenPresent) {
  EXPECT_EQ(PersonalVaultMeta{}.toJson().dump(), R"({"keepOffline":false})");
  PersonalVaultMeta m{"image/png", "p.png", 12, 3, 4, 5, true};
  EXPECT_EQ(m.toJson().dump(),
            R"({"mimeType":"image/png","name":"p.png","size":12,"width":3,"height":4,"durationMs":5,"keepOffline":true})");
  EXPECT_EQ(PersonalVaultMeta::fromJson(json::parse(m.toJson().dump())), m);
  EXPECT_EQ(m.copyWith(false).keepOffline, false);
  EXPECT_EQ(m.copyWith(false).name, m.name);
}

TEST(PersonalVaultMetaJson, WrongKindsFailTheParse) {
  // 12.0 is a float to the JSON library, so an integer field refuses it although the value is
  // whole.
  for (const json& bad : {json{{"size", 12.0}}, json{{"name", 5}}, json{{"keepOffline", "yes"}}, json{{"width", "3"}}})
    EXPECT_THROW(PersonalVaultMeta::fromJson(bad), vantrel::ParseError) << bad.dump();
  // Null reads as absent here, unlike a value of the wrong kind.
  EXPECT_EQ(PersonalVaultMeta::fromJson(json{{"size", nullptr}, {"name", nullptr}}), PersonalVaultMeta{});
}

TEST(PersonalVaultItemJson, RoundTripsWithTheFixedKeyOrder) {
  const auto item = PersonalVaultItem::fromJson(itemJson());
  EXPECT_EQ(item.toJson().dump(),
            R"({"id":"AAAAAAAAAAAAAAAAAAAAAA==","type":"video","blobUrl":"/api/media/files/f_1.enc","thumbUrl":"/t",)"
            R"("blobNonce":"bm9uY2Vub25jZTEy","thumbNonce":"dGh1bWJub25jZTEy","meta":{"mimeType":"video/mp4",)"
            R"("name":"a.mp4","size":31457280,"keepOffline":true},"createdAt":"2026-03-01T10:00:00.250Z",)"
            R"("updatedAtMs":1772359200250,"dirty":true,"deleted":false})");
  EXPECT_EQ(PersonalVaultItem::fromJson(json::parse(item.toJson().dump())), item);
}

TEST(PersonalVaultItemJson, TolerantOfMissingOptionalParts) {
  json j = itemJson();
  j.erase("thumbUrl");
  j.erase("thumbNonce");
  j.erase("updatedAtMs");
  j.erase("dirty");
  j["deleted"] = nullptr;
  // A meta that is null, an array or a string gives the default meta. Only an object with a wrong
  // kind inside it fails, as the size of 12.0 does in the next test.
  for (const json& meta : {json(nullptr), json::array({1}), json("x")}) {
    j["meta"] = meta;
    const auto item = PersonalVaultItem::fromJson(j);
    EXPECT_EQ(item.meta, PersonalVaultMeta{});
    EXPECT_EQ(item.updatedAtMs, 1772359200250);  // the creation time
    EXPECT_FALSE(item.thumbUrl || item.thumbNonce || item.dirty || item.deleted);
    const auto out = item.toJson();
    EXPECT_FALSE(out.contains("thumbUrl") || out.contains("thumbNonce"));
  }
  j.erase("meta");
  EXPECT_EQ(PersonalVaultItem::fromJson(j).meta, PersonalVaultMeta{});
}

TEST(PersonalVaultItemJson, RequiredKeysAndKinds) {
  for (const char* key : {"id", "type", "blobUrl", "blobNonce", "createdAt"}) {
    json j = itemJson();
    j.erase(key);
    EXPECT_ANY_THROW(PersonalVaultItem::fromJson(j)) << key;
  }
  json j = itemJson();
  // A missing updatedAtMs falls back to createdAt, but a fractional one is an error and does not
  // fall back.
  j["updatedAtMs"] = 1.5;
  EXPECT_ANY_THROW(PersonalVaultItem::fromJson(j));
  j = itemJson();
  j["meta"]["size"] = 12.0;
  EXPECT_ANY_THROW(PersonalVaultItem::fromJson(j));
}

TEST(PersonalVaultItemJson, EveryLocalChangeMarksTheItemDirty) {
  // The base object has dirty set, so it must be cleared first, or the checks below would pass
  // without copyWith setting it.
  auto clean = PersonalVaultItem::fromJson(itemJson());
  clean.dirty = false;
  const auto touched = clean.copyWith(42);
  EXPECT_TRUE(touched.dirty);
  EXPECT_EQ(touched.updatedAtMs, 42);
  EXPECT_EQ(touched.meta, clean.meta);
  // The arguments are the new updatedAtMs, the meta and the deleted flag. The call above leaves
  // out the last two and keeps the current meta.
  const auto gone = clean.copyWith(43, clean.meta.copyWith(false), true);
  EXPECT_TRUE(gone.deleted && gone.dirty);
  EXPECT_FALSE(gone.meta.keepOffline);
}

}  // namespace
