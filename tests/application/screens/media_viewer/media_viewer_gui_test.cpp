// The media viewers under Xvfb, opened through the navigator as the app opens them: the gallery
// over local pictures (the start clamped, stepped with buttons and keys, closed with Escape), the
// reply and forward picks reaching the caller, an empty list that opens nothing, a video that
// plays from a clip this test encodes, the tile container's fade, the text and PDF viewers, and
// the album page opening its downloaded members against the development server. Screenshots go
// to test-artifacts/media_viewer/. An end-to-end encrypted picture shows decrypted.
#include "tests/application/screens/media_viewer/media_viewer_fixture.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "application/widgets/shell/app_toast_view.h"
#include "support/pointer_events.h"

#include "application/widgets/shell/app_toast.h"

using namespace vantrel;
using namespace testsupport::mediaviewer;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

TEST_F(MediaViewerTest, TheGalleryOpensAtTheClampedIndexStepsAndCloses) {
  auto* g = openGallery({localImage("a", dir_.path() / "red.png"), localImage("b", dir_.path() / "blue.png")}, 7);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->index(), 1u);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), 0x20, 0x50, 0xD0));
  EXPECT_EQ(g->title().get_text(), "2 / 2");
  EXPECT_TRUE(g->previousButton().get_visible());
  EXPECT_FALSE(g->nextButton().get_visible());
  EXPECT_FALSE(g->replyOffered());  // not messages of a conversation
  // The portrait picture stands on black at its sides.
  auto shot = testsupport::grab(*window_);
  ASSERT_TRUE(shot);
  EXPECT_LT(testsupport::brightnessAt(shot, 100, shot->get_height() / 2), 0.05);
  testsupport::screenshot(*window_, "media_gallery_image", "media_viewer");

  g->previousButton().clicked();
  EXPECT_EQ(g->index(), 0u);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), 0xD0, 0x30, 0x20));
  // Zooming stays within 1..4; while zoomed the keys do not step, and a new item starts unzoomed.
  g->imageView().setZoom(9);
  EXPECT_EQ(g->imageView().zoom(), 4);

  auto key = [&](guint keyval) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(g->get_window()->gobj()));
    e->key.keyval = keyval;
    gtk_widget_event(GTK_WIDGET(g->gobj()), e);
    gdk_event_free(e);
  };
  key(GDK_KEY_Right);
  EXPECT_EQ(g->index(), 0u);
  g->imageView().setZoom(1.5);
  ASSERT_TRUE(g->zoomed());
  g->imageView().resetZoom();
  key(GDK_KEY_Right);
  EXPECT_EQ(g->index(), 1u);
  EXPECT_EQ(g->imageView().zoom(), 1);
  key(GDK_KEY_Right);  // the last stays the last
  EXPECT_EQ(g->index(), 1u);
  key(GDK_KEY_Escape);
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  EXPECT_FALSE(result_);
  EXPECT_EQ(topPage<MediaGalleryScreen>(), nullptr);
}

TEST_F(MediaViewerTest, AnEmptyListOpensNothingAndCompletesAtOnce) {
  auto open = openChatMediaGallery(3, {});
  ASSERT_TRUE(open.isDone());
  EXPECT_FALSE(platform::blockOn(std::move(open)));
  EXPECT_EQ(appNavigator().routes().size(), 1u);
  // A tile over an empty list opens nothing either.
  auto fromTile = openChatMediaGalleryFromTile({}, 0, std::string("c1"));
  ASSERT_TRUE(fromTile.isDone());
  EXPECT_FALSE(platform::blockOn(std::move(fromTile)));
  EXPECT_EQ(appNavigator().routes().size(), 1u);
}

TEST_F(MediaViewerTest, ReplyAndForwardPicksReachTheCaller) {
  const std::vector<GalleryMediaItem> items = {localImage("m1", dir_.path() / "red.png", true),
                                               localImage("m2", dir_.path() / "blue.png", true)};
  auto* g = openGallery(items, 0, std::string("c1"));
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->replyOffered());
  g->nextButton().clicked();
  g->pickReply();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->messageId, "m2");
  EXPECT_TRUE(result_->reply);

  g = openGallery(items, 0, std::string("c1"));
  ASSERT_TRUE(g);
  g->pickForward();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->messageId, "m1");
  EXPECT_FALSE(result_->reply);
}

TEST_F(MediaViewerTest, TheTileOpensTheGalleryAtItsItemWithTheFadeAndFadesOutBeforeItCloses) {
  std::optional<std::optional<SharedMediaPopResult>> picked;
  std::vector<GalleryMediaItem> items = {localImage("m1", dir_.path() / "red.png", true),
                                         localImage("m2", dir_.path() / "blue.png", true)};
  auto wait = [&]() -> platform::Task<void> {  // the lambda outlives its coroutine's frame
    auto open = openChatMediaGalleryFromTile(std::move(items), 5, std::string("c1"));
    picked = co_await std::move(open);
  };
  auto run = wait();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<MediaGalleryScreen>() != nullptr; }));
  auto* g = topPage<MediaGalleryScreen>();
  EXPECT_EQ(g->index(), 1u) << "the index is kept within the list";
  EXPECT_EQ(g->fadesIn(), !mediaViewerReducedMotion());
  if (g->fadesIn()) {
    EXPECT_TRUE(pumpUntilDone([&] { return g->get_opacity() >= 1.0; }));
  }
  g->pickReply();
  if (g->fadesIn()) {
    // The fade plays back: the page stays, taking no input, until it is transparent.
    EXPECT_FALSE(picked.has_value());
    EXPECT_EQ(topPage<MediaGalleryScreen>(), g);
    EXPECT_FALSE(g->get_sensitive());
    double lowest = 1;
    ASSERT_TRUE(pumpUntilDone([&] {
      if (topPage<MediaGalleryScreen>() == g) lowest = std::min(lowest, g->get_opacity());
      return picked.has_value();
    }));
    EXPECT_LT(lowest, 1.0);
  }
  ASSERT_TRUE(pumpUntilDone([&] { return picked.has_value(); }));
  ASSERT_TRUE(picked->has_value());
  EXPECT_EQ((*picked)->messageId, "m2");
  EXPECT_TRUE(pumpUntilDone([] { return topPage<MediaGalleryScreen>() == nullptr; }));
}

TEST_F(MediaViewerTest, AVideoPlaysPausesAndSeeks) {
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  MediaInfo media;
  media.name = "bars.ogv";
  media.mimeType = "video/ogg";
  GalleryMediaItem item;
  item.id = "v1";
  item.type = "video";
  item.media = media;
  item.localPath = clip.string();
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  auto& player = g->videoPlayer();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.framesShown() > 0; }));
  const auto first = player.positionMs().value_or(0);
  ASSERT_TRUE(pumpUntilDone([&] { return player.positionMs().value_or(0) > first + 300; }));
  ASSERT_TRUE(player.durationMs());
  EXPECT_NEAR(static_cast<double>(*player.durationMs()), 20000, 200);
  ASSERT_FALSE(player.ended());
  player.playButton().clicked();
  EXPECT_FALSE(player.playing());
  // The paused frame stays drawn: the bars, so the frame's left third is not black.
  ASSERT_TRUE(testsupport::pumpUntilPainted(player.picture()));
  const auto bar = testsupport::drawnPixel(player.picture(), player.picture().get_allocated_width() / 2 - 60,
                                           player.picture().get_allocated_height() / 3);
  EXPECT_GT(bar[0] + bar[1] + bar[2], 200);
  testsupport::screenshot(*window_, "video_player", "media_viewer");

  // The controls hide 2.5 s after they show while it plays; a tap brings them back, with the
  // gallery's bar; paused they stay.
  player.play();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing(); }));
  EXPECT_TRUE(player.controlsVisible());
  clock_.advance(std::chrono::milliseconds(2499));
  EXPECT_TRUE(player.controlsVisible());
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(player.controlsVisible());
  EXPECT_FALSE(g->chromeVisible()) << "the top bar goes with the video's controls";
  ASSERT_TRUE(pumpUntilDone([&] { return player.controls().get_opacity() == 0; }))
      << "controls at opacity " << player.controls().get_opacity() << ", shown " << player.controlsVisible()
      << ", playing " << player.playing() << " at " << player.positionMs().value_or(-1) << " ms, ended "
      << player.ended();
  EXPECT_FALSE(player.controls().get_sensitive());
  player.tapPicture();
  EXPECT_TRUE(player.controlsVisible());
  EXPECT_TRUE(g->chromeVisible());
  player.pause();
  clock_.advance(std::chrono::milliseconds(5000));
  EXPECT_TRUE(player.controlsVisible());

  // At its end it pauses on its first frame with the controls shown; it does not loop.
  player.seek(19000);
  ASSERT_TRUE(pumpUntilDone([&] { return player.positionMs().value_or(0) >= 18900; }));
  player.play();
  // It plays on from the seek and rewinds 250 ms before its end: under load a sample past 19.1 s
  // may never be seen before the rewind, so the furthest position seen on the way is checked.
  int64_t furthest = 0;
  ASSERT_TRUE(pumpUntilDone([&] {
    furthest = std::max<int64_t>(furthest, player.positionMs().value_or(0));
    return furthest > 18900 && !player.playing() && player.positionMs().value_or(99999) < 1000;
  }, 30000));
  EXPECT_GT(furthest, 18900);
  EXPECT_FALSE(player.ended());
  EXPECT_TRUE(player.controlsVisible());
}

// A drag along the seek bar, by pointer events through the window: the video pauses while the
// button is held and each move seeks, the gallery's pages hold still, and the release plays on
// only when it played before.
TEST_F(MediaViewerTest, ScrubbingTheSeekBarPausesSeeksAndPlaysOnOnlyIfItPlayedBefore) {
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto videoItem = [&](const std::string& id) {
    MediaInfo media;
    media.name = "bars.ogv";
    media.mimeType = "video/ogg";
    GalleryMediaItem item;
    item.id = id;
    item.type = "video";
    item.media = media;
    item.localPath = clip.string();
    return item;
  };
  auto* g = openGallery({videoItem("v1"), videoItem("v2")}, 0);
  ASSERT_TRUE(g);
  auto& player = g->videoPlayer();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.framesShown() > 0 && player.durationMs(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(player.seekBar()));
  auto* bar = GTK_WIDGET(player.seekBar().gobj());
  auto scrub = [&](double fromFraction, double toFraction, const std::function<void()>& whileHeld) {
    auto [window, midX, y] = testsupport::middleOf(bar);
    const double width = midX * 2;
    g_object_ref(window);
    testsupport::sendButton(window, GDK_BUTTON_PRESS, width * fromFraction, y);
    for (double f = fromFraction; f <= toFraction; f += 0.05) testsupport::sendButtonMotion(window, width * f, y);
    testsupport::sendButtonMotion(window, width * toFraction, y);
    whileHeld();
    testsupport::sendButton(window, GDK_BUTTON_RELEASE, width * toFraction, y);
    g_object_unref(window);
  };
  scrub(0.2, 0.6, [&] {
    EXPECT_TRUE(player.scrubbing());
    EXPECT_FALSE(player.playing()) << "held, the video pauses";
    EXPECT_TRUE(player.controlsVisible());
    ASSERT_TRUE(pumpUntilDone([&] {
      const auto at = player.positionMs().value_or(0);
      return at > 9000 && at < 14000;
    })) << "the drag seeks as it goes: " << player.positionMs().value_or(-1);
    EXPECT_EQ(g->index(), 0u) << "the pages hold still under a scrub";
  });
  EXPECT_FALSE(player.scrubbing());
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing(); })) << "it played before, so it plays on";
  EXPECT_EQ(g->index(), 0u);
  // Paused first: the scrub leaves it paused where it was dropped.
  player.pause();
  ASSERT_TRUE(pumpUntilDone([&] { return !player.playing(); }));
  scrub(0.5, 0.3, [] {});
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.scrubbing());
  EXPECT_EQ(g->index(), 0u);
}

TEST_F(MediaViewerTest, TextAndPdfFilesOpenInTheirViewers) {
  const auto text = dir_.path() / "notes.txt";
  testsupport::writeFile(text, "first line\nsecond line with \xC3\xA9 and a bad byte \xFF end\n");
  MediaInfo t;
  t.name = "notes.txt";
  t.mimeType = "text/plain";
  openMediaFile(window_.get(), t, "", text.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() && !topPage<TextFileViewerScreen>()->loading(); }));
  const std::string shown = topPage<TextFileViewerScreen>()->text();
  EXPECT_NE(shown.find("second line with \xC3\xA9"), std::string::npos);
  EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr));
  topPage<TextFileViewerScreen>()->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() == nullptr; }));

  const auto pdf = dir_.path() / "two.pdf";
  cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  for (int page = 0; page < 2; ++page) {
    cairo_set_source_rgb(cr, page ? 0.1 : 0.8, 0.2, page ? 0.8 : 0.1);
    cairo_rectangle(cr, 60, 60, 475, 300);
    cairo_fill(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  MediaInfo p;
  p.name = "two.pdf";
  p.mimeType = "application/pdf";
  openMediaFile(window_.get(), p, "", pdf.string()).detach();
  // At least once each: a page drawn before the viewer's layout settles renders again at its width,
  // and that render can come before this look.
  ASSERT_TRUE(pumpUntilDone([] { return topPage<PdfViewerScreen>() && topPage<PdfViewerScreen>()->pages().rendered() >= 2; }, 30000));
  EXPECT_EQ(topPage<PdfViewerScreen>()->pageCount(), 2);
  EXPECT_EQ(topPage<PdfViewerScreen>()->subtitle(), "1 / 2");
  testsupport::screenshot(*window_, "pdf_viewer", "media_viewer");
}

// The text viewer reads through the same bounded reader as the hold-to-peek: 2 MiB at most, the
// banner only past it, binary content refused with the way out, an empty file said so, and the
// fixed-width font chosen by the name alone.
TEST_F(MediaViewerTest, TheTextViewerShowsWhatTheBoundedReaderGives) {
  const std::string twoMiB(TextFileViewerScreen::kMaxBytes, 'a');
  struct Case {
    const char* name;
    std::string bytes;
    bool banner, binary, monospace;
    std::string shown;  // the view's text (the first bytes when long)
  };
  const std::vector<Case> cases = {
      {"empty.txt", "", false, false, false, "(empty file)"},
      {"exact.TXT", twoMiB, false, false, false, "aaaa"},
      {"over.log", twoMiB + "b", true, false, true, "aaaa"},
      {"data.JSON", "{\"a\": 1}\n", false, false, true, "{\"a\": 1}\n"},
      {"late-nul.txt", std::string(9000, 'x') + std::string(1, '\0') + "tail", false, false, false, "xxxx"},
      {"early-nul.txt", std::string("abc\0def", 7), false, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir_.path() / c.name;
    testsupport::writeFile(file, c.bytes);
    MediaInfo t;
    t.name = c.name;
    t.mimeType = "text/plain";
    openMediaFile(window_.get(), t, "", file.string()).detach();
    ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() && !topPage<TextFileViewerScreen>()->loading(); }));
    auto* viewer = topPage<TextFileViewerScreen>();
    ASSERT_TRUE(viewer->result());
    EXPECT_FALSE(viewer->error());
    EXPECT_EQ(viewer->banner().has_value(), c.banner);
    if (c.banner) {
      EXPECT_EQ(*viewer->banner(), "Showing the first 2 MB of this file.");
      EXPECT_EQ(viewer->text().size(), TextFileViewerScreen::kMaxBytes);
    }
    EXPECT_EQ(viewer->openElsewhereButton() != nullptr, c.binary);
    EXPECT_EQ(viewer->monospace(), c.monospace);
    const std::string shown = viewer->text();
    if (!c.binary) {
      EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
    }
    if (std::string(c.name) == "late-nul.txt") {
      EXPECT_EQ(shown, std::string(9000, 'x') + "tail");
    }
    if (c.binary) testsupport::screenshot(*window_, "text_viewer_binary", "media_viewer");
    if (c.banner) testsupport::screenshot(*window_, "text_viewer_cut", "media_viewer");
    viewer->closeButton().clicked();
    ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() == nullptr; }));
  }

  // A file that cannot be had says so in the viewer's own words.
  MediaInfo gone;
  gone.name = "gone.txt";
  gone.mimeType = "text/plain";
  openMediaFile(window_.get(), gone, "", (dir_.path() / "missing.txt").string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() && !topPage<TextFileViewerScreen>()->loading(); }));
  EXPECT_EQ(topPage<TextFileViewerScreen>()->error(), std::optional<std::string>("Could not prepare media"));
  topPage<TextFileViewerScreen>()->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() == nullptr; }));

  // A text file the sender gave no name is titled as a file, not left blank.
  const auto unnamed = dir_.path() / "unnamed";
  testsupport::writeFile(unnamed, "a line\n");
  MediaInfo nameless;
  nameless.mimeType = "text/plain";
  openMediaFile(window_.get(), nameless, "", unnamed.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() && !topPage<TextFileViewerScreen>()->loading(); }));
  EXPECT_EQ(topPage<TextFileViewerScreen>()->title(), "File");
  topPage<TextFileViewerScreen>()->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() == nullptr; }));
}

TEST(PlaybackTimeTest, ClockTextsKeepTheirHours) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0:00"},          {-500, "0:00"},          {999, "0:00"},           {65000, "1:05"},
      {3599999, "59:59"},   {3600000, "1:00:00"},    {3725000, "1:02:05"},    {36005000, "10:00:05"},
      {(100 * 3600 + 61) * 1000LL, "100:01:01"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(formatPlaybackTime(ms), text) << ms;
}

// A received file that can run code asks before the desktop gets it; the desktop only ever gets
// a private, never-executable copy, and an ordinary document opens without a question.
TEST_F(MediaViewerTest, ARunnableFileAsksBeforeTheSystemOpensIt) {
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    E2ePrivateFiles::setRootForTesting({});
  });
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  std::vector<std::string> launched;
  setSystemLauncherForTesting([&](const std::string& uri) {
    launched.push_back(uri);
    return true;
  });
  const auto jar = dir_.path() / "game.jar";
  testsupport::writeFile(jar, "PK\x03\x04 not really a game");
  fs::permissions(jar, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  MediaInfo media;
  media.name = "game.jar";
  media.mimeType = "application/java-archive";
  media.url = "/api/media/files/game";

  openMediaFile(window_.get(), media, "m1", jar.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return openDialog() != nullptr; }));
  EXPECT_NE(openDialog()->messageText().find("can run a program"), std::string::npos);
  testsupport::screenshot(*window_, "open_runnable_question", "media_viewer");
  ASSERT_TRUE(findButton(openDialog(), "Cancel"));
  findButton(openDialog(), "Cancel")->clicked();
  ASSERT_TRUE(pumpUntilDone([] { return openDialog() == nullptr; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(launched.empty());
  EXPECT_FALSE(fs::exists(E2ePrivateFiles::dir() / "open"));

  openMediaFile(window_.get(), media, "m1", jar.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return openDialog() != nullptr; }));
  ASSERT_TRUE(findButton(openDialog(), "Open"));
  findButton(openDialog(), "Open")->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return launched.size() == 1; }));
  gchar* path = g_filename_from_uri(launched[0].c_str(), nullptr, nullptr);
  ASSERT_TRUE(path);
  const fs::path copy = path;
  g_free(path);
  EXPECT_EQ(copy.filename(), "game.jar");
  EXPECT_EQ(copy.parent_path().parent_path(), E2ePrivateFiles::dir() / "open");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);

  MediaInfo doc;
  doc.name = "report.docx";
  doc.url = "/api/media/files/report";
  const auto docx = dir_.path() / "report.docx";
  testsupport::writeFile(docx, "PK\x03\x04 word");
  openMediaFile(window_.get(), doc, "m2", docx.string()).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return launched.size() == 2; }));
  EXPECT_FALSE(openDialog());
  EXPECT_NE(launched[1].find("report.docx"), std::string::npos);
  EXPECT_EQ(launched[1].find(dir_.path().string() + "/report.docx"), std::string::npos);
}

// The view that asked may be gone by the time the desktop answers (a gallery closed meanwhile):
// the answer's toast goes to the app's overlay, never to that view.
TEST_F(MediaViewerTest, TheSystemOpenersAnswerOutlivesTheViewThatAsked) {
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    E2ePrivateFiles::setRootForTesting({});
  });
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  int launched = 0;
  setSystemLauncherForTesting([&](const std::string&) {
    ++launched;
    return false;  // no application for it: the answer is a toast
  });
  const auto doc = dir_.path() / "report.docx";
  testsupport::writeFile(doc, "PK\x03\x04 a document");
  MediaInfo media;
  media.name = "report.docx";
  media.mimeType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
  media.url = "/api/media/files/report";
  auto* asker = Gtk::make_managed<Gtk::Label>("asker");
  host_->add_overlay(*asker);
  asker->show();
  openMediaFile(asker, media, "m1", doc.string()).detach();
  static_cast<Gtk::Container*>(host_)->remove(*asker);
  delete asker;
  ASSERT_TRUE(pumpUntilDone([&] { return launched == 1; }));
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  AppToast::hide();  // the toast lives on this test's host
}

// A file for the system's application shows "Opening..." while it downloads; the toast goes once
// the file is handed over.
TEST_F(MediaViewerTest, AFileForTheSystemSaysOpeningWhileItDownloads) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  int launched = 0;
  setSystemLauncherForTesting([&](const std::string&) {
    ++launched;
    return true;
  });
  const auto file = server.call("POST", "/api/dev/media-file",
                                {{"size", 300000}, {"name", "notes.odt"}, {"contentType", "application/vnd.oasis.opendocument.text"},
                                 {"chunkBytes", 16384}, {"chunkMs", 40}});
  MediaInfo media;
  media.url = file["url"].get<std::string>();
  media.name = "notes.odt";
  media.mimeType = "application/vnd.oasis.opendocument.text";
  openMediaFile(host_, media, "m2").detach();
  ASSERT_TRUE(pumpUntilDone([] { return AppToast::current() && AppToast::current()->text() == "Opening..."; }));
  EXPECT_EQ(launched, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return launched == 1; }))
      << (AppToast::current() ? AppToast::current()->text() : "no toast");
  EXPECT_FALSE(AppToast::current());
}

// The text viewer's "Open with another app" hands over a private copy that leaves with the viewer.
TEST_F(MediaViewerTest, TheTextViewersCopyForAnotherAppLeavesWithTheViewer) {
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    E2ePrivateFiles::setRootForTesting({});
  });
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  std::vector<std::string> launched;
  setSystemLauncherForTesting([&](const std::string& uri) {
    launched.push_back(uri);
    return true;
  });
  const auto file = dir_.path() / "dump.txt";
  testsupport::writeFile(file, std::string("ab\0cd", 5));
  MediaInfo t;
  t.name = "dump.txt";
  t.mimeType = "text/plain";
  openMediaFile(window_.get(), t, "", file.string()).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() && !topPage<TextFileViewerScreen>()->loading(); }));
  auto* viewer = topPage<TextFileViewerScreen>();
  ASSERT_TRUE(viewer->openElsewhereButton());
  viewer->openElsewhereButton()->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return launched.size() == 1; }));
  gchar* path = g_filename_from_uri(launched[0].c_str(), nullptr, nullptr);
  ASSERT_TRUE(path);
  const fs::path copy = path;
  g_free(path);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(copy.parent_path(), file.parent_path());  // never beside the sender's own file
  viewer->closeButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<TextFileViewerScreen>() == nullptr; }));
  ASSERT_TRUE(pumpUntilDone([&] { return !fs::exists(copy); }));
}

// A server video streams with the bearer as a request header: a token in the URL never reaches
// the pipeline (without the header the same URL is refused), and the gallery's pipeline carries
// none either.
TEST_F(MediaViewerTest, TheBearerTravelsAsAHeaderNeverInThePlayersUri) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  const auto clip = dir_.path() / "bars.ogv";
  writeClip(clip);
  auto body = platform::http::MultipartBody::fromFile("file", clip.string(), "bars.ogv", "video/ogg");
  const auto res = platform::blockOn(api->http().postMultipart("/api/media/upload", std::move(body)));
  const std::string ref = res.data["media"]["url"];
  const std::string withToken = api->mediaUrl(ref, true);
  ASSERT_NE(withToken.find("token="), std::string::npos);

  Gtk::Window w;
  VideoPlayerView player;
  w.add(player);
  w.set_default_size(320, 240);
  w.show_all();
  player.setSource(withToken, true);
  EXPECT_EQ(player.pipelineUri(), api->mediaUrl(ref));
  ASSERT_TRUE(pumpUntilDone([&] { return player.failed(); }));
  EXPECT_EQ(player.framesShown(), 0);

  player.setSource(withToken, true, api->authHeadersFor(withToken));
  EXPECT_EQ(player.pipelineUri(), api->mediaUrl(ref));
  ASSERT_TRUE(pumpUntilDone([&] { return player.framesShown() > 0 || player.failed(); }));
  EXPECT_FALSE(player.failed());
  player.stop();

  GalleryMediaItem item;
  item.id = "sv1";
  item.type = "video";
  item.media = MediaInfo::fromJson(res.data["media"]);
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->videoPlayer().framesShown() > 0 || g->loadFailed(); }));
  EXPECT_FALSE(g->loadFailed());
  EXPECT_FALSE(g->videoPlayer().pipelineUri().empty());
  EXPECT_EQ(g->videoPlayer().pipelineUri().find("token"), std::string::npos) << g->videoPlayer().pipelineUri();
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

TEST(TextFileNamesTest, MonospaceAndTheOtherApplicationsCopyFollowTheName) {
  EXPECT_TRUE(textFileUsesMonospace(std::string("a.JSON")));
  EXPECT_TRUE(textFileUsesMonospace(std::string("notes.md")));
  EXPECT_TRUE(textFileUsesMonospace(std::string("x.yml")));
  EXPECT_FALSE(textFileUsesMonospace(std::string("a.txt")));
  EXPECT_FALSE(textFileUsesMonospace(std::string("json")));
  EXPECT_FALSE(textFileUsesMonospace(std::nullopt));
  EXPECT_EQ(ViewerHandoffFiles::sanitizedName(std::string("a/b:c.txt")), "a_b_c.txt");
  EXPECT_EQ(ViewerHandoffFiles::sanitizedName(std::string("w\\x*y?z\"<>|.log")), "w_x_y_z____.log");
  EXPECT_EQ(ViewerHandoffFiles::sanitizedName(std::nullopt), "file");
}

std::string jpegB64(guint32 rgba) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 300);
  gdk_pixbuf_fill(p, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(p, &buf, &len, "jpeg", nullptr, nullptr);
  std::string out = e2ecrypto::base64Encode(reinterpret_cast<const uint8_t*>(buf), len);
  g_free(buf);
  g_object_unref(p);
  return out;
}

TEST_F(MediaViewerTest, TheAlbumPageOpensItsMembersInTheGallery) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    GalleryAlbumClient::setCacheRootForTesting({});
    g_unsetenv("VANTREL_ALBUM_SERVICE_URL");
  });
  g_setenv("VANTREL_ALBUM_SERVICE_URL", server.url().c_str(), TRUE);
  GalleryAlbumClient::setCacheRootForTesting(dir_.path() / "albums");
  const std::string key = e2ecrypto::base64UrlEncode(e2ecrypto::randomBytes(32));
  const auto res = server.call(
      "POST", "/api/dev/albums",
      {{"keyB64", key},
       {"title", "Lake"},
       {"members", {{{"kind", "image"}, {"name", "shore.jpg"}, {"mime", "image/jpeg"}, {"dataB64", jpegB64(0x3070B0FF)}},
                    {{"kind", "image"}, {"name", "hill.jpg"}, {"mime", "image/jpeg"}, {"dataB64", jpegB64(0x40A060FF)}}}}});
  GalleryAlbumRef ref;
  ref.albumId = res["albumId"];
  ref.token = res["token"];
  ref.keyB64 = key;
  ref.title = "Lake";
  openGalleryAlbumPage(ref, "c1");
  ASSERT_TRUE(pumpUntilDone([] { return topPage<GalleryAlbumScreen>() && topPage<GalleryAlbumScreen>()->localPaths().size() == 2; }));
  auto* album = topPage<GalleryAlbumScreen>();
  album->tapTile(album->members()[1].index);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<MediaGalleryScreen>() != nullptr; }));
  auto* g = topPage<MediaGalleryScreen>();
  EXPECT_EQ(g->count(), 2u);
  EXPECT_EQ(g->index(), 1u);
  EXPECT_FALSE(g->replyOffered());
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), 0x40, 0xA0, 0x60));
  g->close();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<GalleryAlbumScreen>() != nullptr; }));
}

// An encrypted picture of a chat is shown from its decrypted file: the gallery never hands the
// blob (ciphertext) to the decoder.
TEST_F(MediaViewerTest, AnEncryptedPictureShowsDecrypted) {
  testsupport::DevServer server;
  server.start();
  testsupport::OnScopeExit restore([] {
    setSystemLauncherForTesting({});
    setMediaCacheApiClient({});
    platform::blockOn(MediaCache::manager()->flush());
    MediaCache::setRootsForTesting({}, {});
    E2ePrivateFiles::setRootForTesting({});
    E2eMediaDisplayCache::clearForTesting();
    g_unsetenv("VANTREL_SERVER_URL");
  });
  g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
  auto api = server.signedInClient();
  setMediaCacheApiClient(api);
  MediaCache::setRootsForTesting(dir_.path() / "support", dir_.path() / "cache");
  E2ePrivateFiles::setRootForTesting(dir_.path() / "private");
  E2eMediaDisplayCache::clearForTesting();
  const fs::path plain = dir_.path() / "secret.png";
  writePng(plain, 0x40A060FF, 320, 240);
  GalleryMediaItem item;
  item.id = "e1";
  item.type = "image";
  item.media = MediaInfo::fromJson(platform::blockOn(E2eMediaTransfer::uploadEncrypted(api, plain, true, false)));
  item.media.mimeType = "image/png";
  ASSERT_TRUE(item.media.encryptedFile);
  auto* g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown() || g->loadFailed(); }));
  ASSERT_TRUE(g->pictureShown());
  ASSERT_TRUE(testsupport::pumpUntilPainted(*g));
  EXPECT_TRUE(near(centreColour(g->imageView()), 0x40, 0xA0, 0x60));
  const fs::path view = platform::blockOn(galleryItemSource(item));
  ASSERT_EQ(view.parent_path(), E2ePrivateFiles::dir());
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
  // The decrypted copy leaves with the viewer; the next opening decrypts it again.
  ASSERT_TRUE(pumpUntilDone([&] { return !fs::exists(view); }));
  g = openGallery({item}, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(pumpUntilDone([&] { return g->pictureShown() || g->loadFailed(); }));
  EXPECT_TRUE(g->pictureShown());
  g->close();
  ASSERT_TRUE(pumpUntilDone([&] { return closed_; }));
}

}  // namespace
