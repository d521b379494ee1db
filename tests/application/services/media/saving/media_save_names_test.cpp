// The file names saved attachments get, and where each kind of media goes.
#include "application/services/media/saving/media_save_names.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Checks how a saved file gets its name from the attachment's name, type, URL and kind, and which
// kinds have a library folder. The current time is passed in, so generated names can be written
// out in full.
MediaInfo media(std::string url, std::optional<std::string> name, std::optional<std::string> mime) {
  MediaInfo m;
  m.url = std::move(url);
  m.name = std::move(name);
  m.mimeType = std::move(mime);
  return m;
}

TEST(MediaSaveNames, SuggestedNames) {
  constexpr std::int64_t now = 1700000000000;
  struct Case {
    MediaInfo media;
    const char* kind;
    const char* expected;
  } cases[] = {
      {media("/f/1", "clip", "video/mp4"), "video", "clip.mp4"},
      {media("/f/1", "photo.", "image/jpeg"), "image", "photo..jpg"},
      {media("/f/1", "a/b:c", "image/png"), "image", "a_b_c.png"},
      {media("/f/1", "keep.HEIC", "image/png"), "image", "keep.HEIC"},
      {media("/f/1", ".env", std::nullopt), "file", ".env.bin"},
      {media("/f/1", std::nullopt, std::nullopt), "file", "vantrel_1700000000000.bin"},
      {media("/f/x.MP3?sig=1", std::nullopt, std::nullopt), "audio", "vantrel_1700000000000.mp3"},
      {media("/f/x", std::nullopt, "audio/mp4a-latm"), "audio", "vantrel_1700000000000.m4a"},
      {media("/f/x", "  ", std::nullopt), "image", "vantrel_1700000000000.jpg"},
      {media("/f/x", "..", std::nullopt), "video", "vantrel_1700000000000.mp4"},
  };
  // An existing extension stays, as in keep.HEIC with type image/png, while "photo." counts as
  // having none and becomes "photo..jpg". From "/f/x.MP3?sig=1" the query is cut and the extension
  // lowered to .mp3.
  for (const auto& c : cases) EXPECT_EQ(suggestedSaveName(c.media, c.kind, now), c.expected) << c.expected;
  // Outer spaces are trimmed first, then each of the five forbidden characters becomes an
  // underscore.
  EXPECT_EQ(sanitizeSaveFileName(" *?<>| ", now), "_____");
  EXPECT_EQ(sanitizeSaveFileName("   ", now), "vantrel_1700000000000");
  EXPECT_EQ(localFileSaveName(std::nullopt, "video", now), "vantrel_1700000000000.mp4");
  EXPECT_EQ(localFileSaveName(std::nullopt, "image", now), "vantrel_1700000000000.jpg");
  EXPECT_EQ(localFileSaveName("a/b.jpg", "image", now), "a_b.jpg");
}

TEST(MediaSaveNames, Routes) {
  for (const char* k : {"image", "video", "audio", "file"}) EXPECT_EQ(resolveMediaSaveRoute(k), MediaSaveRoute::desktopLibrary);
  // An unknown or empty kind is no error; the user picks the folder.
  for (const char* k : {"sticker", "location", ""}) EXPECT_EQ(resolveMediaSaveRoute(k), MediaSaveRoute::folderPicker);
}

}  // namespace
}  // namespace vantrel
