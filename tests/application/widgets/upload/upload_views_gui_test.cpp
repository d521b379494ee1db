// The upload progress views under a real display, fed by the real queue: the chat panel with
// its rows (screenshot), the background-uploads section appearing and leaving, the composer bar's
// buttons and its entry slide, the pending bubble's pill, and the chat badge: placed in its band,
// dragged, morphing into its panel on a tap and back on a scrim tap or when the list empties.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>

#include "application/l10n/app_localizations.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/upload/background_uploads_section.h"
#include "application/widgets/upload/chat_background_upload_badge.h"
#include "application/widgets/upload/chat_upload_queue_panel.h"
#include "application/widgets/upload/composer_upload_bar.h"
#include "application/widgets/upload/pending_media_send_overlay.h"
#include "application/widgets/upload/upload_badge_geometry.h"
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
  // The queue's work waits on this completer, so a job stays active until the test completes it or
  // cancels the job.
  std::shared_ptr<platform::Completer<void>> done = std::make_shared<platform::Completer<void>>();
  // Empty until the queue starts the work; calling it earlier throws. Tests that report progress
  // right after enqueue() rely on the first job starting within that call.
  UploadProgressFn progress;
  // The returned function keeps a pointer to this object, so it must stay in place and outlive its
  // job. That is why tests finish or cancel their jobs before they return. The cancellation token
  // is ignored.
  MediaUploadWork work() {
    return [this](platform::CancellationToken, UploadProgressFn p) {
      progress = p;
      return done->task();
    };
  }
};

class UploadViewsGuiTest : public testsupport::GuiTest {
 protected:
  // The same container is handed to the widgets, so what the test changes in the queue is what
  // they show.
  MediaUploadQueueNotifier& queue() { return platform::state::notifierOf(container_, mediaUploadQueueProvider); }
  const MediaUploadJobList& jobs() { return container_.read(mediaUploadQueueProvider); }
  // Moves the test clock on by 400 ms so that queue changes reach the views. Call it after
  // changing the queue and before checking a widget.
  void publish() { clock_.advance(400ms); }
  // A small real image for the thumbnails. Repeated calls within a test write the same file again
  // and return the same path.
  std::string picture() {
    const auto path = dir_.path() / "beach.png";
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 200);
    pb->fill(0x3d8fd1ff);
    // A sub-pixbuf shares its parent's pixels, so filling this one paints the lowest 70 rows of
    // the picture itself.
    auto sand = Gdk::Pixbuf::create_subpixbuf(pb, 0, 130, 320, 70);
    sand->fill(0xe8c98aff);
    pb->save(path.string(), "png");
    return path.string();
  }
  testsupport::TempDir dir_;
};

// A job state made by hand, without the queue. The default path names no real file, so a view has
// nothing to make a thumbnail from.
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
  // 1048576 bytes are one MB here, so the row's text below reads 1.6 MB/s.
  image.bytesPerSecond = 1.6 * 1048576;
  // One job in each of four phases. Three are past the queue, which gives the chip 3/4.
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
  // The two kinds of cancel have separate callbacks: the row reports its own id, and cancelling
  // all adds no ids to that list.
  panel.row("3")->cancelButton().clicked();
  panel.cancelAllButton().clicked();
  EXPECT_EQ(cancelled, std::vector<std::string>{"3"});
  EXPECT_EQ(cancelAll, 1);
  // With a single job left there is nothing to cancel together, so that button goes. The job is
  // still queued, so the chip shows the bare total.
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
  // The section keeps itself hidden even though show_all() has just run on the window.
  EXPECT_FALSE(section.get_visible());  // nothing to list: no room taken
  HeldWork a, b, other;
  const auto idA = queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, a.work());
  const auto idB = queue().enqueue("c1", MediaUploadKind::file, "notes.txt", "/nope/notes.txt", std::nullopt, b.work());
  // Belongs to another chat and must not show: the section is bound to c1 and lists two rows.
  queue().enqueue("c2", MediaUploadKind::file, "elsewhere.txt", "/nope/x", std::nullopt, other.work());
  // The first report carries the total in bytes; later ones can leave it out.
  a.progress(MediaUploadPhase::uploading, 0.0, 4194304);
  a.progress(MediaUploadPhase::uploading, 0.62, std::nullopt);
  publish();
  ASSERT_TRUE(section.get_visible());
  EXPECT_EQ(section.rowCount(), 2u);
  EXPECT_EQ(section.titleText(), "Background uploads");
  EXPECT_EQ(section.row(idB)->statusText(), "Waiting…");
  ASSERT_TRUE(testsupport::pumpUntilPainted(section));
  screenshot(*window_, "upload_background_section", "upload");
  // The button goes through the queue, so the row leaves after the next publish and looking it up
  // then gives null.
  section.row(idB)->cancelButton().clicked();
  publish();
  EXPECT_EQ(section.rowCount(), 1u);
  EXPECT_EQ(section.row(idB), nullptr);
  // Ends the last job of c1. The section hides although the job of c2 is still running.
  a.done->complete();
  publish();
  EXPECT_FALSE(section.get_visible());
  // Ends the remaining held job while its HeldWork still exists.
  queue().cancelActiveForConversation("c2");
  publish();
}

TEST_F(UploadViewsGuiTest, ComposerBarLabelAndButtons) {
  int cancels = 0, backgrounds = 0;
  ComposerUploadBar bar([&] { ++cancels; }, [&] { ++backgrounds; }, "Cancel", "Background");
  auto j = snapshot("1", MediaUploadKind::image, MediaUploadPhase::preparing, "beach.png", 0.2);
  // The bar shows the label it is given; the wording comes from the shared text function. The job
  // is preparing, so the fallback text does not appear.
  bar.setProgress(j.progress, mediaUploadBarLabel(AppLocalizations::of(), j, "Uploading…"));
  window_->add(bar);
  window_->set_default_size(420, 80);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(bar));
  EXPECT_EQ(bar.labelText(), "Preparing image… 20%");
  // Pressed in the opposite order to the constructor's callbacks, and counted apart, so that
  // swapped callbacks would at least need both counts to hide them.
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
  // Made before there is a job, so it starts idle and has to notice the job when it is queued.
  PendingMediaSendOverlay pill(container_, m, "c1");
  window_->add(pill);
  window_->show_all();
  EXPECT_FALSE(pill.running());
  HeldWork w;
  MediaUploadEnqueueOptions o;
  // The same id as the message's, which links the two directly.
  o.outboxId = "temp_9";
  queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, w.work(), o);
  w.progress(MediaUploadPhase::uploading, 0.0, 1000);
  w.progress(MediaUploadPhase::uploading, 0.4, std::nullopt);
  publish();
  EXPECT_TRUE(pill.running());
  EXPECT_EQ(pill.percent(), 40);
  ASSERT_TRUE(testsupport::pumpUntilPainted(pill));
  // A failed message hides the pill even though its job is still running; the work is completed
  // only afterwards.
  m.failed = true;
  pill.setMessage(m);
  EXPECT_FALSE(pill.get_visible());
  w.done->complete();
  publish();
}

// The chat screen's layer: a page under the badge, which takes input only on its box and scrim.
struct BadgeHost {
  // Declared first and so destroyed last: the page and the badge inside it go before their
  // container.
  Gtk::Overlay layer;
  Gtk::Label page{"messages"};
  ChatBackgroundUploadBadge badge;
  BadgeHost(platform::state::ProviderContainer& c, Gtk::Window& window) : badge(c, "c1") {
    layer.add(page);
    layer.add_overlay(badge);
    // Without this the overlay would take the clicks meant for the page beneath it.
    layer.set_overlay_pass_through(badge, true);
    // The boxes expected in the badge tests are worked out for this size, so changing it changes
    // their numbers.
    window.set_default_size(420, 700);
    window.add(layer);
    window.show_all();
  }
};

// Button and motion events as the pointer makes them, at a place on the screen.
void sendPointer(Gtk::Widget& target, GdkEventType type, double rootX, double rootY) {
  // The target needs a realized GDK window; a widget without a window of its own would give its
  // parent's.
  GdkWindow* window = target.get_window()->gobj();
  int ox = 0, oy = 0;
  // The caller gives screen coordinates, but an event carries them relative to its window as well.
  // Both are filled in, the second by subtracting the window's origin.
  gdk_window_get_origin(window, &ox, &oy);
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkEvent* e = gdk_event_new(type);
  if (type == GDK_MOTION_NOTIFY) {
    // gdk_event_free() drops a reference to the event's window, so the event has to hold one of
    // its own.
    e->motion.window = GDK_WINDOW(g_object_ref(window));
    e->motion.x = rootX - ox;
    e->motion.y = rootY - oy;
    e->motion.x_root = rootX;
    e->motion.y_root = rootY;
    // Marks the first button as held, which is what makes the motion part of a drag.
    e->motion.state = GDK_BUTTON1_MASK;
    e->motion.time = GDK_CURRENT_TIME;
  } else {
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.button = 1;
    e->button.x = rootX - ox;
    e->button.y = rootY - oy;
    e->button.x_root = rootX;
    e->button.y_root = rootY;
    e->button.time = GDK_CURRENT_TIME;
  }
  // Events made by hand have no device, and GTK's gestures need one to follow a sequence.
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  // Delivers the event at once instead of through the event queue, so its handlers have run when
  // this function returns and tests can check the result on the next line.
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// The centre of a widget's window on the screen.
std::pair<double, double> centreOf(Gtk::Widget& w) {
  // The origin is that of the widget's GDK window, so the result is right for widgets that have a
  // window of their own.
  int ox = 0, oy = 0;
  w.get_window()->get_origin(ox, oy);
  return {ox + w.get_allocated_width() / 2.0, oy + w.get_allocated_height() / 2.0};
}

// Press and release at one place with no motion between, so the drag threshold is not reached.
void tapAt(Gtk::Widget& target, std::pair<double, double> at) {
  sendPointer(target, GDK_BUTTON_PRESS, at.first, at.second);
  sendPointer(target, GDK_BUTTON_RELEASE, at.first, at.second);
}

// A press, a first move that takes up the drag threshold, then a move by (dx, dy) in steps, and
// the release.
void dragBy(Gtk::Widget& target, std::pair<double, double> from, double dx, double dy) {
  // The direction comes from dividing by this length, so dx and dy must not both be zero.
  const double length = std::hypot(dx, dy);
  // The first move goes 10 px along the drag's direction. For a drag by (0, -3000) it goes to 10
  // px above the press, and the release comes 3010 px above it; the badge is meant to move by the
  // 3000.
  const double sx = from.first + 10 * dx / length, sy = from.second + 10 * dy / length;
  sendPointer(target, GDK_BUTTON_PRESS, from.first, from.second);
  sendPointer(target, GDK_MOTION_NOTIFY, sx, sy);
  // Places are counted from the end of the threshold move, not from the press, in quarters of the
  // way.
  for (int i = 1; i <= 4; ++i) sendPointer(target, GDK_MOTION_NOTIFY, sx + dx * i / 4, sy + dy * i / 4);
  sendPointer(target, GDK_BUTTON_RELEASE, sx + dx, sy + dy);
}

// The exact comparison works because a finished morph rests at exactly 0 or 1.
bool morphSettled(ChatBackgroundUploadBadge& b, double t) { return !b.morphRunning() && b.morph() == t; }

TEST_F(UploadViewsGuiTest, BadgeCountsOpensThePanelAndClosesWhenTheListEmpties) {
  BadgeHost host(container_, *window_);
  auto& badge = host.badge;
  EXPECT_FALSE(badge.get_visible());
  HeldWork a, b;
  queue().enqueue("c1", MediaUploadKind::video, "clip.mp4", "/nope/clip.mp4", std::nullopt, a.work());
  queue().enqueue("c1", MediaUploadKind::image, "beach.png", "/nope/beach.png", std::nullopt, b.work());
  publish();
  ASSERT_TRUE(badge.get_visible());
  EXPECT_EQ(badge.counterText(), "1/2");
  // The video is being prepared with no progress reported yet, which the badge shows as 0%.
  EXPECT_EQ(badge.phaseText(), "Prep 0%");
  // The finished job still counts in the counter: one done and one active make 2/2. The panel
  // opened below lists only the active one.
  a.done->complete();
  publish();
  EXPECT_EQ(badge.counterText(), "2/2");
  ASSERT_TRUE(testsupport::pumpUntilPainted(badge.boxWidget()));
  // Opened by a direct call here; the next test opens it with a tap.
  badge.openPanel();
  EXPECT_TRUE(badge.expanded());
  ASSERT_TRUE(pumpUntilDone([&] { return morphSettled(badge, 1); })) << "the panel never opened";
  ASSERT_NE(badge.panel(), nullptr);
  EXPECT_EQ(badge.panel()->rowCount(), 1u);
  // The last job ends while the panel is open: it morphs back, and only then the badge goes.
  queue().cancelActiveForConversation("c1");
  publish();
  ASSERT_TRUE(pumpUntilDone([&] { return badge.morphRunning() || !badge.expanded(); }));
  EXPECT_TRUE(badge.get_visible()) << "the badge went before its box had morphed back";
  ASSERT_TRUE(pumpUntilDone([&] { return !badge.expanded(); }));
  EXPECT_EQ(badge.morph(), 0);
  EXPECT_EQ(badge.panel(), nullptr);
  EXPECT_FALSE(badge.get_visible());
}

TEST_F(UploadViewsGuiTest, BadgeTapMorphsIntoThePanelAndTheScrimClosesIt) {
  BadgeHost host(container_, *window_);
  auto& badge = host.badge;
  HeldWork a, b, c;
  // The id is kept to find this job's row in the panel later.
  const auto first = queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, a.work());
  queue().enqueue("c1", MediaUploadKind::video, "clip.mp4", "/nope/clip.mp4", std::nullopt, b.work());
  queue().enqueue("c1", MediaUploadKind::file, "notes.txt", "/nope/notes.txt", std::nullopt, c.work());
  a.progress(MediaUploadPhase::uploading, 0.0, 4194304);
  a.progress(MediaUploadPhase::uploading, 0.46, std::nullopt);
  publish();
  ASSERT_TRUE(testsupport::pumpUntilPainted(badge.boxWidget()));
  // At the end edge, centred in the band (12 from the top and the bottom of 420 x 700).
  EXPECT_EQ(badge.box(), (UploadBadgeRect{326, 309, 82, 82}));
  // Checks the place GTK really gave the widget, not only the computed box. 326 is 420 - 82 - 12,
  // and 309 is 12 + (676 - 82) / 2, with 676 the height of the band.
  EXPECT_EQ(badge.boxWidget().get_allocation().get_x(), 326);
  EXPECT_FALSE(badge.scrimWidget().get_visible());
  screenshot(*window_, "upload_badge_collapsed", "upload");

  tapAt(badge.boxWidget(), centreOf(badge.boxWidget()));
  EXPECT_TRUE(badge.expanded());
  // The tap's handler has already run, so the state has changed while the box is still on its way.
  EXPECT_TRUE(badge.morphRunning());
  EXPECT_EQ(badge.panel(), nullptr) << "the panel is built only late in the morph";
  // A drag during the morph does nothing.
  dragBy(badge.boxWidget(), centreOf(badge.boxWidget()), -60, 40);
  EXPECT_EQ(badge.dragOffset(), std::make_pair(0.0, 0.0));
  // The panel appears part way through the morph, so this waits for it before the end is awaited.
  ASSERT_TRUE(pumpUntilDone([&] { return badge.panel() != nullptr; }));
  EXPECT_GT(badge.morph(), 0.55);
  ASSERT_TRUE(pumpUntilDone([&] { return morphSettled(badge, 1); })) << "the morph never ended";
  // No header inset was set on this badge, so the band runs from 12 to 688. The expected box comes
  // from the geometry functions, with three jobs and no keyboard.
  const auto band = uploadBadgeBand(0, 700);
  const auto panelBox = uploadPanelBox(band, {420, 700, 420, 700, 0}, 3);
  EXPECT_EQ(badge.box(), panelBox);
  ASSERT_TRUE(badge.scrimWidget().get_visible());
  EXPECT_EQ(badge.panel()->rowCount(), 3u);
  // One job is running and two are queued behind it.
  EXPECT_EQ(badge.panel()->chipText(), "1/3");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*badge.panel()));
  // The scrim dims the page outside the panel.
  EXPECT_LT(testsupport::drawnPixel(*window_, 10, 10)[0], 200);
  screenshot(*window_, "upload_badge_expanded", "upload");

  // A drag on the open panel does nothing either.
  dragBy(badge.boxWidget(), centreOf(badge.boxWidget()), 0, 120);
  EXPECT_EQ(badge.dragOffset(), std::make_pair(0.0, 0.0));
  EXPECT_TRUE(badge.expanded());
  EXPECT_EQ(badge.box(), panelBox);

  // A row's cancel reaches the queue with that job only.
  badge.panel()->row(first)->cancelButton().clicked();
  publish();
  // Counted in the queue itself rather than in the panel: two of the three jobs of this chat are
  // left.
  EXPECT_EQ(activeChatUploadJobs(jobs(), "c1").size(), 2u);

  int ox = 0, oy = 0;
  badge.scrimWidget().get_window()->get_origin(ox, oy);
  // A point 10 px in from the scrim's corner lies outside the panel, which starts 16 px from the
  // side.
  tapAt(badge.scrimWidget(), {ox + 10.0, oy + 10.0});
  ASSERT_TRUE(pumpUntilDone([&] { return !badge.expanded(); })) << "the scrim did not close the panel";
  // expanded() turns false only when closing has ended, so the morph already rests at 0 here.
  EXPECT_TRUE(morphSettled(badge, 0));
  EXPECT_EQ(badge.panel(), nullptr);
  EXPECT_FALSE(badge.scrimWidget().get_visible());
  EXPECT_TRUE(badge.get_visible());  // jobs remain: the badge stays
  EXPECT_EQ(badge.box(), (UploadBadgeRect{326, 309, 82, 82}));
  // Ends the jobs while the three HeldWork objects still exist.
  queue().cancelActiveForConversation("c1");
  publish();
}

TEST_F(UploadViewsGuiTest, BadgeDragMovesItAndTheBandHoldsItVertically) {
  BadgeHost host(container_, *window_);
  auto& badge = host.badge;
  HeldWork a;
  queue().enqueue("c1", MediaUploadKind::image, "beach.png", picture(), std::nullopt, a.work());
  publish();
  ASSERT_TRUE(testsupport::pumpUntilPainted(badge.boxWidget()));
  ASSERT_EQ(badge.box(), (UploadBadgeRect{326, 309, 82, 82}));
  const auto start = centreOf(badge.boxWidget());
  auto& box = badge.boxWidget();
  // The first steps take up the drag threshold; the badge follows from there.
  sendPointer(box, GDK_BUTTON_PRESS, start.first, start.second);
  // 4 px stay under the drag threshold, so the badge must not move yet.
  sendPointer(box, GDK_MOTION_NOTIFY, start.first, start.second + 4);
  EXPECT_EQ(badge.dragOffset(), std::make_pair(0.0, 0.0));
  // This move crosses the threshold and becomes the point from which the offset is measured. The
  // next one lies 60 px further left and 30 px further down, hence an offset of (-60, 30) and not
  // (-70, 40).
  sendPointer(box, GDK_MOTION_NOTIFY, start.first - 10, start.second + 10);
  sendPointer(box, GDK_MOTION_NOTIFY, start.first - 70, start.second + 40);
  EXPECT_EQ(badge.dragOffset(), std::make_pair(-60.0, 30.0));
  // The offset changes at once, but the widget gets its new place in a later layout, so that is
  // waited for. 326 - 60 is 266 and 309 + 30 is 339.
  ASSERT_TRUE(pumpUntilDone([&] { return box.get_allocation().get_x() == 266; }));
  EXPECT_EQ(badge.box(), (UploadBadgeRect{266, 339, 82, 82}));
  // Far down: it stops 12 above the bottom; sideways it goes where it is taken.
  sendPointer(box, GDK_MOTION_NOTIFY, start.first - 270, start.second + 2040);
  sendPointer(box, GDK_BUTTON_RELEASE, start.first - 270, start.second + 2040);
  EXPECT_FALSE(badge.expanded()) << "a drag is not a tap";
  ASSERT_TRUE(pumpUntilDone([&] { return box.get_allocation().get_y() == 606; }));
  // The pointer ended 260 px left of where the drag took hold, so x is 326 - 260 = 66. The y stops
  // at 688 - 82 = 606, although the pointer went about 2000 px down.
  EXPECT_EQ(badge.box(), (UploadBadgeRect{66, 606, 82, 82}));
  // And up: under the header inset.
  badge.setTopInset(56);
  dragBy(box, centreOf(box), 0, -3000);
  // The inset of 56 and the margin of 12 put the top of the band at 68. The drag was straight up,
  // so x stays at 66.
  ASSERT_TRUE(pumpUntilDone([&] { return box.get_allocation().get_y() == 68; }));
  EXPECT_EQ(badge.box().x, 66);
  // A tap on the moved badge still opens it.
  ASSERT_TRUE(testsupport::pumpUntilPainted(box));
  tapAt(box, centreOf(box));
  EXPECT_TRUE(badge.expanded());
  ASSERT_TRUE(pumpUntilDone([&] { return morphSettled(badge, 1); }));
  // Cancelled with the panel open: the badge leaves after it has morphed back, which the last wait
  // covers.
  queue().cancelActiveForConversation("c1");
  publish();
  ASSERT_TRUE(pumpUntilDone([&] { return !badge.get_visible(); }));
}

// With animations off the box jumps between its two ends.
TEST_F(UploadViewsGuiTest, BadgeWithoutAnimationsOpensAndClosesAtOnce) {
  auto settings = Gtk::Settings::get_default();
  // These settings are shared by the whole process, so the change would leak into later tests if
  // it were not undone.
  settings->property_gtk_enable_animations() = false;
  struct Restore {
    Glib::RefPtr<Gtk::Settings> s;
    // Runs on leaving the test by whichever way, including the early return of a failed ASSERT_.
    // It turns animations on, whatever the setting was before.
    ~Restore() { s->property_gtk_enable_animations() = true; }
  } restore{settings};
  BadgeHost host(container_, *window_);
  auto& badge = host.badge;
  HeldWork a;
  queue().enqueue("c1", MediaUploadKind::file, "notes.txt", "/nope/notes.txt", std::nullopt, a.work());
  publish();
  ASSERT_TRUE(testsupport::pumpUntilPainted(badge.boxWidget()));
  tapAt(badge.boxWidget(), centreOf(badge.boxWidget()));
  // Nothing is pumped between the tap and this check: the box has to be at its end already, with
  // the panel built.
  EXPECT_TRUE(morphSettled(badge, 1));
  EXPECT_NE(badge.panel(), nullptr);
  badge.closePanel();
  EXPECT_TRUE(morphSettled(badge, 0));
  EXPECT_FALSE(badge.expanded());
  EXPECT_EQ(badge.panel(), nullptr);
  queue().cancelActiveForConversation("c1");
  publish();
}

TEST_F(UploadViewsGuiTest, ComposerBarSlidesDownIntoItsPlace) {
  ComposerUploadBar bar([] {}, [] {}, "Cancel", "Background");
  bar.setProgress(0.3, "Uploading 1/1 — 30%");
  window_->add(bar);
  window_->set_default_size(420, 80);
  window_->show_all();
  // The shift is negative while the bar is above its place, so the smallest value seen is its
  // highest position.
  double highest = 0;
  ASSERT_TRUE(pumpUntilDone([&] {
    // The predicate also takes samples: each poll notes the shift before asking whether the entry
    // is over. Samples count only while the bar is mapped.
    if (bar.get_mapped()) highest = std::min(highest, bar.entryShift());
    return bar.entered();
  })) << "the entry never ended";
  // The slide starts at 35 % of the height, but the first sample can come a little later; 20 %
  // leaves room for that.
  EXPECT_LT(highest, -0.2 * bar.get_allocated_height()) << "the bar did not start above its place";
  // Exact values, since a finished entry must leave no remainder of the shift or the fade.
  EXPECT_EQ(bar.entryShift(), 0);
  EXPECT_EQ(bar.get_opacity(), 1);
  ASSERT_TRUE(testsupport::pumpUntilPainted(bar));
  screenshot(*window_, "upload_composer_bar", "upload");
}

}  // namespace
