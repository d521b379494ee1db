/*
 * Reads small literal JSON objects into the preview, wallpaper state, session, sticker, media and
 * location records and compares the fields. The tests fix where a record falls back to a default
 * and where it refuses its input. Refusals go through expectParseError with a kind and a key:
 * kType for a missing or mistyped value, kFormat for text that cannot be read as a time. Records
 * differ in strictness, so the same input can be a default in one and an error in another.
 */
#include <gtest/gtest.h>

#include "application/models/chat/animated_emoji_ref.h"
#include "application/models/session/auth_session.h"
#include "application/models/social/conversation_me_state.h"
#include "application/models/chat/imdb_preview.h"
#include "application/models/media/media_bank_item.h"
#include "application/models/location/orlaine_location_peek_entry.h"
#include "application/models/location/orlaine_location_peek_settings.h"
#include "application/models/media/sticker_pack.h"
#include "application/models/chat/sticker_ref.h"
#include "application/models/chat/youtube_preview.h"
#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using modeltest::J;
using modeltest::kFormat;
using modeltest::kType;

TEST(YoutubePreview, CountsInTextForm) {
  auto p = YoutubePreview::fromJson(J(R"({"videoId":"v","viewCount":12345,"likeCount":"7"})"));
  // A JSON number is turned into text here, while a title given as a number is refused below.
  EXPECT_EQ(p.viewCount, "12345");
  EXPECT_EQ(p.likeCount, "7");
  EXPECT_EQ(p.thumbnail, std::nullopt);
  EXPECT_EQ(p.title, "");
  modeltest::expectParseError([] { YoutubePreview::fromJson(J(R"({"title":3})")); }, kType, "title");
}

TEST(ImdbPreview, TextOnly) {
  auto p = ImdbPreview::fromJson(J(R"({"imdbId":"tt1","year":"1999","poster":null})"));
  EXPECT_EQ(p.year, "1999");
  EXPECT_EQ(p.plot, "");
  EXPECT_EQ(p.poster, std::nullopt);
  // Unlike the YouTube counts, numbers are not converted: 1999 must arrive as "1999".
  modeltest::expectParseError([] { ImdbPreview::fromJson(J(R"({"year":1999})")); }, kType, "year");
  modeltest::expectParseError([] { ImdbPreview::fromJson(J(R"({"imdbRating":8.1})")); }, kType, "imdbRating");
}

TEST(ConversationMeState, WallpaperRotation) {
  struct Case {
    const char* json;
    // The first list has a single "photo:" id and reads as no rotation at all. In the second the 3
    // is skipped and the two ids around it are kept in order.
    std::optional<std::vector<std::string>> want;
  } cases[] = {
      {R"({"wallpaperIds":["photo:a","b","c"]})", std::nullopt},
      {R"({"wallpaperIds":["photo:a",3,"photo:b"]})", std::vector<std::string>{"photo:a", "photo:b"}},
      {R"({"wallpaperIds":"photo:a,photo:b"})", std::nullopt},
      {R"({"wallpaperIds":null})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConversationMeState::fromJson(J(c.json)).wallpaperIds, c.want) << c.json;
  auto s = ConversationMeState::fromJson(J(R"({"wallpaperRotateSeconds":30.9,"wallpaperOpacity":1,
      "wallpaperShuffle":true,"clearedAt":"never","deletedAt":"2024-05-01T00:00:00Z","hiddenFromChats":null})"));
  // The fraction is dropped, not rounded: 30.9 gives 30.
  EXPECT_EQ(s.wallpaperRotateSeconds, 30);
  EXPECT_EQ(s.wallpaperOpacity, 1.0);
  EXPECT_EQ(s.wallpaperShuffle, true);
  // Text that is no time leaves the field empty, but a number in its place is an error, as the
  // last check shows.
  EXPECT_FALSE(s.clearedAt);
  EXPECT_TRUE(s.deletedAt);
  EXPECT_FALSE(s.hiddenFromChats);
  modeltest::expectParseError([] { ConversationMeState::fromJson(J(R"({"wallpaperShuffle":"yes"})")); }, kType,
                              "wallpaperShuffle");
  modeltest::expectParseError([] { ConversationMeState::fromJson(J(R"({"clearedAt":0})")); }, kType, "clearedAt");
}

TEST(ConversationMeState, EmptyObjectIsTheDefaultState) {
  auto s = ConversationMeState::fromJson(J("{}"));
  EXPECT_FALSE(s.hiddenFromChats);
  EXPECT_FALSE(s.clearedAt || s.deletedAt || s.wallpaperId || s.wallpaperIds || s.wallpaperRotateSeconds ||
               s.wallpaperShuffle || s.wallpaperOpacity || s.wallpaperDimTint);
}

TEST(AuthSession, ReadsAndRequiresStrictTimes) {
  auto s = AuthSession::fromJson(J(R"({"id":"s1","clientLabel":"  ","lastSeenAt":"2024-05-01T10:00:00Z",
      "createdAt":"2024-04-01T10:00:00Z","deviceLabel":null})"));
  // A label of blanks trims to an empty text, while a null deviceLabel takes a fallback name.
  EXPECT_EQ(s.clientLabel, "");
  EXPECT_EQ(s.deviceLabel, "Unknown device");
  EXPECT_EQ(s.platform, "unknown");
  EXPECT_FALSE(s.current);
  EXPECT_EQ(AuthSession::fromJson(J(R"({"id":"s1","clientLabel":" Desktop 2.8 ","lastSeenAt":"2024-05-01T10:00:00Z",
      "createdAt":"2024-04-01T10:00:00Z"})")).clientLabel, "Desktop 2.8");
  // Both times are required. A missing one is reported as kType and an unreadable one as kFormat,
  // where ConversationMeState would read "never" as no time.
  struct Case {
    const char* json;
    ParseError::Kind kind;
    const char* key;
  } bad[] = {
      {R"({"id":"s1","createdAt":"2024-04-01T10:00:00Z"})", kType, "lastSeenAt"},
      {R"({"id":"s1","lastSeenAt":"2024-05-01T10:00:00Z"})", kType, "createdAt"},
      {R"({"id":"s1","lastSeenAt":"2024-05-01T10:00:00Z","createdAt":"then"})", kFormat, "createdAt"},
      {R"({"lastSeenAt":"2024-05-01T10:00:00Z","createdAt":"2024-04-01T10:00:00Z"})", kType, "id"},
  };
  for (const auto& b : bad) modeltest::expectParseError([&] { AuthSession::fromJson(J(b.json)); }, b.kind, b.key);
}

TEST(StickerPack, StickersTakeThePackId) {
  auto p = StickerPack::fromJson(J(R"({"id":"p1","name":"Cats","stickers":[
      {"file":"a.webp","url":"/s/a.webp","label":"hi","size":99},{"file":"b.webp","url":"/s/b.webp"}]})"));
  ASSERT_EQ(p.stickers.size(), 2u);
  // The sticker's own JSON names no pack, so the id comes from the pack around it.
  EXPECT_EQ(p.stickers[0].packId, "p1");
  EXPECT_EQ(p.stickers[0].label, "hi");
  // The 99 in the input is ignored for a sticker inside a pack, whereas StickerRef below does read
  // a size.
  EXPECT_EQ(p.stickers[0].size, std::nullopt);
  EXPECT_TRUE(StickerPack::fromJson(J(R"({"id":"p1","name":"Cats"})")).stickers.empty());
  // One sticker without a url fails the whole pack; it is neither skipped nor given a url made
  // from its file name.
  modeltest::expectParseError(
      [] { StickerPack::fromJson(J(R"({"id":"p1","name":"Cats","stickers":[{"file":"a"}]})")); }, kType, "url");
  modeltest::expectParseError([] { StickerPack::fromJson(J(R"({"id":"p1"})")); }, kType, "name");
}

TEST(StickerAndEmojiRefs, NullsGiveEmptyTexts) {
  auto s = StickerRef::fromJson(J(R"({"packId":null,"file":"a.webp","url":null,"size":80})"));
  EXPECT_EQ(s.packId, "");
  // With a null url the path is built from the file name.
  EXPECT_EQ(s.url, "/api/stickers/file/a.webp");
  EXPECT_EQ(s.size, 80.0);
  // Comparing the dumped text fixes the order of the keys as well as their values. The size is
  // held as a floating-point number, so 80 is written as 80.0.
  EXPECT_EQ(s.toJson().dump(), R"({"packId":"","file":"a.webp","url":"/api/stickers/file/a.webp","size":80.0})");
  modeltest::expectParseError([] { StickerRef::fromJson(J(R"({"file":"a","size":"80"})")); }, kType, "size");
  auto e = AnimatedEmojiRef::fromJson(J(R"({"id":"wave"})"));
  EXPECT_EQ(e.packId, "");
  EXPECT_EQ(e.label, std::nullopt);
  modeltest::expectParseError([] { AnimatedEmojiRef::fromJson(J(R"({"id":5})")); }, kType, "id");
}

TEST(MediaBankItem, NeedsAMediaObject) {
  auto item = MediaBankItem::fromJson(
      J(R"({"id":"b1","type":"image","media":{"url":"/m","size":"10"},"createdAt":"2024-05-01T10:00:00Z"})"));
  // A size given as the text "10" is read as a number.
  EXPECT_EQ(item.media.size, 10);
  // Absent media and media of the wrong type end in the same error, which speaks of the whole item
  // and not of a key.
  for (const char* json : {R"({"id":"b1","type":"image","createdAt":"2024-05-01T10:00:00Z"})",
                           R"({"id":"b1","type":"image","media":[],"createdAt":"2024-05-01T10:00:00Z"})"}) {
    try {
      MediaBankItem::fromJson(J(json));
      ADD_FAILURE() << json;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), kFormat);
      EXPECT_STREQ(e.what(), "Media bank item missing media payload");
    }
  }
  // An empty object passes the check for media and fails one step later, on its missing url.
  modeltest::expectParseError(
      [] { MediaBankItem::fromJson(J(R"({"id":"b1","type":"image","media":{},"createdAt":"2024-05-01T10:00:00Z"})")); },
      kType, "url");
}

TEST(OrlaineLocationPeek, DefaultsAndStrictTime) {
  auto s = OrlaineLocationPeekSettings::fromJson(J("{}"));
  EXPECT_TRUE(s.enabled);
  EXPECT_FALSE(s.placeLabel || s.lastSyncedAt);
  // An unreadable lastSyncedAt does not fail the settings, but the same text as an entry's
  // peekedAt does.
  EXPECT_FALSE(OrlaineLocationPeekSettings::fromJson(J(R"({"enabled":false,"lastSyncedAt":"x"})")).enabled);
  auto e = OrlaineLocationPeekEntry::fromJson(J(R"({"id":"p1","peekedAt":"2024-05-01T10:00:00Z","purpose":null})"));
  // A null purpose takes the default, as a missing one would in the other records' fallbacks.
  EXPECT_EQ(e.purpose, "sync");
  EXPECT_EQ(e.placeLabel, "");
  modeltest::expectParseError([] { OrlaineLocationPeekEntry::fromJson(J(R"({"id":"p1","peekedAt":"x"})")); },
                              kFormat, "peekedAt");
}

}  // namespace
}  // namespace vantrel
