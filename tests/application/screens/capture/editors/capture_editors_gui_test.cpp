// The image editors under Xvfb against the devserver: the camera settings page reached from the
// settings home, and the avatar crop between the profile's photo pick and its upload (a rotated
// JPEG shown upright, the 600 x 600 output on the server and the profile, nothing left behind).
// Screenshots in test-artifacts/capture_editors/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>

#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/contact_info_rules.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/screens/capture/editors/avatar_crop_screen.h"
#include "application/screens/capture/editors/image_crop_editor.h"
#include "application/screens/capture/editors/image_draw_editor.h"
#include "application/screens/home/contact_info_screen.h"
#include "application/widgets/gallery/ut_device_gallery_picker_screen.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/screens/settings/pages/settings_camera_screen.h"
#include "application/screens/settings/home/settings_screen.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/profile/settings_profile_screen.h"
#include "application/services/camera/capture_files.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "platform/image/picture_decode.h"
#include "application/widgets/home/avatar_view.h"
#include "support/gui_helpers.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
namespace fs = std::filesystem;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

// Relative to the source tree. Where a full path is needed, the tests put `sourceDir()` in front
// of it.
constexpr const char* kReferences = "tests/application/screens/capture/editors/reference";

// Stored 400 x 200, left half red and right half blue, tagged EXIF 6: upright it is 200 x 400,
// red above blue.
std::string rotatedJpeg(const fs::path& dir) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 200);
  gdk_pixbuf_fill(p, 0x1E50DCFF);
  // A sub-pixbuf shares its parent's pixels, so filling it paints the left half of `p` itself.
  // Releasing it afterwards drops only the view, not the picture.
  GdkPixbuf* red = gdk_pixbuf_new_subpixbuf(p, 0, 0, 200, 200);
  gdk_pixbuf_fill(red, 0xDC281EFF);
  g_object_unref(red);
  const fs::path path = dir / "rotated.jpg";
  // The save is given no orientation, so the tag has to be put into the finished file by hand
  // below. The trailing nullptr ends the variadic option list.
  EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
  g_object_unref(p);
  std::ifstream in(path, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // Offset 2 is just after the two-byte marker that opens every JPEG, so the added segment comes
  // before the rest of the headers.
  jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete when its path is returned. The name is fixed: a second call with the same
  // folder overwrites the first picture.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
  return path.string();
}

// Counts the files in the capture folder whose names start with `prefix`. With the error code
// overload a folder that does not exist yet gives no entries, hence 0, instead of throwing. Most
// callers take a count first and compare with it later, so files already there do no harm.
int filesLeft(const std::string& prefix) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(cameraCaptureDir(), ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}
int avatarCropFilesLeft() { return filesLeft("avatar_crop_"); }

// Awaits the editor's answer and stores it where the test can see it. The shared pointer is taken
// by value, so the coroutine keeps the slot alive even if the test has returned by then.
template <class T>
platform::Task<void> keepAnswer(platform::Task<std::optional<T>> task, std::shared_ptr<std::optional<std::optional<T>>> out) {
  *out = co_await std::move(task);
}
// Starts the task without waiting and returns a slot to poll. The outer optional is empty until
// the editor has answered; the inner one is the answer itself. A closed editor therefore gives a
// slot with a value that holds nothing, which differs from an editor still open.
template <class T>
std::shared_ptr<std::optional<std::optional<T>>> answerOf(platform::Task<std::optional<T>> task) {
  auto out = std::make_shared<std::optional<std::optional<T>>>();
  keepAnswer(std::move(task), out).detach();
  return out;
}

// The pixel's (r, g, b) near (x, y).
std::array<int, 3> rgbAt(const Glib::RefPtr<Gdk::Pixbuf>& p, int x, int y) {
  // Goes by the row stride and the channel count, so it reads pictures with and without alpha
  // alike. Nothing checks the range: x and y must lie inside the picture.
  const guint8* px = p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels();
  return {px[0], px[1], px[2]};
}

class CaptureEditorsGuiTest : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    // The mobile layout and the narrow window are fixed before signing in, so that the screenshots
    // and reference pictures are made at one size.
    layout(AppLayoutPreference::mobile);
    window_->set_default_size(420, 900);
    signIn("demo1@example.com");
  }
  template <class P>
  P* waitForTop() {
    // Waits until the visible page is a `P` and is mapped, since a page that is not mapped yet has
    // nothing on screen to click or measure. The check is an EXPECT because the function returns a
    // value, so a timeout does not stop the test: callers have to test the pointer for null before
    // using it.
    P* page = nullptr;
    EXPECT_TRUE(pumpUntilDone([&] { return (page = dynamic_cast<P*>(app_->visiblePage())) != nullptr && page->get_mapped(); }));
    return page;
  }
  void shot(const std::string& name) {
    // Both waits are needed: the first lets pending work finish, the second lets the window paint
    // its result, so the picture does not catch a half-updated page.
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, name, "capture_editors");
  }
  // A member is built before `SetUp` runs, so the preferences already live in the test's own
  // folder when the user signs in.
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

TEST_F(CaptureEditorsGuiTest, TheCameraPageStoresTheDefaultVideoUploadQuality) {
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsScreen", {}}).detach();
  auto* home = waitForTop<SettingsScreen>();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(home->row("SettingsCameraScreen"), nullptr);
  home->row("SettingsCameraScreen")->tap();
  auto* page = waitForTop<SettingsCameraScreen>();
  ASSERT_NE(page, nullptr) << "the settings home's Camera row opens the camera page";
  EXPECT_EQ(page->pageTitle(), "Camera");
  auto& picker = page->qualityPicker();
  ASSERT_EQ(picker.tiles().size(), 3u);
  EXPECT_EQ(picker.tiles()[0].label, "SD");
  EXPECT_EQ(picker.tiles()[2].label, "2K");
  EXPECT_TRUE(picker.tiles()[1].selected) << "HD by default";
  shot("settings_camera");
  picker.tapTile(2);
  // Polled because the tap need not have stored the choice by the time it returns.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(uploadVideoQualityProvider) == UploadVideoQuality::twoK; }));
  EXPECT_TRUE(picker.tiles()[2].selected);
  // The stored form is the text "two_k", not the enum's number, so a changed spelling would make
  // saved choices unreadable.
  EXPECT_EQ(prefs_.prefs().getString("upload_video_quality"), std::optional<std::string>("two_k"));
  EXPECT_EQ(currentUploadVideoQuality(), UploadVideoQuality::twoK) << "the next video prepares at 2K";
  // `currentUploadVideoQuality()` is read without a container, so the choice is put back to HD
  // rather than left for whichever test runs next.
  platform::blockOn(platform::state::notifierOf(container_, uploadVideoQualityProvider).setQuality(UploadVideoQuality::hd));
}

TEST_F(CaptureEditorsGuiTest, TheAvatarCropUploadsWhatTheRoundFrameShows) {
  showHome();
  pushAppPage(appNavigator(), AppPage{"SettingsProfileScreen", {}}).detach();
  auto* profile = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(profile, nullptr);
  const std::string picture = rotatedJpeg(dir_.path());
  const int before = avatarCropFilesLeft();

  // Back leaves with nothing written and nothing uploaded.
  profile->cropAndUseAvatar(picture).detach();
  auto* crop = waitForTop<AvatarCropScreen>();
  ASSERT_NE(crop, nullptr);
  popAppRoute(appNavigator());
  profile = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(profile, nullptr);
  // Absence can only be checked once nothing is pending; a check made right after going back would
  // pass even if an upload were still on its way.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(container_.read(sessionProvider).me->avatarUrl.has_value());
  EXPECT_EQ(avatarCropFilesLeft(), before);

  profile->cropAndUseAvatar(picture).detach();
  // The page pointers are fetched anew after each change of route. The first crop screen was
  // popped, so its pointer must not be used again.
  crop = waitForTop<AvatarCropScreen>();
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return crop->pictureShown(); }));
  // The stored picture is 400 wide and the upright one 200, so this width shows that the
  // orientation tag was applied.
  EXPECT_EQ(gdk_pixbuf_get_width(crop->frame().picture().get()), 200) << "shown upright";
  shot("avatar_crop");
  EXPECT_TRUE(testsupport::looksLikeReference(crop->frame(), kReferences, "capture_editors", "avatar_crop_frame"));

  // Two quick taps write one file.
  crop->doneButton().clicked();
  crop->doneButton().clicked();
  // Checked without running the main loop in between, so the flag must go up inside the click
  // handler itself. That is what lets the second tap be ignored.
  EXPECT_TRUE(crop->busy());
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(sessionProvider).me->avatarUrl.has_value(); }));
  profile = waitForTop<SettingsProfileScreen>();
  ASSERT_NE(profile, nullptr);
  // The address shows up in the session before the profile has finished. Only when it is no longer
  // busy may the crop file be expected to be gone.
  ASSERT_TRUE(pumpUntilDone([&] { return !profile->busy(); }));
  EXPECT_TRUE(profile->removeAvatarRow()->get_visible());
  EXPECT_EQ(avatarCropFilesLeft(), before) << "the crop file is deleted once uploaded";

  // The server holds a 600 x 600 JPEG of the frame's centre: red above blue, white outside.
  platform::http::RequestOptions raw;
  // The body is a picture, so it is asked for as raw bytes and not as text or JSON.
  raw.responseType = platform::http::ResponseType::bytes;
  const std::string url = *container_.read(sessionProvider).me->avatarUrl;
  const std::string bytes = platform::blockOn(container_.read(apiProvider)->http().get(url, raw)).body;
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8) << "a JPEG";
  auto got = platform::image::pictureFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get_width(), 600);
  EXPECT_EQ(got->get_height(), 600);
  // The upright 200 x 400 picture covers the square by its width, which leaves its middle half in
  // view with the change of colour at the centre, y = 300. The samples at 150 and 450 lie well
  // inside red and blue. The point (8, 8) is about 413 from the centre, outside the circle of
  // radius 300.
  const auto top = rgbAt(got, 300, 150), bottom = rgbAt(got, 300, 450), corner = rgbAt(got, 8, 8);
  // The bounds are loose because JPEG is lossy and shifts flat colours a little.
  EXPECT_GT(top[0], 180);
  EXPECT_LT(top[2], 80);
  EXPECT_GT(bottom[2], 180);
  EXPECT_LT(bottom[0], 80);
  // JPEG has no transparency, so what lies outside the circle has to be filled, and white is
  // expected there.
  EXPECT_GT(corner[0], 230);
  EXPECT_GT(corner[2], 230);
  shot("profile_with_cropped_photo");
}

// A contact's picture is this device's own: the picked file goes through the same round frame,
// the crop is kept as the contact's picture and its working file goes; nothing is uploaded.
TEST_F(CaptureEditorsGuiTest, AContactsPictureGoesThroughTheAvatarCropAndStaysOnThisDevice) {
  const fs::path avatars = dir_.path() / "avatars";
  fs::create_directories(avatars);
  // Contact pictures normally go to a folder of the app; for the test they go under its temporary
  // folder, where the stored path can be checked.
  ContactPrefs::setAvatarDirectoryForTesting(avatars);
  // The override is static and would outlast the test. A destructor puts it back even when an
  // ASSERT returns early, which a plain call at the end would not.
  struct Restore {
    ~Restore() { ContactPrefs::setAvatarDirectoryForTesting({}); }
  } restore;
  std::string twoId;
  const auto users = server_->call("GET", "/api/users", nullptr, token_);
  for (const auto& u : users["users"])
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  const std::string direct =
      server_->call("POST", "/api/conversations/direct", {{"userId", twoId}}, token_)["conversation"]["id"];
  // The conversation was made by calling the server directly, so the app has not heard of it from
  // its own actions. Both lists are read again before the contact page looks the person up.
  platform::blockOn(platform::state::notifierOf(container_, usersProvider).refreshUsers());
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  showHome();
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  auto* page = waitForTop<ContactInfoScreen>();
  ASSERT_NE(page, nullptr);
  const std::string picture = rotatedJpeg(dir_.path());
  const int before = avatarCropFilesLeft();

  page->cropAndChangeAvatar(picture).detach();
  auto* crop = waitForTop<AvatarCropScreen>();
  ASSERT_NE(crop, nullptr) << "the picked picture opens the avatar crop";
  popAppRoute(appNavigator());
  page = waitForTop<ContactInfoScreen>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(ContactPrefs{}.localAvatarPath(twoId).has_value()) << "back stores nothing";

  page->cropAndChangeAvatar(picture).detach();
  crop = waitForTop<AvatarCropScreen>();
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return crop->pictureShown(); }));
  crop->doneButton().clicked();
  page = waitForTop<ContactInfoScreen>();
  ASSERT_NE(page, nullptr);
  // Two things have to be over: the path is stored and the page's action has ended. Waiting for
  // the path alone could reach the file count below before the working file is removed.
  ASSERT_TRUE(pumpUntilDone([&] { return ContactPrefs{}.localAvatarPath(twoId).has_value() && !page->actionInProgress(); }));
  const std::string stored = *ContactPrefs{}.localAvatarPath(twoId);
  // The stored path is in the avatar folder and not the capture folder, so the contact does not
  // depend on the working file that is about to go.
  EXPECT_EQ(fs::path(stored).parent_path(), avatars);
  auto kept = Gdk::Pixbuf::create_from_file(stored);
  EXPECT_EQ(kept->get_width(), 600);
  EXPECT_EQ(kept->get_height(), 600);
  EXPECT_GT(rgbAt(kept, 300, 150)[0], 180) << "red above";
  EXPECT_GT(rgbAt(kept, 300, 450)[2], 180) << "blue below: the picture upright";
  auto* avatar = testsupport::findWidget<AvatarView>(page, [](AvatarView& a) { return a.get_name() == "ContactInfoAvatar"; });
  ASSERT_NE(avatar, nullptr);
  // The page has to pick up the new picture while it is open, so both the path and the drawn state
  // are polled.
  EXPECT_TRUE(pumpUntilDone([&] { return avatar->localPicturePath() == std::optional(stored) && avatar->showsPicture(); }));
  EXPECT_EQ(avatarCropFilesLeft(), before) << "the crop's working file goes once the copy is kept";
  shot("contact_avatar_cropped");
}

// On Ubuntu Touch "Change photo" picks from the phone gallery, and the pick goes through the same
// avatar crop before the contact keeps it.
TEST_F(CaptureEditorsGuiTest, OnUbuntuTouchAContactsPictureIsPickedFromThePhoneGalleryThenCropped) {
  const fs::path avatars = dir_.path() / "avatars", pictures = dir_.path() / "phone";
  fs::create_directories(avatars);
  fs::create_directories(pictures);
  // Moved, not copied, so the phone's folder holds exactly one picture and the picker can be
  // expected to show exactly one tile.
  fs::rename(rotatedJpeg(dir_.path()), pictures / "IMG_1.jpg");
  ContactPrefs::setAvatarDirectoryForTesting(avatars);
  struct Restore {
    ~Restore() { ContactPrefs::setAvatarDirectoryForTesting({}); }
  } restore;
  // These variables make the session look like a phone, and the guard undoes them when the test
  // ends. They have to be in place before the contact page is opened and its button pressed, as
  // the button's behaviour depends on them.
  testsupport::ScopedEnvironment phone({"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX",
                                        "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"},
                                       {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"},
                                        {"XDG_PICTURES_DIR", pictures.string()}});
  // Without this check a session taken for a desktop would show up only later, as a picker that
  // never opens.
  ASSERT_TRUE(isUbuntuTouchSession());
  const auto users = server_->call("GET", "/api/users", nullptr, token_);
  std::string twoId;
  for (const auto& u : users["users"])
    if (u["email"] == "demo2@example.com") twoId = u["id"];
  const std::string direct =
      server_->call("POST", "/api/conversations/direct", {{"userId", twoId}}, token_)["conversation"]["id"];
  platform::blockOn(platform::state::notifierOf(container_, usersProvider).refreshUsers());
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  showHome();
  pushAppPage(appNavigator(), contactInfoPage(twoId, direct)).detach();
  auto* page = waitForTop<ContactInfoScreen>();
  ASSERT_NE(page, nullptr);
  auto* camera = testsupport::findWidget<Gtk::Button>(page, [](Gtk::Button& b) { return b.get_name() == "ContactChangePhoto"; });
  ASSERT_NE(camera, nullptr);
  camera->clicked();
  UtDeviceGalleryPickerScreen* picker = nullptr;
  // The picker is read from the navigator's top entry. `top()` can be null, so the pointer is
  // tested before its widget is cast.
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* top = appNavigator().top();
    return (picker = top ? dynamic_cast<UtDeviceGalleryPickerScreen*>(top->widget) : nullptr) != nullptr;
  })) << "the phone gallery's picker, not a file dialog";
  EXPECT_EQ(picker->title().get_text(), "Change photo");
  // Loading has to be over as well as the count right, since the tile is tapped straight away.
  ASSERT_TRUE(pumpUntilDone([&] { return !picker->panel().loading() && picker->panel().tiles().size() == 1u; }));
  picker->panel().tiles()[0]->tap();
  auto* crop = waitForTop<AvatarCropScreen>();
  ASSERT_NE(crop, nullptr) << "the picked picture opens the avatar crop";
  ASSERT_TRUE(pumpUntilDone([&] { return crop->pictureShown(); }));
  crop->doneButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return ContactPrefs{}.localAvatarPath(twoId).has_value(); }));
  auto kept = Gdk::Pixbuf::create_from_file(*ContactPrefs{}.localAvatarPath(twoId));
  EXPECT_EQ(kept->get_width(), 600);
  EXPECT_TRUE(fs::exists(pictures / "IMG_1.jpg")) << "the gallery's picture stays";
}

TEST_F(CaptureEditorsGuiTest, CropAndDrawOnARotatedJpegLandWhereTheyWereMade) {
  showHome();
  const std::string picture = rotatedJpeg(dir_.path());
  const int xfmBefore = filesLeft("xfm_");

  // Crop: the picture is edited upright (200 x 400, red above blue); a left turn makes it
  // 400 x 200, red left of blue; dragging the left edge to the middle keeps the blue half.
  auto cropped = answerOf(ImageCropEditorScreen::open(picture));
  auto* crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  // Having the picture is not enough: until the area has its real size the image rectangle is too
  // small to aim at. `hasImage()` is tested first, so `layout()` is dereferenced only once there
  // is a picture.
  ASSERT_TRUE(pumpUntilDone([&] { return crop->area().hasImage() && crop->area().layout()->imageRect.width > 100; }));
  EXPECT_EQ(crop->area().imageWidth(), 200);
  EXPECT_EQ(crop->area().imageHeight(), 400);
  crop->transform(ImageCropEditorScreen::Turn::rotate90).detach();
  // As in the avatar crop, busy has to be true before the main loop runs again, so that a second
  // action cannot start during the turn.
  EXPECT_TRUE(crop->busy());
  ASSERT_TRUE(pumpUntilDone([&] { return !crop->busy(); }));
  EXPECT_EQ(crop->area().imageWidth(), 400);
  // The turn writes one working copy beside the picked file and leaves the original alone. The end
  // of this part checks that the copy goes.
  EXPECT_EQ(filesLeft("xfm_"), xfmBefore + 1);
  // The layout is asked for after the turn: the picture went from tall to wide, so a rectangle
  // read earlier would put the drag in the wrong place.
  auto layout = crop->area().layout();
  ASSERT_TRUE(layout);
  const MediaRect r = layout->imageRect;
  // Starts 2 pixels inside the left edge at half height, close enough to take hold of that edge
  // and far from the corners.
  crop->area().panStart({r.left + 2, r.top + r.height / 2});
  // The update is a distance, not a position. Half the rectangle's width moves the edge from 0 to
  // 0.5 of the picture.
  crop->area().panUpdate(r.width / 2, 0);
  crop->area().panEnd();
  EXPECT_NEAR(crop->area().crop().left, 0.5, 0.02);
  shot("image_crop_editor");
  EXPECT_TRUE(testsupport::looksLikeReference(crop->area(), kReferences, "capture_editors", "image_crop_area"));
  crop->applyCrop().detach();
  ASSERT_TRUE(pumpUntilDone([&] { return cropped->has_value(); }));
  // The wait above proved that the editor answered; this proves that the answer is a file and not
  // a cancel.
  ASSERT_TRUE(cropped->value());
  const std::string cropFile = *cropped->value();
  EXPECT_EQ(fs::path(cropFile).filename().string().rfind("crop_", 0), 0u);
  EXPECT_EQ(fs::path(cropFile).parent_path(), cameraCaptureDir());
  auto cut = Gdk::Pixbuf::create_from_file(cropFile);
  // Half of 400 is 200, and the allowance of 8 is the drag's tolerance of 0.02 times 400. The
  // height was not touched, so it has to be exact.
  EXPECT_NEAR(cut->get_width(), 200, 8);
  EXPECT_EQ(cut->get_height(), 200);
  EXPECT_GT(rgbAt(cut, cut->get_width() / 2, 100)[2], 180) << "the blue half";
  ASSERT_TRUE(pumpUntilDone([&] { return filesLeft("xfm_") == xfmBefore; })) << "the working copy goes with the editor";

  // Draw on the rotated original: two strokes, one undone; the export shows the kept one where
  // it was drawn on the upright picture.
  auto drawn = answerOf(ImageDrawEditorScreen::open(picture, {}));
  auto* draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return draw->area().hasImage() && draw->area().layout()->imageRect.width > 100; }));
  EXPECT_FALSE(draw->canUndo());
  layout = draw->area().layout();
  ASSERT_TRUE(layout);
  const MediaRect d = layout->imageRect;
  // Turns fractions of the picture into points of the widget, so the same strokes can be checked
  // later in picture pixels whatever size the window gave the area.
  auto at = [&](double fx, double fy) { return MediaPoint{d.left + fx * d.width, d.top + fy * d.height}; };
  // Start and end with no update between them is what a tap amounts to.
  draw->area().panStart(at(0.5, 0.5));
  draw->area().panEnd();
  EXPECT_FALSE(draw->canUndo()) << "a tap draws nothing";
  draw->pickColour(0xFF4CAF50u);
  draw->pickBrush(14);
  draw->area().panStart(at(0.1, 0.25));
  // The first update repeats the start point, and adding 0.1 over and over is inexact, so the last
  // point may fall short of 0.9. The sample taken later is at half the width, which the stroke
  // covers either way.
  for (double x = 0.1; x <= 0.9; x += 0.1) draw->area().panUpdate(at(x, 0.25));
  draw->area().panEnd();
  draw->pickColour(0xFFFFFFFFu);
  draw->area().panStart(at(0.1, 0.75));
  draw->area().panUpdate(at(0.9, 0.75));
  draw->area().panEnd();
  ASSERT_EQ(draw->area().strokes.size(), 2u);
  shot("image_draw_editor");
  // Undo takes off the last stroke, the white one, and leaves the green one for the export.
  draw->undo();
  EXPECT_EQ(draw->area().strokes.size(), 1u);
  EXPECT_TRUE(testsupport::looksLikeReference(draw->area(), kReferences, "capture_editors", "image_draw_area"));
  draw->confirm();
  ASSERT_TRUE(pumpUntilDone([&] { return drawn->has_value(); }));
  ASSERT_TRUE(drawn->value());
  const auto strokes = *drawn->value();
  ASSERT_EQ(strokes.size(), 1u);
  // Strokes leave the editor as fractions of the picture's width. A brush of 14 widget pixels
  // becomes 14 / d.width, so the line keeps its proportion when it is baked into a picture of
  // another size.
  EXPECT_NEAR(strokes[0].width, 14 / d.width, 1e-9);

  const std::string baked = platform::blockOn(bakeDrawingStrokes(picture, strokes));
  EXPECT_EQ(fs::path(baked).filename().string().rfind("drawn_", 0), 0u);
  auto flat = Gdk::Pixbuf::create_from_file(baked);
  ASSERT_EQ(flat->get_width(), 200);
  ASSERT_EQ(flat->get_height(), 400);
  // The kept stroke was drawn at 0.25 of the height, which is y = 100 of 400. The point at y = 160
  // is still in the red half but clear of the stroke, and y = 300 is in the blue half.
  const auto onStroke = rgbAt(flat, 100, 100), red = rgbAt(flat, 100, 160), blue = rgbAt(flat, 100, 300);
  EXPECT_GT(onStroke[1], 140);
  EXPECT_LT(onStroke[0], 120) << "green across the red half, a quarter down the upright picture";
  EXPECT_GT(red[0], 180);
  EXPECT_GT(blue[2], 180) << "the undone white stroke is not there";
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 200, 400);
  {
    // The context lives in its own block so that it has let go of the surface before the
    // comparison reads it.
    auto cr = Cairo::Context::create(surface);
    Gdk::Cairo::set_source_pixbuf(cr, flat, 0, 0);
    cr->paint();
  }
  EXPECT_TRUE(testsupport::matchesReference(surface->cobj(), testsupport::sourceDir() / kReferences / "drawn_export.png",
                                            testsupport::outDir().parent_path() / "test-artifacts" / "capture_editors",
                                            "drawn_export"));
  // The editor's answer and the baked file belong to the caller, so the test deletes both itself.
  fs::remove(baked);
  fs::remove(cropFile);
}

TEST_F(CaptureEditorsGuiTest, EditorsGivenStrokesOrABrokenFileAnswerNothingOnClose) {
  showHome();
  const std::string picture = rotatedJpeg(dir_.path());
  // Points and widths are fractions of the picture, as the editor hands them out. The two colours
  // differ so that the test can tell which stroke the editor takes its starting colour from.
  const std::vector<DrawingStroke> given = {{{{0.1, 0.1}, {0.2, 0.2}}, 0xFF2196F3u, 0.02},
                                            {{{0.3, 0.3}, {0.4, 0.4}}, 0xFFFFEB3Bu, 0.04}};
  auto drawn = answerOf(ImageDrawEditorScreen::open(picture, given));
  auto* draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->area().colour, 0xFFFFEB3Bu) << "the last given stroke's colour";
  // Only the colour is taken over from the last stroke; the brush starts at 7 whatever the given
  // widths are.
  EXPECT_EQ(draw->area().brush, 7);
  EXPECT_TRUE(draw->canUndo());
  draw->undo();
  draw->undo();
  EXPECT_FALSE(draw->canUndo()) << "undo reaches the given strokes";
  // Closing answers nothing even after changes, so removing both strokes here does not count as a
  // new, empty drawing.
  draw->close();
  ASSERT_TRUE(pumpUntilDone([&] { return drawn->has_value(); }));
  EXPECT_FALSE(drawn->value());
  EXPECT_EQ(given.size(), 2u);

  // Bytes that are no picture: the crop editor stays loading, confirm does nothing, close answers none.
  const fs::path broken = dir_.path() / "broken.jpg";
  std::ofstream(broken) << "not a picture";
  const int crops = filesLeft("crop_");
  auto cropped = answerOf(ImageCropEditorScreen::open(broken.string()));
  auto* crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(crop->area().hasImage());
  // With no picture there is nothing to cut: the call has to return without raising busy and
  // without writing a file, which the counts at the end confirm.
  crop->applyCrop().detach();
  EXPECT_FALSE(crop->busy());
  crop->close();
  ASSERT_TRUE(pumpUntilDone([&] { return cropped->has_value(); }));
  EXPECT_FALSE(cropped->value());
  EXPECT_EQ(filesLeft("crop_"), crops);
  EXPECT_EQ(filesLeft("xfm_"), 0);
}

}  // namespace

TEST_F(CaptureEditorsGuiTest, ThePreviewsCropToolEditsThePictureItWillSendAndComesBackOverIt) {
  showHome();
  const std::string picture = rotatedJpeg(dir_.path());
  // The preview is a local of the test, not a page of the navigator. That is why its visibility is
  // asked of the object itself, while the editor is found with `waitForTop`.
  MediaCapturePreviewScreen preview(container_, window_.get(), MediaCapturePreviewRequest{.path = picture,
                                                                                          .fileName = "rotated.jpg"});
  preview.show();
  ASSERT_TRUE(pumpUntilDone([&] { return preview.imageProbed(); }));
  ASSERT_TRUE(preview.editorTools().get_visible());
  const auto tools = preview.editorTools().get_children();
  ASSERT_EQ(tools.size(), 2u) << "draw, then crop";
  EXPECT_EQ(tools[0], preview.drawButton());
  EXPECT_EQ(tools[1], preview.cropButton());
  preview.cropButton()->clicked();
  auto* crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  EXPECT_FALSE(preview.get_visible()) << "the preview steps aside while the editor is shown";
  ASSERT_TRUE(pumpUntilDone([&] { return crop->area().hasImage() && crop->area().layout()->imageRect.width > 100; }));
  crop->transform(ImageCropEditorScreen::Turn::rotate90).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !crop->busy(); }));
  // No edge was dragged, so the whole turned picture is kept, and its 400 x 200 size comes from
  // the turn alone.
  crop->applyCrop().detach();
  // The turned picture (400 x 200, no orientation tag left) is the one the preview now sends.
  EXPECT_TRUE(pumpUntilDone([&] {
    return preview.get_visible() && preview.imageSize() == std::make_optional(std::make_pair(400, 200));
  }));
  // Copied now, because the path is still needed after `back()`, when the preview has let go of
  // its edit.
  const std::string edited = preview.imagePath();
  EXPECT_EQ(fs::path(edited).filename().string().rfind("crop_", 0), 0u);
  // Backed out of, the preview's own edit goes; the picked file stays.
  preview.back();
  EXPECT_TRUE(pumpUntilDone([&] { return !fs::exists(edited); }));
  EXPECT_TRUE(fs::exists(picture));
}

namespace {

// The widget's own drawing at (x, y), as (r, g, b).
std::array<int, 3> shownAt(Gtk::Widget& w, double x, double y) {
  auto surface = testsupport::drawWidgetSurface(w);
  // The negative values fail every "greater than" check, so a widget that could not be drawn is
  // never taken for a matching colour.
  if (!surface) return {-1, -1, -1};
  surface->flush();
  // Cairo keeps blue first in memory on a little-endian machine, so the bytes are turned round for
  // the result. x and y are cut to whole pixels and have to lie inside the widget.
  const unsigned char* p = surface->get_data() + int(y) * surface->get_stride() + int(x) * 4;
  return {p[2], p[1], p[0]};
}

// A green stroke across the upright picture a quarter down, drawn in the editor now shown.
void drawGreenAcross(ImageDrawEditorScreen& draw, double fy) {
  // The layout is dereferenced unchecked, so the caller must first have waited until the editor
  // shows its picture. `fy` is the stroke's height as a fraction of that picture.
  const MediaRect d = draw.area().layout()->imageRect;
  auto at = [&](double fx) { return MediaPoint{d.left + fx * d.width, d.top + fy * d.height}; };
  draw.pickColour(0xFF4CAF50u);
  draw.pickBrush(14);
  draw.area().panStart(at(0.1));
  for (double x = 0.2; x <= 0.9; x += 0.1) draw.area().panUpdate(at(x));
  draw.area().panEnd();
}

}  // namespace

// The drawing stays a list of strokes over the preview until the picture is sent or cropped: the
// editor reopens with it (undo reaches it), a cancelled crop keeps it, a crop flattens it in,
// and what is sent has every stroke baked where it was drawn.
TEST_F(CaptureEditorsGuiTest, ADrawingStaysOverThePreviewUntilItIsCroppedOrSentAndReopensForUndo) {
  showHome();
  const std::string picture = rotatedJpeg(dir_.path());
  // Later checks wait for these counts to come back, which shows that each flattened copy and each
  // replaced crop was removed.
  const int drawnBefore = filesLeft("drawn_"), cropBefore = filesLeft("crop_");
  MediaCapturePreviewScreen preview(container_, window_.get(), MediaCapturePreviewRequest{.path = picture,
                                                                                          .fileName = "rotated.jpg"});
  preview.show();
  ASSERT_TRUE(pumpUntilDone([&] { return preview.imageProbed() && preview.imageShown(); }));

  // Two strokes, one undone: the kept one shows over the picture, a quarter down the red half.
  preview.drawButton()->clicked();
  auto* draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return draw->area().hasImage() && draw->area().layout()->imageRect.width > 100; }));
  drawGreenAcross(*draw, 0.25);
  drawGreenAcross(*draw, 0.75);
  draw->undo();
  draw->confirm();
  ASSERT_TRUE(pumpUntilDone([&] { return preview.get_visible() && preview.strokes().size() == 1; }));
  EXPECT_EQ(preview.imagePath(), picture) << "nothing is baked before the send";
  ASSERT_TRUE(pumpUntilIdle());
  auto& area = preview.imageView();
  const double w = area.get_allocated_width(), h = area.get_allocated_height();
  // Works out where the fitted, centred 200 x 400 picture lies in the area. In an area of 420 x
  // 900 the scale is min(2.1, 2.25) = 2.1, the top margin (900 - 840) / 2 = 30, and the stroke at
  // picture height 100 is at y = 240.
  const double scale = std::min(w / 200, h / 400), top = (h - 400 * scale) / 2;
  EXPECT_GT(shownAt(area, w / 2, top + 100 * scale)[1], 140) << "green over the picture";
  EXPECT_GT(shownAt(area, w / 2, top + 60 * scale)[0], 180) << "red beside the stroke";
  EXPECT_TRUE(testsupport::looksLikeReference(area, kReferences, "capture_editors", "preview_drawing_overlay"));

  // Reopened, the editor holds the stroke (undo reaches it); closing keeps the drawing.
  preview.drawButton()->clicked();
  draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  EXPECT_TRUE(draw->canUndo());
  draw->close();
  ASSERT_TRUE(pumpUntilDone([&] { return preview.get_visible(); }));
  EXPECT_EQ(preview.strokes().size(), 1u);

  // A cancelled crop keeps the drawing over the picture and its flattened copy goes.
  preview.cropButton()->clicked();
  auto* crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  // Closed without waiting for the picture, so a cancel has to work at whatever stage of loading
  // the editor has reached.
  crop->close();
  // With a drawing present the crop editor is given a flattened copy. The preview may be visible
  // again before that copy is deleted, so both are polled together.
  ASSERT_TRUE(pumpUntilDone([&] { return preview.get_visible() && filesLeft("drawn_") == drawnBefore; }));
  EXPECT_EQ(preview.strokes().size(), 1u);
  EXPECT_EQ(preview.imagePath(), picture);

  // A crop works on the picture with the stroke flattened in: turned left it is 400 x 200, the
  // stroke upright a quarter from the left.
  preview.cropButton()->clicked();
  crop = waitForTop<ImageCropEditorScreen>();
  ASSERT_NE(crop, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return crop->area().hasImage() && crop->area().layout()->imageRect.width > 100; }));
  crop->transform(ImageCropEditorScreen::Turn::rotate90).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return !crop->busy(); }));
  crop->applyCrop().detach();
  ASSERT_TRUE(pumpUntilDone([&] {
    // The size is the sign that the crop has come back: the picture was 200 x 400 before and is
    // 400 x 200 after.
    return preview.get_visible() && preview.imageSize() == std::make_optional(std::make_pair(400, 200));
  }));
  EXPECT_TRUE(preview.strokes().empty()) << "flattened into the crop";
  EXPECT_EQ(fs::path(preview.imagePath()).filename().string().rfind("crop_", 0), 0u);
  ASSERT_TRUE(pumpUntilDone([&] { return filesLeft("drawn_") == drawnBefore; })) << "the crop's input goes";

  // One more stroke across the turned picture, then send: both strokes are in the sent file.
  preview.drawButton()->clicked();
  draw = waitForTop<ImageDrawEditorScreen>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(pumpUntilDone([&] { return draw->area().hasImage() && draw->area().layout()->imageRect.width > 100; }));
  // Flattening is the point of no return: a stroke that has become pixels can no longer be undone,
  // and the new drawing starts empty.
  EXPECT_FALSE(draw->canUndo()) << "the flattened stroke is part of the picture now";
  drawGreenAcross(*draw, 0.5);
  draw->confirm();
  ASSERT_TRUE(pumpUntilDone([&] { return preview.get_visible() && preview.strokes().size() == 1; }));
  // The answer is taken before `send()`, so the test is already holding it when the preview
  // finishes.
  auto answer = preview.result();
  preview.send();
  const auto result = platform::blockOn(std::move(answer));
  ASSERT_TRUE(result);
  EXPECT_EQ(fs::path(result->path).filename().string().rfind("drawn_", 0), 0u);
  EXPECT_TRUE(isCameraWorkingFile(result->path)) << "its sender removes it once it is out";
  auto sent = Gdk::Pixbuf::create_from_file(result->path);
  ASSERT_EQ(sent->get_width(), 400);
  ASSERT_EQ(sent->get_height(), 200);
  // A left turn moves the point (x, y) of the 200 x 400 picture to (y, 200 - x). The stroke at y =
  // 100 becomes the column x = 100, and the sample at (100, 40) comes from x = 160, inside the
  // stroke's span.
  EXPECT_GT(rgbAt(sent, 100, 40)[1], 140) << "the first stroke, turned with the picture";
  EXPECT_GT(rgbAt(sent, 300, 100)[1], 140) << "the second stroke, across the middle";
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 400, 200);
  {
    auto cr = Cairo::Context::create(surface);
    Gdk::Cairo::set_source_pixbuf(cr, sent, 0, 0);
    cr->paint();
  }
  EXPECT_TRUE(testsupport::matchesReference(surface->cobj(), testsupport::sourceDir() / kReferences / "drawn_crop_send.png",
                                            testsupport::outDir().parent_path() / "test-artifacts" / "capture_editors",
                                            "drawn_crop_send"));
  // The sent file was baked from the crop, so the crop itself is no longer needed and the count
  // returns to where it began.
  ASSERT_TRUE(pumpUntilDone([&] { return filesLeft("crop_") == cropBefore; })) << "the superseded crop goes";

  // Sent by the composer, the server holds that picture: the cropped size with both strokes.
  const auto users = server_->call("GET", "/api/users", nullptr, token_);
  std::string peer;
  for (const auto& u : users["users"])
    if (u["email"] == "demo2@example.com") peer = u["id"];
  const std::string group = server_->call("POST", "/api/conversations/group",
                                          {{"name", "drawn"}, {"memberIds", {peer}}}, token_)["conversation"]["id"];
  platform::blockOn(platform::state::notifierOf(container_, conversationsProvider).refreshList());
  // The upload is given only the conversation's id, so the app has to know the group before it
  // starts.
  ASSERT_TRUE(pumpUntilDone([&] { return container_.read(conversationByIdProvider(group)).has_value(); }));
  ComposerMediaRequest req{.conversationId = group, .path = result->path, .type = "image", .fileName = result->fileName.value_or("")};
  // Preparing and uploading take longer than a local read, hence the explicit limit of 30 seconds.
  const auto media = platform::blockOn(uploadComposerMedia(container_, req, {}), std::chrono::seconds(30));
  platform::http::RequestOptions raw;
  raw.responseType = platform::http::ResponseType::bytes;
  const std::string bytes = platform::blockOn(container_.read(apiProvider)->http().get(media["url"].get<std::string>(), raw)).body;
  auto got = platform::image::pictureFromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->get_width(), 400);
  EXPECT_EQ(got->get_height(), 200);
  EXPECT_GT(rgbAt(got, 100, 40)[1], 140);
  EXPECT_GT(rgbAt(got, 300, 100)[1], 140);
  // The first stroke is the column x = 100 and the second the row y = 100, so (300, 40) is clear
  // of both and in the blue half.
  EXPECT_GT(rgbAt(got, 300, 40)[2], 180) << "blue away from the strokes";
  // The test calls the upload directly and so stands in for the sender, which makes removing the
  // working file its own job.
  fs::remove(result->path);
}
