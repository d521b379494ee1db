/*
 * Gives the media viewer tests a live window in which the app's navigator shows, hides and removes
 * real pages. SetUp swaps a TestHost in as the navigator's host and writes two coloured pictures
 * to a temporary folder. A test then calls openGallery, finds the page through topPage, and reads
 * the outcome from result_ once closed_ is true. Pages are deleted from the idle queue, so
 * TearDown has to pump the main loop before it puts the previous host back.
 */
#pragma once
// The media viewers' GUI fixture: pages on a stack under the app's overlay as the root view shows
// them, pictures and a clip this test writes, and the gallery opened as the app opens it.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <cairo-pdf.h>

#include "application/core/shell/app_navigation.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/e2e/media/e2e_media_display_cache.h"
#include "application/e2e/media/e2e_media_transfer.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/core/shell/app_navigator.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/features.h"
#include "application/screens/media/gallery_album_screen.h"
#include "application/screens/media/media_pages.h"
#include "application/screens/media_viewer/document_viewer_pdf_pages.h"
#include "application/screens/media_viewer/document_viewer_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/media_viewer/system_file_opener.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"
#include "support/on_scope_exit.h"

#include <sys/stat.h>

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace testsupport::mediaviewer {

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace fs = std::filesystem;

// Pages on a stack under the app's overlay, as the root view shows them.
class TestHost : public AppOverlayHost, public NavigatorHost {
 public:
  TestHost() { add(stack_); }
  void addPage(Gtk::Widget* page) override {
    stack_.add(*page);
    page->show();
  }
  void showPage(Gtk::Widget* page, bool) override { stack_.set_visible_child(*page); }
  void removePage(Gtk::Widget* page) override {
    stack_.remove(*page);
    // The delete waits for the idle queue because a page can be removed from inside one of its own
    // handlers, such as a click on its close button. Pages must therefore be heap objects that
    // nothing else deletes.
    Glib::signal_idle().connect_once([page] { delete page; });
  }

 private:
  Gtk::Stack stack_;
};

template <class T>
T* topPage() {
  // Null means either no route at all or a top page of another type, so tests also use it to see
  // that a viewer has closed. The pointer is borrowed and dies soon after the page is popped.
  auto* top = appNavigator().top();
  return top ? dynamic_cast<T*>(top->widget) : nullptr;
}

// The colour is packed as 0xRRGGBBAA: 0xD03020FF is red 0xD0, green 0x30, blue 0x20. The pixbuf
// has no alpha channel, so the last byte has no effect.
inline void writePng(const fs::path& path, guint32 rgba, int w = 640, int h = 400) {
  auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  p->fill(rgba);
  p->save(path.string(), "png");
}

// A twenty-second 320 x 240 clip of the colour bars, Theora in Ogg: long enough that it is still
// playing when a slow machine gets to the pause.
inline void writeClip(const fs::path& path) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  // 300 frames at 15 per second make the 20 seconds. The source is not live and the file sink does
  // not wait for the clock, so encoding need not take that long.
  const std::string line = "videotestsrc pattern=smpte num-buffers=300 ! video/x-raw,width=320,height=240,framerate=15/1 ! "
                           "videoconvert ! theoraenc ! oggmux ! filesink location=\"" + path.string() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : line);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Blocks for up to 30 seconds; a null message means the time ran out. End of stream is the sign
  // that the muxer has finished the file.
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  // Asserted last because a failed ASSERT returns at once, which would skip the release of the
  // pipeline above.
  ASSERT_TRUE(eos) << line;
}

inline GalleryMediaItem localImage(const std::string& id, const fs::path& path, bool message = false) {
  GalleryMediaItem item;
  item.id = id;
  item.type = "image";
  item.media.mimeType = "image/png";
  item.media.name = path.filename().string();
  item.localPath = path.string();
  if (message) {
    item.createdAt = Timestamp(std::chrono::minutes(1));
    item.senderId = "peer";
  }
  return item;
}

// The colour drawn at the middle of the widget.
inline std::array<int, 3> centreColour(Gtk::Widget& w) {
  return testsupport::drawnPixel(w, w.get_allocated_width() / 2, w.get_allocated_height() / 2);
}

inline bool near(const std::array<int, 3>& got, int r, int g, int b) {
  // The tolerance absorbs JPEG loss and scaling: for an expected 208, values from 197 to 219 pass.
  return std::abs(got[0] - r) < 12 && std::abs(got[1] - g) < 12 && std::abs(got[2] - b) < 12;
}

// The button of `root` whose label reads `text`.
inline bool hasLabel(Gtk::Widget* w, const std::string& text) {
  if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text) return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* child : c->get_children())
      if (hasLabel(child, text)) return true;
  return false;
}

inline Gtk::Button* findButton(Gtk::Widget* root, const std::string& text) {
  // A button built around its own child widgets may have an empty get_label, so the labels inside
  // it are searched too. The first match in depth-first order wins.
  if (auto* b = dynamic_cast<Gtk::Button*>(root); b && (b->get_label() == text || hasLabel(b, text))) return b;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = findButton(child, text)) return found;
  return nullptr;
}

inline AppDialog* openDialog() {
  auto* layer = ModalLayer::top();
  return layer ? dynamic_cast<AppDialog*>(layer->child()) : nullptr;
}

class MediaViewerTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppTheme::light(false).apply();
    ensureFeaturesRegistered();
    host_ = Gtk::make_managed<TestHost>();
    savedHost_ = appNavigator().host();
    appNavigator().setHomePage({"MediaViewerTestHome", ""});
    appNavigator().setHost(host_);
    window_->add(*host_);
    window_->show_all();
    // Red is landscape and blue is portrait, so blue leaves bars at its sides in a wide window.
    writePng(dir_.path() / "red.png", 0xD03020FF);
    writePng(dir_.path() / "blue.png", 0x2050D0FF, 400, 640);
  }
  void TearDown() override {
    popToHome(appNavigator());
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    appNavigator().setHost(savedHost_);
    GuiTest::TearDown();
  }
  MediaGalleryScreen* openGallery(std::vector<GalleryMediaItem> items, std::size_t start,
                                  std::optional<std::string> conversationId = std::nullopt) {
    // Cleared on each call, since a test may open a second gallery and must not see the first
    // one's outcome.
    result_.reset();
    closed_ = false;
    // The lambda captures nothing: parameters are kept in the coroutine's frame, while captures
    // would die with the lambda when this method returns.
    auto run = [](MediaViewerTest* self, std::vector<GalleryMediaItem> items, std::size_t start,
                  std::optional<std::string> conv) -> platform::Task<void> {
      auto open = openChatMediaGallery(start, std::move(items), GalleryOpenOptions{.conversationId = conv});
      // Resumes when the gallery closes. The result is stored before closed_ is set, so a test
      // that waits for closed_ reads the final value, which is empty after Escape.
      self->result_ = co_await std::move(open);
      self->closed_ = true;
    };
    run(this, std::move(items), start, std::move(conversationId)).detach();
    EXPECT_TRUE(pumpUntilDone([] { return topPage<MediaGalleryScreen>() != nullptr; }));
    return topPage<MediaGalleryScreen>();
  }

  testsupport::TempDir dir_;
  TestHost* host_ = nullptr;
  NavigatorHost* savedHost_ = nullptr;
  std::optional<SharedMediaPopResult> result_;
  bool closed_ = false;
};

}  // namespace testsupport::mediaviewer
