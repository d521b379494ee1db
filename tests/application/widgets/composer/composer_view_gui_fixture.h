#pragma once
// The composer tests' fixture: a composer on a real text view in a 1200 x 700 window, signed in
// against the development server, that keeps every payload it hands over.
#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "application/core/chat/composer/clipboard_offer.h"
#include "application/core/chat/composer/composer_emoji.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji_setup/emoji_feature.h"
#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/chat/outbox_service.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/composer/gtk_clipboard_source.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/media_bank_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/pets/device_location.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/session/offline_state.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/services/camera/camera_devices.h"
#include "application/services/camera/capture_files.h"
#include "application/services/camera/gst_camera_controller.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/widgets/composer/composer_attach_panel.h"
#include "application/screens/capture/preview/media_capture_preview_screen.h"
#include "application/widgets/composer/composer_reply_banner.h"
#include "application/widgets/bubbles/reply_media_thumb.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/widgets/composer/composer_format_toolbar.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/emoji/inline_emoji_preview_text.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/media/media_bank_recent_strip.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/shell/app_toast.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "support/main_loop_pumps.h"
#include "support/widget_snapshot.h"
#include "tests/application/core/chat/chat_fixture.h"

namespace vantrel::composer_view_gui {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

using testsupport::pumpUntilDone;

// Pumps until `w` has painted a frame that began after this call: what was queued for it has been
// laid out and drawn.
inline bool pumpUntilPaintedAgain(Gtk::Widget& w) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(w.gobj());
  if (!clock) return false;
  int painted = 0;
  const gulong handler =
      g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
  w.queue_draw();
  const bool ok = pumpUntil([&] { return painted > 0; });
  g_signal_handler_disconnect(clock, handler);
  return ok;
}

// Saves what the window shows now under test-artifacts/composer. A `live` window (the camera's
// picture) draws frame after frame, so on a loaded machine the main loop never goes idle under
// it: there a frame painted after this call is the wait.
inline void screenshot(Gtk::Window& w, const std::string& name, bool live = false) {
  ASSERT_TRUE(pumpUntil([&] { return w.get_mapped() && w.get_allocated_width() > 1; }));
  if (live) {
    ASSERT_TRUE(pumpUntilPaintedAgain(w));
  } else {
    ASSERT_TRUE(pumpUntilIdle());
  }
  // A live window (a recording's ticking badge) may have queued a layout since: it is done first.
  gtk_container_check_resize(GTK_CONTAINER(w.gobj()));
  ASSERT_TRUE(testsupport::saveDrawing(w, testsupport::outDir().parent_path() / "test-artifacts" / "composer", name));
}

class ComposerGuiTest : public testsupport::ChatTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    brennic_ui::setAssetsRoot((testsupport::outDir() / "assets").string());
    AppTheme::light(false).apply();  // the sheets and cards draw from the app's style sheet
    ChatTest::SetUp();
    setAppProviderContainerForTesting(container_.get());
    signIn();
    // Mentions are looked up in the users list.
    container_->read(usersProvider);
    ASSERT_TRUE(pumpUntil([&] { return container_->read(usersProvider).hasValue(); }));
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1200, 700);
  }
  void TearDown() override {
    AppToast::hide();
    closeLeftoverPreview();
    AppSnackBar::hide();  // a toast outside an overlay host shows as the window's snack bar
    // The composer goes first: its last draft save and typing stop use the container. Its camera
    // goes with it.
    if (owned_) close();
    EXPECT_EQ(TalvoCameraScreen::current(), nullptr) << "a camera screen outlived the test";
    window_.reset();
    EXPECT_TRUE(pumpUntilIdle());
    ChatTest::TearDown();
    setAppProviderContainerForTesting(nullptr);
  }

  // The composer of `id`; every payload it hands over is kept in order as written.
  ComposerView& show(const std::string& id, std::optional<Message> replyTo = std::nullopt) {
    open(id);
    if (view_) dropPage();
    ComposerInputs in{id, container_->read(conversationByIdProvider(id)), replyTo, std::nullopt};
    auto record = [this](const std::string& conversationId, ComposerPayload payload) -> platform::Task<bool> {
      if (auto hold = std::exchange(hold_, nullptr)) {
        auto wait = hold->task();
        co_await std::move(wait);
      }
      sentPayloads_.push_back(payload.dump());
      auto send = chatControllerSend(*container_);
      auto t = send(conversationId, std::move(payload));
      co_return co_await std::move(t);
    };
    ComposerViewActions actions{.sent = [this] { ++sentCount_; }};
    if (withVoice_) actions.voice = [this] { ++voiceOpened_; };
    owned_ = std::make_unique<ComposerView>(*container_, in, std::move(actions), record);
    view_ = owned_.get();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_end(*view_, Gtk::PACK_SHRINK);
    if (overlayHost_) {
      // Sheets and toasts need the app's overlay above the page.
      auto* host = Gtk::make_managed<AppOverlayHost>();
      host->add(*box);
      window_->add(*host);
    } else {
      window_->add(*box);
    }
    window_->show_all();
    EXPECT_TRUE(pumpUntil([&] { return view_->get_mapped() && view_->get_allocated_width() > 1; }));
    return *view_;
  }
  void close() {
    dropPage();
    owned_.reset();
    view_ = nullptr;
  }
  // A preview a test left open (an assertion that failed returns early) is backed out of once it
  // is not busy, before the composer and the container it reads go: the next test never meets it.
  static void closeLeftoverPreview() {
    Gtk::Window* preview = MediaCapturePreviewScreen::current();
    if (!preview) return;
    // Backed out of, the window goes once its opener has taken the answer (a camera opener may be
    // live again by then, so the main loop need not go idle).
    const bool closed = pumpUntil(
        [&] {
          if (auto* p = MediaCapturePreviewScreen::current(); p && !p->busy()) p->back();
          const auto windows = Gtk::Window::list_toplevels();
          return MediaCapturePreviewScreen::current() == nullptr &&
                 std::find(windows.begin(), windows.end(), preview) == windows.end();
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(closed) << "the preview stayed open";
  }
  // Takes the page show() built out of the window and frees it: remove() alone leaves a managed
  // widget alive, and the overlay host in it would stay the process's root host.
  void dropPage() {
    if (Gtk::Widget* page = window_->get_child()) {
      window_->remove();
      delete page;
    }
  }

  // Types as the input method commits text: one user action at the cursor.
  void type(const std::string& text) {
    auto buffer = view_->field().textView().get_buffer();
    view_->field().requestFocus();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text, true);
    buffer->end_user_action();
  }
  bool press(guint keyval, guint state = 0) {
    auto& tv = view_->field().textView();
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(tv.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.send_event = TRUE;
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    const bool handled = gtk_widget_event(GTK_WIDGET(tv.gobj()), ev);
    gdk_event_free(ev);
    return handled;
  }
  std::string text() { return view_->field().value().text; }
  int serverCountOfType(const std::string& id, const std::string& type) {
    int n = 0;
    for (const auto& m : serverMessages(id))
      if (m.value("type", "") == type) ++n;
    return n;
  }
  std::vector<std::string> demoIds() {
    std::vector<std::string> ids;
    for (const auto& u : container_->read(usersProvider).value())
      if (u.displayName.rfind("Demo ", 0) == 0) ids.push_back(u.id);
    return ids;
  }

  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<ComposerView> owned_;
  ComposerView* view_ = nullptr;
  std::vector<std::string> sentPayloads_;
  int sentCount_ = 0;
  bool overlayHost_ = false;
  bool withVoice_ = false;  // the composer gets a voice action
  int voiceOpened_ = 0;
  // The next send waits for it.
  std::shared_ptr<platform::Completer<void>> hold_;
};

}  // namespace vantrel::composer_view_gui
