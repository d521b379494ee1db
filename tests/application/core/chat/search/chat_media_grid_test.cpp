/*
 * Checks the rules behind a chat's shared media grid: which items of a fetched page are appended,
 * how large thumbnails are decoded, and whether an item can be shown. The last rule combines the
 * server's listing with the message copy held on the device and the chat's encryption state, and
 * answers with an access kind plus the item to display. Message ids identify items throughout.
 */
#include "application/core/chat/search/chat_media_grid.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// The default url is the same for every item, so the paging test passes only if duplicates are
// recognised by message id and not by url.
MediaGridItem item(const std::string& id, const std::string& url = "/api/media/files/f") {
  MediaGridItem i;
  i.messageId = id;
  i.type = "image";
  i.media.url = url;
  i.createdAt = Timestamp{} + std::chrono::hours(1);
  return i;
}

std::vector<std::string> ids(const std::vector<MediaGridItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.messageId);
  return out;
}

}  // namespace

TEST(ChatMediaGridRules, APageAddsOnlyWhatIsNotShownYet) {
  // Duplicates are dropped both against the held items and within the page itself, where c comes
  // twice; the rest keep their page order.
  const std::vector<MediaGridItem> held = {item("a"), item("b")};
  EXPECT_EQ(ids(uniqueSharedMediaPage(held, {item("b"), item("c"), item("c"), item("a"), item("d")})),
            (std::vector<std::string>{"c", "d"}));
  EXPECT_TRUE(uniqueSharedMediaPage(held, held).empty());
  EXPECT_EQ(ids(uniqueSharedMediaPage({}, {item("x"), item("x")})), (std::vector<std::string>{"x"}));
}

// The size is width / 3 times the pixel ratio, held between 120 and 400: 450 at ratio 2 gives 300,
// 300 at ratio 1 would give 100 and is raised to 120, and 1920 at ratio 2 would give 1280.
TEST(ChatMediaGridRules, ThumbnailsDecodeAtAThirdOfTheWidthWithinLimits) {
  EXPECT_EQ(chatMediaGridThumbPx(360, 1), 120);
  EXPECT_EQ(chatMediaGridThumbPx(300, 1), 120);   // below the floor
  EXPECT_EQ(chatMediaGridThumbPx(450, 2), 300);
  EXPECT_EQ(chatMediaGridThumbPx(1920, 2), 400);  // the ceiling
  EXPECT_EQ(chatMediaGridThumbPx(450, 0), 150);   // no ratio reported counts as 1
  EXPECT_TRUE(isChatMediaGridType("image"));
  EXPECT_TRUE(isChatMediaGridType("video"));
  EXPECT_FALSE(isChatMediaGridType("audio"));
  EXPECT_FALSE(isChatMediaGridType("file"));
}

// A key in the listing is enough to decrypt without a local copy. Otherwise a local copy with a
// key supplies the media, even if the chat is no longer encrypted. A plain local copy proves the
// message plain in an encrypted chat, and with no copy the chat's own state decides.
TEST(ChatMediaGridRules, AnEncryptedItemTakesItsKeyFromThisDevicesCopyOrStaysSealed) {
  MediaInfo keyed;
  keyed.url = "/api/media/files/f";
  keyed.fileKey = "a2V5";
  keyed.fileNonce = "bm9uY2U=";
  keyed.mimeType = "image/jpeg";
  Message decrypted;
  decrypted.id = "m";
  decrypted.encrypted = true;
  decrypted.media = keyed;
  // Marked encrypted but without media, this copy has no key to offer, so the item stays sealed
  // even when the chat counts as plain.
  Message envelope;  // not opened on this device
  envelope.id = "m";
  envelope.encrypted = true;
  Message plainCopy;
  plainCopy.id = "m";
  plainCopy.media = item("m").media;
  MediaGridItem listedWithKey = item("m");
  listedWithKey.media = keyed;

  struct Case {
    const char* name;
    MediaGridItem listed;
    std::optional<Message> local;
    bool e2eChat;
    GridMediaAccess access;
    bool takesLocalMedia;
  };
  const std::vector<Case> cases = {
      {"plain chat, no copy", item("m"), std::nullopt, false, GridMediaAccess::plain, false},
      {"plain chat, plain copy", item("m"), plainCopy, false, GridMediaAccess::plain, false},
      {"e2e chat, decrypted copy", item("m"), decrypted, true, GridMediaAccess::decrypt, true},
      {"plain chat now, decrypted copy", item("m"), decrypted, false, GridMediaAccess::decrypt, true},
      {"e2e chat, never seen", item("m"), std::nullopt, true, GridMediaAccess::sealed, false},
      {"envelope not opened", item("m"), envelope, false, GridMediaAccess::sealed, false},
      {"e2e chat, earlier plain message", item("m"), plainCopy, true, GridMediaAccess::plain, false},
      {"listing with its key", listedWithKey, std::nullopt, true, GridMediaAccess::decrypt, false},
  };
  for (const auto& c : cases) {
    const auto r = resolveChatMediaGridItem(c.listed, c.local, c.e2eChat);
    EXPECT_EQ(r.access, c.access) << c.name;
    EXPECT_EQ(r.item.messageId, "m") << c.name;
    if (c.takesLocalMedia) {
      EXPECT_EQ(r.item.media.fileKey, keyed.fileKey) << c.name;
      EXPECT_EQ(r.item.media.mimeType, keyed.mimeType) << c.name;
    } else {
      // In the other rows the listing's media must come through untouched, whether it has no key
      // or, in the last row, its own.
      EXPECT_EQ(r.item.media.fileKey, c.listed.media.fileKey) << c.name;
    }
  }
}
