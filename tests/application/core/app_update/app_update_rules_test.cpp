// The self-update's pure rules: the release record as the manifests give it, the snapshot's
// derived values, the texts of sizes, time left and errors, the change-line groups, the origin
// rule, the range header, and the updater's command line and launcher.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/core/app_update/app_update_format.h"
#include "application/core/app_update/app_update_service.h"
#include "application/core/app_update/update_files.h"
#include "application/core/app_update/updater_launch.h"

using namespace vantrel;
using nlohmann::json;

// A manifest is loose JSON, so the test pins which values are converted, which fall back to a
// default and which are refused.
TEST(AppUpdateRules, ReleaseRecordsReadTheManifestTypesAndRefuseOthers) {
  // Each odd value here has its own outcome: the fraction in 20803.9 is cut off, not rounded up to
  // 20804, the digest is lowered so later comparisons see one case, the number 7 in the change
  // list becomes text, and a null date is accepted.
  const auto r = RemoteReleaseInfo::fromJson({{"buildNumber", 20803.9}, {"label", "v2.8.3-261220"},
                                              {"file", "vantrel-v2.8.3-linux.tar.gz"}, {"sizeBytes", 3147324},
                                              {"sha256", "ABCDEF"}, {"changelog", {"[feature] X", 7}},
                                              {"version", "2.8.3"}, {"publishedAt", nullptr}});
  EXPECT_EQ(r.buildNumber, 20803);
  EXPECT_EQ(r.sha256, "abcdef");
  EXPECT_EQ(r.changelog, (std::vector<std::string>{"[feature] X", "7"}));
  EXPECT_TRUE(r.usable());
  EXPECT_EQ(r.downloadUrl("https://s/downloads/"), "https://s/downloads/vantrel-v2.8.3-linux.tar.gz");

  // A change list given as a plain string counts as no list, and absent fields become 0 or empty.
  // Such a record can still be read, but `usable()` turns it down.
  const auto bare = RemoteReleaseInfo::fromJson({{"changelog", "one line"}});
  EXPECT_EQ(bare.buildNumber, 0);
  EXPECT_EQ(bare.file, "");
  EXPECT_TRUE(bare.changelog.empty());
  EXPECT_FALSE(bare.usable());
  // A wrong type in these two fields throws instead of being converted, so a build number in
  // quotes is not read as 20803.
  EXPECT_THROW(RemoteReleaseInfo::fromJson({{"buildNumber", "20803"}}), std::invalid_argument);
  EXPECT_THROW(RemoteReleaseInfo::fromJson({{"file", 3}}), std::invalid_argument);

  // The file name must be a single plain name: separators of either kind and the two dot names are
  // refused. The build number is valid here, so a zero one cannot be the cause.
  for (const char* bad : {"../x.tar.gz", "a/b.tar.gz", "a\\b", ".", ".."}) {
    RemoteReleaseInfo e;
    e.buildNumber = 20803;
    e.file = bad;
    EXPECT_FALSE(e.usable()) << bad;
  }
  // The name is escaped as one path segment. Left as they are, the slash would add a folder level
  // and the question mark would start a query.
  RemoteReleaseInfo spaced;
  spaced.file = "a b/c?.tgz";
  EXPECT_EQ(spaced.downloadUrl("https://s/downloads/"), "https://s/downloads/a%20b%2Fc%3F.tgz");
}

TEST(AppUpdateRules, TheHomeCardShowsByPhaseAndASkipSilencesEveryBuildUpToIt) {
  AppUpdateSnapshot s;
  RemoteReleaseInfo r;
  r.buildNumber = 20803;
  // With build 20803 on offer, skipping 20803 or 20804 hides the card, while skipping 20802 leaves
  // it showing. Without a remote build the skip has nothing to cover, and once a download is
  // running or done the skip no longer counts.
  struct Case {
    AppUpdatePhase phase;
    bool remote;
    std::int64_t skipped;
    bool shown;
  } cases[] = {
      {AppUpdatePhase::updateAvailable, true, 20803, false}, {AppUpdatePhase::updateAvailable, true, 20804, false},
      {AppUpdatePhase::updateAvailable, true, 20802, true},  {AppUpdatePhase::updateAvailable, false, 20803, true},
      {AppUpdatePhase::downloading, true, 20803, true},      {AppUpdatePhase::downloadComplete, true, 0, true},
      {AppUpdatePhase::upToDate, true, 0, false},            {AppUpdatePhase::error, true, 0, false},
      {AppUpdatePhase::checking, true, 0, false},            {AppUpdatePhase::idle, false, 0, false},
  };
  for (const auto& c : cases) {
    // Every row copies the same empty snapshot, so leaving `remote` unset means no remote build,
    // and no row inherits from the one before.
    AppUpdateSnapshot::Changes ch{.phase = c.phase, .skippedBuildNumber = c.skipped};
    if (c.remote) ch.remote = r;
    const auto snap = s.copyWith(ch);
    EXPECT_EQ(snap.showHomeCard(), c.shown) << static_cast<int>(c.phase) << " skipped " << c.skipped;
    EXPECT_EQ(snap.showHomeUpdateBanner(UpdatePlatform::android), false);
    EXPECT_EQ(snap.showHomeUpdateBanner(UpdatePlatform::linux), c.shown);
  }
  // A clear flag wins over a value given with it; progress is clamped.
  const auto cleared = s.copyWith({.remote = r, .errorMessage = std::string("x"), .clearError = true, .clearRemote = true});
  EXPECT_FALSE(cleared.remote);
  EXPECT_FALSE(cleared.errorMessage);
  // An unknown total of 0 gives no progress instead of a division by zero.
  EXPECT_EQ(s.copyWith({.bytesReceived = 30, .totalBytes = 0}).progress(), 0);
  EXPECT_EQ(s.copyWith({.bytesReceived = 300, .totalBytes = 100}).progress(), 1);
  // 305 of 1000 is 30.5 %, which rounds up to 31.
  EXPECT_EQ(progressPercent(s.copyWith({.bytesReceived = 305, .totalBytes = 1000})), 31);
}

TEST(AppUpdateRules, SizesAndTimeLeftReadAsTheScreensShowThem) {
  // The unit is chosen from the byte count before rounding, so 1048575, one byte short of a
  // megabyte, reads as 1024 KB and not 1.0 MB.
  const std::pair<std::int64_t, const char*> sizes[] = {{512, "512 B"},       {1023, "1023 B"},     {1024, "1 KB"},
                                                        {17 * 1024, "17 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"},
                                                        {12897485, "12.3 MB"}, {1073741824, "1.00 GB"},
                                                        {1610612736, "1.50 GB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatByteSize(bytes), text) << bytes;
  // The progress form pads on the left to nine characters, which keeps a running figure from
  // shifting. 1536 / 1024 gives 1.50 with two spaces in front; 1024.00 KB is the case that
  // outgrows the width.
  const std::pair<std::int64_t, const char*> progress[] = {
      {0, "      0 B"}, {1536, "  1.50 KB"}, {52428800, " 50.00 MB"}, {1048575, "1024.00 KB"}, {1073741824, "  1.00 GB"}};
  for (const auto& [bytes, text] : progress) EXPECT_EQ(formatByteSizeProgress(bytes), text) << bytes;
  using std::chrono::seconds;
  // Seconds are dropped from one hour on: 185 s is 3 x 60 + 5, so 3m 5s, but 4320 s is 3600 + 720,
  // so 1h 12m. No estimate shows as a dash.
  const std::pair<std::optional<seconds>, const char*> etas[] = {{std::nullopt, "\u2014"}, {seconds(42), "42s"},
                                                                  {seconds(59), "59s"},     {seconds(60), "1m 0s"},
                                                                  {seconds(185), "3m 5s"},  {seconds(3599), "59m 59s"},
                                                                  {seconds(3600), "1h 0m"}, {seconds(4320), "1h 12m"}};
  for (const auto& [eta, text] : etas) EXPECT_EQ(formatEta(eta), text);
}

TEST(AppUpdateRules, ErrorTextsMapToTheirSentenceInRowOrder) {
  // Several raw texts fit more than one rule, so order matters: the reset row also says "timed
  // out" and must still read as an interruption. The bracketed kind alone does not decide either,
  // since a refused connection has the same one as the reset. Blank text counts as no text, and an
  // unmatched one gets the general sentence.
  const std::pair<std::optional<std::string>, const char*> rows[] = {
      {std::nullopt, "Something went wrong. Tap Download to try again."},
      {"  ", "Something went wrong. Tap Download to try again."},
      {"previous_build_not_found", "Previous version is no longer available on the server."},
      {"RequestFailure [connectionError]: Connection reset Error: x timed out",
       "Download was interrupted. Check your connection and tap Download to try again."},
      {"write failed: ENOSPC", "Not enough storage space to save the update."},
      {"Checksum mismatch", "Downloaded file failed verification. Tap Download to try again."},
      {"RequestFailure [receiveTimeout]: Receiving the response timed out after 1800000 ms",
       "Download timed out. Try again \u2014 Wi\u2011Fi works best for large updates."},
      {"RequestFailure [connectionError]: Connection refused",
       "Can't reach the download server. Check your connection and try again."},
      {"RequestFailure [badResponse]: The server answered 404 Not Found",
       "This update is no longer available on the server."},
      {"RequestFailure [unknown]: The server's answer could not be read",
       "Download was interrupted. Check your connection and tap Download to try again."},
      {"Download incomplete (1000000 / 3147324 bytes)", "Something went wrong. Tap Download to try again."},
  };
  for (const auto& [raw, text] : rows) EXPECT_EQ(formatAppUpdateErrorMessage(false, raw), text) << raw.value_or("none");
  // The first argument selects the Hungarian sentences.
  EXPECT_EQ(formatAppUpdateErrorMessage(true, "Checksum mismatch"),
            "A letöltött fájl ellenőrzése sikertelen. Koppints a Letöltés gombra és próbáld újra.");
}

TEST(AppUpdateRules, ChangeLinesGroupByTagInTheFixedOrder) {
  // Tags match in any case but need a space after the bracket, so "[bugfix]Crash fixed" is kept
  // whole under other. Blank lines vanish.
  const auto groups = parseChangelogGroups({"[Feature] Dark mode", "[bugfix]Crash fixed", "  Faster start ", "",
                                            "[IMPROVEMENT]   Smaller", "[bugfix] Real fix"});
  // An assertion that stops the test, because the lines below index all four groups.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0], (ChangelogGroup{ChangelogCategory::feature, {"Dark mode"}}));
  EXPECT_EQ(groups[1], (ChangelogGroup{ChangelogCategory::improvement, {"Smaller"}}));
  EXPECT_EQ(groups[2], (ChangelogGroup{ChangelogCategory::bugfix, {"Real fix"}}));
  EXPECT_EQ(groups[3], (ChangelogGroup{ChangelogCategory::other, {"[bugfix]Crash fixed", "Faster start"}}));
  EXPECT_TRUE(parseChangelogGroups({" ", ""}).empty());
}

TEST(AppUpdateRules, UpdatesComeOverHttpsOrFromThisMachineOnly) {
  for (const char* ok : {"https://chat.example/downloads/", "http://127.0.0.1:8787/downloads/", "http://localhost/x",
                         "http://[::1]:9/downloads/", "http://127.8.0.1/"})
    EXPECT_TRUE(isAllowedUpdateOrigin(ok)) << ok;
  for (const char* bad : {"http://chat.example/downloads/", "http://10.0.0.2/", "ftp://127.0.0.1/", "file:///tmp/x",
                          "http://127.0.0.1.example.com/", "not a url"})
    EXPECT_FALSE(isAllowedUpdateOrigin(bad)) << bad;
}

TEST(AppUpdateRules, ContentRangeGivesTheTotalAndBuildNumbersComeFromFileNames) {
  EXPECT_EQ(contentRangeTotal("bytes 100-199/3147324"), 3147324);
  EXPECT_EQ(contentRangeTotal("BYTES */500"), 500);
  // A star means the server does not know the total, which reads as 0, the same as a missing
  // header.
  EXPECT_EQ(contentRangeTotal("bytes 0-9/*"), 0);
  EXPECT_EQ(contentRangeTotal(""), 0);
  // The version packs as major x 10000 + minor x 100 + patch: 2.8.3 gives 20000 + 800 + 3 = 20803.
  EXPECT_EQ(update_files::buildNumberOfFileName("app-v2.8.3-linux.tar.gz"), 20803);
  // The first version in the name wins; the second one would give 90909.
  EXPECT_EQ(update_files::buildNumberOfFileName("app-v2.10.1-v9.9.9.tgz"), 21001);
  EXPECT_EQ(update_files::buildNumberOfFileName("notes.txt"), std::nullopt);
}

TEST(AppUpdateRules, SameBuildIsAnUpdateOnlyWhenTheInstalledDigestDiffers) {
  RemoteReleaseInfo r;
  r.buildNumber = 20802;
  r.sha256 = std::string(64, 'a');
  EXPECT_TRUE(AppUpdateService::isRemoteArtifactUpdate(false, 20801, std::nullopt, r));
  EXPECT_FALSE(AppUpdateService::isRemoteArtifactUpdate(true, 20803, std::nullopt, r));
  // From here to the end the build numbers are equal, so the digests and the first argument
  // decide.
  EXPECT_FALSE(AppUpdateService::isRemoteArtifactUpdate(false, 20802, std::nullopt, r));
  EXPECT_TRUE(AppUpdateService::isRemoteArtifactUpdate(true, 20802, std::string(" "), r));
  EXPECT_TRUE(AppUpdateService::isRemoteArtifactUpdate(false, 20802, std::string(64, 'B'), r));
  // The installed digest is trimmed and compared without regard to case, so stray whitespace or
  // capitals do not offer the same build again.
  EXPECT_FALSE(AppUpdateService::isRemoteArtifactUpdate(false, 20802, " " + std::string(64, 'A') + "\n", r));
  r.sha256.clear();
  // Without a remote digest there is nothing to compare, so an equal build is no update even with
  // the first argument true.
  EXPECT_FALSE(AppUpdateService::isRemoteArtifactUpdate(true, 20802, std::string(64, 'b'), r));
}

TEST(AppUpdateRules, TheDetachedLauncherQuotesEveryWordAndClosesEveryStream) {
  const auto args = updaterArguments(41, "/u/a.tgz", "/opt/it's", "");
  EXPECT_EQ(args, (std::vector<std::string>{"--pid", "41", "--archive", "/u/a.tgz", "--target", "/opt/it's", "--exe",
                                            "vantrel", "--release-sha256", ""}));
  // A single quote cannot be escaped inside single quotes, so the text closes the quote, adds an
  // escaped one and opens again.
  EXPECT_EQ(shellQuoted("it's"), "'it'\\''s'");
  std::vector<std::string> command{"/bin/bash", "/p/s.sh"};
  command.insert(command.end(), args.begin(), args.end());
  // The ampersand lets the launcher return at once, and nohup with setsid keeps the child running
  // after its parent is gone. The empty digest must stay as a quoted empty word, or
  // `--release-sha256` would lose its value.
  EXPECT_EQ(detachedLauncherScript(command, "/usr/bin/setsid"),
            "#!/bin/bash\nnohup /usr/bin/setsid '/bin/bash' '/p/s.sh' '--pid' '41' '--archive' '/u/a.tgz' '--target' "
            "'/opt/it'\\''s' '--exe' 'vantrel' '--release-sha256' '' </dev/null >/dev/null 2>&1 &\n");
  // With no setsid path the word is left out and nohup starts the command directly.
  EXPECT_EQ(detachedLauncherScript({"a"}, ""), "#!/bin/bash\nnohup 'a' </dev/null >/dev/null 2>&1 &\n");
  // Carriage returns go even without a newline after them; one left on a script's first line would
  // become part of the interpreter's name.
  EXPECT_EQ(update_files::withoutCarriageReturns("a\r\nb\r"), "a\nb");
}
