// The file-type rules on paths and media records, the attachment card texts, and the header
// line of diagnostic captures.
#include "application/core/media/media_file_types.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_env.h"

namespace vantrel {
namespace {

// Builds a record with just the fields the type rules read; whatever is left out stays unset, so a
// test can show which field a rule relies on.
MediaInfo media(std::string url, std::optional<std::string> name = std::nullopt,
                std::optional<std::string> mime = std::nullopt, std::optional<std::string> appName = std::nullopt) {
  MediaInfo m;
  m.url = std::move(url);
  m.name = std::move(name);
  m.mimeType = std::move(mime);
  m.appName = std::move(appName);
  return m;
}

// Each path is put to all six tests, so a type that leaks into a second group fails as well. The
// near pairs matter most: webm is video while weba is audio.
TEST(MediaFileTypes, PathTests) {
  struct Case {
    const char* path;
    bool image, video, audio, text, apk, mdx;
  } cases[] = {
      {"clip.MOV", false, true, false, false, false, false},
      {"photo.JPEG", true, false, false, false, false, false},
      {"a.webm", false, true, false, false, false, false},
      {"a.weba", false, false, true, false, false, false},
      {"notes.YML", false, false, false, true, false, false},
      {"app.apk", false, false, false, false, true, false},
      {"cap.mdxd", false, false, false, false, false, true},
      {"cap.mdx", false, false, false, false, false, true},
      {"README", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isImagePath(c.path), c.image);
    EXPECT_EQ(isVideoPath(c.path), c.video);
    EXPECT_EQ(isAudioPath(c.path), c.audio);
    EXPECT_EQ(isTextPath(c.path), c.text);
    EXPECT_EQ(isApkPath(c.path), c.apk);
    EXPECT_EQ(isMdxPath(c.path), c.mdx);
  }
  // This test is narrower than isMdxPath, which accepts both capture extensions.
  EXPECT_TRUE(isMdxdPath("x.MDXD"));
  EXPECT_FALSE(isMdxdPath("x.mdx"));
}

// Three answers are possible: true for a video, false for a picture, and no value for a file that
// is neither. The accepted endings are a fixed set, so m4v and heif give no value. The path /t/jpg
// has no dot and therefore no ending.
TEST(MediaFileTypes, ClipboardFilesAreVideosPicturesOrNothingByTheirEnding) {
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
      {"/t/Clip.WebM", true}, {"/t/a.avi", true}, {"/t/a.wmv", true}, {"/t/a.MOV", true}, {"/t/a.mkv", true},
      {"/t/IMG.JPG", false}, {"/t/a.heic", false}, {"/t/a.bmp", false}, {"/t/a.gif", false},
      {"/t/notes.txt", std::nullopt}, {"/t/a.m4v", std::nullopt}, {"/t/a.heif", std::nullopt}, {"/t/jpg", std::nullopt}};
  for (const auto& [path, want] : cases) EXPECT_EQ(clipboardFileIsVideo(path), want) << path;
}

TEST(MediaFileTypes, RecordTests) {
  EXPECT_TRUE(isPdfMedia(media("/f/1", "report.PDF")));
  EXPECT_TRUE(isPdfMedia(media("/f/1", std::nullopt, "Application/PDF")));
  // For a PDF only the name and the MIME type count; the URL's ending is not enough. Audio and
  // EPUB records, by contrast, are recognised by their URL alone.
  EXPECT_FALSE(isPdfMedia(media("/f/report.pdf")));
  EXPECT_TRUE(isAudioMedia(media("/f/voice.m4a")));
  EXPECT_TRUE(isAudioMedia(media("/f/1", std::nullopt, "audio/ogg")));
  EXPECT_TRUE(isTextMedia(media("/f/1", std::nullopt, "application/json")));
  // Text follows the PDF rule here: a .txt at the end of the URL does not make a text record.
  EXPECT_FALSE(isTextMedia(media("/f/a.txt")));
  EXPECT_TRUE(isEpubMedia(media("/f/book.EPUB")));
  // A capture carries an appName too and is no package; an e-book neither.
  EXPECT_TRUE(isMdxMedia(media("/f/1", "x.mdx", std::nullopt, "Maps")));
  EXPECT_FALSE(isApkMedia(media("/f/1", "x.mdx", std::nullopt, "Maps")));
  EXPECT_FALSE(isApkMedia(media("/f/1", "b.epub", std::nullopt, "Maps")));
  // An app name makes a record a package even when its file name says nothing, unless that name is
  // a capture or an e-book as above. A blank app name does not count.
  EXPECT_TRUE(isApkMedia(media("/f/1", "thing", std::nullopt, "Maps")));
  EXPECT_TRUE(isApkMedia(media("/f/1", std::nullopt, "application/vnd.android.package-archive")));
  EXPECT_FALSE(isApkMedia(media("/f/1", "thing", std::nullopt, "  ")));
}

TEST(MediaFileTypes, DisplayTexts) {
  // Removing the extension would leave nothing here, so the name is kept whole.
  EXPECT_EQ(epubFallbackTitle(media("/f/1", ".epub")), ".epub");
  EXPECT_EQ(epubFallbackTitle(media("/f/book.EPUB")), "book");
  EXPECT_EQ(epubFallbackTitle(media("/f/blob")), "Book");
  EXPECT_EQ(epubFallbackTitle(media("")), "Book");
  // The name goes before the URL, and is trimmed before its extension is cut off.
  EXPECT_EQ(epubFallbackTitle(media("/f/1", " Dune.epub ")), "Dune");

  MediaInfo apk = media("/f/1", "tool.apk");
  EXPECT_EQ(apkDisplayVersion(apk), std::nullopt);
  apk.appVersion = "V2.1";
  // A v is put in front only if the version does not start with one in either case, so V2.1 stays
  // as it is and 2.1 becomes v2.1.
  EXPECT_EQ(apkDisplayVersion(apk), "V2.1");
  apk.appVersion = "2.1";
  EXPECT_EQ(apkDisplayVersion(apk), "v2.1");
  EXPECT_EQ(apkDisplayAppName(apk), "tool");
  EXPECT_EQ(apkDisplayAppName(media("/f/1")), "Android app");
  // A blank name counts as no name, so the caller gets no value instead of an empty line.
  EXPECT_EQ(apkDisplayFileName(media("/f/1", "  ")), std::nullopt);

  // A name in the voice message pattern is held back, while an ordinary file name is passed on
  // unchanged.
  EXPECT_EQ(audioAttachmentFileName(media("/f/1", "Voice Message 3.m4a")), std::nullopt);
  EXPECT_EQ(audioAttachmentFileName(media("/f/1", "song.mp3")), "song.mp3");

  // Blanks around the URL and the case of its scheme are ignored, but the server path must match
  // in exact case, so /API/media is not remote.
  EXPECT_TRUE(mdxLooksLikeRemoteMediaUrl("  HTTPS://x/y"));
  EXPECT_FALSE(mdxLooksLikeRemoteMediaUrl("pending:temp_1"));
  EXPECT_FALSE(mdxLooksLikeRemoteMediaUrl("/API/media/file/1"));
  EXPECT_TRUE(mdxLooksLikeRemoteMediaUrl("/api/media/file/1"));
  // Without a name, the label comes from the MIME type or from the ending of the URL.
  EXPECT_EQ(mdxExtensionLabel(media("/f/1", std::nullopt, kMdxdMimeType)), ".mdxd");
  EXPECT_EQ(mdxExtensionLabel(media("/f/1.mdx")), ".mdx");
}

TEST(MediaFileTypes, CaptureNamesAndLabels) {
  EXPECT_EQ(mdxPackageHintFromFileName("com.example.app_20240131_5.mdx"), "com.example.app");
  // The folder and the query are cut off first, then the date and number at the end, and what is
  // left is the package.
  EXPECT_EQ(mdxPackageHintFromFileName("/x/com.example.app_20240131_5.MDXD?x=1"), "com.example.app");
  EXPECT_EQ(mdxPackageHintFromFileName("capture.mdx"), std::nullopt);
  // The label is the last dotted part, split at underscores and dashes with each word capitalised:
  // my_app-tool gives My App Tool. A generic word such as device, in any case, or an empty last
  // part gives no label.
  EXPECT_EQ(mdxFriendlyAppLabel("org.some.my_app-tool"), "My App Tool");
  EXPECT_EQ(mdxFriendlyAppLabel("DeViCe"), std::nullopt);
  EXPECT_EQ(mdxFriendlyAppLabel("one.brennic.vantrel"), "Vantrel");
  EXPECT_EQ(mdxFriendlyAppLabel("trailing."), std::nullopt);

  // A raw capture file name is passed over for the package's label.
  MediaInfo m = media("/f/1", "com.example.app_20240131_5.mdx", std::nullopt, "com.example.app_20240131_5.mdx");
  // The app name is itself a capture file name, so com.example.app is taken out of it and its last
  // part becomes App.
  EXPECT_EQ(mdxDisplayAppName(m, std::nullopt), "App");
  EXPECT_EQ(mdxDisplayAppName(media("/f/1"), std::nullopt), "Diagnostic capture");
  m.appVersion = "Acme · X1 ·  · Kitchen";
  // The version field of a capture carries the device details joined by middle dots; the blank
  // piece between two dots is dropped.
  EXPECT_EQ(mdxDisplayDeviceDetails(m, std::nullopt), (std::vector<std::string>{"Acme", "X1", "Kitchen"}));
}

TEST(MediaFileTypes, CaptureHeaderLine) {
  // An unknown magic is refused even though the line is valid JSON; a JSON array and plain text
  // are refused as well, without throwing.
  EXPECT_EQ(parseMdxChatMetaLine(R"({"magic":"MDX2","brand":"a"})"), std::nullopt);
  EXPECT_EQ(parseMdxChatMetaLine("not json"), std::nullopt);
  EXPECT_EQ(parseMdxChatMetaLine("[1]"), std::nullopt);
  auto meta = parseMdxChatMetaLine(R"({"magic":"MDXD1","manufacturer":" Acme ","device":"X1","packages":["com.foo.bar_baz"]})");
  ASSERT_TRUE(meta);
  // The header has no brand, so the trimmed manufacturer takes its place, and in the same way
  // device stands in for the missing model.
  EXPECT_EQ(meta->brand, "Acme");
  EXPECT_EQ(meta->model, "X1");
  // The label is worked out from the package name: bar_baz is the last part of com.foo.bar_baz and
  // becomes Bar Baz.
  EXPECT_EQ(meta->appLabel, "Bar Baz");
  EXPECT_EQ(meta->extension, ".mdxd");
  EXPECT_EQ(mdxDeviceLine(*meta), "Acme \u00B7 X1");
  EXPECT_EQ(mdxDisplayDeviceDetails(media("/f"), meta), (std::vector<std::string>{"Acme", "X1"}));
}

TEST(MediaFileTypes, StampReadsTheCaptureHeaderFromTheFile) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "com.foo.maps_20240101_1.mdx";
  // The header is the first line only; the body after the line break is there to show that it is
  // not parsed along with it.
  testsupport::writeFile(path, std::string(R"({"magic":"MDX1","brand":"Acme","model":"X1","deviceName":"Desk"})") +
                                   "\nbinary body");
  nlohmann::json m = {{"url", "/f/1"}};
  stampMdxChatMetadata(m, std::nullopt, path.string());
  EXPECT_EQ(m["mimeType"], kMdxMimeType);
  EXPECT_EQ(m["name"], path.string());
  // This header lists no packages, so the app name has to come from the file name: com.foo.maps
  // gives Maps.
  EXPECT_EQ(m["appName"], "Maps");
  EXPECT_EQ(m["appVersion"], "Acme \u00B7 X1 \u00B7 Desk");

  // A record that is no capture must come back unchanged, with no field added.
  nlohmann::json plain = {{"url", "/f/2"}, {"name", "photo.jpg"}};
  stampMdxChatMetadata(plain, std::nullopt, "/nowhere/photo.jpg");
  EXPECT_EQ(plain, (nlohmann::json{{"url", "/f/2"}, {"name", "photo.jpg"}}));
  // A file that cannot be opened gives no value, not an exception.
  EXPECT_EQ(peekMdxChatMetaFromFile((dir.path() / "missing.mdx").string()), std::nullopt);
}

}  // namespace
}  // namespace vantrel
