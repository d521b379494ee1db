// The texts of the upload views, in both languages: row status lines, the composer bar's honest
// labels, the badge's counter, phase words and ring, and which job a pending bubble belongs to.
#include <gtest/gtest.h>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/l10n/app_localizations_en.h"
#include "application/l10n/app_localizations_hu.h"
#include "application/widgets/upload/composer_upload_bar.h"
#include "application/widgets/upload/upload_status_texts.h"

namespace vantrel {
namespace {

// Without a progress the job's share is unknown, which the texts treat differently from a known 0.
// The id is the same for all jobs made here, so this helper does not suit tests that look jobs up.
MediaUploadJobState job(MediaUploadPhase phase, MediaUploadKind kind, std::optional<double> progress = std::nullopt) {
  MediaUploadJobState j;
  j.id = "j";
  j.phase = phase;
  j.kind = kind;
  j.progress = progress;
  return j;
}

TEST(UploadStatusTexts, RowStatusLines) {
  AppLocalizationsEn en;
  AppLocalizationsHu hu;
  using P = MediaUploadPhase;
  using K = MediaUploadKind;
  // An upload with no known progress reads as waiting, and 0.5 becomes 50%. Preparing a video is
  // named, while preparing an image shows the bare percentage. Finishing drops the percentage even
  // at 1.0.
  struct Case {
    MediaUploadJobState j;
    std::string english, hungarian;
  } cases[] = {
      {job(P::queued, K::image), "Waiting…", "Várakozás…"},
      {job(P::preparing, K::video), "Preparing video…", "Videó előkészítése…"},
      {job(P::preparing, K::video, 0.25), "Preparing video… 25%", "Videó előkészítése… 25%"},
      {job(P::preparing, K::image, 0.4), "40%", "40%"},
      {job(P::uploading, K::file), "Waiting…", "Várakozás…"},
      {job(P::uploading, K::file, 0.5), "Uploading… 50%", "Feltöltés… 50%"},
      {job(P::finalizing, K::audio, 1.0), "Finishing…", "Befejezés…"},
      {job(P::failed, K::audio, 0.7), "70%", "70%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mediaUploadRowStatusText(en, c.j), c.english);
    EXPECT_EQ(mediaUploadRowStatusText(hu, c.j), c.hungarian);
  }
  auto fast = job(P::uploading, K::video);
  // The speed is added behind whatever status there is, even a waiting one. Units step by 1024, so
  // 2048 bytes a second make 2 kB/s.
  fast.bytesPerSecond = 2048;
  EXPECT_EQ(mediaUploadRowStatusText(en, fast), "Waiting… · 2 kB/s");
}

TEST(UploadStatusTexts, BarLabelsSayWhatHappensAndWhere) {
  AppLocalizationsEn en;
  AppLocalizationsHu hu;
  using P = MediaUploadPhase;
  using K = MediaUploadKind;
  // The third argument is a fallback text. It comes back only for the upload without progress
  // below; the "x" in other calls would show up if it were used wrongly.
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::preparing, K::image), "Uploading…"), "Preparing image…");
  EXPECT_EQ(mediaUploadBarLabel(hu, job(P::preparing, K::image, 0.3), "x"), "Kép előkészítése… 30%");
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::preparing, K::video, 0.3), "x"), "Preparing video… 30%");
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::preparing, K::file), "x"), "Preparing…");
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::finalizing, K::file, 1.0), "x"), "Finishing…");
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::uploading, K::file), "Uploading…"), "Uploading…");
  EXPECT_EQ(mediaUploadBarLabel(en, job(P::uploading, K::file, 0.42), "x", 2, 3), "Uploading 2/3 — 42%");
  // The position is capped at the total, so file 5 of 3 reads 3/3.
  EXPECT_EQ(mediaUploadBarLabel(hu, job(P::uploading, K::file, 0.42), "x", 5, 3), "Feltöltés 3/3 — 42%");
}

TEST(UploadStatusTexts, BadgeCounterPhaseAndRing) {
  using P = MediaUploadPhase;
  using K = MediaUploadKind;
  const MediaUploadJobList queuedOnly = {job(P::queued, K::image), job(P::queued, K::image)};
  EXPECT_EQ(badgePhaseSubline(queuedOnly, badgeCollapsedProgress(queuedOnly)), "Wait");
  // The arguments are the finished and the active jobs. The total is their sum and the current one
  // is the job after the finished: 0 and 2 give 1/2, 1 and 1 give 2/2. With no jobs it stays at
  // 0/0.
  EXPECT_EQ(badgeCounter(0, queuedOnly.size()), "1/2");
  EXPECT_EQ(badgeCounter(1, 1), "2/2");
  EXPECT_EQ(badgeCounter(0, 0), "0/0");
  EXPECT_EQ(badgeRingStyle(queuedOnly), BadgeRingStyle::idle);
  EXPECT_EQ(badgeRingStyle({job(P::preparing, K::video, 0.3)}), BadgeRingStyle::preparingVideo);
  // Same phase and progress as the line above: the kind alone decides, and an image leaves the
  // ring idle.
  EXPECT_EQ(badgeRingStyle({job(P::preparing, K::image, 0.3)}), BadgeRingStyle::idle);
  EXPECT_EQ(badgePhaseSubline({job(P::preparing, K::video, 0.3)}, 0.3), "Prep 30%");
  auto up = job(P::uploading, K::video, 0.5);
  EXPECT_EQ(badgePhaseSubline({up}, 0.5), "Up 50%");
  up.bytesTotal = 2048;
  up.bytesPerSecond = 1500;
  // With a total and a speed known, amounts replace the percentage: half of 2048 bytes is 1 of 2
  // kB. The speed of 1500 bytes is about 1.46 kB and shows as 1.
  EXPECT_EQ(badgePhaseSubline({up}, 0.5), "1/2kB");
  EXPECT_EQ(badgeSpeedLine({up}), "1 kB/s");
  EXPECT_EQ(badgePhaseSubline({job(P::finalizing, K::video, 1.0)}, 1.0), "Finishing");
  // Progress is rounded to whole percents, 0.537 to 0.54.
  EXPECT_DOUBLE_EQ(badgeCollapsedProgress({job(P::uploading, K::file, 0.537)}), 0.54);
  EXPECT_DOUBLE_EQ(badgeCollapsedProgress({}), 0.0);
  EXPECT_EQ(panelCountChip(queuedOnly), "2");
  // The first number counts the jobs past the queue. When none has started, the chip shows the
  // total alone, as above.
  EXPECT_EQ(panelCountChip({job(P::uploading, K::file), job(P::queued, K::file), job(P::queued, K::file)}), "1/3");
}

TEST(UploadStatusTexts, PendingBubbleFindsItsJob) {
  auto chatJob = [](std::string id, std::string conv, std::string name, std::string path,
                    std::optional<std::string> outbox = std::nullopt) {
    MediaUploadJobState j;
    j.id = std::move(id);
    j.conversationId = std::move(conv);
    j.fileName = std::move(name);
    j.localPath = std::move(path);
    j.outboxId = std::move(outbox);
    j.phase = MediaUploadPhase::queued;
    return j;
  };
  Message m;
  // The message's id doubles as the outbox id by which a job can be linked to it.
  m.id = "temp_1";
  m.pending = true;
  m.media = MediaInfo{};
  m.media->url = "pending:temp_1";
  m.media->name = "b.jpg";
  // Job 2 matches by name despite its capitals. Job 3 matches by name and by outbox id but belongs
  // to another chat, so it must lose.
  const MediaUploadJobList jobs = {chatJob("1", "c", "a.jpg", "/x/a.jpg"), chatJob("2", "c", "B.JPG", "/x/b.jpg"),
                                   chatJob("3", "other", "b.jpg", "/y/b.jpg", "temp_1")};
  EXPECT_EQ(pendingMediaUploadJob("c", jobs, m)->id, "2");  // by file name, never the other chat's
  MediaUploadJobList linked = jobs;
  // Added last, behind job 2 that also matches by name, so the link has to win over both name and
  // order.
  linked.push_back(chatJob("4", "c", "b.jpg", "/z/b.jpg", "temp_1"));
  EXPECT_EQ(pendingMediaUploadJob("c", linked, m)->id, "4");  // the outbox link wins
  m.media->name = "zzz.jpg";
  EXPECT_EQ(pendingMediaUploadJob("c", jobs, m), std::nullopt);  // two unmatched jobs: none
  // With no link and no matching name, a job is taken only when it is the chat's single one; job 1
  // is called a.jpg and still fits.
  EXPECT_EQ(pendingMediaUploadJob("c", {jobs[0]}, m)->id, "1");  // the only job of the chat
  // A failed message gets no job, even where the line before found one.
  m.failed = true;
  EXPECT_EQ(pendingMediaUploadJob("c", {jobs[0]}, m), std::nullopt);
}

TEST(ComposerUploadBarGeometry, FillAndStub) {
  // The pair is the left edge and the width of the fill. At zero progress a stub of 12 px remains,
  // and a bar only 5 px wide caps that stub at 5. The last argument is the sweep's phase and has
  // no effect once progress is known, as 0.7 shows.
  EXPECT_EQ(ComposerUploadBar::fillGeometry(0.0, 300, 0), std::make_pair(0.0, 12.0));
  EXPECT_EQ(ComposerUploadBar::fillGeometry(1.0, 300, 0), std::make_pair(0.0, 300.0));
  EXPECT_EQ(ComposerUploadBar::fillGeometry(0.5, 300, 0.7), std::make_pair(0.0, 150.0));
  EXPECT_EQ(ComposerUploadBar::fillGeometry(0.5, 5, 0), std::make_pair(0.0, 5.0));
  // With progress unknown, a piece half as wide as the bar sweeps across: 150 px of 300, with its
  // left edge at 0.25 x 0.62 x 300 = 46.5. The edge is capped so that the piece stays inside the
  // bar.
  const auto [left, fill] = ComposerUploadBar::fillGeometry(std::nullopt, 300, 0.25);
  EXPECT_DOUBLE_EQ(fill, 0.5 * 300);
  EXPECT_DOUBLE_EQ(left, std::min(0.25 * 0.62 * 300, 300 - fill));
}

// The bar slides down from 35 % of its height above while it fades in from 15 % of the entry on.
TEST(ComposerUploadBarGeometry, EntrySlidesDownAndFadesInLate) {
  // For a 60 px bar the slide starts 21 px above. At 0.5 the fade has gone through 0.35 of its
  // 0.85, about 41 % of its time. An entry value of 1.5 gives the same as 1.
  struct Case {
    double enter, offset, opacity;
  } cases[] = {
      {0, -0.35 * 60, 0},
      {0.15, -0.35 * 60 * (1 - kEaseOutCubic(0.15)), 0},
      {0.5, -0.35 * 60 * (1 - kEaseOutCubic(0.5)), kEaseOut((0.5 - 0.15) / 0.85)},
      {1, 0, 1},
      {1.5, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ComposerUploadBar::entryOffset(c.enter, 60), c.offset, 1e-9) << c.enter;
    EXPECT_NEAR(ComposerUploadBar::entryOpacity(c.enter), c.opacity, 1e-9) << c.enter;
  }
  EXPECT_LT(ComposerUploadBar::entryOffset(0.5, 60), ComposerUploadBar::entryOffset(0.6, 60));
}

}  // namespace
}  // namespace vantrel
