// The gallery's pure rules: the start index clamped into the list, a chat's gallery from its
// loaded messages, the avatar item, and which viewer opens a file.
#include "application/core/media_viewer/gallery_media_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/chat/sent_media_local_registry.h"

using namespace vantrel;

namespace {

// The index is signed and the count is not: -3 converted to unsigned would look huge and land on
// the last item instead of 0. Index 4 of 4 gives 3. An empty list also gives 0, which is no valid
// position, so the result alone does not say that an item exists.
TEST(GalleryMediaItemRules, TheStartIndexIsClampedIntoTheList) {
  struct Case {
    std::int64_t index;
    std::size_t count;
    std::size_t expected;
  };
  for (const Case c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{-3, 4, 0}, Case{0, 4, 0}, Case{3, 4, 3}, Case{4, 4, 3},
                       Case{99, 1, 0}, Case{2, 3, 2}})
    EXPECT_EQ(clampGalleryIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
  EXPECT_EQ(galleryPositionLabel(2, 7), "3 / 7");
  EXPECT_EQ(galleryPositionLabel(9, 7), "7 / 7");
  EXPECT_EQ(galleryPositionLabel(0, 0), "");
}

// The URL is derived from the id, so a local path registered for a message must use the same URL.
// Types other than image, video and file get no media at all.
Message media(const std::string& id, const std::string& type, const std::string& sender, int minute) {
  Message m;
  m.id = id;
  m.type = type;
  m.senderId = sender;
  m.conversationId = "c1";
  m.createdAt = Timestamp(std::chrono::minutes(minute));
  if (type == "image" || type == "video" || type == "file") {
    MediaInfo info;
    info.url = "/api/media/file/" + id;
    m.media = info;
  }
  return m;
}

TEST(GalleryMediaItemRules, AChatsGalleryIsItsLoadedPicturesAndVideosOldestFirst) {
  const auto file = std::filesystem::temp_directory_path() / "gallery_rules_sent.jpg";
  std::ofstream(file) << "x";
  // The key has to equal the URL that media("mine", ...) builds, or the lookup finds no local
  // copy.
  SentMediaLocalRegistry::instance().registerPath("/api/media/file/mine", file.string(), "mine");
  // It keeps its media, so the deleted flag is the only thing that can exclude it.
  Message deleted = media("gone", "image", "peer", 3);
  deleted.deleted = true;
  Message bare = media("bare", "image", "peer", 4);
  bare.media.reset();
  Message liked = media("vid", "video", "peer", 2);
  liked.reactions.push_back(Reaction{"me", "❤"});
  // Newest first, as the chat holds them.
  const auto list = MessageList::fromMessages({media("hidden", "image", "peer", 7), media("doc", "file", "me", 6),
                                               media("mine", "image", "me", 5), bare, deleted, liked,
                                               media("text", "text", "peer", 1), media("first", "image", "peer", 0)});
  // Three of the eight messages remain: "hidden" goes by the id set, "doc" and "text" by type,
  // "bare" for its missing media and "gone" as deleted. The order is reversed, so minutes 5, 2, 0
  // become 0, 2, 5.
  const auto items = chatGalleryItems(list, {"hidden"}, "me");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "first");
  EXPECT_EQ(items[1].id, "vid");
  EXPECT_TRUE(items[1].isVideo());
  ASSERT_EQ(items[1].reactions.size(), 1u);
  EXPECT_EQ(items[2].id, "mine");
  // Only my own send carries its local copy; a peer's never does.
  EXPECT_EQ(items[2].localPath, file.string());
  EXPECT_FALSE(items[0].localPath);
  EXPECT_EQ(items[0].senderId, "peer");
  // This message was sent at minute 0, so a zero time must still count as set.
  EXPECT_TRUE(items[0].createdAt);
  // The position is the one within the gallery, not within the chat. "doc" is in the chat but not
  // in the gallery, so it has none.
  EXPECT_EQ(galleryIndexOf(items, "vid"), 1u);
  EXPECT_FALSE(galleryIndexOf(items, "doc"));
  EXPECT_FALSE(galleryIndexOf(items, ""));
  std::filesystem::remove(file);
}

TEST(GalleryMediaItemRules, AnAvatarOpensFromItsFileElseItsUrl) {
  const auto file = std::filesystem::temp_directory_path() / "gallery_rules_avatar.png";
  std::ofstream(file) << "x";
  auto local = avatarItem(std::string("/uploads/a.jpg"), file.string());
  ASSERT_TRUE(local);
  EXPECT_EQ(local->localPath, file.string());
  // A path that does not exist is dropped and the item falls back to the URL.
  auto remote = avatarItem(std::string("/uploads/a.jpg"), std::string("/nonexistent/a.png"));
  ASSERT_TRUE(remote);
  EXPECT_FALSE(remote->localPath);
  EXPECT_EQ(remote->media.url, "/uploads/a.jpg");
  EXPECT_EQ(remote->media.name, "avatar.jpg");
  EXPECT_EQ(remote->media.mimeType, "image/jpeg");
  EXPECT_EQ(remote->type, "image");
  // An empty URL counts as no URL, and a missing file cannot stand in for one.
  EXPECT_FALSE(avatarItem(std::string(""), std::nullopt));
  EXPECT_FALSE(avatarItem(std::nullopt, std::string("/nonexistent/a.png")));
  std::filesystem::remove(file);
}

TEST(GalleryMediaItemRules, FilesOpenInTheirViewer) {
  // The URL is the same for each file and has no extension, so only name and MIME type can decide.
  auto file = [](std::string name, std::string mime) {
    MediaInfo m;
    m.url = "/api/media/file/x";
    m.name = std::move(name);
    m.mimeType = std::move(mime);
    return m;
  };
  EXPECT_EQ(mediaFileViewerFor(file("report.PDF", "application/octet-stream")), MediaFileViewer::pdf);
  EXPECT_EQ(mediaFileViewerFor(file("x", "application/pdf")), MediaFileViewer::pdf);
  EXPECT_EQ(mediaFileViewerFor(file("notes.txt", "")), MediaFileViewer::text);
  EXPECT_EQ(mediaFileViewerFor(file("data", "application/json")), MediaFileViewer::text);
  EXPECT_EQ(mediaFileViewerFor(file("app.apk", "")), MediaFileViewer::apk);
  EXPECT_EQ(mediaFileViewerFor(file("book.epub", "application/epub+zip")), MediaFileViewer::system);
  EXPECT_EQ(mediaFileViewerFor(file("archive.zip", "application/zip")), MediaFileViewer::system);
}

}  // namespace
