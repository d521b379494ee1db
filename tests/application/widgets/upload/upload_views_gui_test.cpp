// The upload progress views under a real display, fed by the real queue: the chat panel with
// its rows (screenshot), the background-uploads section appearing and leaving, the composer bar's
// buttons, the pending bubble's pill and the chat badge opening and closing its panel.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/l10n/app_localizations.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "application/widgets/upload/chat_background_upload_badge.h"
#include "application/widgets/upload/chat_upload_queue_panel.h"
#include "application/widgets/upload/composer_upload_bar.h"
#include "application/widgets/upload/pending_media_send_overlay.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "platform/async/completer.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using namespace std::chrono_literals;
using testsupport::pumpUntilDone;
using testsupport::screenshot;

namespace {

// A job whose work waits for the test.
struct HeldWork {
  std::shared_ptr<platform::Completer<void>> done = std::make_shared<platform::Completer<void>>();
  UploadProgressFn progress;
  MediaUploadWork work() {
    return [this](platform::CancellationToken, UploadProgressFn p) {
      progress = p;
      return done->task();
    };
  }
};

class UploadViewsGuiTest : public testsupport::GuiTest {
 protected:
  MediaUploadQueueNotifier& queue() { return platform::state::notifierOf(container_, mediaUploadQueueProvider); }
  const MediaUploadJobList& jobs() { return container_.read(mediaUploadQueueProvider); }
  void publish() { clock_.advance(400ms); }
  std::string picture() {
    const auto path = dir_.path() / "beach.png";
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 200);
    pb->fill(0x3d8fd1ff);
    auto sand = Gdk::Pixbuf::create_subpixbuf(pb, 0, 130, 320, 70);
    sand->fill(0xe8c98aff);
    pb->save(path.string(), "png");
    return path.string();
  }
  testsupport::TempDir dir_;
};

MediaUploadJobState snapshot(std::string id, MediaUploadKind kind, MediaUploadPhase phase, std::string name,
                             std::optional<double> progress, std::string path = "/nope") {
  MediaUploadJobState j;
  j.id = std::move(id);
  j.kind = kind;
  j.phase = phase;
  j.fileName = std::move(name);
  j.localPath = std::move(path);
  j.progress = progress;
  j.conversationId = "c1";
  return j;
}

TEST_F(UploadViewsGuiTest, ChatPanelListsRowsAndCancelsByRow) {
  std::vector<std::string> cancelled;
  int cancelAll = 0;
  ChatUploadQueuePanel panel([&](const std::string& id) { cancelled.push_back(id); }, [&] { ++cancelAll; });
  auto image = snapshot("1", MediaUploadKind::image, MediaUploadPhase::uploading, "beach.png", 0.4, picture());
  image.bytesTotal = 3565158;
  image.bytesPerSecond = 1.6 * 1048576;
  const MediaUploadJobList list = {image,
                                   snapshot("2", MediaUploadKind::video, MediaUploadPhase::queued, "clip.mp4", {}),
                                   snapshot("3", MediaUploadKind::audio, MediaUploadPhase::preparing, "voice.m4a", 0.1),
                                   snapshot("4", MediaUploadKind::file, MediaUploadPhase::finalizing, "report.pdf", 1.0)};
  panel.setJobs(list);
  panel.set_size_request(380, 420);
  window_->add(panel);
  window_->set_default_size(400, 440);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(panel));
  EXPECT_EQ(panel.chipText(), "3/4");
  EXPECT_TRUE(panel.cancelAllShown());
  ASSERT_EQ(panel.rowCount(), 4u);
  EXPECT_EQ(panel.row("1")->thumb().shown(), "image");
  EXPECT_TRUE(panel.row("1")->thumb().showsByteBand());
  EXPECT_EQ(panel.row("1")->statusText(), "Uploading… 40% · 1.6 MB/s");
  EXPECT_EQ(panel.row("2")->thumb().shown(), "video-placeholder");  // no frame grabber here
  EXPECT_FALSE(panel.row("4")->thumb().showsByteBand());            // files never get the band
  screenshot(*window_, "upload_chat_panel", "upload");
  panel.row("3")->cancelButton().clicked();
  panel.cancelAllButton().clicked();
  EXPECT_EQ(cancelled, std::vector<std::string>{"3"});
  EXPECT_EQ(cancelAll, 1);
  panel.setJobs({list[1]});
  EXPECT_EQ(panel.chipText(), "1");
  EXPECT_FALSE(panel.cancelAllShown());
  EXPECT_EQ(panel.rowCount(), 1u);
}

TEST_F(UploadViewsGuiTest, BackgroundSectionShowsRunningJobsOnlyAndCancelsOne) {
  Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 0);
  BackgroundUploadsSection section(container_, BackgroundUploadsScope::chat, std::string("c1"));
  Gtk::Label below("conversation info");
  page.pack_start(section, Gtk::PACK_SHRINK);
  page.pack_start(below, Gtk::PACK_SHRINK);
  window_->add(page);
  window_->set_default_size(420, 300);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(page));
  EXPECT_FALSE(section.get_visible());  // nothing to list: no room taken
  HeldWork a, b, other;
  const auto idA = queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, a.work());
  const auto idB = queue().enqueue("c1", MediaUploadKind::file, "notes.txt", "/nope/notes.txt", std::nullopt, b.work());
  queue().enqueue("c2", MediaUploadKind::file, "elsewhere.txt", "/nope/x", std::nullopt, other.work());
  a.progress(MediaUploadPhase::uploading, 0.0, 4194304);
  a.progress(MediaUploadPhase::uploading, 0.62, std::nullopt);
  publish();
  ASSERT_TRUE(section.get_visible());
  EXPECT_EQ(section.rowCount(), 2u);
  EXPECT_EQ(section.titleText(), "Background uploads");
  EXPECT_EQ(section.row(idB)->statusText(), "Waiting…");
  ASSERT_TRUE(testsupport::pumpUntilPainted(section));
  screenshot(*window_, "upload_background_section", "upload");
  section.row(idB)->cancelButton().clicked();
  publish();
  EXPECT_EQ(section.rowCount(), 1u);
  EXPECT_EQ(section.row(idB), nullptr);
  a.done->complete();
  publish();
  EXPECT_FALSE(section.get_visible());
  queue().cancelActiveForConversation("c2");
  publish();
}

TEST_F(UploadViewsGuiTest, ComposerBarLabelAndButtons) {
  int cancels = 0, backgrounds = 0;
  ComposerUploadBar bar([&] { ++cancels; }, [&] { ++backgrounds; }, "Cancel", "Background");
  auto j = snapshot("1", MediaUploadKind::image, MediaUploadPhase::preparing, "beach.png", 0.2);
  bar.setProgress(j.progress, mediaUploadBarLabel(AppLocalizations::of(), j, "Uploading…"));
  window_->add(bar);
  window_->set_default_size(420, 80);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(bar));
  EXPECT_EQ(bar.labelText(), "Preparing image… 20%");
  bar.backgroundButton().clicked();
  bar.closeButton().clicked();
  EXPECT_EQ(backgrounds, 1);
  EXPECT_EQ(cancels, 1);
}

TEST_F(UploadViewsGuiTest, PendingPillFollowsItsJob) {
  Message m;
  m.id = "temp_9";
  m.pending = true;
  m.media = MediaInfo{};
  m.media->url = "pending:temp_9";
  m.media->name = "beach.png";
  PendingMediaSendOverlay pill(container_, m, "c1");
  window_->add(pill);
  window_->show_all();
  EXPECT_FALSE(pill.running());
  HeldWork w;
  MediaUploadEnqueueOptions o;
  o.outboxId = "temp_9";
  queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, w.work(), o);
  w.progress(MediaUploadPhase::uploading, 0.0, 1000);
  w.progress(MediaUploadPhase::uploading, 0.4, std::nullopt);
  publish();
  EXPECT_TRUE(pill.running());
  EXPECT_EQ(pill.percent(), 40);
  ASSERT_TRUE(testsupport::pumpUntilPainted(pill));
  m.failed = true;
  pill.setMessage(m);
  EXPECT_FALSE(pill.get_visible());
  w.done->complete();
  publish();
}

TEST_F(UploadViewsGuiTest, BadgeCountsOpensThePanelAndClosesWhenTheListEmpties) {
  ChatBackgroundUploadBadge badge(container_, "c1");
  window_->add(badge);
  window_->show_all();
  EXPECT_FALSE(badge.get_visible());
  HeldWork a, b;
  queue().enqueue("c1", MediaUploadKind::video, "clip.mp4", "/nope/clip.mp4", std::nullopt, a.work());
  queue().enqueue("c1", MediaUploadKind::image, "beach.png", "/nope/beach.png", std::nullopt, b.work());
  publish();
  ASSERT_TRUE(badge.get_visible());
  EXPECT_EQ(badge.counterText(), "1/2");
  EXPECT_EQ(badge.phaseText(), "Prep 0%");
  a.done->complete();
  publish();
  EXPECT_EQ(badge.counterText(), "2/2");
  badge.openPanel();
  EXPECT_TRUE(badge.expanded());
  EXPECT_EQ(badge.panel().rowCount(), 1u);
  queue().cancelActiveForConversation("c1");
  publish();
  ASSERT_TRUE(pumpUntilDone([&] { return !badge.expanded(); }));
  EXPECT_FALSE(badge.get_visible());
}

}  // namespace
