// The remix copy's extension follows the picture's bytes before its path, and the edited file's
// name keeps the original's with the edited file's extension.
#include <gtest/gtest.h>

#include "application/services/upload/chat/chat_image_remix.h"

using namespace vantrel;

TEST(ChatImageRemix, TheCopysExtensionFollowsTheBytesThenThePath) {
  struct Case {
    const char* path;
    const char* format;
    const char* want;
  };
  const Case cases[] = {
      {"/tmp/Holiday.PNG", "", "png"},
      {"/tmp/a.webp", "", "webp"},
      {"/tmp/a.gif", "", "jpg"},
      {"/cache/7f3a9c", "png", "png"},   // a cache file without an extension holding a PNG
      {"/cache/pic.jpg", "png", "png"},  // never PNG bytes under a .jpg name
      {"/cache/pic.png", "jpeg", "jpg"},
      {"/cache/pic.webp", "webp", "webp"},
  };
  for (const auto& c : cases) EXPECT_EQ(galleryEditExtension(c.path, c.format), c.want) << c.path << " " << c.format;
}

TEST(ChatImageRemix, TheEditedFileKeepsTheOriginalsName) {
  EXPECT_EQ(galleryEditedFileName("beach.png", "/x/crop_1.jpg"), "beach.jpg");
  EXPECT_EQ(galleryEditedFileName("  beach.png ", "/x/crop_1.jpg"), "beach.jpg");
  EXPECT_EQ(galleryEditedFileName("   ", "/x/crop_1.jpg"), "edited.jpg");
  EXPECT_EQ(galleryEditedFileName("", "/x/crop_1.jpg"), "edited.jpg");
}
