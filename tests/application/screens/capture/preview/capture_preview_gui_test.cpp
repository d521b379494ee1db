// The capture preview on the composer's road and the share hand-off's, against the devserver: an
// HQ photo sends its original bytes, a trimmed clip sends only its range, and a shared photo is
// seen first (Cancel sends nothing). Pictures of the photo and video previews are compared.
#include <gtest/gtest.h>

#include <gdkmm/pixbuf.h>

#include "application/core/home/incoming_share_dispatch.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/services/camera/capture_files.h"
#include "application/services/upload/video/gst_media_tools.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/media/media_trim_strip.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "platform/async/async.h"
#include "support/pointer_events.h"
#include "support/scoped_app_uploader.h"
#include "support/widget_snapshot.h"
#include "tests/application/services/camera/test_clip.h"
#include "tests/application/widgets/composer/composer_view_gui_fixture.h"

namespace vantrel::composer_view_gui {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CapturePreviewGuiTest : public ComposerGuiTest {
 protected:
  void SetUp() override {
    ComposerGuiTest::SetUp();
    installGstMediaTools();  // the strip's frames and the probe
    uploader_.emplace(uploads_.path());
  }
  void TearDown() override {
    ComposerGuiTest::TearDown();
    uploader_.reset();
  }
  void pickWith(ComposerView& view, std::vector<std::string> paths) {
    view.setFilePicker([paths](ComposerView::FilePickRequest) -> platform::Task<std::vector<std::string>> {
      co_return paths;
    });
  }
  MediaCapturePreviewScreen& waitForPreview() {
    EXPECT_TRUE(pumpUntil([] { return MediaCapturePreviewScreen::current() != nullptr; }));
    return *MediaCapturePreviewScreen::current();
  }
  std::optional<json> lastOfType(const std::string& id, const std::string& type) {
    std::optional<json> found;
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == type) found = m;
    return found;
  }
  std::string download(const std::string& url) {
    platform::http::RequestOptions raw;
    raw.responseType = platform::http::ResponseType::bytes;
    auto api = container_->read(apiClientInputProvider);
    return platform::blockOn(api->http().get(url, raw)).body;
  }
  static std::string sha256(const std::string& bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(hex);
    g_free(hex);
    return out;
  }
  // A key press as the display delivers it to the preview's window (then to its focus).
  bool pressKey(MediaCapturePreviewScreen& screen, guint keyval, guint state = 0) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(screen.get_window()->gobj()));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.send_event = TRUE;
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    const bool handled = gtk_widget_event(GTK_WIDGET(screen.gobj()), ev);
    gdk_event_free(ev);
    return handled;
  }

  // A press and a release of the first button amid `w`, sent to the window that takes its input
  // as the display delivers them. False when the press took `w` off the screen: the display would
  // then hand the release to whatever took its place, never to `w`.
  bool clickThroughWindow(MediaCapturePreviewScreen& screen, Gtk::Widget& w) {
    GdkWindow* input = testsupport::inputWindowOf(screen.get_window()->gobj(), GTK_WIDGET(w.gobj()));
    if (!input) return false;
    const double x = w.get_allocated_width() / 2.0, y = w.get_allocated_height() / 2.0;
    testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
    const bool stayed = w.get_mapped() && gdk_window_is_viewable(input);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
    return stayed;
  }

  testsupport::TempDir uploads_;
  std::optional<testsupport::ScopedAppUploader> uploader_;

  ::testing::AssertionResult looksLike(MediaCapturePreviewScreen& screen, const std::string& name) {
    EXPECT_TRUE(pumpUntilIdle());
    return testsupport::looksLikeReference(screen, "tests/application/screens/capture/preview/reference",
                                           "capture_preview", name);
  }
};

TEST_F(CapturePreviewGuiTest, AnHqPhotoSaysItGoesAsItIsAndTheServerGetsTheOriginalBytes) {
  const std::string id = newGroup("hq photo");
  auto& view = show(id);
  testsupport::TempDir files;
  const fs::path photo = files.path() / "view.jpg";
  {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 1200, 900);
    pb->fill(0x3A7BD5FF);
    pb->save(photo.string(), "jpeg", {"quality"}, {"97"});
  }
  const std::string original = testsupport::readFile(photo);
  pickWith(view, {photo.string()});
  view.imageButton().clicked();
  auto& screen = waitForPreview();
  EXPECT_FALSE(screen.request().isVideo);
  EXPECT_TRUE(screen.request().fromDeviceGallery);
  ASSERT_TRUE(pumpUntil([&] { return screen.imageProbed(); }));
  EXPECT_EQ(screen.imageSize(), std::make_optional(std::make_pair(1200, 900)));
  EXPECT_FALSE(screen.editorTools().get_visible()) << "this fixture registers no editor";
  EXPECT_FALSE(screen.hqNote().get_visible());
  // "HQ" is the second tile; choosing it keeps the choice for the next photo and says what it means.
  screen.qualityPicker()->tapTile(1);
  EXPECT_TRUE(screen.sessionImageHq());
  EXPECT_TRUE(screen.hqNote().get_visible());
  EXPECT_EQ(screen.hqNote().get_text(), "HQ sends the original file as it is, with its location data.");
  ASSERT_TRUE(pumpUntil([&] { return container_->read(uploadImageHqProvider); })) << "the preference is stored";
  screen.setCaption("  the bay  ");
  EXPECT_TRUE(looksLike(screen, "capture_preview_photo_hq"));
  screen.send();
  ASSERT_TRUE(pumpUntil([&] { return lastOfType(id, "image").has_value(); }, std::chrono::seconds(30)));
  const json message = *lastOfType(id, "image");
  EXPECT_EQ(message["text"], "the bay");
  ASSERT_TRUE(message["media"].contains("hqUrl")) << message.dump();
  const std::string hqUrl = message["media"]["hqUrl"];
  const json stored = server_->call("GET", "/api/dev/media-sha256/" + hqUrl.substr(hqUrl.rfind('/') + 1));
  EXPECT_EQ(stored["sha256"], sha256(original)) << "the HQ copy is the picked file, byte for byte";
  EXPECT_TRUE(stored["preserveOriginal"].get<bool>());
}

TEST_F(CapturePreviewGuiTest, ATrimmedClipSendsOnlyItsRangeAtTheChosenQuality) {
  const std::string id = newGroup("trimmed clip");
  auto& view = show(id);
  testsupport::TempDir files;
  const fs::path clip = files.path() / "bands.mp4";
  ASSERT_TRUE(testsupport::encodeColourBands(clip));  // 5 s red, 7 s green, 8 s blue
  pickWith(view, {clip.string()});
  view.imageButton().clicked();
  auto& screen = waitForPreview();
  ASSERT_TRUE(screen.request().isVideo);
  ASSERT_TRUE(pumpUntil([&] { return screen.videoReady() && !screen.thumbnailsLoading(); }, std::chrono::seconds(60)));
  EXPECT_NEAR(screen.durationMs(), 20000, 200);
  EXPECT_EQ(screen.trimStartMs(), 0) << "a picked file starts at 0";
  ASSERT_NE(screen.trimStrip(), nullptr);
  EXPECT_EQ(screen.trimStrip()->thumbnailCount(), 10u);
  // The last frame is asked for 1 ms before the end, which the grabber may find past it.
  EXPECT_GE(screen.trimStrip()->decodedThumbnails(), 9u);
  // Played, a range stops at its end and stands at its start again with the button shown.
  screen.onRangeChanged(5000, 6000);
  screen.togglePlayback();
  EXPECT_TRUE(screen.playing());
  ASSERT_TRUE(pumpUntil([&] { return !screen.playing(); }));
  EXPECT_EQ(screen.positionMs(), 5000);
  EXPECT_TRUE(screen.playButtonShown());
  screen.tapVideo();
  EXPECT_FALSE(screen.playButtonShown()) << "a tap hides the button";
  screen.playButton().clicked();
  EXPECT_FALSE(screen.playing()) << "a hiding button takes no touch";
  EXPECT_TRUE(pumpUntil([&] { return !screen.playButton().get_visible(); })) << "gone once faded and slid away";
  screen.tapVideo();
  EXPECT_TRUE(screen.playButtonShown());
  EXPECT_TRUE(pumpUntil([&] { return screen.playButton().get_opacity() == 1 && screen.playButton().get_margin_top() == 0; }));
  screen.onRangeChanged(0, screen.durationMs());
  // The handles, dragged on the strip itself: start to 5 s, end to 12 s.
  auto& strip = *screen.trimStrip();
  const double w = strip.get_allocated_width();
  ASSERT_GT(w, 100);
  strip.pressAt(0);
  strip.dragTo(w * 5000 / screen.durationMs());
  strip.release();
  strip.pressAt(w);
  strip.dragTo(w * 12000 / screen.durationMs());
  strip.release();
  EXPECT_NEAR(screen.trimStartMs(), 5000, 60);
  EXPECT_NEAR(screen.trimEndMs(), 12000, 60);
  screen.onRangeChanged(5000, 12000);  // exact, for the length checked below
  // 2K for this clip only: the stored default stays.
  const UploadVideoQuality stored = container_->read(uploadVideoQualityProvider);
  screen.qualityPicker()->tapTile(0);
  EXPECT_EQ(screen.sessionQuality(), UploadVideoQuality::sd);
  EXPECT_EQ(container_->read(uploadVideoQualityProvider), stored);
  ASSERT_TRUE(pumpUntil([&] { return screen.player()->framesShown() > 0; })) << "the player shows a picture";
  // The picture follows the handle last dragged: the player stands at the range's end (blue).
  ASSERT_TRUE(pumpUntil([&] { return std::llabs(screen.positionMs() - 12000) < 100 && !screen.seekInFlight(); }));
  EXPECT_TRUE(looksLike(screen, "capture_preview_video_trim"));
  screen.send();
  ASSERT_TRUE(pumpUntil([&] { return lastOfType(id, "video").has_value(); }, std::chrono::seconds(90)));
  const json message = *lastOfType(id, "video");
  EXPECT_EQ(message["media"]["durationMs"], 7000);
  const fs::path received = files.path() / "received.mp4";
  testsupport::writeFile(received, download(message["media"]["url"]));
  const auto meta = uploadVideoMetaFromProbe(gstProbeMedia(received.string()));
  ASSERT_TRUE(meta.durationMs);
  EXPECT_NEAR(*meta.durationMs, 7000, 300) << "only the range went";
  // Its first and last frames are of the kept band: nothing of the cut red or blue.
  EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(received.string(), 50, 160, 80)), 'g');
  EXPECT_EQ(testsupport::dominantColour(gstGrabFrameJpeg(received.string(), 6700, 160, 80)), 'g');
  // The cut was a working file: gone once its message is out.
  EXPECT_TRUE(pumpUntil([&] {
    for (const auto& e : fs::directory_iterator(cameraCaptureDir()))
      if (e.path().filename().string().rfind("trimmed_", 0) == 0) return false;
    return true;
  }));
}

TEST_F(CapturePreviewGuiTest, EnterSendsShiftEnterBreaksTheLineAndALongPressSendsWithAnEffect) {
  const std::string id = newGroup("keys and effects");
  auto& view = show(id);
  testsupport::TempDir files;
  const fs::path photo = files.path() / "keys.png";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48)->save(photo.string(), "png");
  pickWith(view, {photo.string()});
  view.imageButton().clicked();
  auto& screen = waitForPreview();
  ASSERT_TRUE(pumpUntil([&] { return screen.get_mapped(); }));
  screen.addMessageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return screen.captionEditing(); }));
  EXPECT_FALSE(screen.sendButton().is_visible()) << "the tool row steps aside while the caption is edited";
  // The window losing the display's focus and getting it back leaves the caption open and focused
  // (other windows of the display take the focus as they please).
  for (const bool in : {true, false, true}) {
    GdkEvent* ev = gdk_event_new(GDK_FOCUS_CHANGE);
    ev->focus_change.window = GDK_WINDOW(g_object_ref(screen.get_window()->gobj()));
    ev->focus_change.send_event = TRUE;
    ev->focus_change.in = in;
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(screen.gobj()), ev);
    gdk_event_free(ev);
    EXPECT_TRUE(screen.captionEditing()) << (in ? "focus back" : "focus gone");
  }
  // The field grows to four lines, then scrolls.
  screen.setCaption("one");
  ASSERT_TRUE(pumpUntilIdle());
  const int oneLine = screen.captionHeight();
  screen.setCaption("1\n2\n3\n4\n5\n6\n7\n8");
  EXPECT_TRUE(pumpUntil([&] { return screen.captionHeight() > oneLine; }));
  EXPECT_LE(screen.captionHeight(), 4 * 22 + 16);
  screen.setCaption("line one");
  ASSERT_TRUE(pumpUntil([&] { return screen.captionFocused(); })) << "the caption opened keeps the focus";
  pressKey(screen, GDK_KEY_Return, GDK_SHIFT_MASK);
  EXPECT_EQ(screen.captionText(), "line one\n") << "Shift+Enter writes a new line in the caption";
  EXPECT_EQ(MediaCapturePreviewScreen::current(), &screen);
  EXPECT_TRUE(pressKey(screen, GDK_KEY_KP_Enter));
  EXPECT_TRUE(screen.busy());
  EXPECT_TRUE(pressKey(screen, GDK_KEY_Return)) << "swallowed while busy";
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ((*lastOfType(id, "image"))["text"], "line one");
  EXPECT_TRUE((*lastOfType(id, "image"))["bubbleEffect"].is_null());

  // A long press on Send: the effect sheet opens over the preview; the chosen effect goes along.
  view.imageButton().clicked();
  auto& second = waitForPreview();
  ASSERT_TRUE(pumpUntil([&] { return second.get_mapped(); }));
  second.sendWithEffectPicked();
  ASSERT_TRUE(pumpUntil([] { return BubbleEffectPickerPanel::shown() != nullptr; }));
  EXPECT_EQ(BubbleEffectPickerPanel::shown()->get_toplevel(), &second) << "the sheet stands over the preview";
  BubbleEffectPickerPanel::shown()->card(BubbleEffect::slap).clicked();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 2; }, std::chrono::seconds(30)));
  EXPECT_EQ((*lastOfType(id, "image"))["bubbleEffect"], "slap");
}

// While the caption is edited its row holds the Send, in the tool row's Send's place: one click
// sends the picture with the caption (the press leaves the focus, and so the row, as they are).
// Escape leaves the caption without sending and brings the tool row back.
TEST_F(CapturePreviewGuiTest, TheCaptionsSendSendsInOneClickAndEscapeLeavesTheCaption) {
  const std::string id = newGroup("caption send");
  auto& view = show(id);
  testsupport::TempDir files;
  const fs::path photo = files.path() / "caption.png";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48)->save(photo.string(), "png");
  pickWith(view, {photo.string()});

  view.imageButton().clicked();
  auto& first = waitForPreview();
  ASSERT_TRUE(pumpUntil([&] { return first.addMessageButton().get_mapped(); }));
  EXPECT_TRUE(clickThroughWindow(first, first.addMessageButton()));
  ASSERT_TRUE(pumpUntil([&] { return first.captionEditing() && first.captionFocused(); }));
  EXPECT_FALSE(first.sendButton().get_mapped());
  first.setCaption("Escape keeps me");
  EXPECT_TRUE(pressKey(first, GDK_KEY_Escape));
  ASSERT_TRUE(pumpUntil([&] { return !first.captionEditing() && first.sendButton().get_mapped(); }));
  EXPECT_TRUE(first.sendButton().is_focus()) << "Enter sends from here";
  EXPECT_EQ(first.captionText(), "Escape keeps me");
  EXPECT_FALSE(first.busy()) << "Escape sends nothing";
  first.back();
  ASSERT_TRUE(pumpUntil([] { return MediaCapturePreviewScreen::current() == nullptr; }));

  view.imageButton().clicked();
  auto& screen = waitForPreview();
  ASSERT_TRUE(pumpUntil([&] { return screen.addMessageButton().get_mapped(); }));
  EXPECT_TRUE(clickThroughWindow(screen, screen.addMessageButton()));
  ASSERT_TRUE(pumpUntil([&] { return screen.captionEditing() && screen.captionSendButton().get_mapped(); }));
  screen.setCaption("the bay");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(clickThroughWindow(screen, screen.captionSendButton())) << "the press swapped the caption row";
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }, std::chrono::seconds(30)))
      << "one click on the caption's Send sent nothing";
  EXPECT_EQ((*lastOfType(id, "image"))["text"], "the bay");
}

TEST_F(CapturePreviewGuiTest, ASharedPhotoOpensThePreviewCancelSendsNothingAndHqIsKept) {
  const std::string id = newGroup("shared photo");
  show(id);
  const Conversation conversation = *container_->read(conversationByIdProvider(id));
  testsupport::TempDir files;
  const fs::path photo = files.path() / "shared.png";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48)->save(photo.string(), "png");
  int toasts = 0;
  bool dispatched = false;
  auto dispatch = [&]() -> platform::Task<void> {
    auto t = dispatchIncomingShareToConversation(
        *container_, {{.path = photo.string(), .type = "image", .name = "shared.png"}}, conversation, [&] { ++toasts; });
    co_await std::move(t);
    dispatched = true;
  };
  dispatch().detach();
  auto& screen = waitForPreview();
  EXPECT_EQ(screen.fileName(), "shared.png");
  EXPECT_TRUE(screen.request().fromDeviceGallery);
  screen.back();
  ASSERT_TRUE(pumpUntil([&] { return dispatched; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(serverCountOfType(id, "image"), 0);
  EXPECT_EQ(toasts, 0);
  // Sent the second time, with a caption and HQ: one message with its original, one toast.
  dispatched = false;
  dispatch().detach();
  auto& again = waitForPreview();
  again.setCaption("look");
  again.qualityPicker()->tapTile(1);
  again.send();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1 && toasts == 1; }, std::chrono::seconds(30)));
  const json message = *lastOfType(id, "image");
  EXPECT_EQ(message["text"], "look");
  EXPECT_TRUE(message["media"].contains("hqUrl")) << "the HQ choice of a shared photo is kept";
}

}  // namespace
}  // namespace vantrel::composer_view_gui

namespace vantrel::composer_view_gui {
namespace {

// Four coloured quarters: red, green / blue, white.
fs::path quarters(const fs::path& dir) {
  auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 400, 400);
  pb->fill(0xFFFFFFFF);
  const std::pair<std::array<int, 2>, guint32> fills[] = {{{0, 0}, 0xDC281EFF}, {{200, 0}, 0x28B43CFF}, {{0, 200}, 0x1E50DCFF}};
  for (const auto& [at, rgba] : fills) Gdk::Pixbuf::create_subpixbuf(pb, at[0], at[1], 200, 200)->fill(rgba);
  const fs::path path = dir / "quarters.png";
  pb->save(path.string(), "png");
  return path;
}

bool sendScroll(Gtk::Widget& w, GdkScrollDirection direction, double x, double y, guint state) {
  GdkEvent* ev = gdk_event_new(GDK_SCROLL);
  ev->scroll.window = GDK_WINDOW(g_object_ref(w.get_window()->gobj()));
  ev->scroll.direction = direction;
  ev->scroll.x = x;
  ev->scroll.y = y;
  ev->scroll.state = state;
  ev->scroll.send_event = TRUE;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  const bool handled = gtk_widget_event(w.gobj(), ev);
  gdk_event_free(ev);
  return handled;
}

// The widget's own drawing at (x, y), as (r, g, b).
std::array<int, 3> shownAt(Gtk::Widget& w, int x, int y) {
  auto surface = testsupport::drawWidgetSurface(w);
  if (!surface) return {-1, -1, -1};
  surface->flush();
  const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
  return {p[2], p[1], p[0]};
}

TEST_F(CapturePreviewGuiTest, ThePictureZoomsOneToFourTimesByPinchOrCtrlWheelAboutThePointerAndPans) {
  testsupport::TempDir files;
  MediaCapturePreviewScreen screen(*container_, window_.get(), {.path = quarters(files.path()).string(), .fileName = "q.png"});
  screen.present();
  ASSERT_TRUE(pumpUntil([&] { return screen.imageShown() && screen.imageView().get_mapped(); }));
  auto& area = screen.imageView();
  const double w = area.get_allocated_width(), h = area.get_allocated_height();
  const double side = std::min(w, h), left = (w - side) / 2, top = (h - side) / 2;
  // A point in the red quarter, near the middle.
  const double fx = left + side * 0.4, fy = top + side * 0.4;

  EXPECT_FALSE(sendScroll(area, GDK_SCROLL_UP, fx, fy, 0)) << "a plain wheel is not a zoom";
  EXPECT_EQ(screen.zoom(), PreviewZoom{});
  ASSERT_TRUE(sendScroll(area, GDK_SCROLL_UP, fx, fy, GDK_CONTROL_MASK));
  EXPECT_NEAR(screen.zoom().scale, 1.1, 1e-9);
  for (int i = 0; i < 30; ++i) sendScroll(area, GDK_SCROLL_UP, fx, fy, GDK_CONTROL_MASK);
  EXPECT_EQ(screen.zoom().scale, kPreviewMaxZoom);
  EXPECT_NEAR(fx * 4 + screen.zoom().tx, fx, 1e-6) << "the point under the pointer stays there";
  ASSERT_TRUE(pumpUntilIdle());
  // At 4x about a red point, the corner that showed the black margin shows red.
  EXPECT_GT(shownAt(area, 4, 4)[0], 180);
  EXPECT_LT(shownAt(area, 4, 4)[2], 80);
  EXPECT_TRUE(looksLike(screen, "capture_preview_zoomed"));

  // A drag pans, never past the picture's area.
  screen.panBy(-1e6, 0);
  EXPECT_NEAR(screen.zoom().tx, w * (1 - 4), 1e-6);
  // A pinch: the gesture's scale from its start, so a release at 0.5 halves what it found.
  screen.pinchBegin();
  screen.pinchChanged(0.5, w / 2, h / 2);
  EXPECT_NEAR(screen.zoom().scale, 2, 1e-9);
  screen.pinchChanged(0.1, w / 2, h / 2);
  EXPECT_EQ(screen.zoom().scale, kPreviewMinZoom);
  EXPECT_EQ(screen.zoom().tx, 0);
  EXPECT_EQ(screen.zoom().ty, 0);
  screen.back();
}

TEST_F(CapturePreviewGuiTest, EveryControlIsDisabledWhileBusyAndSaveAndSendNeedsAWritableGallery) {
  testsupport::TempDir files;
  const std::string photo = quarters(files.path()).string();
  {
    MediaCapturePreviewScreen screen(*container_, window_.get(), {.path = photo, .fileName = "q.png"});
    screen.present();
    ASSERT_TRUE(pumpUntil([&] { return screen.imageShown() && screen.sendButton().get_mapped(); }));
    EXPECT_EQ(screen.saveAndSendButton(), nullptr) << "this platform has no photo gallery to write to";
    EXPECT_EQ(screen.sendButton().get_allocated_width(), 42);
    EXPECT_EQ(screen.sendButton().get_allocated_height(), 42);
    EXPECT_EQ(screen.backButton().get_allocated_width(), 44);
    EXPECT_TRUE(screen.sendButton().hasTap() && screen.sendButton().hasLongPress());
    auto answer = screen.result();
    screen.send();
    EXPECT_TRUE(screen.busy());
    EXPECT_FALSE(screen.sendButton().get_sensitive());
    EXPECT_FALSE(screen.backButton().get_sensitive());
    EXPECT_FALSE(screen.captionSendButton().get_sensitive());
    screen.sendButton().longPress();
    screen.sendButton().clicked();
    const auto result = platform::blockOn(std::move(answer));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->path, photo) << "sent once, with nothing to turn upright";
    EXPECT_FALSE(result->bubbleEffect);
  }

  // Where a gallery can be written to: access asked for first, the file saved, then sent.
  struct Row {
    bool may, granted, saveFails;
    const char* toast;  // none: saved and sent
  };
  for (const Row& row : {Row{false, false, false, "Gallery access denied"}, Row{false, true, false, nullptr},
                         Row{true, true, true, "Could not save"}}) {
    SCOPED_TRACE(row.toast ? row.toast : "saved");
    auto saved = std::make_shared<std::vector<std::pair<std::string, bool>>>();
    auto asked = std::make_shared<int>(0);
    MediaCapturePreviewScreen::setGallerySaver(CaptureGallerySaver{
        .mayWrite = [row]() -> platform::Task<bool> { co_return row.may; },
        .requestWrite = [row, asked]() -> platform::Task<bool> {
          ++*asked;
          co_return row.granted;
        },
        .save = [row, saved](std::string path, bool isVideo) -> platform::Task<void> {
          if (row.saveFails) throw std::runtime_error("the gallery is full");
          saved->emplace_back(path, isVideo);
          co_return;
        },
    });
    auto screen = std::make_unique<MediaCapturePreviewScreen>(*container_, window_.get(),
                                                              MediaCapturePreviewRequest{.path = photo, .fileName = "q.png"});
    MediaCapturePreviewScreen::setGallerySaver(std::nullopt);
    screen->present();
    ASSERT_NE(screen->saveAndSendButton(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return screen->saveAndSendButton()->get_mapped(); }));
    EXPECT_EQ(screen->saveAndSendButton()->get_tooltip_text(), "Save to Gallery and send");
    EXPECT_EQ(screen->saveAndSendButton()->get_allocated_height(), 42);
    auto answer = std::make_shared<std::optional<std::optional<TalvoCameraResult>>>();
    [](platform::Task<std::optional<TalvoCameraResult>> t, auto out) -> platform::Task<void> {
      *out = co_await std::move(t);
    }(screen->result(), answer).detach();
    screen->saveAndSendButton()->clicked();
    if (row.toast) {
      ASSERT_TRUE(pumpUntil([&] { return !screen->busy(); }));
      ASSERT_NE(AppToast::current(), nullptr);
      EXPECT_EQ(AppToast::current()->text(), row.toast);
      EXPECT_FALSE(answer->has_value()) << "the screen stays open";
      EXPECT_TRUE(saved->empty());
      screen->back();
    } else {
      ASSERT_TRUE(pumpUntil([&] { return answer->has_value(); }));
      ASSERT_TRUE(answer->value());
      EXPECT_EQ(*saved, (std::vector<std::pair<std::string, bool>>{{photo, false}}));
      EXPECT_FALSE(answer->value()->bubbleEffect);
    }
    EXPECT_EQ(*asked, row.may ? 0 : 1);
    AppToast::hide();
  }
}

}  // namespace
}  // namespace vantrel::composer_view_gui
