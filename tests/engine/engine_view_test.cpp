/*
 * Drives an engine view inside real GTK windows and checks when its first frame is signalled
 * relative to the loading of the application library. Probe libraries stand in for the
 * application; two tests name a library that does not exist, to see the view without one. The
 * tests share a pattern: build the view from a project, connect handlers, show the window, then
 * run the main loop until a condition holds. Handlers write into locals of the test, so the window
 * is destroyed before those locals end.
 */
#include "engine/view.h"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "engine/library_preload.h"
#include "support/key_events.h"
#include "support/test_env.h"
#include "support/wait_limit.h"

namespace {

// Polls without blocking, so the time limit holds even when no event arrives. It returns silently
// when time runs out, so callers must check the condition again themselves.
template <class F>
void iterateUntil(F done) {
  // The monotonic clock counts microseconds, hence the factor of 1000 on a limit in milliseconds.
  gint64 end = g_get_monotonic_time() + gint64{testsupport::kWaitLimitMs} * 1000;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

class EngineViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no widget is created without a
    // display.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

TEST_F(EngineViewTest, LoadsTheLibraryAndSignalsTheFirstFrame) {
  engine::Project project((testsupport::outDir() / "../tests/libvantrel_probe_app.so").string(), "/opt/assets");
  // The space in the file name shows that an argument arrives whole and is not split on the way.
  project.setEntryArguments({"--share-file", "/tmp/a b.png"});
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EngineView* view = engine_view_new(project);
  int frames = 0;
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // can cast.
  g_signal_connect(view, "first-frame", G_CALLBACK(+[](EngineView*, gpointer n) { ++*static_cast<int*>(n); }),
                   &frames);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  iterateUntil([&] { return frames > 0; });
  ASSERT_EQ(frames, 1);
  EXPECT_TRUE(engine_view_first_frame_done(view));
  // The test adds no child to the view itself, so the label comes from the probe library.
  ASSERT_TRUE(GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(view))));

  // Later frames do not signal again.
  gtk_widget_queue_draw(window);
  // A signal that must not come cannot be waited for, so a fixed number of loop turns gives it the
  // chance to appear.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(frames, 1);

  engine::MethodChannel channel(*engine_view_get_messenger(view), "probe");
  // Stays empty until the reply arrives, which tells a missing reply from one with an empty
  // result.
  std::optional<engine::MethodResponse> got;
  channel.invokeMethod("entry", nullptr, [&](engine::MethodResponse r) { got = std::move(r); });
  iterateUntil([&] { return got.has_value(); });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->result["args"], engine::Value({"--share-file", "/tmp/a b.png"}));
  EXPECT_EQ(got->result["assets"], "/opt/assets");
  gtk_widget_destroy(window);
}

TEST_F(EngineViewTest, SplashPainterGivesTheFirstFrameAndTheLibraryLoadsAfterIt) {
  engine::Project project((testsupport::outDir() / "../tests/libvantrel_probe_app.so").string(), "/opt/assets");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
  EngineView* view = engine_view_new(project);
  // Both flags start as true, so the checks for false below pass only if the first-frame handler
  // really ran and cleared them.
  struct Seen {
    int painted = 0, frames = 0;
    bool startedAtFirstFrame = true, childAtFirstFrame = true;
  } seen;
  engine_view_set_splash_painter(
      view,
      +[](cairo_t* cr, int w, int h, gpointer data) {
        ++static_cast<Seen*>(data)->painted;
        // GTK reports a size of 1 by 1 for a widget that has not been laid out, so a larger size
        // proves that painting follows allocation.
        EXPECT_GT(w, 1);
        EXPECT_GT(h, 1);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
      },
      &seen);
  g_signal_connect(view, "first-frame", G_CALLBACK(+[](EngineView* v, gpointer data) {
                     auto* s = static_cast<Seen*>(data);
                     ++s->frames;
                     // Read inside the handler, because the library may be loaded and its child
                     // added by the time the loop hands control back to the test.
                     s->startedAtFirstFrame = engine_view_application_started(v);
                     s->childAtFirstFrame = gtk_bin_get_child(GTK_BIN(v)) != nullptr;
                   }),
                   &seen);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // With a painter set, the frame and the child arrive at different moments, so the wait needs
  // both.
  iterateUntil([&] { return seen.frames > 0 && gtk_bin_get_child(GTK_BIN(view)); });
  ASSERT_EQ(seen.frames, 1);
  EXPECT_GE(seen.painted, 1);
  // The frame came before the library: nothing of it was loaded or in the view yet.
  EXPECT_FALSE(seen.startedAtFirstFrame);
  EXPECT_FALSE(seen.childAtFirstFrame);
  EXPECT_TRUE(engine_view_application_started(view));
  ASSERT_TRUE(GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(view))));
  // Once the application's content is there the painter has handed over for good.
  const int paintedBefore = seen.painted;
  int framesAfter = 0;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  ASSERT_NE(clock, nullptr);
  // Counts completed frames of the window. Without proof that another frame was drawn, an
  // unchanged paint count would say nothing about the painter.
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &framesAfter);
  gtk_widget_queue_draw(window);
  iterateUntil([&] { return framesAfter > 0; });
  g_signal_handler_disconnect(clock, handler);
  ASSERT_GT(framesAfter, 0);
  EXPECT_EQ(seen.painted, paintedBefore);
  EXPECT_EQ(seen.frames, 1);
  gtk_widget_destroy(window);
}

// The runner loads the library on a thread of its own while the window makes its first frame; the
// view's open after that frame starts what that thread loaded.
TEST_F(EngineViewTest, TheViewStartsTheLibraryThePreloadLoadedOnItsOwnThread) {
  const std::string path = (testsupport::outDir() / "../tests/libvantrel_preload_probe_app.so").string();
  engine::startLibraryPreload(path);
  // An open that only finds loaded objects waits for a load that still runs.
  void* loaded = nullptr;
  // RTLD_NOLOAD gives null while the library is not loaded, so polling never loads it from this
  // thread. The one successful open takes a reference, which the dlclose at the end gives back.
  iterateUntil([&] { return (loaded = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD)) != nullptr; });
  ASSERT_NE(loaded, nullptr) << "the preload never loaded " << path;
  // The probe exports this function to report which thread its constructors ran on.
  auto onMain = reinterpret_cast<bool (*)()>(dlsym(loaded, "probe_loaded_on_main_thread"));
  ASSERT_NE(onMain, nullptr);
  EXPECT_FALSE(onMain()) << "the library's constructors ran on the main thread";

  engine::Project project(path, "/opt/assets");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EngineView* view = engine_view_new(project);
  // The painter supplies the first frame, which puts the view's own open of the library after it.
  engine_view_set_splash_painter(view, +[](cairo_t* cr, int, int, gpointer) { cairo_paint(cr); }, nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  iterateUntil([&] { return gtk_bin_get_child(GTK_BIN(view)) != nullptr; });
  ASSERT_TRUE(engine_view_application_started(view));
  EXPECT_TRUE(GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(view))));
  gtk_widget_destroy(window);
  dlclose(loaded);
}

TEST_F(EngineViewTest, MissingLibraryStillGivesAFirstFrame) {
  engine::Project project("/nonexistent/libvantrel_app.so", "/nonexistent");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EngineView* view = engine_view_new(project);
  int frames = 0;
  g_signal_connect(view, "first-frame", G_CALLBACK(+[](EngineView*, gpointer n) { ++*static_cast<int*>(n); }),
                   &frames);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  iterateUntil([&] { return frames > 0; });
  // Zero here would mean the wait ran out: a failed load must not hold back the signal.
  EXPECT_EQ(frames, 1);
  gtk_widget_destroy(window);
}

// The application's widgets live inside the view: Tab and Shift+Tab move the focus among them, as
// in any container, and never leave it on the view itself with no widget focused (the sign-in
// form's e-mail field led nowhere in the program's own window).
TEST_F(EngineViewTest, TabMovesTheFocusAmongTheWidgetsInsideTheView) {
  // SetUp starts only the C side of GTK. The gtkmm wrapper types must be registered before
  // Glib::wrap can produce a Gtk::Window.
  Gtk::Main::init_gtkmm_internals();
  // With no library to load, the view stays empty and the test can put its own entries in the
  // place of the application's widgets.
  engine::Project project("/nonexistent/libvantrel_app.so", "/nonexistent");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  EngineView* view = engine_view_new(project);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* email = gtk_entry_new();
  GtkWidget* password = gtk_entry_new();
  gtk_box_pack_start(GTK_BOX(box), email, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(view), box);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // As the program starts: the view has the focus before the application fills it.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // The focus can only move to widgets that are on screen, so keys are sent after the second entry
  // is mapped and the view has had its first frame.
  iterateUntil([&] { return gtk_widget_get_mapped(password) && engine_view_first_frame_done(view); });
  ASSERT_TRUE(gtk_widget_get_mapped(password));
  Gtk::Window& w = *Glib::wrap(GTK_WINDOW(window));
  // Asks the window afresh at each check, since every key press may move the focus.
  auto focused = [&] { return gtk_window_get_focus(GTK_WINDOW(window)); };

  testsupport::pressKey(w, GDK_KEY_Tab);
  EXPECT_EQ(focused(), email) << "the first Tab reaches the first field";
  testsupport::pressKey(w, GDK_KEY_Tab);
  EXPECT_EQ(focused(), password) << "Tab from the e-mail field";
  // GDK reports Shift+Tab as its own key value, ISO_Left_Tab, together with the shift modifier.
  testsupport::pressKey(w, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(focused(), email) << "Shift+Tab back";
  // From the e-mail field, the first Tab goes to the password and the second wraps round to the
  // e-mail field.
  testsupport::pressKey(w, GDK_KEY_Tab);
  testsupport::pressKey(w, GDK_KEY_Tab);
  EXPECT_EQ(focused(), email) << "past the last field Tab comes round to the first, never to the view";
  gtk_widget_destroy(window);
}

}  // namespace
