/*
 * Checks how a video is recognised and what name and address it gets when it is handed to another
 * app. Recognition, extension and file name each draw on the same three fields, URL, name and MIME
 * type, but in different orders of preference. The tables pin those orders down with fields that
 * disagree. The last test covers the step after that, turning the path of the copy into a URI.
 */
#include "application/core/media_viewer/video_handoff_rules.h"

#include <gtest/gtest.h>

namespace {

vantrel::MediaInfo media(std::string url, std::optional<std::string> name, std::optional<std::string> mime) {
  vantrel::MediaInfo m;
  m.url = std::move(url);
  m.name = std::move(name);
  m.mimeType = std::move(mime);
  return m;
}

TEST(VideoHandoffRules, AVideoIsKnownByItsTypeElseByAnExtensionEndingItsNameOrUrl) {
  struct Case {
    vantrel::MediaInfo m;
    bool video;
  } cases[] = {
      {media("/f/1", std::nullopt, "Video/WebM"), true},
      {media("/f/clip.MOV", std::nullopt, std::nullopt), true},
      {media("/f/abc.mkv", "holiday", "application/octet-stream"), true},
      {media("/f/clip.mp4?exp=1&sig=x", std::nullopt, std::nullopt), true},
      {media("/f/clip.m4v#t=3", std::nullopt, std::nullopt), true},
      {media("/f/clip.mp4.txt", "notes.txt", "text/plain"), false},
      {media("/f/1", "song.mp3", "audio/mpeg"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::isVideoMedia(c.m), c.video) << c.m.url << " " << c.m.name.value_or("");
}

// Each source is used only if it yields a known extension. "clip.final.MP4" gives .mp4 from its
// last dot, in lower case, despite the webm type. "report." gives nothing, so the type decides.
// video/ogg gives nothing either, so the URL's .M4V does, and .mp4 is the last resort.
TEST(VideoHandoffRules, TheExtensionComesFromTheNameThenTheTypeThenTheUrl) {
  struct Case {
    vantrel::MediaInfo m;
    const char* ext;
  } cases[] = {
      {media("/f/a.webm", "clip.final.MP4", "video/webm"), ".mp4"},
      {media("/f/a.mov", std::nullopt, "video/quicktime"), ".mp4"},  // the type wins over the URL
      {media("/f/a", "report.", "video/webm"), ".webm"},             // a dot last or first is no extension
      {media("/f/a", ".mp4", "video/x-matroska"), ".mkv"},
      {media("/f/a.M4V", std::nullopt, "video/ogg"), ".m4v"},
      {media("/f/a.bin", std::nullopt, std::nullopt), ".mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::videoMediaExtension(c.m), c.ext) << c.m.url;
}

// Query and percent encoding are removed from the segment. "file" has no extension and is passed
// over for the name, whose colon becomes an underscore. A name of blanks counts as none.
TEST(VideoHandoffRules, TheCopyIsNamedByTheUrlsLastSegmentElseTheNameElseVantrelVideo) {
  struct Case {
    vantrel::MediaInfo m;
    const char* name;
  } cases[] = {
      {media("https://h.example/api/media/files/clip-7.mp4?exp=9", "other.mp4", "video/mp4"), "clip-7.mp4"},
      {media("/api/media/file", "Holiday: day 1.mov", "video/quicktime"), "Holiday_ day 1.mov"},
      {media("/api/media/files/a%20b.webm", std::nullopt, "video/webm"), "a b.webm"},
      {media("", std::nullopt, std::nullopt), "Vantrel video.mp4"},
      {media("/", "  ", "video/mp4"), "Vantrel video.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::ubuntuTouchVideoFileName(c.m), c.name) << c.m.url;
}

// Slashes stay as they are, while a space becomes %20 and # becomes %23; a bare # would start a
// fragment and cut the path short.
TEST(VideoHandoffRules, TheDispatcherGetsAVideoUriOfTheEncodedPath) {
  EXPECT_EQ(vantrel::ubuntuTouchVideoUri("/home/phablet/Videos/Vantrel/clip-7.mp4"), "video:/home/phablet/Videos/Vantrel/clip-7.mp4");
  EXPECT_EQ(vantrel::ubuntuTouchVideoUri("/home/p/Videos/Vantrel/Holiday_ day #1.mp4"),
            "video:/home/p/Videos/Vantrel/Holiday_%20day%20%231.mp4");
}

}  // namespace
