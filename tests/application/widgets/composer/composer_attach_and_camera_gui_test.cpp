// The composer's attach panel and in-app camera on a real text view, signed in against the
// development server: the media bank strip, gallery picks, locations and contacts, and photos
// and recordings from GStreamer's test cameras.
#include "tests/application/widgets/composer/composer_view_gui_fixture.h"

#include <cstdio>

#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/modal_queries.h"

namespace vantrel {
using namespace composer_view_gui;
}  // namespace vantrel

namespace vantrel {
namespace {

// The device's position for the live share; no GeoClue runs here.
class FixedLocation : public DeviceLocationSource {
 public:
  platform::Task<PositionFix> currentFix() override { co_return PositionFix{.lat = 47.5, .lng = 19.04, .accuracy = 6}; }
  platform::Subscription watch(std::function<void(const PositionFix&)>) override { return {}; }
};

using testsupport::toastText;

// A button under root (or a sheet on any top-level window) whose label reads text.
Gtk::Button* buttonReading(Gtk::Widget* root, const std::string& text) {
  if (!root) return nullptr;
  if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == text && b->get_is_drawable()) return b;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = buttonReading(child, text)) return found;
  return nullptr;
}
using testsupport::topModal;
// An action of the dialog on top, by the label inside it.
Gtk::Button* dialogButton(const std::string& text, Gtk::Widget* root = topModal()) {
  if (auto* b = dynamic_cast<Gtk::Button*>(root)) {
    if (b->get_label() == text) return b;
    std::vector<Gtk::Widget*> open{b};
    while (!open.empty()) {
      auto* w = open.back();
      open.pop_back();
      if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text) return b;
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children()) open.push_back(child);
    }
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = dialogButton(text, child)) return found;
  return nullptr;
}
Gtk::Button* anyButtonReading(const std::string& text) {
  for (auto* w : Gtk::Window::list_toplevels())
    if (auto* b = buttonReading(w, text)) return b;
  return nullptr;
}

TEST_F(ComposerGuiTest, TheMediaBankStripReplacesNothingAndSendsATappedItemAsItIs) {
  const std::string id = newGroup("bank");
  testsupport::TempDir files;
  const auto jpg = files.path() / "shelf.jpg";
  Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48)->save(jpg.string(), "jpeg");
  auto& bank = platform::state::notifierOf(*container_, mediaBankProvider);
  container_->read(mediaBankProvider);
  const MediaBankItem item = platform::blockOn(bank.uploadFile(jpg.string(), std::string("shelf.jpg")), std::chrono::seconds(30));
  auto& view = show(id);
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  EXPECT_EQ(view.attachPanel().strip(), nullptr);
  // The panel itself draws its three tiles.
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_mapped() && view.attachPanel().get_allocated_height() > 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(testsupport::looksLikeReference(view.attachPanel(), "tests/application/widgets/composer/reference",
                                              "composer", "attach_panel_expanded"));
  view.attachPanel().action("Media Bank")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() != nullptr; }));
  EXPECT_EQ(view.attachPanel().actionLabels(), (std::vector<std::string>{"Gallery", "File", "Location"}));
  auto* strip = dynamic_cast<MediaBankRecentStrip*>(view.attachPanel().strip());
  ASSERT_TRUE(strip);
  ASSERT_TRUE(pumpUntil([&] { return strip->itemButtons().size() == 1; }));
  // The item shows its picture, not the type's icon.
  ASSERT_TRUE(pumpUntil([&] { return strip->thumbnailsShown() == 1; }));
  screenshot(*window_, "attach_panel_media_bank");
  // Back to the plain panel, then the flag starts false on the next opening.
  view.attachPanel().action("Gallery")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() == nullptr; }));
  view.attachPanel().action("Media Bank")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().strip() != nullptr; }));
  strip = dynamic_cast<MediaBankRecentStrip*>(view.attachPanel().strip());
  ASSERT_TRUE(pumpUntil([&] { return strip->itemButtons().size() == 1; }));
  strip->itemButtons()[0]->clicked();
  EXPECT_EQ(view.openPanel(), ComposerView::Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }));
  ASSERT_EQ(sentPayloads_.size(), 1u);
  const auto sent = nlohmann::ordered_json::parse(sentPayloads_[0]);
  EXPECT_EQ(sent.begin().key(), "type");
  EXPECT_EQ(sent["type"], item.type);
  EXPECT_EQ(sent["media"]["url"], item.media.url);
  EXPECT_FALSE(sent.contains("replyToId"));
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  EXPECT_FALSE(view.attachPanel().mediaBankShown());
}

TEST_F(ComposerGuiTest, AGalleryPickOfOneOpensThePreviewAndOfThreeQueuesThemInOrder) {
  const std::string id = newGroup("gallery");
  auto& view = show(id);
  testsupport::TempDir files;
  std::vector<std::string> picked;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    const auto p = files.path() / name;
    Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30)->save(p.string(), "jpeg");
    picked.push_back(p.string());
  }
  const auto pdf = files.path() / "notes.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n";
  std::vector<ComposerView::FilePickRequest> asked;
  std::vector<std::string> answer = {picked[0]};
  view.setFilePicker([&](ComposerView::FilePickRequest r) -> platform::Task<std::vector<std::string>> {
    asked.push_back(r);
    co_return answer;
  });
  // The image button in its default mode opens the gallery pick: images and videos, several.
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].mediaOnly && asked[0].multiple);
  MediaCapturePreviewScreen::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }));
  // Three pictures (and a PDF, left out): no preview, three jobs in the picked order.
  answer = {picked[0], pdf.string(), picked[1], picked[2]};
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 4; }));
  EXPECT_EQ(MediaCapturePreviewScreen::current(), nullptr);
  std::vector<std::string> names;
  for (const auto& m : serverMessages(id))
    if (m["type"] == "image") names.push_back(m["media"]["name"].is_string() ? m["media"]["name"].get<std::string>() : "");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(serverCountOfType(id, "file"), 0);
}

// The desktop's file chooser stays beside the window: while it is open, the image button and
// the attach panel's "File" open no second picker; once it has answered, the next one opens.
TEST_F(ComposerGuiTest, APickerAskedForWhileOneIsOpenIsNotOpened) {
  const std::string id = newGroup("one picker");
  auto& view = show(id);
  int opened = 0;
  std::optional<platform::Completer<std::vector<std::string>>> answer;
  view.setFilePicker([&](ComposerView::FilePickRequest) -> platform::Task<std::vector<std::string>> {
    ++opened;
    answer.emplace();
    auto t = answer->task();
    co_return co_await std::move(t);
  });
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return opened == 1 && view.pickerOpen(); }));
  for (int i = 0; i < 2; ++i) {
    view.imageButton().clicked();
    view.attachButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
    ASSERT_NE(view.attachPanel().action("File"), nullptr);
    view.attachPanel().action("File")->clicked();
    ASSERT_TRUE(pumpUntilIdle());
  }
  EXPECT_EQ(opened, 1);
  answer->complete({});
  ASSERT_TRUE(pumpUntil([&] { return !view.pickerOpen(); }));
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return opened == 2; }));
  answer->complete({});
  ASSERT_TRUE(pumpUntil([&] { return !view.pickerOpen(); }));
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerGuiTest, WithoutALocationServiceTheLocationActionSaysItCouldNotGetOne) {
  overlayHost_ = true;
  const std::string id = newGroup("no geoclue");
  auto& view = show(id);
  // No system bus answers here, so GeoClue cannot be reached.
  const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string kept = old ? old : "";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-test-bus", 1);
  view.attachButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
  view.attachPanel().action("Location")->clicked();
  EXPECT_EQ(view.openPanel(), ComposerView::Panel::none);
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "Could not get your location"; }));
  EXPECT_EQ(AppToast::current()->kind(), AppToastKind::error);
  screenshot(*window_, "location_unavailable");
  if (old)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", kept.c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerGuiTest, LiveLocationAndContactFromTheCompactAttachPanel) {
  overlayHost_ = true;
  const std::string id = newGroup("live and contact");
  platform::state::notifierOf(*container_, deviceLocationSourceProvider).set(std::make_shared<FixedLocation>());
  auto& chat = open(id);
  platform::blockOn(chat.send({{"type", "text"}, {"text", "where?"}}));
  ASSERT_TRUE(pumpUntil([&] { return !state(id).messages.empty() && !state(id).messages[0].pending; }));
  const Message target = state(id).messages[0];
  auto& view = show(id, target);
  window_->resize(420, 700);
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().compact(); }));
  std::optional<std::size_t> duration;
  int sheets = 0;
  view.setDurationPicker([&]() -> platform::Task<std::optional<std::size_t>> {
    ++sheets;
    co_return duration;
  });
  auto tap = [&](const std::string& label) {
    view.attachButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().get_visible(); }));
    view.attachPanel().action(label)->clicked();
  };
  // The sheet dismissed: nothing starts and nothing is said.
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] { return sheets == 1; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(toastText(), "");
  duration = 0;  // 15 minutes
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(id).messages)
      if (m.location && m.location->isLive) return true;
    return false;
  }));
  // The server's push may come before the start's answer: wait for the share itself.
  auto& live = *container_->read(liveLocationServiceProvider);
  ASSERT_TRUE(pumpUntil([&] { return live.isSharing(id); }));
  const auto sessions = server_->call("GET", "/api/dev/live-locations")["sessions"];
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back()["start"]["durationSec"], 900);
  // A second start here opens no sheet.
  tap("Live location");
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "You're already sharing live location here"; }));
  EXPECT_EQ(sheets, 2);
  platform::blockOn(live.stopConversation(id), std::chrono::seconds(30));

  // The contact comes from the people list and carries no reply. The sharer confirms the card
  // as the chat will show it: the name only, never the person's account e-mail.
  AppToast::hide();
  const std::size_t sentBefore = sentPayloads_.size();
  auto pickDemoTwo = [&] {
    tap("Contact");
    Gtk::Button* row = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (row = anyButtonReading("Demo Two")) != nullptr; }));
    screenshot(*window_, "contact_people_sheet");
    row->clicked();
    ASSERT_TRUE(pumpUntil([&] { return dialogButton("Share") != nullptr; }));
  };
  pickDemoTwo();
  dialogButton("Cancel")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return ModalLayer::openCount() == 0; }));
  EXPECT_TRUE(pumpUntilIdle());
  EXPECT_EQ(sentPayloads_.size(), sentBefore) << "a cancelled card was sent";
  pickDemoTwo();
  auto* card = dynamic_cast<AppDialog*>(topModal());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->messageText(), "Demo Two");
  screenshot(*window_, "contact_card_preview");
  dialogButton("Share")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "contact") == 1; }));
  ASSERT_EQ(sentPayloads_.size(), sentBefore + 1);
  EXPECT_EQ(sentPayloads_.back(), R"({"type":"contact","contact":{"name":"Demo Two","phones":[],"emails":[]}})");
  // Wide again, the contact is not offered; reached anyway it says why.
  window_->resize(1200, 700);
  ASSERT_TRUE(pumpUntil([&] { return !view.attachPanel().compact(); }));
  EXPECT_EQ(view.attachPanel().action("Contact"), nullptr);
  platform::blockOn(view.shareContact(), std::chrono::seconds(10));
  EXPECT_EQ(toastText(), "Contact sharing is available on mobile only");
}

// Cameras of GStreamer's test source, through the same controller as a real device.
// Their microphone is GStreamer's test tone, through the same recording as a real one.
std::vector<CameraDescription> testCameras() {
  return {{.name = "Back test camera", .lens = CameraLensDirection::back, .sourceElement = "videotestsrc", .testPattern = 0,
           .audioSourceElement = "audiotestsrc"},
          {.name = "Front test camera", .lens = CameraLensDirection::front, .sourceElement = "videotestsrc", .testPattern = 18,
           .audioSourceElement = "audiotestsrc"}};
}

class ComposerCameraGuiTest : public ComposerGuiTest {
 protected:
  ComposerView& showCompact(const std::string& id, std::vector<CameraDescription> cameras) {
    overlayHost_ = true;
    platform::state::notifierOf(*container_, cameraListerProvider).set([cameras] { return cameras; });
    platform::blockOn(platform::state::notifierOf(*container_, composerImageButtonModeProvider)
                          .setMode(ComposerImageButtonMode::inAppCamera));
    auto& view = show(id);
    window_->resize(420, 760);
    EXPECT_TRUE(pumpUntil([&] { return view.attachPanel().compact(); }));
    return view;
  }
  // The composer's camera, opened and live on `lens` (flipped to the front when asked).
  static TalvoCameraScreen* openLive(ComposerView& view, CameraLensDirection lens) {
    view.imageButton().clicked();
    if (!pumpUntil([&] { return liveOn(view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20))) return nullptr;
    if (lens == CameraLensDirection::back) return view.camera();
    view.camera()->flipButton().clicked();
    return pumpUntil([&] { return liveOn(view.camera(), lens); }, std::chrono::seconds(20)) ? view.camera() : nullptr;
  }
  // The camera open on `lens`, drawing its frames, with a picture to take (the shutter offered).
  static bool liveOn(TalvoCameraScreen* camera, CameraLensDirection lens, int framesAbove = 0) {
    return camera && camera->get_visible() && camera->openCamera() && camera->openCamera()->lens == lens &&
           camera->framesShown() > framesAbove && !camera->initializing() && camera->shutterButton().get_sensitive();
  }
};

TEST_F(ComposerCameraGuiTest, APhotoFromTheInAppCameraGoesThroughThePreviewAndIsSent) {
  const std::string id = newGroup("camera");
  auto& view = showCompact(id, testCameras());
  view.imageButton().clicked();
  TalvoCameraScreen* camera = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera = view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  EXPECT_EQ(TalvoCameraScreen::current(), camera);
  // The back camera offers the flash: off, auto, always, off.
  ASSERT_TRUE(camera->flashButton().get_visible());
  std::vector<CameraFlashMode> modes;
  for (int i = 0; i < 3; ++i) {
    camera->flashButton().clicked();
    modes.push_back(camera->flashMode());
  }
  EXPECT_EQ(modes, (std::vector<CameraFlashMode>{CameraFlashMode::autoFlash, CameraFlashMode::always, CameraFlashMode::off}));
  EXPECT_TRUE(camera->flipButton().get_sensitive());
  screenshot(*camera, "camera_back", true);

  // Flipped to the front camera: no flash there.
  camera->flipButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front); }, std::chrono::seconds(20)));
  EXPECT_FALSE(camera->flashButton().get_visible());

  // A photo opens the preview with the camera released; backing out opens the front camera again.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(20)));
  EXPECT_EQ(camera->openCamera(), nullptr);
  EXPECT_FALSE(camera->get_visible());
  EXPECT_EQ(MediaCapturePreviewScreen::current()->get_title().substr(0, 8), "capture_");
  const int before = camera->framesShown();
  MediaCapturePreviewScreen::current()->back();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front, before); }, std::chrono::seconds(20)));
  EXPECT_EQ(serverCountOfType(id, "image"), 0);

  // Taken again and sent: the camera closes and the photo reaches the chat as a picked one does.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(20)));
  const std::string name = MediaCapturePreviewScreen::current()->get_title();
  MediaCapturePreviewScreen::current()->setCaption("from the camera");
  MediaCapturePreviewScreen::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return view.camera() == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "image") == 1; }, std::chrono::seconds(30)));
  for (const auto& m : serverMessages(id)) {
    if (m.value("type", "") != "image") continue;
    EXPECT_EQ(m["media"]["name"], name);
    EXPECT_EQ(m.value("text", ""), "from the camera");
  }
}

TEST_F(ComposerCameraGuiTest, TheGalleryButtonClosesTheCameraAndOpensTheGalleryPick) {
  const std::string id = newGroup("camera gallery");
  auto& view = showCompact(id, testCameras());
  int picks = 0;
  view.setFilePicker([&](ComposerView::FilePickRequest r) -> platform::Task<std::vector<std::string>> {
    EXPECT_TRUE(r.mediaOnly && r.multiple);
    ++picks;
    co_return std::vector<std::string>{};
  });
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(view.camera(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  view.camera()->galleryButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return picks == 1 && view.camera() == nullptr; }));
  EXPECT_EQ(TalvoCameraScreen::current(), nullptr);
  EXPECT_TRUE(sentPayloads_.empty());
}

TEST_F(ComposerCameraGuiTest, WithoutACameraTheButtonSaysSoAndACameraThatFailsShowsItsErrorWithClose) {
  const std::string id = newGroup("no camera");
  auto& view = showCompact(id, {});
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return toastText() == "No camera found on this device"; }));
  EXPECT_EQ(view.camera(), nullptr);
  AppToast::hide();

  // The screen on its own: an empty list, a device that cannot be opened, and a camera no frame
  // ever comes from (an app source nothing pushes into), which fails at the start's limit.
  struct Case {
    std::vector<CameraDescription> cameras;
    CameraInitError error;
    std::string text;
    bool stalls = false;
  };
  const std::vector<Case> cases = {
      {{}, CameraInitError::notFound, "No camera found on this device."},
      {{{.name = "gone", .sourceElement = "v4l2src", .device = "/nonexistent/video0"}},
       CameraInitError::couldNotOpen,
       "Could not open camera."},
      {{{.name = "stalled", .sourceElement = "appsrc"}}, CameraInitError::couldNotOpen, "Could not open camera.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cameras.empty() ? std::string("none") : c.cameras[0].name);
    std::optional<platform::ScopedFakeClock> clock;  // the camera start's limit runs on it
    if (c.stalls) clock.emplace();
    platform::state::notifierOf(*container_, cameraListerProvider).set([cameras = c.cameras] { return cameras; });
    auto screen = std::make_unique<TalvoCameraScreen>(*container_, window_.get(), TalvoCameraActions{});
    if (c.stalls) {
      clock->advance(std::chrono::milliseconds(14999));
      EXPECT_TRUE(screen->initializing());
      EXPECT_FALSE(screen->initError());
      clock->advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(pumpUntil([&] { return screen->initError().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*screen->initError(), c.error);
    EXPECT_EQ(screen->errorText(), c.text);
    EXPECT_FALSE(screen->initializing());
    EXPECT_EQ(screen->framesShown(), 0);
    ASSERT_TRUE(screen->errorCloseButton().get_visible());
    EXPECT_EQ(screen->errorCloseButton().get_label(), "Close");
    auto result = screen->result();
    screen->errorCloseButton().clicked();
    EXPECT_FALSE(platform::blockOn(std::move(result), std::chrono::seconds(10)));
  }
}

// Recordings of the camera still in its capture folder.
int recordedClips() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(cameraCaptureDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("capture_", 0) == 0 && e.path().extension() == ".mp4") ++n;
  }
  return n;
}

TEST_F(ComposerCameraGuiTest, AHeldRecordingLocksByASlideStopsOnATapAndIsSentAsAVideo) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera video");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(camera->recordingBadgeBox().get_visible());
  EXPECT_FALSE(camera->zoomPresetRow().get_visible());
  for (Gtk::Button* b : {&camera->closeButton(), &camera->galleryButton(), &camera->flipButton(), &camera->flashButton()})
    EXPECT_FALSE(b->get_sensitive());
  // Close and gallery do nothing while recording.
  camera->closeButton().clicked();
  camera->galleryButton().clicked();
  EXPECT_EQ(view.camera(), camera);
  EXPECT_TRUE(camera->recording());

  // A slide short of 72 px brightens the lock; 72 px locks it and the recording outlives the hold.
  auto lockShows = [&](double opacity) {
    return pumpUntil([&] { return std::abs(camera->lockIndicator().get_opacity() - opacity) < 0.01; });
  };
  EXPECT_TRUE(lockShows(0.35));
  camera->holdMove(36, 0);
  EXPECT_FALSE(camera->recordLocked());
  EXPECT_TRUE(lockShows(0.675));
  camera->holdMove(80, -5);
  EXPECT_TRUE(camera->recordLocked());
  EXPECT_TRUE(lockShows(1.0));
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return camera->elapsed() >= 1500ms; }, std::chrono::seconds(10)));
  EXPECT_TRUE(camera->recording());
  // The badge shows the time the screen measured, in whole seconds (its ticker may run late).
  char badge[32];
  std::snprintf(badge, sizeof badge, "Locked 00:%02lld",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(camera->elapsed()).count()));
  EXPECT_EQ(camera->recordingBadge().get_text(), badge);
  screenshot(*camera, "camera_recording_locked", true);

  // A tap stops it: the preview shows the clip with the camera released.
  camera->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(camera->openCamera(), nullptr);
  EXPECT_FALSE(camera->recording());
  const std::string name = MediaCapturePreviewScreen::current()->get_title();
  EXPECT_EQ(name.substr(0, 8), "capture_");
  EXPECT_EQ(std::filesystem::path(name).extension(), ".mp4");
  // A finished MP4 (its index written) with an H.264 and an AAC track.
  std::ifstream clip(cameraCaptureDir() / name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(clip)), {});
  EXPECT_EQ(bytes.substr(4, 4), "ftyp");
  for (const char* box : {"moov", "avc1", "mp4a"}) EXPECT_NE(bytes.find(box), std::string::npos) << box;

  // A camera recording starts after its 120 ms lead-in.
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current()->videoReady(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(MediaCapturePreviewScreen::current()->request().cameraRecording);
  EXPECT_EQ(MediaCapturePreviewScreen::current()->trimStartMs(), 120);
  const long long recorded = MediaCapturePreviewScreen::current()->durationMs();
  EXPECT_GE(recorded, 1500);
  // Sent, it reaches the chat as a picked video does. Not trimmed (the lead-in is where the range
  // opens, no cut), it goes as recorded: the camera's file byte for byte, with its whole length.
  MediaCapturePreviewScreen::current()->send();
  ASSERT_TRUE(pumpUntil([&] { return view.camera() == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return serverCountOfType(id, "video") == 1; }, std::chrono::seconds(60)));
  gchar* recordedSha =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const std::string wanted = recordedSha;
  g_free(recordedSha);
  for (const auto& m : serverMessages(id)) {
    if (m.value("type", "") != "video") continue;
    EXPECT_EQ(m["media"]["name"], name);
    ASSERT_TRUE(m["media"].contains("durationMs"));
    EXPECT_EQ(m["media"]["durationMs"].get<long long>(), recorded);
    const std::string url = m["media"]["url"];
    EXPECT_EQ(server_->call("GET", "/api/dev/media-sha256/" + url.substr(url.rfind('/') + 1))["sha256"], wanted)
        << "not encoded again";
  }
}

// A pointer event on `button`'s own input window, as the display delivers it (x, y inside it).
void pointer(Gtk::Button& button, GdkEventType type, double x, double y) {
  GdkWindow* target = nullptr;
  for (GList* l = gdk_window_peek_children(button.get_window()->gobj()); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == button.gobj()) target = GDK_WINDOW(l->data);
  }
  ASSERT_TRUE(target) << "the button has an input window";
  GdkEvent* ev = gdk_event_new(type);
  GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  const guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  if (type == GDK_MOTION_NOTIFY) {
    ev->motion.window = GDK_WINDOW(g_object_ref(target));
    ev->motion.x = x, ev->motion.y = y, ev->motion.time = time, ev->motion.state = GDK_BUTTON1_MASK;
  } else {
    ev->button.window = GDK_WINDOW(g_object_ref(target));
    ev->button.x = x, ev->button.y = y, ev->button.time = time, ev->button.button = 1;
    ev->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  }
  gdk_event_set_device(ev, mouse);
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

TEST_F(ComposerCameraGuiTest, TheShutterRecordsWhileThePointerHoldsItAndAQuickClickTakesAPhoto) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera pointer");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  Gtk::Button& shutter = camera->shutterButton();
  const double c = shutter.get_allocated_width() / 2.0;
  // Held: the long press starts the recording and no photo is taken.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  // Slid right past the lock, released: it records on.
  for (double dx : {20.0, 50.0, 80.0}) pointer(shutter, GDK_MOTION_NOTIFY, c + dx, c);
  EXPECT_TRUE(camera->recordLocked());
  pointer(shutter, GDK_BUTTON_RELEASE, c + 80, c);
  ASSERT_TRUE(pumpUntil([&] { return camera->elapsed() >= 1000ms; }, std::chrono::seconds(10)));
  EXPECT_TRUE(camera->recording());
  EXPECT_EQ(MediaCapturePreviewScreen::current(), nullptr);
  // A click stops it and opens the preview of the clip.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  pointer(shutter, GDK_BUTTON_RELEASE, c, c);
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(std::filesystem::path(MediaCapturePreviewScreen::current()->get_title()).extension(), ".mp4");
  MediaCapturePreviewScreen::current()->back();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::back); }, std::chrono::seconds(20)));

  // A quick click is a photo.
  pointer(shutter, GDK_BUTTON_PRESS, c, c);
  pointer(shutter, GDK_BUTTON_RELEASE, c, c);
  EXPECT_FALSE(camera->recording());
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(20)));
  EXPECT_EQ(std::filesystem::path(MediaCapturePreviewScreen::current()->get_title()).extension(), ".jpg");
  MediaCapturePreviewScreen::current()->back();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::back); }, std::chrono::seconds(20)));
}

TEST_F(ComposerCameraGuiTest, AShortHoldIsDiscardedAndAReleasedHoldOpensThePreviewOnTheSameLens) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera hold");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::front);
  ASSERT_TRUE(camera);
  const int before = recordedClips();

  // Released before the recording even runs: it stops as soon as it does, rather than record on
  // with nothing held.
  const int started = camera->recordingsStarted();
  camera->holdStart();
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return camera->recordingsStarted() > started; }, std::chrono::seconds(20)));
  ASSERT_TRUE(pumpUntil([&] { return !camera->recording() && !camera->controller()->isRecordingVideo(); },
                        std::chrono::seconds(20)));
  ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before; }, std::chrono::seconds(20)));
  EXPECT_EQ(MediaCapturePreviewScreen::current(), nullptr);

  // Released under 400 ms: no preview, and the file goes.
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
  EXPECT_EQ(recordedClips(), before + 1);
  camera->holdEnd();
  EXPECT_FALSE(camera->recording());
  ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before && !camera->controller()->isRecordingVideo(); },
                        std::chrono::seconds(20)));
  EXPECT_EQ(MediaCapturePreviewScreen::current(), nullptr);
  EXPECT_TRUE(liveOn(camera, CameraLensDirection::front));

  // Held longer and released: the preview; backed out of, the front camera opens again.
  camera->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return camera->recording() && camera->elapsed() >= 1000ms; }, std::chrono::seconds(20)));
  camera->holdEnd();
  ASSERT_TRUE(pumpUntil([&] { return MediaCapturePreviewScreen::current() != nullptr; }, std::chrono::seconds(30)));
  const int frames = camera->framesShown();
  MediaCapturePreviewScreen::current()->back();
  ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front, frames); }, std::chrono::seconds(20)));
  EXPECT_EQ(recordedClips(), before);
  EXPECT_EQ(serverCountOfType(id, "video"), 0);
}

TEST_F(ComposerCameraGuiTest, APauseDiscardsTheRecordingAndTheResumeReopensTheLens) {
  const std::string id = newGroup("camera pause");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::front);
  ASSERT_TRUE(camera);
  const int before = recordedClips();
  // The desktop shell says "hidden" for a minimised window where a phone pauses.
  for (const char* pause : {"paused", "hidden"}) {
    SCOPED_TRACE(pause);
    camera->holdStart();
    ASSERT_TRUE(pumpUntil([&] { return camera->recording(); }, std::chrono::seconds(20)));
    camera->holdMove(90, 0);
    camera->holdEnd();
    ASSERT_TRUE(camera->recordLocked());
    // Losing the focus is no pause.
    TalvoCameraScreen::notifyLifecycle("inactive");
    EXPECT_TRUE(camera->recording());

    TalvoCameraScreen::notifyLifecycle(pause);
    EXPECT_FALSE(camera->recording());
    EXPECT_EQ(camera->openCamera(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return recordedClips() == before; }, std::chrono::seconds(20)));
    EXPECT_EQ(MediaCapturePreviewScreen::current(), nullptr);
    TalvoCameraScreen::notifyLifecycle("resumed");
    ASSERT_TRUE(pumpUntil([&] { return liveOn(camera, CameraLensDirection::front); }, std::chrono::seconds(20)));
    EXPECT_EQ(view.camera(), camera);
  }
}

TEST_F(ComposerCameraGuiTest, ZoomChipsCropThePictureAndATapShowsTheFocusRingFor2s) {
  using namespace std::chrono_literals;
  const std::string id = newGroup("camera zoom");
  auto& view = showCompact(id, testCameras());
  TalvoCameraScreen* camera = openLive(view, CameraLensDirection::back);
  ASSERT_TRUE(camera);
  // The digital zoom reaches 4: chips 1x, 2, 3, 4 with 1x lit.
  std::vector<std::string> labels;
  for (auto* chip : camera->zoomChips()) labels.push_back(chip->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"1x", "2", "3", "4"}));
  EXPECT_EQ(camera->activePresetIndex(), 0);
  EXPECT_TRUE(camera->zoomPresetRow().get_visible());
  // The test picture's bars: the left edge is light grey at 1x and yellow (no blue) at 2x.
  auto leftEdgeBlue = [&] {
    auto frame = camera->controller()->frame();
    frame->flush();
    return static_cast<int>(frame->get_data()[(frame->get_height() / 3) * frame->get_stride() + 4 * 4]);
  };
  EXPECT_GT(leftEdgeBlue(), 150);
  camera->zoomChips()[1]->clicked();
  EXPECT_DOUBLE_EQ(camera->zoom(), 2.0);
  ASSERT_TRUE(pumpUntil([&] { return camera->appliedZoom() == 2.0 && camera->activePresetIndex() == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return leftEdgeBlue() < 60; }, std::chrono::seconds(10)));
  EXPECT_EQ(camera->controller()->frame()->get_width(), 640) << "the crop is scaled back to the camera's size";
  EXPECT_TRUE(camera->zoomChips()[1]->get_style_context()->has_class("selected"));

  // A tap puts the ring there; a second tap moves it and restarts its 2 s. The ring's time runs
  // on a clock the test moves: on a loaded machine a stalled loop would end it early otherwise.
  const int w = camera->previewArea().get_allocated_width(), h = camera->previewArea().get_allocated_height();
  platform::ScopedFakeClock clock;
  camera->previewTap(w / 3.0, h / 3.0);
  ASSERT_TRUE(camera->focusRing());
  clock.advance(1000ms);
  camera->previewTap(w / 2.0, h / 2.0);
  clock.advance(1300ms);
  ASSERT_TRUE(camera->focusRing()) << "2.3 s after the first tap, 1.3 s after the second";
  EXPECT_EQ(*camera->focusRing(), std::make_pair(w / 2.0, h / 2.0));
  screenshot(*camera, "camera_zoom_focus", true);
  clock.advance(800ms);
  EXPECT_FALSE(camera->focusRing()) << "2 s after the second tap";
}

TEST_F(ComposerCameraGuiTest, ALockedRecordingStopsItselfAt300s) {
  using namespace std::chrono_literals;
  newGroup("camera cap");
  platform::ScopedFakeClock clock;  // the screen's timers run on it
  platform::state::notifierOf(*container_, cameraListerProvider).set([] { return testCameras(); });
  std::optional<TalvoCameraCapture> handed;
  auto screen = std::make_unique<TalvoCameraScreen>(
      *container_, window_.get(), TalvoCameraActions{.preview = [&](TalvoCameraCapture c) -> platform::Task<bool> {
        handed = c;
        co_return false;
      }});
  ASSERT_TRUE(pumpUntil([&] { return liveOn(screen.get(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  screen->holdStart();
  ASSERT_TRUE(pumpUntil([&] { return screen->recording(); }, std::chrono::seconds(20)));
  screen->holdMove(72, 0);
  screen->holdEnd();
  clock.advance(3s);
  EXPECT_EQ(screen->recordingBadge().get_text(), "Locked 00:03");
  clock.advance(296s);
  EXPECT_TRUE(screen->recording());
  EXPECT_EQ(screen->recordingBadge().get_text(), "Locked 04:59");
  clock.advance(1s);
  EXPECT_FALSE(screen->recording());
  ASSERT_TRUE(pumpUntil([&] { return handed.has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(handed->video);
  EXPECT_EQ(handed->durationMs, 300000);
  // Backed out of: the file goes and the camera opens again.
  ASSERT_TRUE(pumpUntil([&] { return liveOn(screen.get(), CameraLensDirection::back); }, std::chrono::seconds(20)));
  EXPECT_FALSE(std::filesystem::exists(handed->path));
  screen.reset();
}


}  // namespace
}  // namespace vantrel
