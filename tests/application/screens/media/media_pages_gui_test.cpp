// The media pages under Xvfb: the explorer opened through the navigator with its sort sheet and
// picture thumbnails, the HQ original download dialog, copying to the clipboard, and the album
// card that chat rows draw and open.
#include "application/screens/media/media_pages.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/features.h"
#include "application/screens/media/file_explorer_screen.h"
#include "application/screens/media/file_explorer_sort_sheet.h"
#include "application/screens/media/gallery_album_screen.h"
#include "application/screens/media/media_save_context.h"
#include "application/widgets/bubbles/bubble_album_card.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/media/hq_download_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "platform/async/completer.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"
#include "support/gui_helpers.h"
#include "support/modal_queries.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

namespace fs = std::filesystem;

// Pages on a stack under the app's overlay, as the root view shows them.
class TestHost : public AppOverlayHost, public NavigatorHost {
 public:
  // The stack is the overlay's main child, so sheets, dialogs and labels added as overlays are
  // drawn above whichever page is showing.
  TestHost() { add(stack_); }
  // A GTK stack does not switch to a hidden child, so the page is shown here, before `showPage`
  // can select it.
  void addPage(Gtk::Widget* page) override {
    stack_.add(*page);
    page->show_all();
  }
  void showPage(Gtk::Widget* page, bool) override { stack_.set_visible_child(*page); }
  // The page leaves the stack at once but is deleted on a later idle, so the host owns pages
  // handed to it, and the main loop must run again before they are gone.
  void removePage(Gtk::Widget* page) override {
    stack_.remove(*page);
    // As the root view does: a pop may come from the page's own handler.
    Glib::signal_idle().connect_once([page] { delete page; });
  }
  Gtk::Widget* visible() { return stack_.get_visible_child(); }

 private:
  Gtk::Stack stack_;
};

using testsupport::toastText;

// Gives null both when nothing is on top and when the top page has another type, so tests can use
// it to wait for a page as well as to check that it has gone.
template <class T>
T* topPage() {
  auto* top = appNavigator().top();
  return top ? dynamic_cast<T*>(top->widget) : nullptr;
}

// `fill` reads the colour as 0xRRGGBBAA; the pixbuf has no alpha channel, so the last byte has no
// effect.
void writePng(const fs::path& path, guint32 rgba) {
  auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 640, 400);
  p->fill(rgba);
  p->save(path.string(), "png");
}

// Swaps process-wide state, the preferences instance and the navigator's host, for each test and
// puts both back afterwards. Tests may leave pages or modals open, since `TearDown` clears them.
class MediaPagesTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppTheme::light(false).apply();  // the sheets and cards draw from the app's style sheet
    ensureFeaturesRegistered();
    previous_ = platform::prefs::Preferences::setInstanceForTesting(&prefs_);
    host_ = Gtk::make_managed<TestHost>();
    savedHost_ = appNavigator().host();
    appNavigator().setHomePage({"MediaTestHome", ""});
    appNavigator().setHost(host_);
    window_->add(*host_);
    window_->show_all();
  }
  void TearDown() override {
    AppToast::hide();
    while (ModalLayer::top()) ModalLayer::closeTop();
    // Pages are popped while `TestHost` is still the navigator's host, so they go through its
    // `removePage`. The pump that follows runs the queued deletes before the host and the
    // preferences are swapped back.
    popToHome(appNavigator());
    EXPECT_TRUE(testsupport::pumpUntilIdle());
    appNavigator().setHost(savedHost_);
    platform::prefs::Preferences::setInstanceForTesting(previous_);
    GuiTest::TearDown();
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir prefsDir_;
  // Declared after `prefsDir_` because its path is built from that directory; in reverse order of
  // destruction, it also goes before the directory does.
  platform::prefs::Preferences prefs_{prefsDir_.path() / "prefs.json", {.writeInBackground = false}};
  platform::prefs::Preferences* previous_ = nullptr;
  TestHost* host_ = nullptr;
  NavigatorHost* savedHost_ = nullptr;
};

TEST_F(MediaPagesTest, TheFolderPickerPageSortsInItsSheetAndShowsPictures) {
  fs::create_directories(home_.home() / "Pictures");
  writePng(home_.home() / "beach.png", 0x3080d0ff);
  writePng(home_.home() / "forest.png", 0x30a050ff);
  testsupport::writeFile(home_.home() / "broken.png", "not a picture");
  testsupport::writeFile(home_.home() / "a_notes.txt", "hello");

  // The task stays pending while the page is open; `confirmFolder` or `goBack` further down is
  // what ends it.
  auto picked = pickFileExplorerFolder();
  ASSERT_TRUE(pumpUntilDone([] { return topPage<FileExplorerScreen>() && !topPage<FileExplorerScreen>()->loading(); }));
  auto& screen = *topPage<FileExplorerScreen>();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.thumbnailsShown() == 2; }));  // the broken one keeps its icon
  testsupport::screenshot(*window_, "file_explorer_thumbnails", "media");

  screen.sortButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() != nullptr; }));
  FileExplorerSortSheet* sheet = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] {
    // A lambda cannot name itself, so the depth-first search goes through a `std::function` that
    // it captures by reference. The outer wait repeats the search until the sheet is found and
    // also mapped, since its buttons are clicked next.
    std::function<FileExplorerSortSheet*(Gtk::Widget*)> find = [&](Gtk::Widget* w) -> FileExplorerSortSheet* {
      if (auto* s = dynamic_cast<FileExplorerSortSheet*>(w)) return s;
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children())
          if (auto* s = find(child)) return s;
      return nullptr;
    };
    sheet = find(ModalLayer::top());
    return sheet && sheet->get_mapped();
  }));
  EXPECT_TRUE(sheet->marked("name"));
  EXPECT_TRUE(sheet->marked("ascending"));
  testsupport::screenshot(*window_, "file_explorer_sort_sheet", "media");
  sheet->choiceButton("descending").clicked();
  EXPECT_TRUE(sheet->marked("descending"));
  EXPECT_EQ(screen.sort().direction, FileExplorerSortDirection::descending);
  ASSERT_FALSE(screen.entries().empty());
  EXPECT_EQ(screen.entries().back().name, "a_notes.txt");  // folders first, then files from Z to A
  EXPECT_TRUE(ModalLayer::top());                          // the sheet stays open
  // Changing the field keeps the direction chosen before, so name/descending becomes
  // date/descending, and the saved value reads "date_descending".
  sheet->choiceButton("date").clicked();
  EXPECT_EQ(screen.sort().field, FileExplorerSortField::date);
  EXPECT_EQ(loadFileExplorerSort().persistValue(), "date_descending");
  sheet->cancelButton().clicked();
  ASSERT_TRUE(pumpUntilDone([] { return ModalLayer::top() == nullptr; }));

  // Confirming closes the page, and the host then deletes it on idle, so `screen` must not be used
  // after this.
  screen.confirmFolder();
  auto chosen = platform::blockOn(std::move(picked));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, home_.home().string());
  EXPECT_EQ(topPage<FileExplorerScreen>(), nullptr);

  // Closed without a choice: nothing.
  auto files = pickFileExplorerFiles(true, std::set<std::string>{"png"}, std::string("Pick photos"));
  ASSERT_TRUE(pumpUntilDone([] { return topPage<FileExplorerScreen>() && !topPage<FileExplorerScreen>()->loading(); }));
  topPage<FileExplorerScreen>()->goBack();
  EXPECT_FALSE(platform::blockOn(std::move(files)).has_value());
}

class HqDialogTest : public MediaPagesTest {
 protected:
  // A download the test drives: progress reports, then a file or a failure.
  struct Download {
    std::function<void(std::int64_t, std::int64_t)> progress;
    platform::CancellationToken cancel;
    std::optional<platform::Completer<fs::path>> done;
    bool started = false;
  };
  // The returned function holds `d` by reference, so the `Download` must outlive every use of it.
  // `started` is set first, but `done` is filled in the same call, so a test that waited for
  // `started` can complete or fail the download straight away.
  HqDownloadFetch fetchInto(Download& d) {
    return [&d](const MediaInfo&, MediaFetchOptions o) {
      d.started = true;
      d.progress = o.onProgress;
      d.cancel = o.cancel;
      d.done.emplace();
      auto task = d.done->task();
      EXPECT_TRUE(o.preferHq);
      EXPECT_TRUE(o.priority);
      return task;
    };
  }
  HqDownloadView* view() {
    auto* layer = ModalLayer::top();
    return layer ? dynamic_cast<HqDownloadView*>(layer->child()) : nullptr;
  }
  // The outer optional says whether the dialog has ended, the inner one whether it gave a file. A
  // cancelled dialog thus leaves a set outer value holding an empty inner one.
  std::optional<std::optional<fs::path>> result_;
  // Takes its arguments by value so that they live in the coroutine's frame. Tests keep the
  // returned task in a local and watch `result_` while pumping, instead of blocking on it, because
  // they must act on the dialog in between.
  platform::Task<void> run(MediaInfo media, HqDownloadFetch fetch) {
    auto dialog = showHqDownloadProgressDialog(host_, nullptr, std::move(media), std::move(fetch));
    result_ = co_await std::move(dialog);
  }
};

TEST_F(HqDialogTest, ShowsProgressAndGivesTheFile) {
  Download d;
  MediaInfo media;
  media.hqSize = 10 * 1048576;
  auto t = run(media, fetchInto(d));
  ASSERT_TRUE(pumpUntilDone([&] { return d.started; }));  // after the first frame
  ASSERT_TRUE(view());
  EXPECT_EQ(view()->percentLabel().get_text(), "0%");
  EXPECT_EQ(view()->bytesLabel().get_text(), "0.0 MB / 10.0 MB");
  // 4 of 10 MB gives 40%; the total still comes from `hqSize`, as the -1 must not replace it.
  d.progress(4 * 1048576, -1);  // no length from the server: the estimate stays
  EXPECT_EQ(view()->percentLabel().get_text(), "40%");
  EXPECT_EQ(view()->bytesLabel().get_text(), "4.0 MB / 10.0 MB");
  ASSERT_TRUE(testsupport::pumpUntilPainted(*view()));
  testsupport::screenshot(*window_, "hq_download_dialog", "media");
  d.done->complete(fs::path("/tmp/original.jpg"));
  ASSERT_TRUE(pumpUntilDone([&] { return result_.has_value(); }));
  ASSERT_TRUE(result_->has_value());
  EXPECT_EQ(**result_, fs::path("/tmp/original.jpg"));
  EXPECT_EQ(ModalLayer::top(), nullptr);
}

TEST_F(HqDialogTest, CancelAndFailureGiveNothingAndOnlyAFailureSaysSo) {
  struct Case {
    const char* what;
    bool pressCancel;
    bool fails;
    bool toast;
  };
  for (const Case c : {Case{"cancel button", true, false, false}, Case{"failure", false, true, true}}) {
    AppToast::hide();
    // Without the reset, the second round's wait would end at once on the first round's result.
    result_.reset();
    Download d;
    auto t = run(MediaInfo{}, fetchInto(d));
    ASSERT_TRUE(pumpUntilDone([&] { return d.started; })) << c.what;
    if (c.pressCancel) view()->cancelButton().clicked();
    if (c.fails) d.done->fail(std::runtime_error("HTTP 500"));
    // In the cancel case the completer is still pending here, so the dialog has to end without
    // waiting for the download.
    ASSERT_TRUE(pumpUntilDone([&] { return result_.has_value(); })) << c.what;
    EXPECT_FALSE(result_->has_value()) << c.what;
    EXPECT_EQ(ModalLayer::top(), nullptr) << c.what;
    if (c.pressCancel) {
      EXPECT_TRUE(d.cancel.isCancelled()) << c.what;
    }
    // Lets a late toast appear before the text is compared, which matters most for the case that
    // expects none.
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    EXPECT_EQ(toastText(), c.toast ? "Could not save the file" : "") << c.what;
    // The download of a cancelled dialog ends later: nothing happens then.
    if (d.done && c.pressCancel) d.done->fail(platform::OperationCancelled());
    // Runs whatever the late failure queued while `d` is still alive; it goes out of scope at the
    // end of this round.
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
}

TEST_F(MediaPagesTest, CopyingPutsTheFileOnTheClipboard) {
  // The space makes the two forms differ: the URI has "clip%20me.jpg", while the plain text keeps
  // the path as it is.
  const fs::path local = home_.home() / "clip me.jpg";
  testsupport::writeFile(local, "jpeg bytes");
  // The key is the same string as `media.url` below, which ties the message's media to the local
  // file.
  SentMediaLocalRegistry::instance().registerPath("pending:temp_clip", local.string(), "temp_clip");
  MediaInfo media;
  media.url = "pending:temp_clip";
  Gtk::Label screen("chat");
  platform::Lifetime alive;
  host_->add_overlay(screen);
  screen.show();
  ASSERT_TRUE(pumpUntilDone([&] { return screen.get_mapped(); }));
  platform::blockOn(copyMediaToClipboard(screenMediaSaveContext(&screen, alive.token()), nullptr, media, "file"));
  auto clipboard = Gtk::Clipboard::get();
  const auto uris = clipboard->wait_for_contents("text/uri-list");
  ASSERT_TRUE(uris.get_data());
  // GLib allocates this string for the caller, hence the `g_free` after its last use. The URI list
  // ends its line with CRLF, while the GNOME format puts "copy" on a first line and has no line
  // end after the URI.
  gchar* expected = g_filename_to_uri(local.c_str(), nullptr, nullptr);
  EXPECT_EQ(uris.get_data_as_string(), std::string(expected) + "\r\n");
  EXPECT_EQ(clipboard->wait_for_contents("x-special/gnome-copied-files").get_data_as_string(),
            std::string("copy\n") + expected);
  g_free(expected);
  EXPECT_EQ(clipboard->wait_for_text().raw(), local.string());
  EXPECT_EQ(toastText(), "Copied to clipboard");
  // The label is a local of this test while the host lives on until `TearDown`, so it is taken out
  // before it is destroyed.
  host_->Gtk::Container::remove(screen);
}

TEST_F(MediaPagesTest, ChatRowsDrawTheAlbumFanAndOpenItsPage) {
  Message m;
  m.id = "m_album";
  m.conversationId = "c9";
  m.type = "galleryAlbum";
  m.senderId = "ana";
  GalleryAlbumRef ref;
  ref.albumId = "A9";
  ref.title = "Holiday";
  ref.count = 3;
  m.galleryAlbum = ref;
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(m);
  in.viewerId = "me";
  auto plan = layoutBubble(in, 400, BubbleStyle{}, false);
  bool custom = false;
  // The card is recognised by its size alone: a custom paint operation of 168 by 146 in a row laid
  // out at width 400.
  for (const auto& op : plan->ops)
    if (op.kind == BubblePaintOp::custom && op.rect.w == 168 && op.rect.h == 146) custom = true;
  EXPECT_TRUE(custom);
  // Fatal on purpose, as the next line dereferences the hook.
  ASSERT_TRUE(bubbleAlbumCardHook());
  bubbleAlbumCardHook()->open(m);
  ASSERT_TRUE(pumpUntilDone([] { return topPage<GalleryAlbumScreen>() != nullptr; }));
}

}  // namespace
