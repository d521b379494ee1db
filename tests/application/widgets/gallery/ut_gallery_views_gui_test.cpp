// The phone gallery's views under Xvfb in a Lomiri phone session, over real pictures in the
// temporary home's Pictures and Videos folders: the picker panel (filter, selection, open), the
// picker page through the navigator, the recent strip and the recent-gallery flyout with its send
// sequence and marks. Screenshots go to test-artifacts/gallery/.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <fcntl.h>

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/core/gallery/ut_recent_gallery_picks.h"
#include "application/core/home/incoming_share.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/features.h"
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"
#include "application/widgets/gallery/ut_device_gallery_picker_screen.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/gallery/ut_gallery_thumb_tile.h"
#include "application/widgets/gallery/ut_recent_gallery_strip.h"
#include "application/widgets/kit/app_theme.h"
#include "platform/async/completer.h"
#include "support/gui_helpers.h"
#include "support/on_scope_exit.h"
#include "support/stack_page_host.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntilDone;

// The order is kept, so comparing the result with a list checks the sorting or the pick order as
// well as the members.
std::vector<std::string> names(const std::vector<UtGalleryItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name);
  return out;
}

// The gallery, the flyout's shared marks and the share guard live for the whole process, so they
// are reset on both sides of each test; without that, marks or a held guard would leak into the
// next one.
class UtGalleryViewsGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AppTheme::light(false).apply();
    ensureFeaturesRegistered();
    UbuntuTouchPicturesGallery::resetForTesting();
    resetUtFlyoutSharedForTesting();
    ShareRouteGuard::resetForTesting();
    window_->set_default_size(420, 860);
  }
  // The test body's locals are gone by now, so views built on the stack no longer use the shared
  // state when it is reset.
  void TearDown() override {
    GuiTest::TearDown();
    UbuntuTouchPicturesGallery::resetForTesting();
    resetUtFlyoutSharedForTesting();
    ShareRouteGuard::resetForTesting();
  }

  // A real picture in the home's `folder`, modified at `sec`.
  std::string photo(const std::string& name, std::int64_t sec, guint32 colour = 0x4a7fd0ff,
                    const std::string& folder = "Pictures") {
    const fs::path p = home_.home() / folder / name;
    fs::create_directories(p.parent_path());
    // There is no alpha channel, so the last byte of `colour` has no effect: 0xd04a4aff fills with
    // d0, 4a, 4a.
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 240);
    pb->fill(colour);
    pb->save(p.string(), "png");
    // The time is set after the save, because writing the file stamps it with the current time and
    // the views sort by it.
    touch(p, sec);
    return p.string();
  }
  // Only the name, the ending and the time count here; the bytes are no video, which is why
  // picturesShown passes over videos.
  std::string clip(const std::string& name, std::int64_t sec) {
    const fs::path p = home_.home() / "Videos" / name;
    fs::create_directories(p.parent_path());
    testsupport::writeFile(p, "not decoded by the views");
    touch(p, sec);
    return p.string();
  }
  static void touch(const fs::path& p, std::int64_t sec) {
    // The first entry is the access time and the second the modification time, both on the whole
    // second.
    const struct timespec t[2] = {{static_cast<time_t>(sec), 0}, {static_cast<time_t>(sec), 0}};
    // A fatal assertion needs a function returning void, so it sits here and not in photo() or
    // clip(). It leaves only this function; the caller runs on.
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
  }
  // Returns after a paint, so sizes read afterwards are real allocations. The window holds a
  // single child, which the tests take out again with remove().
  void show(Gtk::Widget& w) {
    window_->add(w);
    window_->show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  }
  // An empty list counts as not shown, so a wait on this cannot end before the first load has
  // brought tiles.
  static bool picturesShown(const std::vector<UtGalleryThumbTile*>& tiles) {
    for (auto* t : tiles)
      if (!t->item().isVideo && !t->showsPicture()) return false;
    return !tiles.empty();
  }

  // Members are built before SetUp runs and undone in reverse order, so the session variables and
  // the temporary home are in place before the gallery is first reset.
  testsupport::ScopedEnvironment phone_{{"FORM_FACTOR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GRID_UNIT_PX",
                                         "VANTREL_UT_MALIIT", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"},
                                        {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}}};
  testsupport::ScopedHome home_;
};

// The clip's time, 250, lies between p2 and p3, so newest first gives p3, v, p2, p1; the index
// numbers below count in that order.
TEST_F(UtGalleryViewsGuiTest, ThePanelFiltersOpensOneAtATimeAndSendsTheSelectionInPickOrder) {
  photo("p1.png", 100, 0xd04a4aff);
  photo("p2.png", 200, 0x4ad07aff);
  photo("p3.png", 300, 0x4a7fd0ff);
  clip("v.mp4", 250);
  std::vector<UtGalleryItem> opened, sent;
  // Shared with the open action below. Its task stays pending until the test completes it, which
  // holds the panel in its opening state for as long as the checks need.
  auto openDone = std::make_shared<platform::Completer<void>>();
  UtGalleryPickerPanelConfig config;
  config.open = [&opened, openDone](UtGalleryItem item) {
    opened.push_back(item);
    return openDone->task();
  };
  config.send = [&sent](std::vector<UtGalleryItem> items) {
    sent = std::move(items);
    return platform::readyTask();
  };
  config.browse = [] {};
  auto panel = std::make_unique<UtGalleryPickerPanel>(std::move(config));
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  // Packed to shrink, the panel gets the height it asks for and not the whole column, so its own
  // share of the window can be measured.
  column.pack_end(*panel, Gtk::PACK_SHRINK);
  show(column);
  // Both conditions are needed: the list can be there while its thumbnails are still to come.
  ASSERT_TRUE(pumpUntilDone([&] { return !panel->loading() && picturesShown(panel->tiles()); }));
  EXPECT_EQ(names(panel->visibleItems()), (std::vector<std::string>{"p3.png", "v.mp4", "p2.png", "p1.png"}));
  EXPECT_TRUE(panel->filterBar().browseButton().get_visible());
  EXPECT_TRUE(panel->filterBar().selectMoreButton().get_visible());
  // 52 % of the window's height.
  int w = 0, h = 0;
  window_->get_size(w, h);
  // The cast cuts the fraction off: at a height of 860 the share is 447.2, so 447 is expected.
  EXPECT_EQ(panel->get_allocated_height(), static_cast<int>(h * UtGalleryPickerPanel::kScreenShare));

  // Nothing pumps the main loop between a filter change and its check, so the visible items must
  // follow within the call.
  panel->setFilter(UtGalleryMediaFilter::videos);
  EXPECT_EQ(names(panel->visibleItems()), std::vector<std::string>{"v.mp4"});
  panel->filterBar().filterButton(UtGalleryMediaFilter::images).clicked();
  EXPECT_EQ(names(panel->visibleItems()), (std::vector<std::string>{"p3.png", "p2.png", "p1.png"}));
  panel->setFilter(UtGalleryMediaFilter::all);

  // One open at a time: a second tap while the first runs does nothing.
  panel->tileFor(panel->visibleItems()[3].path)->tap();
  panel->tileFor(panel->visibleItems()[2].path)->tap();
  // Index 3 is p1 and index 2 is p2, so p1 alone shows that the second tap was dropped and not
  // queued.
  ASSERT_EQ(names(opened), std::vector<std::string>{"p1.png"});
  EXPECT_TRUE(panel->tileFor(opened[0].path)->look().busy);
  openDone->complete();
  ASSERT_TRUE(pumpUntilDone([&] { return !panel->openingPath(); }));
  EXPECT_FALSE(panel->tileFor(opened[0].path)->look().busy);

  // Two pictures and the video picked, then only pictures shown: the two go, in pick order.
  panel->filterBar().selectMoreButton().clicked();
  ASSERT_TRUE(panel->selecting());
  EXPECT_FALSE(panel->filterBar().selectMoreButton().get_visible());
  // The outer loop sets the pick order: p2, v, p3. The grid runs p3, v, p2, so the check after the
  // send can tell pick order from grid order.
  for (const char* n : {"p2.png", "v.mp4", "p3.png"})
    for (const auto& i : panel->visibleItems())
      if (i.name == n) panel->tileFor(i.path)->tap();
  EXPECT_EQ(panel->countLabel().get_text(), "3 selected (max 20)");
  EXPECT_TRUE(panel->tileFor(panel->visibleItems()[0].path)->look().selected);
  // The mark is animated; waiting for its end keeps the screenshot the same from run to run.
  ASSERT_TRUE(pumpUntilDone([&] { return panel->tileFor(panel->visibleItems()[0].path)->markProgress() == 1; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "picker_panel_selecting", "gallery");
  panel->setFilter(UtGalleryMediaFilter::images);
  // Hiding the video does not unpick it: the count stays at 3, and it is the send that leaves out
  // what the filter hides.
  EXPECT_EQ(panel->countLabel().get_text(), "3 selected (max 20)");
  panel->sendButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return !panel->sending(); }));
  EXPECT_EQ(names(sent), (std::vector<std::string>{"p2.png", "p3.png"}));
  EXPECT_FALSE(panel->selecting());
  // The hidden video was not sent, yet it leaves the selection too: a send ends the whole
  // selection.
  EXPECT_TRUE(panel->selectedPaths().empty());
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, TheSelectionStopsAtTwentyAndEndsWithItsLastItem) {
  // The times run from 100 to 120, so the first tile is s20 and the last, the one tapped beyond
  // the limit, is s0.
  for (int i = 0; i < 21; ++i) photo("s" + std::to_string(i) + ".png", 100 + i);
  // An empty config is enough, since this test neither opens nor sends anything.
  UtGalleryPickerPanel panel({});
  show(panel);
  ASSERT_TRUE(pumpUntilDone([&] { return panel.tiles().size() == 21u; }));
  panel.selectMore();
  for (auto* t : panel.tiles()) t->tap();
  EXPECT_EQ(panel.selectedPaths().size(), 20u);
  EXPECT_FALSE(panel.tiles().back()->look().selected);  // the 21st changed nothing
  EXPECT_EQ(panel.countLabel().get_text(), "20 selected (max 20)");
  // A tap on a picked tile unpicks it. Of the twenty picked, the first nineteen go, which leaves
  // the tile at index 19 to end the mode.
  for (std::size_t i = 0; i < 19; ++i) panel.tiles()[i]->tap();
  ASSERT_EQ(panel.selectedPaths().size(), 1u);
  EXPECT_TRUE(panel.selecting());
  panel.tiles()[19]->tap();
  EXPECT_FALSE(panel.selecting());
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, ThePickerPageGivesTheTappedItemOrTheSelectionOrNothing) {
  photo("a.png", 100);
  const std::string video = clip("b.mp4", 200);
  Gtk::Stack stack;
  // Declared after the stack and before the restore guard. Locals are destroyed in reverse, so the
  // guard pops the pages while their host and stack still exist.
  testsupport::StackPageHost pages(stack);
  auto* saved = appNavigator().host();
  appNavigator().setHomePage({"GalleryTestHome", ""});
  // The navigator is the process's: it leaves this test's pages and host, however the test ends.
  testsupport::OnScopeExit restore([saved] {
    // The pages go first, while this test's host is still the navigator's; only then does the
    // saved host return.
    popToHome(appNavigator());
    appNavigator().setHost(saved);
  });
  appNavigator().setHost(&pages);
  show(stack);
  // Gives null until the top page is a picker that has loaded both files. It asks the navigator
  // anew on every call, because the test opens four pages one after another and a kept pointer
  // would go stale.
  auto pagePanel = [] {
    auto* top = appNavigator().top();
    auto* page = top ? dynamic_cast<UtDeviceGalleryPickerScreen*>(top->widget) : nullptr;
    return page && !page->panel().loading() && page->panel().tiles().size() == 2u ? &page->panel() : nullptr;
  };

  // A single tap on the video gives it; as a picture path that is nothing.
  auto path = pickUbuntuTouchImagePath("Change photo", "Change photo");
  ASSERT_TRUE(pumpUntilDone([&] { return pagePanel() != nullptr; }));
  auto* page = dynamic_cast<UtDeviceGalleryPickerScreen*>(appNavigator().top()->widget);
  EXPECT_EQ(page->title().get_text(), "Change photo");
  ASSERT_TRUE(pumpUntilDone([&] { return picturesShown(pagePanel()->tiles()); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "picker_page", "gallery");
  pagePanel()->tileFor(video)->tap();
  EXPECT_EQ(platform::blockOn(std::move(path)), std::nullopt);

  auto items = pickUbuntuTouchGalleryItems("Add to vault", "Add to vault");
  ASSERT_TRUE(pumpUntilDone([&] { return pagePanel() != nullptr; }));
  // The selection mode is off, so one tap is the whole answer: a list of one item.
  pagePanel()->tileFor(video)->tap();
  const auto one = platform::blockOn(std::move(items));
  ASSERT_TRUE(one);
  EXPECT_EQ(names(*one), std::vector<std::string>{"b.mp4"});

  // "Select more" picks several; back gives nothing.
  items = pickUbuntuTouchGalleryItems("Add media", "Add media");
  ASSERT_TRUE(pumpUntilDone([&] { return pagePanel() != nullptr; }));
  pagePanel()->selectMore();
  // The tiles stand as b.mp4, a.png. Tapping the second first makes the expected a, b a pick order
  // that differs from the grid.
  pagePanel()->tiles()[1]->tap();
  pagePanel()->tiles()[0]->tap();
  EXPECT_EQ(pagePanel()->sendButton().get_label(), "Add media");
  pagePanel()->send();
  const auto two = platform::blockOn(std::move(items));
  ASSERT_TRUE(two);
  EXPECT_EQ(names(*two), (std::vector<std::string>{"a.png", "b.mp4"}));
  items = pickUbuntuTouchGalleryItems("Add media", "Add media");
  ASSERT_TRUE(pumpUntilDone([&] { return pagePanel() != nullptr; }));
  dynamic_cast<UtDeviceGalleryPickerScreen*>(appNavigator().top()->widget)->goBack();
  // Going back gives no value at all, which differs from an empty list.
  EXPECT_EQ(platform::blockOn(std::move(items)), std::nullopt);

  // The last page must have left the navigator before the stack is taken out of the window.
  ASSERT_TRUE(pumpUntilDone([] { return !appNavigator().canPop(); }));
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, TheStripShowsTheFortyNewestAndTakesOneTapAtATime) {
  // The times run from 100 to 141, so the forty shown are r41 down to r2, and r1 and r0 fall off
  // the end.
  for (int i = 0; i < 42; ++i) photo("r" + std::to_string(i) + ".png", 100 + i);
  std::vector<std::string> tapped;
  auto done = std::make_shared<platform::Completer<void>>();
  UtRecentGalleryStrip strip([&tapped, done](UtGalleryItem item) {
    tapped.push_back(item.name);
    return done->task();
  });
  show(strip);
  ASSERT_TRUE(pumpUntilDone([&] { return strip.tiles().size() == 40u; }));
  EXPECT_EQ(strip.tiles().front()->item().name, "r41.png");
  EXPECT_EQ(strip.tiles().front()->get_allocated_height(), UtRecentGalleryStrip::kHeight);
  strip.tiles()[2]->tap();
  strip.tiles()[3]->tap();
  // Tiles 2 and 3 are r39 and r38. Only the first is passed on, as its task is still pending at
  // the second tap.
  EXPECT_EQ(tapped, std::vector<std::string>{"r39.png"});
  EXPECT_TRUE(strip.tiles()[2]->look().busy);
  done->complete();
  ASSERT_TRUE(pumpUntilDone([&] { return !strip.busyPath(); }));
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, OutsideALomiriShellTheViewsStayEmptyAndNoFilesArePicked) {
  // Covers the fixture's phone session for this test alone and is undone before it.
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {{"XDG_CURRENT_DESKTOP", "GNOME"}});
  // A photo does exist, so the empty views below come from the shell being another one and not
  // from an empty folder.
  photo("a.png", 100);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  UtRecentGalleryStrip strip([](UtGalleryItem) { return platform::readyTask(); });
  UtGalleryPickerPanel panel({});
  UtComposerRecentGalleryFlyout flyout({});
  box.pack_start(strip, Gtk::PACK_SHRINK);
  box.pack_start(panel, Gtk::PACK_SHRINK);
  box.pack_start(flyout, Gtk::PACK_SHRINK);
  show(box);
  ASSERT_TRUE(pumpUntilDone([&] { return !panel.loading() && !strip.loading() && !flyout.loading(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  EXPECT_EQ(panel.bodyState(), "empty");
  EXPECT_EQ(panel.emptyLabel().get_text(), "No photos or videos found");
  panel.setFilter(UtGalleryMediaFilter::videos);
  EXPECT_EQ(panel.emptyLabel().get_text(), "No videos found");
  panel.setFilter(UtGalleryMediaFilter::images);
  EXPECT_EQ(panel.emptyLabel().get_text(), "No photos found");
  // GTK 3 gives a widget an allocation of at least one pixel, so 1 can stand for no height.
  EXPECT_LE(strip.get_allocated_height(), 1);  // nothing at all
  EXPECT_EQ(flyout.bodyState(), "empty");
  EXPECT_EQ(platform::blockOn(pickUbuntuTouchFiles(utComposerBrowseEndings(), "Choose photos or videos", true)),
            std::nullopt);
  window_->remove();
}

// A send action whose calls the test answers.
struct FlyoutSends {
  // A send has two moments the test triggers apart: `onQueued`, when it is queued, and `result`,
  // when it has ended, with true for sent.
  struct Call {
    std::string name;
    std::function<void()> onQueued;
    bool closePanels;
    std::shared_ptr<platform::Completer<bool>> result;
  };
  std::vector<Call> calls;
  std::vector<std::pair<std::string, bool>> previews;
  // The actions keep a pointer to this object, so it must stay in place and outlive the flyout;
  // the tests declare it first for that.
  UtRecentGalleryFlyoutConfig config() {
    UtRecentGalleryFlyoutConfig c;
    c.sendInBackground = [this](UtGalleryItem item, std::function<void()> onQueued, bool closePanels) {
      // Each call gets its own completer, so sends can be answered singly and in any order.
      calls.push_back({item.name, std::move(onQueued), closePanels, std::make_shared<platform::Completer<bool>>()});
      return calls.back().result->task();
    };
    c.preview = [this](UtGalleryItem item, bool closePanels) {
      previews.emplace_back(item.name, closePanels);
      return platform::readyTask(false);
    };
    return c;
  }
};

TEST_F(UtGalleryViewsGuiTest, TheFlyoutSendsTapsInOrderKeepsItsMarksAndShowsTheLastNineAtOnce) {
  // The shift adds i to the red byte, from 0x20 for f0 to 0x29 for f9. Ten photos for nine cells
  // leave f0, the oldest, out.
  for (int i = 0; i < 10; ++i) photo("f" + std::to_string(i) + ".png", 100 + i, 0x204060ff + (i << 24));
  FlyoutSends sends;
  auto flyout = std::make_unique<UtComposerRecentGalleryFlyout>(sends.config());
  EXPECT_TRUE(flyout->loading());
  show(*flyout);
  ASSERT_TRUE(pumpUntilDone([&] { return flyout->tiles().size() == 9u && picturesShown(flyout->tiles()); }));
  EXPECT_EQ(flyout->tiles().front()->item().name, "f9.png");
  // A square grid: the cells are as high as they are wide.
  EXPECT_EQ(flyout->tiles().front()->get_allocated_height(), flyout->tiles().front()->get_allocated_width());

  // Three quick taps (one twice): the sends start in tap order, each once the one before is queued.
  auto tile = [&](int i) { return flyout->tiles()[static_cast<std::size_t>(i)]; };
  tile(0)->tap();
  tile(0)->tap();
  tile(1)->tap();
  tile(2)->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return sends.calls.size() == 1u; }));
  EXPECT_TRUE(sends.calls[0].closePanels);
  // All three tiles are busy although one send has started: a tap marks its tile at once, while
  // its send waits its turn.
  EXPECT_TRUE(tile(0)->look().busy && tile(1)->look().busy && tile(2)->look().busy);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "flyout_sending", "gallery");
  // Only the queued signal is given here; no result is complete until all three sends have
  // started, so queueing alone must release the next one.
  sends.calls[0].onQueued();
  ASSERT_TRUE(pumpUntilDone([&] { return sends.calls.size() == 2u; }));
  sends.calls[1].onQueued();
  ASSERT_TRUE(pumpUntilDone([&] { return sends.calls.size() == 3u; }));
  // The third call is f7, the tile at index 2, so the double tap on f9 counted once.
  EXPECT_EQ(sends.calls[2].name, "f7.png");
  sends.calls[0].result->complete(true);
  sends.calls[1].result->complete(false);
  sends.calls[2].result->complete(true);
  ASSERT_TRUE(pumpUntilDone([&] { return utFlyoutShared().pendingIds.empty(); }));
  // Waited for apart from the pending ids, since the tiles may take on their marks a little later
  // than the shared state changes.
  ASSERT_TRUE(pumpUntilDone([&] { return tile(0)->look().sent && !tile(1)->look().sent && tile(2)->look().sent; }));
  EXPECT_FALSE(tile(0)->tappable());
  EXPECT_TRUE(tile(1)->tappable());  // not sent: it can be tapped again
  tile(0)->tap();
  EXPECT_EQ(sends.calls.size(), 3u);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "flyout_sent", "gallery");

  // Closed and opened again: the last nine and their marks stand before the first load returns.
  window_->remove();
  // The old flyout is destroyed before the new one is built, so the tiles and marks can only come
  // from the shared state.
  flyout.reset();
  flyout = std::make_unique<UtComposerRecentGalleryFlyout>(sends.config());
  // The main loop has not run since the constructor, so this state was there from the start and no
  // load has delivered it.
  EXPECT_FALSE(flyout->loading());
  ASSERT_EQ(flyout->tiles().size(), 9u);
  EXPECT_TRUE(flyout->tiles()[0]->look().sent);
  show(*flyout);

  // A new photo pushes the oldest out; a sent item that leaves the nine loses its mark.
  utFlyoutShared().sentIds.insert(flyout->tiles()[8]->item().path);
  // Copied, because the tile at index 8, f1, shows another item after the refresh.
  const std::string leaving = flyout->tiles()[8]->item().path;
  photo("new.png", 500);
  // Asks for the reload directly, so the test need not move the clock to the next periodic
  // refresh.
  UbuntuTouchPicturesGallery::notifyChanged();
  ASSERT_TRUE(pumpUntilDone([&] { return flyout->tiles()[0]->item().name == "new.png"; }));
  EXPECT_EQ(utFlyoutShared().sentIds.count(leaving), 0u);
  EXPECT_TRUE(flyout->tiles()[1]->look().sent);  // f9 is still among them
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, TheFlyoutsDrawAndSelectModes) {
  // Newest first, the tiles are m3, m2, m1, m0.
  for (int i = 0; i < 4; ++i) photo("m" + std::to_string(i) + ".png", 100 + i);
  FlyoutSends sends;
  UtComposerRecentGalleryFlyout flyout(sends.config());
  show(flyout);
  ASSERT_TRUE(pumpUntilDone([&] { return flyout.tiles().size() == 4u; }));
  EXPECT_EQ(flyout.bodyState(), "grid");

  // Drawing: a tap leaves the mode and opens the preview with the panels closed; nothing is sent.
  flyout.drawButton().clicked();
  EXPECT_EQ(flyout.mode(), UtComposerRecentGalleryFlyout::Mode::drawing);
  EXPECT_EQ(flyout.hintLabel().get_text(), "Tap a photo to draw");
  flyout.tiles()[1]->tap();
  ASSERT_TRUE(pumpUntilDone([&] { return !sends.previews.empty(); }));
  EXPECT_EQ(sends.previews[0], std::make_pair(std::string("m2.png"), true));
  EXPECT_EQ(flyout.mode(), UtComposerRecentGalleryFlyout::Mode::normal);
  EXPECT_TRUE(sends.calls.empty());

  // Selecting: pick order; the last one removed ends the mode; a send runs one pick after another.
  flyout.selectMultipleButton().clicked();
  flyout.tiles()[3]->tap();
  // The second tap unpicks the only pick, which ends the mode without a send.
  flyout.tiles()[3]->tap();
  EXPECT_EQ(flyout.mode(), UtComposerRecentGalleryFlyout::Mode::normal);
  flyout.selectMultiple();
  // With nothing picked yet there is nothing to send, so the button is off.
  EXPECT_FALSE(flyout.sendButton().get_sensitive());
  // Picks m1 and then m3, the reverse of the grid, so the names of the calls below prove the pick
  // order.
  flyout.tiles()[2]->tap();
  flyout.tiles()[0]->tap();
  EXPECT_EQ(flyout.countLabel().get_text(), "2 selected");
  EXPECT_TRUE(flyout.tiles()[2]->look().selectionMode);
  ASSERT_TRUE(pumpUntilDone([&] { return flyout.tiles()[0]->markProgress() == 1; }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "flyout_selecting", "gallery");
  flyout.sendButton().clicked();
  // Checked straight after the click: the sending state, and the cancel button with it, must
  // change within the call and not on a later turn of the loop.
  EXPECT_TRUE(flyout.sending());
  EXPECT_FALSE(flyout.cancelButton().get_sensitive());
  ASSERT_TRUE(pumpUntilDone([&] { return sends.calls.size() == 1u; }));
  EXPECT_EQ(sends.calls[0].name, "m1.png");
  sends.calls[0].onQueued();  // queued is not enough here: each goes to its end
  // Gives a second send that starts too early the time to show itself before the count is checked.
  testsupport::pumpUntilIdle();
  EXPECT_EQ(sends.calls.size(), 1u);
  sends.calls[0].result->complete(true);
  ASSERT_TRUE(pumpUntilDone([&] { return sends.calls.size() == 2u; }));
  EXPECT_EQ(sends.calls[1].name, "m3.png");
  sends.calls[1].result->complete(true);
  ASSERT_TRUE(pumpUntilDone([&] { return !flyout.sending(); }));
  EXPECT_EQ(flyout.mode(), UtComposerRecentGalleryFlyout::Mode::normal);
  EXPECT_TRUE(flyout.selectedPaths().empty());
  window_->remove();
}

TEST_F(UtGalleryViewsGuiTest, ViewsRefreshSilentlyEvery3sButNotWhileAShareHoldsHeavyWork) {
  photo("a.png", 100);
  UtRecentGalleryStrip strip([](UtGalleryItem) { return platform::readyTask(); });
  show(strip);
  ASSERT_TRUE(pumpUntilDone([&] { return strip.tiles().size() == 1u; }));
  ShareRouteGuard::sheetOpened();
  // The gallery is not told of the new file, so only the periodic refresh can find it.
  photo("b.png", 200);
  // A full refresh period passes on the test's clock while the sheet is open, and the strip must
  // still show one tile.
  clock_.advance(std::chrono::seconds(3));
  testsupport::pumpUntilIdle();
  EXPECT_EQ(strip.tiles().size(), 1u);
  ShareRouteGuard::sheetClosed();
  clock_.advance(ShareRouteGuard::kSettle);
  testsupport::pumpUntilIdle();
  EXPECT_EQ(strip.tiles().size(), 1u);  // still within the guard's quiet time
  // One more period after the quiet time. The refresh loads in the background, so the result is
  // waited for and not read at once.
  clock_.advance(std::chrono::seconds(3));
  ASSERT_TRUE(pumpUntilDone([&] { return strip.tiles().size() == 2u; }));
  EXPECT_EQ(strip.tiles().front()->item().name, "b.png");
  window_->remove();
}

}  // namespace
}  // namespace vantrel
