/*
 * Checks the text a loading gallery video shows by passing received and total counts through
 * galleryDownloadFraction and its result into galleryVideoLoadingText.
 */
#include "application/screens/media_viewer/gallery_video_loading.h"

#include <gtest/gtest.h>

namespace {

TEST(GalleryVideoLoadingRules, TheShareIsKnownOnlyWithATotalAndReadsAsAWholePercentage) {
  struct Case {
    // 425 of 1000 must read 43%, so a half rounds up; 900 of 800 reads as no known share.
    std::int64_t received, total;
    const char* text;
  } cases[] = {
      {0, -1, "Loading..."},          {500, 0, "Loading..."},         {900, 800, "Loading..."},
      {0, 1000, "Downloading 0%"},    {424, 1000, "Downloading 42%"}, {425, 1000, "Downloading 43%"},
      {1000, 1000, "Downloading 100%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vantrel::galleryVideoLoadingText(vantrel::galleryDownloadFraction(c.received, c.total)), c.text)
        << c.received << "/" << c.total;
}

}  // namespace
