// The encrypted media views' rules: which view an item gets, the poster width, and the view file
// named for its type.
#include "application/widgets/media/e2e_decrypted_media.h"

#include <gtest/gtest.h>

#include "platform/async/async.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Builds an encrypted item with a fixed key and nonce, so the cases differ only in URL, thumbnail
// and type. The key text "a2V5" comes back at the end of the expected view keys.
MediaInfo item(const std::string& url, std::optional<std::string> thumb, std::optional<std::string> mime) {
  MediaInfo m;
  m.url = url;
  m.thumbUrl = std::move(thumb);
  m.mimeType = std::move(mime);
  m.fileKey = "a2V5";
  m.fileNonce = "bm9uY2U=";
  m.encryptedFile = true;
  return m;
}

TEST(E2eDecryptedMediaRules, TheViewIsChosenByKindAndCleartextThumbnail) {
  struct Case {
    const char* what;
    MediaInfo media;
    OfflineMediaKind kind;
    E2eMediaViewKind view;
    std::string key;
  };
  // Views that decrypt the item itself are keyed by its URL and file key, those showing a
  // cleartext thumbnail by the thumbnail's URL. The rows also fix the edges: ".ENC" counts as
  // encrypted in upper case, a video type outweighs the kind file, a file ignores its cleartext
  // thumbnail, and a thumbnail of blanks counts as none.
  const Case cases[] = {
      {"video with a JPEG poster", item("/f/v1", "/f/p1", "video/mp4"), OfflineMediaKind::video, E2eMediaViewKind::chatImage,
       "e2e-vt-/f/p1"},
      {"video with an encrypted poster", item("/f/v1", "/f/p1.ENC", "video/mp4"), OfflineMediaKind::video,
       E2eMediaViewKind::videoThumb, "e2e-v-/f/v1-a2V5"},
      {"video by its type only", item("/f/v2", std::nullopt, "video/webm"), OfflineMediaKind::file,
       E2eMediaViewKind::videoThumb, "e2e-v-/f/v2-a2V5"},
      {"image with a thumbnail", item("/f/i1", "/f/t1", "image/png"), OfflineMediaKind::image, E2eMediaViewKind::chatImage,
       "e2e-it-/f/t1"},
      {"file with a thumbnail", item("/f/i1", "/f/t1", "image/png"), OfflineMediaKind::file, E2eMediaViewKind::chatImage,
       "e2e-i-/f/i1-a2V5"},
      {"image without one", item("/f/i2", "   ", "image/jpeg"), OfflineMediaKind::image, E2eMediaViewKind::chatImage,
       "e2e-i-/f/i2-a2V5"},
  };
  for (const auto& c : cases) {
    const auto choice = chooseE2eMediaThumb(c.media, c.kind);
    EXPECT_EQ(choice.view, c.view) << c.what;
    EXPECT_EQ(choice.key, c.key) << c.what;
  }
  // A cleartext thumbnail is shown as a plain JPEG of the item's size.
  MediaInfo sized = item("/f/v1", "/f/p1", "video/mp4");
  // The size must carry over to the poster, while the key and the encrypted flag must not, since
  // the poster's bytes are plain.
  sized.width = 640;
  sized.height = 360;
  const auto poster = chooseE2eMediaThumb(sized, OfflineMediaKind::video).media;
  EXPECT_EQ(poster.url, "/f/p1");
  EXPECT_EQ(poster.mimeType, "image/jpeg");
  EXPECT_EQ(poster.width, 640);
  EXPECT_FALSE(poster.encryptedFile);
  EXPECT_FALSE(poster.fileKey);
  // With no type given, the URL's ending decides, in either case of letters, even against the kind
  // image.
  EXPECT_TRUE(e2eMediaIsVideo(item("/f/clip.MOV", std::nullopt, std::nullopt), OfflineMediaKind::image));
}

TEST(E2eDecryptedMediaRules, PosterWidthFollowsTheViewAndTheScreen) {
  // Width times scale, held between 128 and 720: 100 is raised to 128 and 400 * 2 = 800 is lowered
  // to 720. Without a scale 2 is used, so 150.4 gives 300.8, rounded to 301. With neither value
  // the width is 480.
  EXPECT_EQ(e2ePosterWidth(100, 1.0), 128);
  EXPECT_EQ(e2ePosterWidth(400, 2.0), 720);
  EXPECT_EQ(e2ePosterWidth(std::nullopt, std::nullopt), 480);
  EXPECT_EQ(e2ePosterWidth(150.4, std::nullopt), 301);
}

TEST(E2eDecryptedMediaRules, ViewFilesGetAnExtensionThatMatchesTheirType) {
  testsupport::TempDir dir;
  const auto write = [&](const std::string& name) {
    testsupport::writeFile(dir.path() / name, "payload of " + name);
    return dir.path() / name;
  };
  MediaInfo quicktime;
  quicktime.mimeType = "video/quicktime";
  const fs::path copy = platform::blockOn(e2eDecryptedFileWithExtension(write("dec_x.file"), quicktime));
  // The copy lies beside the source, and its name keeps the full old name, ending included,
  // between the prefix and the new extension.
  EXPECT_EQ(copy, dir.path() / "e2e_dec_x.file.mp4");
  EXPECT_EQ(testsupport::readFile(copy), "payload of dec_x.file");
  // The mask leaves the permission bits alone; they must be exactly read and write for the owner,
  // as the copy holds decrypted content.
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Made once: a second call finds it.
  testsupport::writeFile(dir.path() / "dec_x.file", "changed");
  // The source now has other content, so getting the old payload back proves that the existing
  // copy was reused and not written again.
  EXPECT_EQ(testsupport::readFile(platform::blockOn(e2eDecryptedFileWithExtension(dir.path() / "dec_x.file", quicktime))),
            "payload of dec_x.file");

  MediaInfo jpeg;
  jpeg.mimeType = "image/jpeg";
  // The ending already fits the type, compared without regard to case, so the source path itself
  // comes back and no copy is made.
  EXPECT_EQ(platform::blockOn(e2eDecryptedFileWithExtension(write("photo.JPG"), jpeg)), dir.path() / "photo.JPG");
  MediaInfo report;
  // Without a type, the extension is taken from the item's name.
  report.name = "report.pdf";
  EXPECT_EQ(platform::blockOn(e2eDecryptedFileWithExtension(write("report.pdf"), report)), dir.path() / "report.pdf");

  struct Ext {
    std::optional<std::string> mime, name;
    const char* ext;
  };
  // The type is matched without regard to case and comes before the name. Both video types map to
  // .mp4, and avif falls to .jpg. Without a type the name's last ending counts, so "notes.tar.gz"
  // gives .gz; a generic type with a name that has no ending gives .bin.
  for (const auto& c : std::vector<Ext>{{"video/webm", {}, ".mp4"},
                                        {"video/x-matroska", {}, ".mp4"},
                                        {"IMAGE/PNG", {}, ".png"},
                                        {"image/heif", {}, ".heic"},
                                        {"image/avif", {}, ".jpg"},
                                        {"application/pdf", {}, ".pdf"},
                                        {{}, "notes.tar.gz", ".gz"},
                                        {"application/octet-stream", "README", ".bin"}}) {
    MediaInfo m;
    m.mimeType = c.mime;
    m.name = c.name;
    EXPECT_EQ(e2eDecryptedFileExtension(m), c.ext) << c.mime.value_or("") << " " << c.name.value_or("");
  }
}

}  // namespace
}  // namespace vantrel
