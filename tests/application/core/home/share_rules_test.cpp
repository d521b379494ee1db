// The share road's pure rules: APK normalising, safe names, the share guard's timing, and the
// share-APK link and download naming.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "application/core/home/incoming_share.h"
#include "application/core/home/incoming_share_dispatch.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/media/media_file_types.h"
#include "application/core/home/share_apk_download.h"
#include "application/core/home/share_apk_link.h"
#include "platform/async/clock.h"

using namespace vantrel;

// Pins down the decisions an incoming share meets on its way into the app: an item is normalised,
// named and previewed, then given a route, and the upload waits for a usable network. APK links
// take a side road, from the token found in a text, through the hosts to ask, to the name of the
// downloaded file. Most tests walk a table of inputs and expected results. The sheet guard and the
// APK link hosts are process-wide state, so the tests that use them reset them. Real files are
// written only where a rule looks at the disk or at a file's first bytes.
TEST(ShareRules, ApkItemsAreNormalised) {
  auto item = [](const char* type, const char* name, const char* path, std::optional<std::string> mime) {
    IncomingShareFile f;
    f.type = type;
    f.name = name;
    f.path = path;
    f.mimeType = std::move(mime);
    return f;
  };
  // Any one sign of a package is enough: the name App.APK, the java-archive type on a file called
  // "build", or a path ending in .apk on an item that arrived as an image. A text item is left
  // alone even when its name ends in .apk, because its path holds the text itself.
  struct Case {
    IncomingShareFile in;
    const char* type;
    const char* name;
    std::optional<std::string> mime;
  } cases[] = {
      {item("text", "x.apk", "hello", std::nullopt), "text", "x.apk", std::nullopt},
      {item("file", "App.APK", "/tmp/App.APK", std::nullopt), "file", "App.APK", std::string(kApkMimeType)},
      {item("file", "build", "/tmp/build", std::string("application/java-archive")), "file", "build.apk",
       std::string(kApkMimeType)},
      {item("image", "", "/tmp/x.apk", std::nullopt), "file", "shared-app.apk", std::string(kApkMimeType)},
      {item("file", "notes.pdf", "/tmp/notes.pdf", std::string("application/pdf")), "file", "notes.pdf",
       std::string("application/pdf")},
  };
  for (const auto& c : cases) {
    const auto out = normalizeIncomingApkShare(c.in);
    EXPECT_EQ(out.type, c.type) << c.in.name;
    EXPECT_EQ(out.name, c.name) << c.in.name;
    EXPECT_EQ(out.mimeType, c.mime) << c.in.name;
    // The path is never rewritten, even where the name gains a suffix: "build" becomes "build.apk"
    // while the file stays at /tmp/build.
    EXPECT_EQ(out.path, c.in.path);
  }
}

TEST(ShareRules, TextOnlyBatches) {
  IncomingShareFile t{.path = "hi", .type = "text", .name = ""};
  IncomingShareFile a{.path = "album", .type = "galleryAlbum", .name = ""};
  IncomingShareFile f{.path = "/tmp/a.jpg", .type = "image", .name = "a.jpg"};
  // An empty batch does not count as text. A galleryAlbum item does, since its path carries a link
  // and not a file, and a single image turns the whole batch into one with files.
  EXPECT_FALSE(incomingShareIsTextOnly({}));
  EXPECT_TRUE(incomingShareIsTextOnly({t, a}));
  EXPECT_FALSE(incomingShareIsTextOnly({t, f}));
}

TEST(ShareRules, TheSheetNamesAnAlbumLinkByItsLabelAndShowsOtherTextAsItIs) {
  // The label comes from the link's title parameter: title=Summer gives "Summer gallery share to
  // chat", and a link without one gets the plain wording. Words around an album link, like "look",
  // are dropped. An ordinary web address is no album link, so its text comes back whole.
  struct Case {
    const char* text;
    const char* preview;
  } cases[] = {
      {"look https://vantrel.example/a/alb1?t=tok#k=AAAA", "Gallery share to chat"},
      {"https://vantrel.example/a/alb1?t=tok&title=Summer#k=AAAA", "Summer gallery share to chat"},
      {"vantrel://gallery-album?id=alb1&t=tok&k=AAAA", "Gallery share to chat"},
      {"just words, https://example.com/page", "just words, https://example.com/page"},
  };
  for (const auto& c : cases) {
    const IncomingShareFile item{.path = c.text, .type = "text", .name = ""};
    EXPECT_EQ(item.shareSheetPreview(), c.preview) << c.text;
  }
}

TEST(ShareRules, SafeNamesAndKinds) {
  // A run of unwanted characters becomes a single underscore: the space and bracket before the 1
  // give one, and the closing bracket gives another.
  EXPECT_EQ(shareSafeFileName("my photo (1).jpg"), "my_photo_1_.jpg");
  EXPECT_EQ(shareSafeFileName("ok-name_1.png"), "ok-name_1.png");
  // Each accented letter is two bytes in UTF-8 but still yields one underscore, because its bytes
  // form one run.
  EXPECT_EQ(shareSafeFileName("árvíztűrő.txt"), "_rv_zt_r_.txt");
  EXPECT_TRUE(isImagePath("a.JPG"));
  EXPECT_TRUE(isVideoPath("clip.MkV"));
  EXPECT_FALSE(isImagePath("clip.mp4"));
  EXPECT_TRUE(isAudioPath("voice.opus"));
  EXPECT_TRUE(isApkPath("App.Apk"));
  // The ending needs its dot; a file called just "apk" is no package.
  EXPECT_FALSE(isApkPath("apk"));
}

TEST(ShareRules, GuardDefersHeavyWorkUntilFourSecondsAfterTheLastClose) {
  // The guard's waits run on this fake clock, so the test steps through seconds without sleeping.
  platform::ScopedFakeClock clock;
  // The guard's state is static and outlives a test, so it is reset here and again at the end to
  // keep other tests from inheriting a wait.
  ShareRouteGuard::resetForTesting();
  EXPECT_FALSE(ShareRouteGuard::deferHeavyWork());
  ShareRouteGuard::sheetOpened();
  ShareRouteGuard::sheetOpened();
  EXPECT_TRUE(ShareRouteGuard::deferHeavyWork());
  ShareRouteGuard::sheetClosed();
  // Ten seconds is well past the four-second wait, but two sheets were opened and one closed, so
  // the wait has not begun.
  clock.advance(std::chrono::seconds(10));
  EXPECT_TRUE(ShareRouteGuard::deferHeavyWork()) << "one sheet is still open";
  ShareRouteGuard::sheetClosed();
  ShareRouteGuard::sheetClosed();  // never below zero
  EXPECT_EQ(ShareRouteGuard::openSheets(), 0);
  // 3900 ms after the last close work is still held back, and so is session restore. The next 100
  // ms reach exactly 4000 ms, where the wait is already over.
  clock.advance(std::chrono::milliseconds(3900));
  EXPECT_TRUE(ShareRouteGuard::deferHeavyWork());
  EXPECT_TRUE(incomingShareBlocksSessionRestore());
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(ShareRouteGuard::deferHeavyWork());
  // Clearing the resolving state starts a fresh four-second wait, even with no sheet open.
  ShareRouteGuard::clearResolving();
  EXPECT_TRUE(ShareRouteGuard::deferHeavyWork());
  clock.advance(std::chrono::seconds(4));
  EXPECT_FALSE(ShareRouteGuard::deferHeavyWork());
  ShareRouteGuard::resetForTesting();
}

// Gives each link test three known hosts and no remembered links. The state is cleared on both
// sides, so neither an earlier test nor a later one sees hosts or tokens from here.
class ShareApkLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    resetShareApkStateForTesting();
    setShareApkHostsForTesting(std::vector<std::string>{"builds-a.example", "Builds-B.example", "builds-c.example"});
  }
  void TearDown() override { resetShareApkStateForTesting(); }
};

TEST_F(ShareApkLinks, TokensAreReadFromLinksInText) {
  const std::string token24 = "abcdefghijklmnopqrstuvwx";
  // Length and alphabet both decide: 24 and 80 characters pass, 19 and 81 do not, and the token
  // with a dot fails although its 22 characters are within range. Scheme and host match in any
  // case, and the form with three slashes is read too. Another scheme or another target gives no
  // token, even when the token itself is well formed.
  struct Case {
    std::string text;
    std::optional<std::string> token;
  } cases[] = {
      {"see vantrel://share-apk?token=" + token24 + "&host=builds-b.example now", token24},
      {"VANTREL://SHARE-APK?token=" + token24, token24},
      {"vantrel:///share-apk?token=" + token24, token24},
      {"vantrel://share-apk?token=" + std::string(19, 'a'), std::nullopt},
      {"vantrel://share-apk?token=" + std::string(81, 'a'), std::nullopt},
      {"vantrel://share-apk?token=" + std::string(80, 'a'), std::string(80, 'a')},
      {"vantrel://share-apk?token=abcdefghij.klmnopqrstu", std::nullopt},
      {"vantrel://other?token=" + token24, std::nullopt},
      {"https://share-apk?token=" + token24, std::nullopt},
      {"", std::nullopt},
      {"just words", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseShareApkToken(c.text), c.token) << c.text;
}

TEST_F(ShareApkLinks, AnAllowedHostIsTriedFirstAndAnotherHostIsIgnored) {
  const std::string t1 = "AAAAAAAAAAAAAAAAAAAAAAAA";
  const std::string t2 = "BBBBBBBBBBBBBBBBBBBBBBBB";
  // Parsing has a side effect that the rest of the test relies on: it remembers the link's host
  // for that token. Hosts are compared without regard to case, so BUILDS-C matches builds-c.
  ASSERT_TRUE(parseShareApkToken("vantrel://share-apk?token=" + t1 + "&host=BUILDS-C.example"));
  // A host outside the list costs the link only its host; the token is still returned.
  ASSERT_TRUE(parseShareApkToken("vantrel://share-apk?token=" + t2 + "&host=evil.example"));
  EXPECT_EQ(rememberedShareApkOrigin(t1), "https://builds-c.example");
  EXPECT_EQ(rememberedShareApkOrigin(t2), std::nullopt);
  // The remembered origin moves to the front and the others keep their configured order, so c, a,
  // b, with no origin listed twice.
  EXPECT_EQ(shareApkOrigins(rememberedShareApkOrigin(t1)),
            (std::vector<std::string>{"https://builds-c.example", "https://builds-a.example", "https://builds-b.example"}));
  // An origin that matches no configured host is dropped, not added at the end, which leaves the
  // plain order a, b, c.
  EXPECT_EQ(shareApkOrigins(std::string("https://evil.example")),
            (std::vector<std::string>{"https://builds-a.example", "https://builds-b.example", "https://builds-c.example"}));
  setShareApkHostsForTesting(std::vector<std::string>{});
  EXPECT_TRUE(shareApkOrigins(std::nullopt).empty()) << "no hosts configured: no origin at all";
}

TEST_F(ShareApkLinks, SplittingABatch) {
  const std::string link = "vantrel://share-apk?token=CCCCCCCCCCCCCCCCCCCCCCCC";
  IncomingShareFile text{.path = link, .type = "text", .name = ""};
  IncomingShareFile plain{.path = "hello", .type = "text", .name = ""};
  IncomingShareFile pdf{.path = "/tmp/a.pdf", .type = "file", .name = "a.pdf"};
  // The same link is given twice but yields one token, so one package is not fetched twice. Items
  // that hold a link leave the file list, and the rest keep their order.
  const auto split = splitShareApkIncoming({text, pdf, text, plain});
  EXPECT_EQ(split.tokens, std::vector<std::string>{"CCCCCCCCCCCCCCCCCCCCCCCC"});
  ASSERT_EQ(split.files.size(), 2u);
  EXPECT_EQ(split.files[0].name, "a.pdf");
  EXPECT_EQ(split.files[1].path, "hello");
}

TEST_F(ShareApkLinks, DownloadNaming) {
  // The extended form is percent-decoded, so %20 becomes a space. Of the plain form only a quoted
  // value is read; a bare filename=x.apk counts as no name.
  EXPECT_EQ(filenameFromContentDisposition("attachment; filename*=UTF-8''My%20App.apk"), "My App.apk");
  EXPECT_EQ(filenameFromContentDisposition("attachment; filename=\"x.apk\""), "x.apk");
  EXPECT_EQ(filenameFromContentDisposition("attachment; filename=x.apk"), std::nullopt);
  EXPECT_EQ(filenameFromContentDisposition(""), std::nullopt);
  // The name is cleaned first, then .apk is added if it is missing. Blank and empty names fall
  // back to app-release.apk.
  EXPECT_EQ(safeApkFileName("My App.apk"), "My_App.apk");
  EXPECT_EQ(safeApkFileName("release"), "release.apk");
  EXPECT_EQ(safeApkFileName("   "), "app-release.apk");
  EXPECT_EQ(safeApkFileName(""), "app-release.apk");
  // Slashes turn into underscores, so the result is a single path component. The upper-case .APK
  // already counts as the ending, and no second one is added.
  EXPECT_EQ(safeApkFileName("../../etc/x.APK"), ".._.._etc_x.APK");

  // Status, type and size must all fit: SVG is refused whatever its size, 20 bytes are too few and
  // 32 are enough. An empty content type does not rule an icon out.
  EXPECT_FALSE(shareIconUsable(200, "image/svg+xml", 100));
  EXPECT_FALSE(shareIconUsable(200, "image/png", 20));
  EXPECT_FALSE(shareIconUsable(404, "image/png", 100));
  EXPECT_TRUE(shareIconUsable(200, "", 32));
  // Without a content type the bytes decide: RIFF plus 8 more makes 12 and reads as webp, while 11
  // bytes fall back to png.
  EXPECT_EQ(shareIconExtension(std::string("RIFF") + std::string(8, 'x'), ""), "webp");
  EXPECT_EQ(shareIconExtension(std::string("RIFF") + std::string(7, 'x'), ""), "png");
  // A stated content type outweighs the bytes in both directions.
  EXPECT_EQ(shareIconExtension("whatever", "image/webp"), "webp");
  EXPECT_EQ(shareIconExtension("RIFFxxxxxxxxxx", "image/png"), "png");
}

TEST(ShareRules, BatchToastOnlyAfterTheLastItemAndOnlyWhenSomethingWasSent) {
  // done() takes whether one item was sent and answers true only on the call that completes the
  // count, provided at least one item was sent. With three items, sent, failed, sent gives true on
  // the third call, and a fourth call stays false.
  ShareBatchCounter all(3);
  EXPECT_FALSE(all.done(true));
  EXPECT_FALSE(all.done(false));
  EXPECT_TRUE(all.done(true));
  EXPECT_FALSE(all.done(true)) << "once";
  ShareBatchCounter none(2);
  EXPECT_FALSE(none.done(false));
  EXPECT_FALSE(none.done(false)) << "a send that answered false is not sent";
  ShareBatchCounter lastOnly(2);
  EXPECT_FALSE(lastOnly.done(false));
  EXPECT_TRUE(lastOnly.done(true));
}

namespace {

// The stream is a temporary, so the file is written and closed before the path is returned. The
// names are fixed, and a file left by an earlier run is overwritten.
std::string writeTemp(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// The name "x" has no ending, so type, path and token decide the route; the row that tests the
// name sets its own.
IncomingShareFile shared(const char* type, std::string path, std::optional<std::string> token = std::nullopt) {
  IncomingShareFile f;
  f.type = type;
  f.path = std::move(path);
  f.name = "x";
  f.shareApkToken = std::move(token);
  return f;
}

}  // namespace

TEST(ShareRules, DispatchRoutesAndPrivateCopies) {
  // Both files must really exist, because the rules look at the disk: this photo asks for a
  // private copy, while the missing video below does not.
  const std::string photo = writeTemp("share_rules_photo.jpg", "jpg");
  const std::string downloaded = writeTemp("share_apk_123.apk", "PK\x03\x04");
  const std::string token(24, 'a');
  const std::string album = "look: https://albums.example/a/al12?t=tok#k=abc_-1 ";
  // A non-empty token with an empty path or a missing file means the package must still be
  // resolved; once the file is there, the item goes to the outbox. An album needs a link that can
  // be opened, so blank text or a link without its key is skipped, while a plain text item keeps
  // its route even when empty.
  struct Case {
    IncomingShareFile item;
    ShareItemRoute route;
    bool privateCopy;
  } cases[] = {
      {shared("text", "hello"), ShareItemRoute::text, false},
      {shared("text", ""), ShareItemRoute::text, false},
      {shared("galleryAlbum", album), ShareItemRoute::album, false},
      {shared("galleryAlbum", "vantrel://gallery-album?id=al12&t=tok&k=abc"), ShareItemRoute::album, false},
      {shared("galleryAlbum", "   "), ShareItemRoute::skip, false},
      {shared("galleryAlbum", "https://albums.example/a/al12"), ShareItemRoute::skip, false},  // no key
      {shared("file", "", token), ShareItemRoute::resolvePackage, false},
      {shared("file", "/nowhere/gone.apk", token), ShareItemRoute::resolvePackage, false},
      {shared("file", downloaded, token), ShareItemRoute::outbox, false},
      {shared("file", downloaded), ShareItemRoute::outbox, false},  // already private
      {shared("file", "", std::string()), ShareItemRoute::uploadQueue, false},  // an empty token is none
      {shared("image", photo), ShareItemRoute::uploadQueue, true},
      {shared("video", "/nowhere/clip.mp4"), ShareItemRoute::uploadQueue, false},  // uploaded from where it is
      // Packages keep the outbox road; every other file goes through the upload queue.
      {shared("file", "/somewhere/tool.APK"), ShareItemRoute::outbox, false},
      {[] {
         // The name alone can mark a package: the path ends in .bin, yet tool.apk sends the item
         // to the outbox.
         auto f = shared("file", "/somewhere/download.bin");
         f.name = "tool.apk";
         return f;
       }(),
       ShareItemRoute::outbox, false},
      {shared("file", "/somewhere/notes.txt"), ShareItemRoute::uploadQueue, false},
      {shared("audio", "/somewhere/song.apk"), ShareItemRoute::uploadQueue, false},  // not a file item
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shareItemRouteFor(c.item), c.route) << c.item.type << " " << c.item.path;
    EXPECT_EQ(shareNeedsPrivateCopy(c.item), c.privateCopy) << c.item.type << " " << c.item.path;
  }
  // The number stands ahead of the cleaned name, so two copies of equally named files stay apart
  // when their numbers differ.
  EXPECT_EQ(shareMediaBankCopyName("my photo (1).jpg", 1700000000123456), "share_mb_1700000000123456_my_photo_1_.jpg");
  EXPECT_EQ(shareMediaBankCopyPath("../x.png", 7).parent_path(), UploadPrivateFiles::dir()) << "never a shared folder";
  std::filesystem::remove(photo);
  std::filesystem::remove(downloaded);
}

TEST(ShareRules, UploadsWaitForAUsableNetwork) {
  struct Case {
    // A link reported as missing counts only once it has been checked, as the first and third rows
    // show. Airplane mode or the offline flag blocks uploads even when a link is up.
    bool airplane, checked, link, offline, usable;
  } cases[] = {
      {false, false, false, false, true},  // not checked yet: assume a link
      {false, true, true, false, true},
      {false, true, false, false, false},
      {true, true, true, false, false},
      {false, true, true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shareUploadNetworkUsable(c.airplane, c.checked, c.link, c.offline), c.usable)
        << c.airplane << c.checked << c.link << c.offline;
}

TEST(ShareRules, ApkPreviewFromMetadataAndThePackageCheck) {
  const std::string token(30, 'k');
  // Blank values count as missing and others are trimmed: " Tool " becomes "Tool", and an artifact
  // name of two spaces gives the default file name. "release" gains its .apk ending here as well.
  struct Case {
    nlohmann::json meta;
    const char* name;
    std::optional<std::string> app, version;
  } cases[] = {
      {{{"artifactName", "Tool.apk"}, {"appName", " Tool "}, {"versionName", "1.2"}}, "Tool.apk", "Tool", "1.2"},
      {{{"artifactName", "release"}}, "release.apk", std::nullopt, std::nullopt},
      {{{"artifactName", "  "}, {"appName", "  "}}, "app-release.apk", std::nullopt, std::nullopt},
      {nlohmann::json::object(), "app-release.apk", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto item = sharedApkPreviewFromMeta(token, c.meta);
    EXPECT_EQ(item.name, c.name) << c.meta.dump();
    EXPECT_EQ(item.appName, c.app) << c.meta.dump();
    EXPECT_EQ(item.appVersion, c.version) << c.meta.dump();
    // Nothing has been downloaded yet. An empty path together with the token is what makes
    // shareItemRouteFor choose resolvePackage for such an item.
    EXPECT_TRUE(item.path.empty());
    EXPECT_EQ(item.type, "file");
    EXPECT_EQ(item.mimeType, std::optional<std::string>(kApkMimeType));
    EXPECT_EQ(item.shareApkToken, std::optional<std::string>(token));
  }
  EXPECT_EQ(std::string(ShareApkNotFound(token).what()), "ShareApkNotFound") << "the token never stands in the text";
  // The archive check reads content, not names. The explicit length 8 covers the four signature
  // bytes and "rest"; the 'r' is no hex digit, so it ends the \x04 escape.
  const std::string zip = writeTemp("share_rules_zip.apk", std::string("PK\x03\x04rest", 8));
  const std::string page = writeTemp("share_rules_page.apk", "<html>not found</html>");
  // Two bytes are the start of a signature but not a whole one, so the file is refused, just as a
  // missing file gives false and not an exception.
  const std::string tiny = writeTemp("share_rules_tiny.apk", "PK");
  EXPECT_TRUE(looksLikeApkArchive(zip));
  EXPECT_FALSE(looksLikeApkArchive(page));
  EXPECT_FALSE(looksLikeApkArchive(tiny));
  EXPECT_FALSE(looksLikeApkArchive("/nowhere/x.apk"));
  for (const auto& p : {zip, page, tiny}) std::filesystem::remove(p);
}
