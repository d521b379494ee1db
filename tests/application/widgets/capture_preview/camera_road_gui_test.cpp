// The whole road from the in-app camera against the devserver: GStreamer's test camera takes a
// photo, the capture preview offers the app's editors, the photo is turned and cropped, two
// strokes are drawn and one undone, and the composer sends it. The server holds a JPEG of the
// cropped size with the kept stroke where it was drawn. Pictures in test-artifacts/capture_preview/.
#include <gtest/gtest.h>

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/stack.h>

#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/capture/editors/image_draw_editor.h"
#include "platform/image/picture_decode.h"
#include "support/stack_page_host.h"
#include "support/test_env.h"
#include "tests/application/widgets/composer/composer_view_gui_fixture.h"

namespace vantrel::composer_view_gui {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kReferences = "tests/application/widgets/capture_preview/reference";

// One back camera of GStreamer's solid blue test source, through the controller a device uses.
std::vector<CameraDescription> blueCamera() {
  return {{.name = "Back test camera", .lens = CameraLensDirection::back, .sourceElement = "videotestsrc", .testPattern = 6,
           .audioSourceElement = "audiotestsrc"}};
}

// The share of pixels along row fy (its middle 80 %) that `is` holds for.
double shareOfRow(const Glib::RefPtr<Gdk::Pixbuf>& p, double fy, const std::function<bool(const guint8*)>& is) {
  const int y = static_cast<int>(fy * (p->get_height() - 1));
  const int from = p->get_width() / 10, to = p->get_width() - from;
  int n = 0;
  for (int x = from; x < to; ++x)
    if (is(p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels())) ++n;
  return double(n) / (to - from);
}
bool green(const guint8* px) { return px[1] > 140 && px[0] < 130 && px[2] < 130; }
bool blue(const guint8* px) { return px[2] > 180 && px[0] < 80 && px[1] < 80; }

// The road's working files in the capture folder now.
int workingFiles() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(cameraCaptureDir(), ec))
    for (const char* prefix : {"capture_", "crop_", "drawn_", "xfm_"})
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

class CameraRoadGuiTest : public ComposerGuiTest {
 protected:
  void SetUp() override {
    ComposerGuiTest::SetUp();
    // The editors as the app registers them; their pages open on the navigator, shown here in a
    // window of their own as the root view would show them over the chat.
    ensureFeaturesRegistered();
    pagesWindow_ = std::make_unique<Gtk::Window>();
    pagesWindow_->set_default_size(420, 760);
    auto* stack = Gtk::make_managed<Gtk::Stack>();
    pagesWindow_->add(*stack);
    pages_ = std::make_unique<testsupport::StackPageHost>(*stack);
    saved_ = appNavigator().host();
    appNavigator().setHomePage({"CameraRoadHome", ""});
    appNavigator().setHost(pages_.get());
    pagesWindow_->show_all();
  }
  void TearDown() override {
    popToHome(appNavigator());
    EXPECT_TRUE(pumpUntilIdle());
    appNavigator().setHost(saved_);
    pages_.reset();
    pagesWindow_.reset();
    ComposerGuiTest::TearDown();
  }
  template <class P>
  P* waitForTop() {
    P* page = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      const auto* top = appNavigator().top();
      page = top ? dynamic_cast<P*>(top->widget) : nullptr;
      return page && page->get_mapped();
    }));
    return page;
  }
  std::optional<json> lastImage(const std::string& id) {
    std::optional<json> found;
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == "image") found = m;
    return found;
  }

  std::unique_ptr<Gtk::Window> pagesWindow_;
  std::unique_ptr<testsupport::StackPageHost> pages_;
  NavigatorHost* saved_ = nullptr;
};

TEST_F(CameraRoadGuiTest, APhotoFromTheCameraIsTurnedCroppedDrawnOnAndArrivesAsEdited) {
  const std::string id = newGroup("camera road");
  const int before = workingFiles();
  overlayHost_ = true;
  platform::state::notifierOf(*container_, cameraListerProvider).set([] { return blueCamera(); });
  platform::blockOn(platform::state::notifierOf(*container_, composerImageButtonModeProvider)
                        .setMode(ComposerImageButtonMode::inAppCamera));
  auto& view = show(id);
  window_->resize(420, 760);
  ASSERT_TRUE(pumpUntil([&] { return view.attachPanel().compact(); })) << "the camera is the compact layout's";
  view.imageButton().clicked();
  ASSERT_TRUE(pumpUntil([&] {
    auto* c = view.camera();
    return c && c->get_visible() && c->openCamera() && c->framesShown() > 0 && !c->initializing() &&
           c->shutterButton().get_sensitive();
  }));
  view.camera()->shutterButton().clicked();
  ASSERT_TRUE(pumpUntil([] { return MediaCapturePreviewScreen::current() != nullptr; }));
  auto& preview = *MediaCapturePreviewScreen::current();
  ASSERT_TRUE(pumpUntil([&] { return preview.imageProbed() && preview.imageShown(); }, std::chrono::seconds(30)));
  const auto taken = preview.imageSize();
  ASSERT_TRUE(taken);
  ASSERT_GT(taken->first, taken->second) << "the test camera is landscape";
  ASSERT_TRUE(preview.editorTools().get_visible()) << "the app's editors are offered";

  // Turned left and its left half cropped away: half as wide as the photo was tall.
  preview.cropButton()->clicked();
  auto* crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  EXPECT_FALSE(preview.get_visible());
  ASSERT_TRUE(pumpUntil([&] { return crop->area().hasImage() && crop->area().layout()->imageRect.width > 100; }));
  crop->transform(ImageCropEditorScreen::Turn::rotate90).detach();
  ASSERT_TRUE(pumpUntil([&] { return !crop->busy(); }));
  ASSERT_EQ(crop->area().imageWidth(), taken->second);
  const MediaRect r = crop->area().layout()->imageRect;
  crop->area().panStart({r.left + 2, r.top + r.height / 2});
  crop->area().panUpdate(r.width / 2, 0);
  crop->area().panEnd();
  crop->applyCrop().detach();
  ASSERT_TRUE(pumpUntil([&] { return preview.get_visible() && preview.imageSize() && preview.imageSize() != taken; },
                        std::chrono::seconds(30)));
  const auto cropped = *preview.imageSize();
  EXPECT_NEAR(cropped.first, taken->second / 2, 8);
  EXPECT_EQ(cropped.second, taken->first);

  // Two green strokes, the lower one undone.
  preview.drawButton()->clicked();
  auto* draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return draw->area().hasImage() && draw->area().layout()->imageRect.width > 100; }));
  const MediaRect d = draw->area().layout()->imageRect;
  draw->pickColour(0xFF4CAF50u);
  draw->pickBrush(14);
  for (double fy : {0.25, 0.75}) {
    draw->area().panStart({d.left + 0.05 * d.width, d.top + fy * d.height});
    for (double x = 0.15; x <= 0.96; x += 0.1) draw->area().panUpdate({d.left + x * d.width, d.top + fy * d.height});
    draw->area().panEnd();
  }
  ASSERT_EQ(draw->area().strokes.size(), 2u);
  draw->undo();
  draw->confirm();
  ASSERT_TRUE(pumpUntil([&] { return preview.get_visible() && preview.strokes().size() == 1; }));
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_TRUE(testsupport::saveDrawing(preview, testsupport::outDir().parent_path() / "test-artifacts" / "capture_preview",
                                       "camera_road_preview"));
  preview.setCaption("turned and drawn");
  preview.send();

  ASSERT_TRUE(pumpUntil([&] { return lastImage(id).has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(pumpUntil([&] { return view.camera() == nullptr; }));
  const json message = *lastImage(id);
  EXPECT_EQ(message["text"], "turned and drawn");
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  const std::string bytes =
      platform::blockOn(container_->read(apiClientInputProvider)->http().get(message["media"]["url"].get<std::string>(), raw)).body;
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\xFF\xD8\xFF")) << "a JPEG";
  auto got = platform::image::pictureFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(std::make_pair(got->get_width(), got->get_height()), cropped);
  EXPECT_GT(shareOfRow(got, 0.25, green), 0.9) << "the kept stroke";
  EXPECT_GT(shareOfRow(got, 0.75, blue), 0.9) << "the undone stroke is not there";
  EXPECT_GT(shareOfRow(got, 0.5, blue), 0.9);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, got->get_width(), got->get_height());
  {
    auto cr = Cairo::Context::create(surface);
    Gdk::Cairo::set_source_pixbuf(cr, got, 0, 0);
    cr->paint();
  }
  EXPECT_TRUE(testsupport::matchesReference(surface->cobj(), testsupport::sourceDir() / kReferences / "camera_road_sent.png",
                                            testsupport::outDir().parent_path() / "test-artifacts" / "capture_preview",
                                            "camera_road_sent"));
  // Every working file of the road goes once the photo is out.
  EXPECT_TRUE(pumpUntil([&] { return workingFiles() == before; }));
}

}  // namespace
}  // namespace vantrel::composer_view_gui
