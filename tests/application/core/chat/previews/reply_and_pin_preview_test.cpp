/*
 * Checks the short texts and thumbnails that stand for a message when it is quoted in a reply or
 * pinned in a chat. A quoted reference can arrive with a placeholder or other weak text; the tests
 * follow how such a reference is recognised, rebuilt from the loaded target message, or passed
 * over in favour of a stored one. Pins word the same message types by rules of their own, so the
 * two tables differ on purpose-built cases such as encrypted images, emoji and albums. Both sides
 * build their messages from JSON fragments.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "application/core/chat/previews/chat_pin.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/previews/reply_thumb.h"

namespace {

using namespace vantrel;

// Serves both as an expected result and as an input, because the text the previews produce for a
// locked message is also what marks a reference as a placeholder.
const std::string kLock = "\U0001F512 Encrypted message";
// The variation selector after the picture is part of the expected bytes; without it the
// comparisons with album previews would fail.
const std::string kAlbum = "\U0001F5BC\uFE0F ";

// A message as the server sends it, with `fields` laid over a plain text message.
Message pinnedMsg(const char* fields) {
  // The fragment wins over these defaults key by key at the top level, so "{}" yields a text
  // message without any text.
  nlohmann::json j = {{"id", "m1"}, {"conversationId", "c1"}, {"senderId", "u1"},
                      {"type", "text"}, {"createdAt", "2024-05-01T10:00:00Z"}};
  j.update(nlohmann::json::parse(fields));
  return Message::fromJson(j);
}

// The sender and thumbnail stay unset, so the cases using this differ in preview and type alone.
ReplyRef ref(std::string preview, std::string type = "text") {
  ReplyRef r;
  r.messageId = "m0";
  r.preview = std::move(preview);
  r.type = std::move(type);
  return r;
}

TEST(ReplyPreview, PlaceholderAndWeakReferences) {
  struct Case {
    std::string preview;
    bool placeholder;
    bool weak;
  };
  // Every placeholder is weak, but a weak preview need not be a placeholder: blank text and
  // zero-photo albums count too. In "10 Photos" the search finds "0 Photos" from the second
  // character on, while "3 Photos" has no zero before the space.
  const Case cases[] = {
      {"  " + kLock + "  ", true, true},
      {"Encrypted message", true, true},
      {"encrypted message", false, false},  // letter case counts
      {"\U0001F512Encrypted message", false, false},
      {"", false, true},
      {" \n ", false, true},
      {"0 photo", false, true},
      {"0  PHOTOS", false, true},
      {kAlbum + "0 Photos", false, true},
      {kAlbum + "10 Photos", false, true},  // searched, not matched whole
      {"look at these 20 photos!", false, true},
      {"0Photos", false, false},  // needs white space
      {kAlbum + "3 Photos", false, false},
      {"Hello", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isEncryptedReplyPreviewPlaceholder(c.preview), c.placeholder) << c.preview;
    // The reference's type plays no part.
    for (const char* type : {"text", "galleryAlbum", "image"})
      EXPECT_EQ(isWeakGalleryAlbumReplyPreview(ref(c.preview, type)), c.weak) << c.preview << " / " << type;
  }
}

TEST(ReplyPreview, TextOfEachMessageType) {
  struct Case {
    const char* fields;
    std::string preview;
  };
  // Readable text comes before the encrypted flag, and the flag matters just for text and code
  // here: an encrypted image is still "Photo". An album counting zero gives an empty string even
  // with a cover, and enrichment treats an empty result as an unusable target.
  const Case cases[] = {
      {R"({"text":"  hi  "})", "hi"},
      {R"({})", ""},
      {R"({"encrypted":true})", kLock},
      {R"({"text":"   ","encrypted":true})", kLock},
      {R"({"type":"code","text":"a\n\n  b"})", "a b"},
      {R"({"type":"code","text":" \n ","encrypted":true})", kLock},
      {R"({"type":"image","encrypted":true})", "\U0001F4F7 Photo"},
      {R"({"type":"video"})", "\U0001F3A5 Video"},
      {R"({"type":"audio"})", "\U0001F3A4 Voice message"},
      {R"({"type":"file","media":{"url":"/f","name":"  report.pdf "}})", "\U0001F4CE report.pdf"},
      {R"({"type":"file","media":{"url":"/f","name":"  "}})", "\U0001F4CE File"},
      {R"({"type":"file"})", "\U0001F4CE File"},
      {R"({"type":"location","location":{"lat":1,"lng":2,"label":"Home"}})", "\U0001F4CD Location"},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":0}})", ""},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":0,"coverJpegs":["c"]}})", ""},
      {R"({"type":"galleryAlbum"})", ""},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":1}})", kAlbum + "1 Photo"},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":3}})", kAlbum + "3 Photos"},
      {R"({"type":"contact"})", "\U0001F464 Contact"},
      {R"({"type":"sticker"})", "Sticker"},
      {R"({"type":"emoji","emoji":{"packId":"p","id":"party"},"text":"🎉"})", ":party:"},
      {R"({"type":"emoji"})", "Emoji"},
      {R"({"type":"system","text":"joined"})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(replyPreviewFromMessage(pinnedMsg(c.fields)), c.preview) << c.fields;

  std::string a120(120, 'a');
  EXPECT_EQ(replyPreviewFromMessage(pinnedMsg(nlohmann::json({{"text", a120 + "b"}}).dump().c_str())), a120);
  // Trimming must come before the cut. Cutting the 123 characters to 120 first would keep two
  // spaces and 118 letters, and trimming would then leave 118 instead of 120.
  EXPECT_EQ(replyPreviewFromMessage(pinnedMsg(nlohmann::json({{"text", "  " + a120 + "\n"}}).dump().c_str())), a120);
}

TEST(ReplyPreview, Thumbnails) {
  // The small picture is preferred; the video below has none and falls back to its full URL.
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"image","media":{"url":"/i","thumbUrl":"/t"}})")), "/t");
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"video","media":{"url":"/v"}})")), "/v");
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"image"})")), std::nullopt);
  // A sticker carries a file name rather than a URL, so its thumbnail path is built from that
  // name.
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"sticker","sticker":{"packId":"p","file":"f"}})")),
            "/api/stickers/file/f");
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"sticker"})")), std::nullopt);
  // The type decides before the media is looked at: a file gets no thumbnail even though one is
  // offered.
  EXPECT_EQ(replyThumbFromMessage(pinnedMsg(R"({"type":"file","media":{"url":"/f","thumbUrl":"/t"}})")), std::nullopt);
  EXPECT_TRUE(replyTypeHasThumb("sticker"));
  EXPECT_FALSE(replyTypeHasThumb("file"));
}

TEST(ReplyPreview, EnrichRebuildsOnlyWeakReferencesFromAUsableTarget) {
  Message target = pinnedMsg(R"({"id":"m0","senderId":"u2","type":"image","media":{"url":"/i","thumbUrl":"/t"}})");
  // The reply's JSON names no type, sender or thumbnail. Parsing supplies the type "text", which
  // is why the image target does not replace it below.
  Message reply = pinnedMsg(R"({"id":"m2","replyTo":{"messageId":"m0","preview":"  Encrypted message "}})");
  Message other = pinnedMsg(R"({"id":"m9","text":"unrelated"})");

  // The unrelated message comes first, so the result depends on finding the target by id and not
  // by position.
  Message rebuilt = enrichReplyPreview(reply, std::vector<Message>{other, target});
  ASSERT_TRUE(rebuilt.replyTo);
  EXPECT_EQ(rebuilt.replyTo->messageId, "m0");
  EXPECT_EQ(rebuilt.replyTo->preview, "\U0001F4F7 Photo");
  EXPECT_EQ(rebuilt.replyTo->senderId, "u2");
  EXPECT_EQ(rebuilt.replyTo->type, "text");  // the old non-empty type stays
  EXPECT_EQ(rebuilt.replyTo->thumbUrl, "/t");

  // Present sender and thumbnail of the old reference are kept; an empty type is filled.
  Message withFields =
      pinnedMsg(R"({"id":"m2","replyTo":{"messageId":"m0","senderId":"u7","preview":"","type":"","thumbUrl":"/old"}})");
  Message kept = enrichReplyPreview(withFields, std::vector<Message>{target});
  EXPECT_EQ(kept.replyTo->senderId, "u7");
  EXPECT_EQ(kept.replyTo->thumbUrl, "/old");
  EXPECT_EQ(kept.replyTo->type, "image");
  EXPECT_EQ(kept.replyTo->preview, "\U0001F4F7 Photo");

  // The first usable copy wins: a still-encrypted copy of the target is passed over.
  Message lockedCopy = pinnedMsg(R"({"id":"m0","type":"text","encrypted":true})");
  Message readCopy = pinnedMsg(R"({"id":"m0","type":"text","text":"the answer"})");
  // The locked copy would itself read as the placeholder, so using it would swap one weak preview
  // for another.
  EXPECT_EQ(enrichReplyPreview(reply, std::vector<Message>{lockedCopy, readCopy}).replyTo->preview, "the answer");

  // Stays as it is: target missing, target unusable (encrypted, empty album, unlisted type),
  // or a reference that is not weak.
  const std::vector<std::vector<Message>> unusable = {
      {other},
      {lockedCopy},
      {pinnedMsg(R"({"id":"m0","type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":0}})")},
      {pinnedMsg(R"({"id":"m0","type":"poll","text":"?"})")},
  };
  // The expected text keeps its outer spaces, which shows that the reference is handed back
  // untouched and not trimmed on the way.
  for (const auto& list : unusable)
    EXPECT_EQ(enrichReplyPreview(reply, list).replyTo->preview, "  Encrypted message ");
  Message strong = pinnedMsg(R"({"id":"m2","replyTo":{"messageId":"m0","preview":"hello"}})");
  EXPECT_EQ(enrichReplyPreview(strong, std::vector<Message>{target}).replyTo->preview, "hello");
  // A message that quotes nothing does not gain a reference.
  EXPECT_FALSE(enrichReplyPreview(other, std::vector<Message>{target}).replyTo);
}

TEST(ReplyPreview, PreferReplyRef) {
  struct Case {
    const char* name;
    std::optional<ReplyRef> incoming, existing;
    std::optional<std::string> kept;  // preview of the kept reference
  };
  // The stored reference is kept when nothing comes in, or when the incoming one is a placeholder
  // and the stored one is not. The test is for the placeholder, not for weakness: an empty
  // incoming preview replaces a stored placeholder, and a stored "0 Photos" survives an incoming
  // one.
  const Case cases[] = {
      {"both absent", std::nullopt, std::nullopt, std::nullopt},
      {"incoming absent", std::nullopt, ref("old"), "old"},
      {"existing absent", ref("new"), std::nullopt, "new"},
      {"weak incoming loses to a real one", ref(kLock), ref("old"), "old"},
      {"empty incoming beats a placeholder", ref(""), ref(kLock), ""},
      {"stored zero-photo beats an incoming placeholder", ref(kLock), ref("0 Photos"), "0 Photos"},
      {"two real previews: incoming", ref("new"), ref("old"), "new"},
      {"two placeholders: incoming", ref("Encrypted message"), ref(kLock), "Encrypted message"},
  };
  for (const auto& c : cases) {
    auto kept = preferReplyRef(c.incoming, c.existing);
    // Stops the test on a mismatch, because the comparison below dereferences the expected value
    // whenever a reference was kept.
    ASSERT_EQ(kept.has_value(), c.kept.has_value()) << c.name;
    if (kept) {
      EXPECT_EQ(kept->preview, *c.kept) << c.name;
    }
  }
}

TEST(PinPreview, PreviewOfEachMessageType) {
  struct Case {
    const char* fields;
    std::string preview;
  };
  // A pin is not left blank: missing text becomes "Message" or "Code". The lock shows when an
  // encrypted message has no readable text, so the same image with a caption reads "Photo". Unlike
  // a reply, a pin uses the location's label and the emoji's text, and an album's count plays no
  // part.
  const Case cases[] = {
      {R"({"text":"  pinned  "})", "pinned"},
      {R"({"text":"  "})", "Message"},
      {R"({"type":"code","text":" x\n\ty "})", "x y"},
      {R"({"type":"code"})", "Code"},
      {R"({"type":"image","encrypted":true,"text":" "})", kLock},
      {R"({"type":"galleryAlbum","encrypted":true})", kLock},
      {R"({"type":"image","encrypted":true,"text":"caption"})", "\U0001F4F7 Photo"},
      {R"({"type":"video"})", "\U0001F3A5 Video"},
      {R"({"type":"audio"})", "\U0001F3A4 Voice message"},
      {R"({"type":"file","media":{"url":"/f","name":" a.zip "}})", "\U0001F4CE a.zip"},
      {R"({"type":"file"})", "\U0001F4CE File"},
      {R"({"type":"location","location":{"lat":1,"lng":2,"label":" Home "}})", "\U0001F4CD Home"},
      {R"({"type":"location","location":{"lat":1,"lng":2}})", "\U0001F4CD Location"},
      {R"({"type":"contact"})", "\U0001F464 Contact"},
      {R"({"type":"sticker"})", "Sticker"},
      {R"({"type":"emoji","emoji":{"packId":"p","id":"party"},"text":" 🎉 "})", "🎉"},
      {R"({"type":"emoji","emoji":{"packId":"p","id":"party"}})", "Emoji"},
      {R"({"type":"galleryAlbum","galleryAlbum":{"albumId":"a","count":3}})", "Message"},
      {R"({"type":"galleryAlbum","text":" My trip "})", "My trip"},
  };
  for (const auto& c : cases) EXPECT_EQ(pinnedPreviewForMessage(pinnedMsg(c.fields)), c.preview) << c.fields;

  std::string a120(120, 'a');
  EXPECT_EQ(pinnedPreviewForMessage(pinnedMsg(nlohmann::json({{"text", a120 + "tail"}}).dump().c_str())), a120);
  // Other types are not cut.
  std::string long130(130, 'b');
  EXPECT_EQ(pinnedPreviewForMessage(pinnedMsg(nlohmann::json({{"type", "poll"}, {"text", long130}}).dump().c_str())),
            long130);
}

TEST(PinPreview, SnapshotHasExactlyThreeKeys) {
  auto image = pinSnapshotForMessage(pinnedMsg(R"({"type":"image","media":{"url":"/i","thumbUrl":"/t"}})"));
  // Comparing whole objects makes an extra key fail as well as a missing one.
  EXPECT_EQ(image.toJson(), nlohmann::json::parse(R"({"preview":"📷 Photo","messageType":"image","thumbUrl":"/t"})"));
  auto text = pinSnapshotForMessage(pinnedMsg(R"({"text":"hi"})"));
  // A message without a picture still carries the thumbnail key, as null.
  EXPECT_EQ(text.toJson(), nlohmann::json::parse(R"({"preview":"hi","messageType":"text","thumbUrl":null})"));
}

}  // namespace
