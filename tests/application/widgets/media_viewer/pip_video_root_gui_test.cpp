// The floating video in the application's own root view, driven by the pointer through the X
// server (so the toolkit routes every press among its windows as it does a user's): the gallery's
// picture-in-picture button sends the video there; a tap shows the controls, which answer clicks;
// a drag moves the window and its grip resizes it; a click beside it reaches the page beneath;
// its close button ends it.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/media_viewer/pip_video.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/vantrel_app.h"
#include "application/widgets/media_viewer/pip_video_overlay.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/shell/app_toast.h"
#include "support/gui_helpers.h"
#include "support/x_pointer.h"

namespace {

namespace fs = std::filesystem;
namespace xp = testsupport::xpointer;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

// Ten seconds of 320 x 240 colour bars, Theora in Ogg.
void writePipRootClip(const fs::path& path) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  const std::string line = "videotestsrc pattern=smpte100 num-buffers=150 ! video/x-raw,width=320,height=240,framerate=15/1 ! "
                           "videoconvert ! theoraenc ! oggmux ! filesink location=\"" + path.string() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
  ASSERT_TRUE(pipeline) << (error ? error->message : line);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool eos = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
  if (m) gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  ASSERT_TRUE(eos) << line;
}

template <class T>
T* findWidget(Gtk::Widget* w) {
  if (!w) return nullptr;
  if (auto* hit = dynamic_cast<T*>(w)) return hit;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* child : c->get_children())
      if (auto* hit = findWidget<T>(child)) return hit;
  return nullptr;
}

bool inside(GtkWidget* w, Gtk::Widget& ancestor) {
  for (; w; w = gtk_widget_get_parent(w))
    if (w == GTK_WIDGET(ancestor.gobj())) return true;
  return false;
}

// The widget whose window the toolkit finds under the pointer at (x, y) of `widget`.
GtkWidget* ownerUnderPointerAt(GtkWidget* widget, double x, double y) {
  int rx = 0, ry = 0;
  if (!xp::screenPoint(widget, x, y, rx, ry)) return nullptr;
  xp::moveTo(rx, ry);
  int wx = 0, wy = 0;
  GdkWindow* at = gdk_device_get_window_at_position(
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())), &wx, &wy);
  gpointer owner = nullptr;
  if (at) gdk_window_get_user_data(at, &owner);
  return owner ? GTK_WIDGET(owner) : nullptr;
}

// One of the floating window's own layers (its overlay holds the pages too: those are not).
bool floatingWindowLayer(GtkWidget* w, vantrel::PipVideoOverlay& pip, Gtk::Widget& page) {
  return w && inside(w, pip) && !inside(w, page);
}

// A shown button of `page` whose middle lies outside `rect` (in the overlay's coordinates).
GtkWidget* buttonBeside(Gtk::Widget* w, vantrel::PipVideoOverlay& pip, const vantrel::PipRect& rect) {
  if (!w || !w->get_mapped()) return nullptr;
  if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_allocated_width() > 4) {
    int x = 0, y = 0;
    if (b->translate_coordinates(pip, b->get_allocated_width() / 2, b->get_allocated_height() / 2, x, y) &&
        (x < rect.x - 20 || x > rect.x + rect.width + 20 || y < rect.y - 20 || y > rect.y + rect.height + 20))
      return GTK_WIDGET(b->gobj());
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* child : c->get_children())
      if (auto* hit = buttonBeside(child, pip, rect)) return hit;
  return nullptr;
}

class PipVideoRootGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!xp::available()) GTEST_SKIP() << "no X display with XTEST";
    window_->set_default_size(1000, 760);
    window_->move(0, 0);
    // Every press the window gets, with the widget the toolkit delivers it to.
    presses_ = Gtk::GestureMultiPress::create(*window_);
    presses_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    presses_->signal_pressed().connect([this](int, double, double) {
      const GdkEvent* e = presses_->get_last_event(presses_->get_current_sequence());
      lastTarget_ = e ? gtk_get_event_widget(const_cast<GdkEvent*>(e)) : nullptr;
    });
  }
  void TearDown() override {
    if (container_.exists(vantrel::pipVideoProvider)) platform::state::notifierOf(container_, vantrel::pipVideoProvider).close();
    vantrel::AppToast::hide();
    while (vantrel::ModalLayer::top()) vantrel::ModalLayer::closeTop();
    presses_.reset();
    GuiTest::TearDown();
  }

  const std::optional<vantrel::PipSession>& session() { return container_.read(vantrel::pipVideoProvider); }
  // The window's widget is where its rectangle says (a move is laid out at the next frame).
  static bool laidOut(vantrel::PipVideoOverlay& pip) {
    return pumpUntilDone([&] {
      const vantrel::PipRect r = pip.displayedRect();
      int x = -1, y = -1;
      return pip.window().translate_coordinates(pip, 0, 0, x, y) && std::abs(x - r.x) <= 1 && std::abs(y - r.y) <= 1 &&
             std::abs(pip.window().get_allocated_width() - r.width) <= 1;
    });
  }
  static vantrel::MediaGalleryScreen* topGallery() {
    auto* top = vantrel::appNavigator().top();
    return top ? dynamic_cast<vantrel::MediaGalleryScreen*>(top->widget) : nullptr;
  }

  Glib::RefPtr<Gtk::GestureMultiPress> presses_;
  GtkWidget* lastTarget_ = nullptr;
  testsupport::TempDir files_;
};

TEST_F(PipVideoRootGuiTest, TheFloatingVideoAnswersThePointerAndLetsThePageBeneathHaveTheRest) {
  auto* app = Gtk::make_managed<vantrel::VantrelApp>(container_, vantrel::Environment{});
  window_->add(*app);
  window_->show_all();
  vantrel::AppUser me;
  me.id = "u1";
  me.displayName = "Ann";
  platform::state::notifierOf(container_, vantrel::sessionProvider).setSession(vantrel::SessionState::online(me));
  ASSERT_TRUE(pumpUntilDone([&] { return app->visiblePage() && app->visiblePage()->get_name() == "HomeScreen"; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  auto* pip = findWidget<vantrel::PipVideoOverlay>(app);
  ASSERT_TRUE(pip) << "the root view mounts the floating window";

  const fs::path clip = files_.path() / "bars.ogv";
  writePipRootClip(clip);
  vantrel::GalleryMediaItem item;
  item.id = "clip";
  item.type = "video";
  item.media.name = "bars.ogv";
  item.media.mimeType = "video/ogg";
  item.localPath = clip.string();
  vantrel::openChatMediaGallery(0, {item}).detach();
  ASSERT_TRUE(pumpUntilDone([] { return topGallery() != nullptr; }));
  auto& player = topGallery()->videoPlayer();
  ASSERT_TRUE(pumpUntilDone([&] { return player.playing() && player.pipOffered() && player.pipButton().get_mapped() &&
                                       player.pipButton().is_sensitive(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));

  // The gallery's button sends the playing video to the floating window; the gallery closes.
  ASSERT_TRUE(xp::clickAt(GTK_WIDGET(player.pipButton().gobj())));
  ASSERT_TRUE(pumpUntilDone([&] { return topGallery() == nullptr && pip->showing() && !pip->animating(); }))
      << "the press went to " << (lastTarget_ ? gtk_widget_get_name(lastTarget_) : "nothing");
  ASSERT_TRUE(testsupport::pumpUntilPainted(pip->window()));
  vantrel::VideoController* video = session()->controller;
  ASSERT_TRUE(pumpUntilDone([&] { return video->playing(); }));
  EXPECT_FALSE(pip->controlsVisible());

  // A tap shows the controls.
  GtkWidget* win = GTK_WIDGET(pip->window().gobj());
  ASSERT_TRUE(xp::clickAt(win));
  ASSERT_TRUE(pumpUntilDone([&] { return pip->controlsVisible(); })) << "a tap did not show the controls";
  testsupport::screenshot(*window_, "pip_root_controls", "media_viewer");

  // They answer clicks: pause, sound on, back to playing.
  ASSERT_TRUE(pumpUntilDone([&] { return pip->playButton().get_mapped(); }));
  ASSERT_TRUE(xp::clickAt(GTK_WIDGET(pip->playButton().gobj())));
  EXPECT_TRUE(pumpUntilDone([&] { return !video->playing(); })) << "play/pause ignored the click";
  const bool wasMuted = pip->muted();
  ASSERT_TRUE(xp::clickAt(GTK_WIDGET(pip->muteButton().gobj())));
  EXPECT_NE(pip->muted(), wasMuted) << "mute ignored the click";
  ASSERT_TRUE(xp::clickAt(GTK_WIDGET(pip->playButton().gobj())));
  EXPECT_TRUE(pumpUntilDone([&] { return video->playing(); }));

  // A drag moves it.
  ASSERT_TRUE(laidOut(*pip));
  const vantrel::PipRect before = pip->displayedRect();
  ASSERT_TRUE(xp::dragBy(win, before.width / 2, before.height / 2 - 20, -120, -90));
  const vantrel::PipRect moved = pip->displayedRect();
  EXPECT_NEAR(moved.x, before.x - 120, 4) << "the drag did not move the window";
  EXPECT_NEAR(moved.y, before.y - 90, 4);
  EXPECT_DOUBLE_EQ(moved.width, before.width);

  // The grip at its bottom-right corner grows it while the controls show.
  if (!pip->controlsVisible()) {
    ASSERT_TRUE(xp::clickAt(win, moved.width / 2, 10));
  }
  ASSERT_TRUE(pip->controlsVisible());
  ASSERT_TRUE(laidOut(*pip));
  ASSERT_TRUE(xp::dragBy(win, moved.width - 8, moved.height - 8, 60, 0));
  EXPECT_NEAR(pip->displayedRect().width, moved.width + 60, 4) << "the grip did not resize";
  EXPECT_NEAR(pip->displayedRect().x, moved.x, 1);
  // A still press in the top row beside close is a tap: the controls go, and come with the next.
  ASSERT_TRUE(laidOut(*pip));
  ASSERT_TRUE(xp::clickAt(win, pip->displayedRect().width / 2, 10));
  EXPECT_FALSE(pip->controlsVisible()) << "a tap beside close did not hide the controls";
  ASSERT_TRUE(xp::clickAt(win, pip->displayedRect().width / 2, 10));
  EXPECT_TRUE(pip->controlsVisible());

  // A click beside it reaches the page beneath: a button of the page, and the page just past
  // the window's edge (where its shadow is drawn), never the floating window's layers.
  ASSERT_TRUE(laidOut(*pip));
  const vantrel::PipRect now = pip->displayedRect();
  Gtk::Widget* page = app->visiblePage();
  GtkWidget* pageButton = buttonBeside(page, *pip, now);
  ASSERT_TRUE(pageButton) << "the page shows no button beside the window";
  lastTarget_ = nullptr;
  ASSERT_TRUE(xp::clickAt(pageButton));
  ASSERT_TRUE(lastTarget_) << "the press never came";
  EXPECT_TRUE(inside(lastTarget_, *Glib::wrap(pageButton))) << "a press on the page's button went to " << G_OBJECT_TYPE_NAME(lastTarget_);
  for (const auto& [x, y] : {std::pair{now.x + now.width + 6, now.y + now.height / 2}, std::pair{now.x - 6, now.y + 10},
                             std::pair{now.x + now.width / 2, now.y + now.height + 8}}) {
    GtkWidget* under = ownerUnderPointerAt(GTK_WIDGET(pip->gobj()), x, y);
    EXPECT_FALSE(floatingWindowLayer(under, *pip, *page))
        << "beside the window at " << x << "," << y << " the pointer is over " << (under ? G_OBJECT_TYPE_NAME(under) : "nothing");
  }

  // Its close button ends it; the page takes every press again.
  if (!pip->controlsVisible()) {
    ASSERT_TRUE(xp::clickAt(win, now.width / 2, 10));
  }
  ASSERT_TRUE(pumpUntilDone([&] { return pip->closeButton().get_mapped(); }));
  ASSERT_TRUE(laidOut(*pip));
  ASSERT_TRUE(xp::clickAt(GTK_WIDGET(pip->closeButton().gobj())));
  EXPECT_TRUE(pumpUntilDone([&] { return !session().has_value(); })) << "close ignored the click";
  ASSERT_TRUE(pumpUntilDone([&] { return !pip->window().get_visible(); }));
  // The overlay hides a hidden child's input window at its next layout, a frame after the hide.
  GtkWidget* under = nullptr;
  EXPECT_TRUE(pumpUntilDone([&] {
    under = ownerUnderPointerAt(GTK_WIDGET(pip->gobj()), now.x + now.width / 2, now.y + now.height / 2);
    return !floatingWindowLayer(under, *pip, *page);
  })) << "after close the pointer is over " << (under ? G_OBJECT_TYPE_NAME(under) : "nothing");
  lastTarget_ = nullptr;
  ASSERT_TRUE(xp::clickAt(pageButton));
  EXPECT_TRUE(lastTarget_ && inside(lastTarget_, *Glib::wrap(pageButton)));
}

}  // namespace
