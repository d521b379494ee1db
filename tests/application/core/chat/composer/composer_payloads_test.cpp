/*
 * Builds chat message payloads and parses slash commands, then compares them with exact expected
 * results. For payloads the order of the keys matters as well as their presence, so most checks
 * list the keys in sequence or compare the dumped JSON text. Optional parts that are empty must be
 * missing from the object and not written as empty values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/composer/composer_slash_command.h"

namespace vantrel {
namespace {

// Collects the top-level keys in stored order. It uses iterators because a range-for over a JSON
// object yields the values without their keys.
std::vector<std::string> keysOf(const ComposerPayload& p) {
  std::vector<std::string> out;
  for (auto it = p.begin(); it != p.end(); ++it) out.push_back(it.key());
  return out;
}

using Keys = std::vector<std::string>;

TEST(ComposerPayloads, KeyOrderPerType) {
  // The url is set here but does not appear in the dump expected further down: a sticker is sent
  // by pack, file and optional size.
  const StickerRef sized{.packId = "p", .file = "f.webp", .url = "u", .size = 150.0};
  const StickerRef unsized{.packId = "p", .file = "f.webp"};
  const nlohmann::ordered_json media = {{"url", "/m/1"}, {"name", "a.pdf"}};
  const PositionFix fix{.lat = 47.5, .lng = 19.0, .altitude = 0, .accuracy = 5, .speed = 0, .heading = -1,
                        .capturedAtIso = "2026-01-01T00:00:00.000Z"};
  // NAN marks an unknown altitude, which is left out, whereas the altitude 0 of the fix above is a
  // real value.
  const PositionFix noAlt{.lat = 1, .lng = 2, .altitude = NAN, .capturedAtIso = "t"};
  struct Case {
    const char* name;
    ComposerPayload payload;
    Keys keys;
  };
  // The rows pair full inputs with sparse ones. An empty reply id or effect is treated like a
  // missing one, and a caption of blanks is empty after trimming, so its "text" key is dropped.
  const std::vector<Case> cases = {
      {"text, all", textPayload({"hi @Bo", "r1", {"u2"}, "shake"}), {"type", "text", "replyToId", "mentions", "bubbleEffect"}},
      {"text, bare", textPayload({"hi", std::nullopt, {}, std::nullopt}), {"type", "text"}},
      {"text, empty reply id left out", textPayload({"hi", "", {}, ""}), {"type", "text"}},
      {"preset", presetTextPayload("On my way"), {"type", "text"}},
      {"code", codePayload("ls -la", "r1", {"u2"}), {"type", "text", "replyToId", "mentions"}},
      {"sticker with effect", stickerPayload(sized, "slap"), {"type", "sticker", "bubbleEffect"}},
      {"media, all", mediaPayload("file", media, "  note ", "r1", "sight"),
       {"type", "media", "text", "replyToId", "bubbleEffect"}},
      {"media, blank caption", mediaPayload("image", media, "   ", std::nullopt, std::nullopt), {"type", "media"}},
      {"gallery", galleryPayload("video", media, "r1"), {"type", "media", "replyToId"}},
      {"location", locationPayload(fix, "r1"), {"type", "location", "replyToId"}},
      {"contact", contactPayload({"", {}, {"a@b.c"}}), {"type", "contact"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keysOf(c.payload), c.keys) << c.name;

  EXPECT_EQ(stickerPayload(sized, std::nullopt).dump(), R"({"type":"sticker","sticker":{"packId":"p","file":"f.webp","size":150.0}})");
  EXPECT_EQ(stickerPayload(unsized, std::nullopt)["sticker"].dump(), R"({"packId":"p","file":"f.webp"})");
  EXPECT_EQ(mediaPayload("image", media, "  note ", std::nullopt, std::nullopt)["text"], "note");
  // Altitude 0 is written; accuracy only above 0; speed and heading 0 or below are left out.
  EXPECT_EQ(keysOf(locationPayload(fix, std::nullopt)["location"]),
            (Keys{"lat", "lng", "label", "accuracy", "altitude", "capturedAt"}));
  EXPECT_EQ(keysOf(locationPayload(noAlt, std::nullopt)["location"]), (Keys{"lat", "lng", "label", "capturedAt"}));
  EXPECT_EQ(locationPayload(fix, std::nullopt)["location"]["label"], "My location");
  // An empty name falls back to "Contact", while empty phone and email lists are still written as
  // empty arrays.
  EXPECT_EQ(contactPayload({"", {}, {}}).dump(), R"({"type":"contact","contact":{"name":"Contact","phones":[],"emails":[]}})");
}

TEST(ComposerSlashCommands, Parser) {
  using C = ComposerSlashCommand;
  struct Case {
    std::string text;
    std::optional<ParsedComposerSlashCommand> want;
  };
  // Commands match in any letter case after trimming, but "/help me" fails because help takes no
  // argument. Code does take one: "/code\n  a\n  b\n" loses the blanks at both ends and keeps the
  // indent of its second line, giving "a\n  b". In "/codex" the name runs on without a blank, so
  // it is not the code command.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"  /HELP  ", ParsedComposerSlashCommand{C::help, ""}},
      {"/help me", std::nullopt},
      {"/Settings", ParsedComposerSlashCommand{C::settings, ""}},
      {"/logout", ParsedComposerSlashCommand{C::logout, ""}},
      {"/reset", ParsedComposerSlashCommand{C::reset, ""}},
      {"/other", std::nullopt},
      {"/code", ParsedComposerSlashCommand{C::code, ""}},
      {"/CODE   ", ParsedComposerSlashCommand{C::code, ""}},
      {"/code   ls -la  ", ParsedComposerSlashCommand{C::code, "ls -la"}},
      {"/code\n  a\n  b\n", ParsedComposerSlashCommand{C::code, "a\n  b"}},
      {"/codex", std::nullopt},
      {"hello /help", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tryParseComposerSlashCommand(c.text), c.want) << c.text;
  // ASSERT ends the test on a wrong size, so the index 3 below can't read past the end.
  ASSERT_EQ(kComposerSlashCommands.size(), 5u);
  EXPECT_STREQ(kComposerSlashCommands[3].description, "Clear the local database and quit the app");
}

}  // namespace
}  // namespace vantrel
