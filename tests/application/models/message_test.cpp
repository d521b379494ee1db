#include "application/models/chat/message.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using modeltest::J;
using modeltest::kFormat;
using modeltest::kType;
using nlohmann::json;

const std::string kHeart = "\xE2\x9D\xA4\xEF\xB8\x8F";
const std::string kThumbsUpLight = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB";
const std::string kThumbsUp = "\xF0\x9F\x91\x8D";
const std::string kParty = "\xF0\x9F\xA5\xB3";
const std::string kFlushed = "\xF0\x9F\x98\xB3";

json baseMessage() {
  return J(R"({"id":"m1","conversationId":"c1","senderId":"u1","type":"text","text":"hello",
               "createdAt":"2024-05-01T10:00:00.000Z"})");
}

// Merges `patch` into j; a null in the patch removes the key.
json with(json j, const char* patch) {
  j.merge_patch(json::parse(patch));
  return j;
}

TEST(Message, ParsesMinimalMessageWithDefaults) {
  auto m = Message::fromJson(baseMessage());
  EXPECT_EQ(m.id, "m1");
  EXPECT_EQ(m.conversationId, "c1");
  EXPECT_EQ(m.text, "hello");
  EXPECT_EQ(m.createdAt, *parseIsoTime("2024-05-01T10:00:00Z"));
  EXPECT_FALSE(m.media || m.location || m.galleryAlbum || m.contact || m.sticker || m.emoji || m.replyTo);
  EXPECT_TRUE(m.reactions.empty() && m.readBy.empty() && m.mentions.empty() && m.translations.empty());
  EXPECT_FALSE(m.forwarded || m.deleted || m.encrypted || m.pending || m.failed);
  EXPECT_FALSE(m.e2eDeliveries.has_value());
  EXPECT_FALSE(m.bubbleEffect || m.stickerSize || m.editedAt);
}

TEST(Message, RejectsMissingAndMistypedFields) {
  struct Case {
    const char* patch;  // merged into the base message; null removes a key
    vantrel::ParseError::Kind kind;
    const char* key;
  } cases[] = {
      {R"({"id":null})", kType, "id"},
      {R"({"senderId":5})", kType, "senderId"},
      {R"({"type":null})", kType, "type"},
      {R"({"text":42})", kType, "text"},
      {R"({"createdAt":null})", kType, "createdAt"},
      {R"({"createdAt":1714557600000})", kType, "createdAt"},
      {R"({"createdAt":"not a time"})", kFormat, "createdAt"},
      {R"({"media":"x"})", kType, "media"},
      {R"({"media":{"size":1}})", kType, "url"},
      {R"({"forwarded":"true"})", kType, "forwarded"},
      {R"({"deleted":1})", kType, "deleted"},
      {R"({"mentions":"u2"})", kType, "mentions"},
      {R"({"mentions":["u2",3]})", kType, "mentions"},
      {R"({"editedAt":5})", kType, "editedAt"},
      {R"({"translations":["hu"]})", kType, "translations"},
      {R"({"reactions":{"userId":"u"}})", kType, "reactions"},
      {R"({"reactions":["x"]})", kType, "reactions"},
      {R"({"reactions":[{"userId":"u2"}]})", kType, "emoji"},
      {R"({"reactions":[{"userId":"u2","emoji":"x","at":5}]})", kType, "at"},
      {R"({"readBy":[{"userId":"u2"}]})", kType, "at"},
      {R"({"deliveredTo":[{"userId":"u2","at":"later"}]})", kFormat, "at"},
      {R"({"replyTo":{"preview":"p"}})", kType, "messageId"},
      {R"({"replyTo":"m0"})", kType, ""},
      {R"({"imdbPreviews":[{"imdbId":"tt1","year":1999}]})", kType, "year"},
      {R"({"linkPreviews":[{"url":5}]})", kType, "url"},
      {R"({"youtubePreviews":[{"videoId":"v","thumbnail":1}]})", kType, "thumbnail"},
      {R"({"e2eHeader":"h"})", kType, "e2eHeader"},
      {R"({"e2eDeliveries":[1]})", kType, "e2eDeliveries"},
      {R"({"stickerSize":"120"})", kType, "stickerSize"},
      {R"({"galleryAlbum":{"albumId":"a","count":"3"}})", kType, "count"},
      {R"({"contact":{"name":"N","phones":[1]}})", kType, "phones"},
      {R"({"sticker":{"file":"f.webp","packId":3}})", kType, "packId"},
      {R"({"emoji":{"id":"e","label":false}})", kType, "label"},
      {R"({"location":{"lat":1,"accuracy":"high"}})", kType, "accuracy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    modeltest::expectParseError([&] { Message::fromJson(with(baseMessage(), c.patch)); }, c.kind, c.key);
  }
  modeltest::expectParseError([] { Message::fromJson(J("[]")); }, kType, "");
}

TEST(Message, NestedRecordsNeedTheirKeyField) {
  struct Case {
    const char* patch;
    bool location, album, contact, sticker, emoji;
  } cases[] = {
      {R"({"location":{"label":"Home"}})", false, false, false, false, false},
      {R"({"location":{"isLive":true}})", true, false, false, false, false},
      {R"({"location":{"isLive":"yes","lat":null}})", false, false, false, false, false},
      {R"({"location":"47,19"})", false, false, false, false, false},
      {R"({"galleryAlbum":{"title":"t"},"contact":{"phones":["1"]},"sticker":{"url":"/s"},"emoji":{"packId":"p"}})",
       false, false, false, false, false},
      {R"({"galleryAlbum":{"albumId":""},"contact":{"name":""},"sticker":{"file":"f"},"emoji":{"id":"e"}})",
       false, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    auto m = Message::fromJson(with(baseMessage(), c.patch));
    EXPECT_EQ(m.location.has_value(), c.location);
    EXPECT_EQ(m.galleryAlbum.has_value(), c.album);
    EXPECT_EQ(m.contact.has_value(), c.contact);
    EXPECT_EQ(m.sticker.has_value(), c.sticker);
    EXPECT_EQ(m.emoji.has_value(), c.emoji);
    EXPECT_EQ(m.text, "hello");
  }
  auto live = Message::fromJson(with(baseMessage(), R"({"location":{"isLive":true}})"));
  EXPECT_EQ(live.location->lat, 0);
  EXPECT_TRUE(live.location->isLive);
}

TEST(Message, ReadsOptionalFieldsLeniently) {
  auto j = with(baseMessage(), R"({
      "editedAt":"yesterday", "e2eDeliveries":[], "e2eHeader":{"v":1},
      "bubbleEffect":"slap", "stickerSize":120, "forwarded":null,
      "reactions":[{"userId":"u2","emoji":"x","at":null},{"userId":"u3","emoji":"y"}],
      "readBy":[{"userId":"u2","at":"2024-05-01T10:01:00+01:00"}],
      "replyTo":{"messageId":"m0","preview":null},
      "sticker":{"file":"f.webp","url":null,"size":96},
      "galleryAlbum":{"albumId":"a","count":2.9,"coverJpegs":["c1",7]},
      "linkPreviews":[{"url":"https://x","width":"640","height":639.5},{"width":"wide"}]})");
  // Set directly: a merge patch would drop the null.
  j["translations"] = J(R"({"hu":5,"de":"Hallo","en":null})");
  auto m = Message::fromJson(j);
  EXPECT_EQ(m.translations, (std::map<std::string, std::string>{{"hu", "5"}, {"de", "Hallo"}, {"en", "null"}}));
  EXPECT_FALSE(m.editedAt);
  ASSERT_TRUE(m.e2eDeliveries);
  EXPECT_TRUE(m.e2eDeliveries->empty());
  EXPECT_EQ(*m.e2eHeader, J(R"({"v":1})"));
  EXPECT_EQ(m.bubbleEffect, "slap");
  EXPECT_EQ(m.stickerSize, 120.0);
  EXPECT_FALSE(m.forwarded);
  ASSERT_EQ(m.reactions.size(), 2u);
  EXPECT_EQ(m.readBy.at(0).at, *parseIsoTime("2024-05-01T09:01:00Z"));
  EXPECT_EQ(m.replyTo->preview, "");
  EXPECT_EQ(m.replyTo->type, "text");
  EXPECT_EQ(m.sticker->url, "/api/stickers/file/f.webp");
  EXPECT_EQ(m.sticker->size, 96.0);
  EXPECT_EQ(m.galleryAlbum->count, 2);
  EXPECT_EQ(m.galleryAlbum->title, "Album");
  EXPECT_EQ(m.galleryAlbum->coverJpegs, (std::vector<std::string>{"c1", "7"}));
  ASSERT_EQ(m.linkPreviews.size(), 2u);
  EXPECT_EQ(m.linkPreviews[0].width, 640);
  EXPECT_EQ(m.linkPreviews[0].height, 640);
  EXPECT_EQ(m.linkPreviews[0].kind, "link");
  EXPECT_EQ(m.linkPreviews[1].width, std::nullopt);
}

TEST(Message, PresentNullsReadAsAbsent) {
  auto m = Message::fromJson(J(R"({"id":"m1","conversationId":"c1","senderId":"u1","type":"text",
      "createdAt":"2024-05-01T10:00:00Z","text":null,"media":null,"location":null,"galleryAlbum":null,
      "contact":null,"sticker":null,"emoji":null,"replyTo":null,"imdbPreviews":null,"youtubePreviews":null,
      "linkPreviews":null,"forwarded":null,"mentions":null,"editedAt":null,"deleted":null,"deliveredTo":null,
      "readBy":null,"reactions":null,"transcript":null,"translations":null,"encrypted":null,"ciphertext":null,
      "e2eHeader":null,"e2eDeliveries":null,"clientSendId":null,"bubbleEffect":null,"stickerSize":null})"));
  EXPECT_EQ(m.toJson().dump(), R"({"id":"m1","conversationId":"c1","senderId":"u1","type":"text",)"
                               R"("createdAt":"2024-05-01T10:00:00.000Z"})");
  EXPECT_FALSE(m.e2eDeliveries.has_value());
}

TEST(Message, BubbleEffectNames) {
  struct Case {
    const char* value;
    std::optional<std::string> want;
  } cases[] = {{R"("shake")", "shake"}, {R"("sight")", "sight"}, {R"("slap")", "slap"},
               {R"("Shake")", std::nullopt}, {R"(1)", std::nullopt}, {R"("boom")", std::nullopt},
               {R"(null)", std::nullopt}};
  for (const auto& c : cases) {
    auto j = baseMessage();
    j["bubbleEffect"] = json::parse(c.value);
    EXPECT_EQ(Message::fromJson(j).bubbleEffect, c.want) << c.value;
  }
}

TEST(Message, ReactionSummaryKeepsFixedOrderAndExactEmojis) {
  auto m = baseMessage();
  m["reactions"] = json::array({{{"userId", "u2"}, {"emoji", kFlushed}},
                                {{"userId", "u2"}, {"emoji", kHeart}},
                                {{"userId", "u3"}, {"emoji", kHeart}},
                                {{"userId", "me"}, {"emoji", kThumbsUp}},
                                {{"userId", "me"}, {"emoji", kParty}},
                                {{"userId", "u4"}, {"emoji", "\xE2\x9D\xA4"}}});  // heart without VS16
  auto summary = Message::fromJson(m).reactionSummary("me");
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0].emoji, kHeart);
  EXPECT_EQ(summary[0].count, 2);
  EXPECT_FALSE(summary[0].mine);
  EXPECT_EQ(summary[1].emoji, kParty);
  EXPECT_EQ(summary[1].count, 1);
  EXPECT_TRUE(summary[1].mine);
  EXPECT_EQ(summary[2].emoji, kFlushed);
  EXPECT_TRUE(Message::fromJson(baseMessage()).reactionSummary("me").empty());
  m["reactions"].push_back({{"userId", "me"}, {"emoji", kThumbsUpLight}});
  EXPECT_EQ(Message::fromJson(m).reactionSummary("me")[1].emoji, kThumbsUpLight);
}

TEST(Message, EffectiveStickerSize) {
  struct Case {
    const char* patch;
    double want;
  } cases[] = {
      {R"({})", 150},
      {R"({"stickerSize":10})", 80},
      {R"({"stickerSize":999})", 240},
      {R"({"stickerSize":100.5,"sticker":{"file":"f","size":200}})", 100.5},
      {R"({"sticker":{"file":"f","size":200}})", 200},
      {R"({"sticker":{"file":"f","size":20}})", 80},
      {R"({"sticker":{"file":"f"}})", 150},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Message::fromJson(with(baseMessage(), c.patch)).effectiveStickerSize(), c.want) << c.patch;
}

TEST(Message, GalleryAlbumEmptiness) {
  struct Case {
    const char* patch;
    bool want;
  } cases[] = {
      {R"({"type":"galleryAlbum"})", true},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":0}})", true},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":0,"coverJpegs":["c"]}})", false},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":3}})", false},
      {R"({"type":"image"})", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Message::fromJson(with(baseMessage(), c.patch)).isEmptyGalleryAlbum(), c.want) << c.patch;
}

TEST(Message, Receipts) {
  auto m = Message::fromJson(with(baseMessage(), R"({
      "deliveredTo":[{"userId":"u1","at":"2024-05-01T10:00:01Z"},{"userId":"u2","at":"2024-05-01T10:00:02Z"}],
      "readBy":[{"userId":"u1","at":"2024-05-01T10:00:03Z"}]})"));
  EXPECT_TRUE(m.deliveredToOthers("u1"));
  EXPECT_FALSE(m.readByOthers("u1"));
  EXPECT_TRUE(m.readByOthers("u2"));
  EXPECT_EQ(Message::receiptForUser(m.deliveredTo, "u2")->at, *parseIsoTime("2024-05-01T10:00:02Z"));
  EXPECT_EQ(Message::receiptToOthers(m.deliveredTo, "u2")->userId, "u1");
  EXPECT_FALSE(Message::receiptForUser(m.readBy, "u9"));
  EXPECT_FALSE(Message::receiptToOthers(m.readBy, "u1"));
}

TEST(Message, CopyWithReplacesOnlyGivenFields) {
  auto m = Message::fromJson(with(baseMessage(), R"({"transcript":"t","bubbleEffect":"shake","clientSendId":"tmp1"})"));
  m.pending = true;
  auto same = m.copyWith({.text = std::nullopt});
  EXPECT_EQ(same.text, "hello");
  EXPECT_EQ(same.transcript, "t");
  EXPECT_TRUE(same.pending);

  auto edited = *parseIsoTime("2024-05-02T08:00:00Z");
  auto changed = m.copyWith({.text = "edited", .stickerSize = 90.0, .editedAt = edited,
                             .translations = std::map<std::string, std::string>{{"hu", "szia"}}});
  EXPECT_EQ(changed.text, "edited");
  EXPECT_EQ(changed.stickerSize, 90.0);
  EXPECT_EQ(changed.editedAt, edited);
  EXPECT_EQ(changed.translations.at("hu"), "szia");
  EXPECT_EQ(changed.bubbleEffect, "shake");
  EXPECT_EQ(changed.clientSendId, "tmp1");
  EXPECT_TRUE(changed.pending);
  EXPECT_EQ(m.text, "hello");  // the source is untouched

  auto moved = std::move(changed).copyWith({.transcript = "t2"});
  EXPECT_EQ(moved.text, "edited");
  EXPECT_EQ(moved.transcript, "t2");
}

TEST(Message, WrittenFormReadsBackAndLeavesLocalFlagsOut) {
  auto full = J(modeltest::kFullMessage);
  auto m = Message::fromJson(full);
  m.pending = m.failed = true;
  auto written = m.toJson();
  EXPECT_FALSE(written.contains("pending"));
  EXPECT_FALSE(written.contains("failed"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : written.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "conversationId", "senderId", "type", "text", "media", "location",
                                            "galleryAlbum", "contact", "sticker", "emoji", "replyTo", "imdbPreviews",
                                            "youtubePreviews", "linkPreviews", "forwarded", "mentions", "editedAt",
                                            "deleted", "deliveredTo", "readBy", "reactions", "transcript",
                                            "translations", "createdAt", "encrypted", "ciphertext", "e2eHeader",
                                            "e2eDeliveries", "clientSendId", "bubbleEffect", "stickerSize"}));
  auto again = Message::fromJson(json::parse(written.dump()));
  EXPECT_FALSE(again.pending || again.failed);
  EXPECT_EQ(again.toJson(), written);
  EXPECT_EQ(again.editedAt, m.editedAt);

  // A minimal message writes only what it has.
  EXPECT_EQ(Message::fromJson(baseMessage()).toJson().dump(),
            R"({"id":"m1","conversationId":"c1","senderId":"u1","type":"text","text":"hello",)"
            R"("createdAt":"2024-05-01T10:00:00.000Z"})");
}

TEST(Message, MovingParseMatchesCopyingParse) {
  auto j = with(baseMessage(), R"({"text":"a text long enough to live outside the small string buffer",
      "media":{"url":"/api/media/a-long-media-path-that-is-not-small/file.jpg"},
      "reactions":[{"userId":"u2","emoji":"x"}],"e2eHeader":{"v":1}})");
  auto copied = Message::fromJson(j);
  auto moved = Message::fromJson(json(j));
  EXPECT_EQ(moved.toJson(), copied.toJson());
  EXPECT_EQ(j["text"], "a text long enough to live outside the small string buffer");  // source kept
}

TEST(GalleryAlbumRef, ValueEqualityAndHash) {
  auto a = GalleryAlbumRef::fromJson(J(R"({"albumId":"a","token":"t","keyB64":"k","count":2,"coverJpegs":["x","y"]})"));
  auto b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<GalleryAlbumRef>{}(a), std::hash<GalleryAlbumRef>{}(b));
  auto swapped = a;
  swapped.coverJpegs = {"y", "x"};
  EXPECT_NE(a, swapped);
  auto fewer = a;
  fewer.coverJpegs.pop_back();
  EXPECT_NE(a, fewer);
  std::unordered_set<GalleryAlbumRef> set{a, b, swapped};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(a.toJson().dump(),
            R"({"albumId":"a","token":"t","keyB64":"k","title":"Album","count":2,"coverJpegs":["x","y"]})");
  EXPECT_EQ(GalleryAlbumRef::fromJson(J(R"({"count":-2.9})")).count, -2);
}

TEST(ContactInfo, WritesAllThreeKeys) {
  EXPECT_EQ(ContactInfo::fromJson(J(R"({"name":null})")).toJson().dump(), R"({"name":"","phones":[],"emails":[]})");
  auto c = ContactInfo::fromJson(J(R"({"emails":["a@x"],"name":"Anna","phones":null})"));
  EXPECT_EQ(c.toJson().dump(), R"({"name":"Anna","phones":[],"emails":["a@x"]})");
}

}  // namespace
}  // namespace vantrel
