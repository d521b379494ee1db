// The recycling list under a real display: bounded realisation over 10,000 rows, the reversed
// list's stick-to-bottom and reading-position rules, pages of history at the top, a jump far
// back, recycling by kind, change sets, measuring only rows that may have changed, and keyboard,
// wheel and touchpad input.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"
#include "support/gui_helpers.h"
#include "tests/application/widgets/list/text_rows.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilPainted;
using listtest::kDay;
using listtest::kText;
using listtest::messageKeys;
using listtest::TextRows;

namespace {

class RecyclingListViewGuiTest : public testsupport::GuiTest {
 protected:
  void build(std::vector<std::string> keys, RecyclingListView::Options options = {}) {
    keys_ = std::move(keys);
    list_ = Gtk::make_managed<RecyclingListView>(rows_, controller_, options);
    list_->setKeys(keys_);
    window_->add(*list_);
    window_->show_all();
    ASSERT_TRUE(pumpUntilPainted(*list_)) << "the list never painted";
  }
  // The list after one change: the change set and the keys it leads to.
  void apply(const ListChangeSet& changes) {
    list_->applyChanges(changes, ListKeys::of(keys_));
    ASSERT_TRUE(pumpUntilPainted(*list_));
  }
  void settle() { ASSERT_TRUE(pumpUntilPainted(*list_)); }
  int viewport() const { return list_->get_allocated_height(); }
  // A row's place on screen, margins included, while it is bound.
  Gtk::Allocation placeOf(const std::string& key) const {
    auto* row = controller_.rowWidget(key);
    if (!row) return Gtk::Allocation(0, -100000, 0, 0);
    auto a = row->get_allocation();
    return Gtk::Allocation(a.get_x(), a.get_y() - row->get_margin_top(), a.get_width(),
                           a.get_height() + row->get_margin_top() + row->get_margin_bottom());
  }
  bool onScreen(const std::string& key) const {
    auto* row = controller_.rowWidget(key);
    if (!row) return false;
    auto a = placeOf(key);
    return a.get_y() >= 0 && a.get_y() + a.get_height() <= viewport() && row->get_mapped();
  }
  // Every row of the cache extent has its widget.
  bool cacheExtentBound() const {
    const auto range = list_->layout().realiseRange(list_->options().cacheExtent);
    for (std::size_t i = range.first; !range.empty && i <= range.last; ++i) {
      if (!controller_.rowWidget(list_->layout().keyAt(i))) return false;
    }
    return true;
  }
  // The most rows the viewport and the cache extent on both sides can hold at the smallest row.
  std::size_t realisedBound() const {
    int smallest = 1 << 30;
    for (std::size_t i = 0; i < list_->layout().size(); ++i) {
      if (list_->layout().isMeasured(i)) smallest = std::min(smallest, static_cast<int>(list_->layout().heightAt(i)));
    }
    return static_cast<std::size_t>((viewport() + 2 * list_->options().cacheExtent) / smallest) + 2;
  }
  void sendKey(guint keyval) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
    e->key.keyval = keyval;
    e->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(window_->gobj()), e);
    gdk_event_free(e);
  }
  void sendScroll(GdkScrollDirection dir, double dy = 0, bool stop = false, guint32 time = GDK_CURRENT_TIME) {
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.window = GDK_WINDOW(g_object_ref(list_->get_window()->gobj()));
    e->scroll.direction = dir;
    e->scroll.delta_y = dy;
    e->scroll.is_stop = stop;
    e->scroll.time = time;
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(list_->gobj()), e);
    gdk_event_free(e);
  }

  TextRows rows_;
  ListScrollController controller_;
  RecyclingListView* list_ = nullptr;
  std::vector<std::string> keys_;
};

TEST_F(RecyclingListViewGuiTest, TenThousandRowsRealiseOnlyTheRowsAroundTheViewport) {
  build(messageKeys(0, 10'000));
  ASSERT_EQ(controller_.rowCount(), 10'400u);
  // The newest row sits at the bottom, above the 8 px padding.
  EXPECT_EQ(controller_.offset(), 0);
  EXPECT_TRUE(controller_.isAtBottom());
  auto newest = placeOf("m0");
  EXPECT_EQ(newest.get_y() + newest.get_height(), viewport() - 8);
  EXPECT_LE(list_->boundRowCount(), realisedBound());
  testsupport::screenshot(*window_, "recycling_list_bottom", "list");

  // Across the whole history: what is bound stays bounded by the viewport, and so do the widgets
  // ever made.
  for (double fraction : {0.1, 0.5, 0.9, 1.0}) {
    controller_.jumpTo(fraction * controller_.maxExtent());
    settle();
    EXPECT_LE(list_->boundRowCount(), realisedBound()) << "at " << fraction;
    EXPECT_FALSE(controller_.visibleKeys().empty());
  }
  EXPECT_LE(list_->peakBoundRowCount(), realisedBound());
  EXPECT_LE(list_->createdRowCount(), realisedBound() + 2);
  // At the oldest end the oldest row is at the top.
  controller_.jumpToEnd();
  settle();
  EXPECT_TRUE(onScreen(keys_.back()));
  EXPECT_EQ(placeOf(keys_.back()).get_y(), 8);
  testsupport::screenshot(*window_, "recycling_list_oldest_end", "list");
}

TEST_F(RecyclingListViewGuiTest, ANewRowAtTheBottomShowsAtOnce) {
  build(messageKeys(1, 300));
  keys_.insert(keys_.begin(), "m0");
  apply({.inserted = {"m0"}});
  EXPECT_EQ(controller_.offset(), 0);
  ASSERT_TRUE(onScreen("m0"));
  auto a = placeOf("m0");
  EXPECT_EQ(a.get_y() + a.get_height(), viewport() - 8);
  EXPECT_EQ(placeOf("m1").get_y() + placeOf("m1").get_height(), a.get_y());
}

TEST_F(RecyclingListViewGuiTest, NewRowsWhileReadingHistoryKeepTheReadingPosition) {
  build(messageKeys(3, 400));
  controller_.jumpTo(1500);
  settle();
  const auto visible = controller_.visibleKeys();
  ASSERT_GE(visible.size(), 3u);
  const std::string reading = visible[visible.size() / 2];
  const int y = placeOf(reading).get_y();
  const double offset = controller_.offset();
  keys_.insert(keys_.begin(), {"m0", "m1", "m2"});
  apply({.inserted = {"m0", "m1", "m2"}});
  EXPECT_EQ(placeOf(reading).get_y(), y) << "the row being read moved";
  EXPECT_GT(controller_.offset(), offset);
  EXPECT_FALSE(controller_.isAtBottom());
  // The growth is not bound at all: it lies far below the viewport.
  EXPECT_EQ(rows_.binds.count("m0"), 0u);
}

TEST_F(RecyclingListViewGuiTest, AnOlderPageAtTheTopKeepsTheVisibleRowInPlace) {
  build(messageKeys(0, 100));
  // Read up to the oldest loaded rows, where a page of history arrives.
  controller_.jumpToEnd();
  settle();
  const auto visible = controller_.visibleKeys();
  ASSERT_FALSE(visible.empty());
  const std::string reading = visible.front();
  const int y = placeOf(reading).get_y();
  const double maxBefore = controller_.maxExtent();
  int dimensionChanges = 0;
  sigc::connection sub = controller_.signalDimensionsChanged().connect([&] { ++dimensionChanges; });
  const auto page = messageKeys(100, 150);
  keys_.insert(keys_.end(), page.begin(), page.end());
  apply({.inserted = page});
  EXPECT_EQ(placeOf(reading).get_y(), y) << "the page moved what was shown";
  EXPECT_GT(controller_.maxExtent(), maxBefore);
  EXPECT_GT(dimensionChanges, 0);
  sub.disconnect();
}

TEST_F(RecyclingListViewGuiTest, AnOlderPageBeyondTheViewportIsBoundOverSeveralFrames) {
  build(messageKeys(0, 100));
  controller_.jumpToEnd();
  settle();
  const auto visible = controller_.visibleKeys();
  ASSERT_FALSE(visible.empty());
  std::map<std::string, int> shownAt;
  for (const auto& key : visible) shownAt[key] = placeOf(key).get_y();
  const auto page = messageKeys(100, 150);
  // Each painted frame: how many of the page's rows are bound, and whether what was shown stayed.
  std::vector<std::size_t> boundPerFrame;
  bool moved = false;
  auto pageBound = [&] {
    return static_cast<std::size_t>(
        std::count_if(page.begin(), page.end(), [&](const std::string& key) { return controller_.rowWidget(key); }));
  };
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(list_->gobj()));
  ASSERT_NE(clock, nullptr);
  auto onPaint = [&] {
    boundPerFrame.push_back(pageBound());
    for (const auto& [key, y] : shownAt) moved = moved || placeOf(key).get_y() != y;
  };
  using OnPaint = decltype(onPaint);
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](OnPaint* f) { (*f)(); }), &onPaint);
  keys_.insert(keys_.end(), page.begin(), page.end());
  list_->applyChanges({.inserted = page}, ListKeys::of(keys_));
  // Done once every row of the cache extent is bound.
  const bool done = pumpUntilDone([&] { return !boundPerFrame.empty() && cacheExtentBound(); });
  g_signal_handler_disconnect(clock, handler);
  ASSERT_TRUE(done) << "the rows beyond the viewport were never all bound";
  ASSERT_FALSE(boundPerFrame.empty());
  const std::size_t total = pageBound();
  EXPECT_GE(total, 10u) << "the fixture should land many rows in the cache extent";
  // Bound a few at a time, never all in the first frame.
  EXPECT_LT(boundPerFrame.front(), total);
  std::size_t steps = 0;
  for (std::size_t k = 1; k < boundPerFrame.size(); ++k) steps += boundPerFrame[k] > boundPerFrame[k - 1];
  EXPECT_GE(steps, 2u) << "bound in " << steps + 1 << " frames";
  EXPECT_FALSE(moved) << "the rows shown moved while the page was bound";
  // The page only adds at the top, where the padding was.
  auto now = controller_.visibleKeys();
  ASSERT_GE(now.size(), visible.size());
  now.resize(visible.size());
  EXPECT_EQ(now, visible);
  for (const auto& [key, y] : shownAt) EXPECT_EQ(placeOf(key).get_y(), y) << key;
}

TEST_F(RecyclingListViewGuiTest, AJumpThreeThousandRowsBackShowsTheRowWhereAsked) {
  build(messageKeys(0, 10'000));
  rows_.highlighted = "m3000";
  ASSERT_TRUE(controller_.ensureVisible("m3000", 0.35));
  settle();
  ASSERT_TRUE(onScreen("m3000"));
  // Its bottom edge 35 % of the free space up from the viewport's bottom.
  auto a = placeOf("m3000");
  const double expectedBottom = viewport() - 0.35 * (viewport() - a.get_height());
  EXPECT_NEAR(a.get_y() + a.get_height(), expectedBottom, 1.5);
  EXPECT_FALSE(controller_.ensureVisible("no such row"));
  testsupport::screenshot(*window_, "recycling_list_jump_3000", "list");
  // Animated, as the reader follows read-aloud: it glides to the row and stops there.
  ASSERT_TRUE(controller_.ensureVisible("m2990", 0.45, std::chrono::milliseconds(220)));
  ASSERT_TRUE(pumpUntilDone([&] {
    auto b = placeOf("m2990");
    return onScreen("m2990") &&
           std::abs(b.get_y() + b.get_height() - (viewport() - 0.45 * (viewport() - b.get_height()))) <= 1.5;
  })) << "the glide did not end at the row";
}

TEST_F(RecyclingListViewGuiTest, RecycledRowsShowTheirOwnKeyAndKind) {
  build(messageKeys(0, 2000));
  for (double offset : {3000.0, 9000.0, 20'000.0, 500.0}) {
    controller_.jumpTo(offset);
    settle();
    for (const auto& key : controller_.visibleKeys()) {
      auto* label = dynamic_cast<Gtk::Label*>(controller_.rowWidget(key));
      ASSERT_NE(label, nullptr) << key;
      EXPECT_EQ(label->get_text(), rows_.textOf(key)) << "a recycled row shows another key's text";
      EXPECT_EQ(label->get_name(), rows_.kindOf(key) == kDay ? "day" : "text") << key;
    }
  }
  int binds = 0;
  for (const auto& [key, n] : rows_.binds) binds += n;
  EXPECT_GT(binds, rows_.created[kText] + rows_.created[kDay]) << "no row widget was reused";
}

TEST_F(RecyclingListViewGuiTest, AChangeSetRebindsOnlyTheRowsItNames) {
  build(messageKeys(0, 500));
  rows_.binds.clear();
  const int before = placeOf("m2").get_height();
  rows_.overrides["m2"] = std::string(600, 'x');
  apply({.changed = {"m2"}});
  EXPECT_EQ(rows_.binds, (std::map<std::string, int>{{"m2", 1}}));
  EXPECT_GT(placeOf("m2").get_height(), before) << "the changed row was not measured again";
  EXPECT_EQ(controller_.offset(), 0);

  // Removing one and adding one at the bottom binds the new row only.
  rows_.binds.clear();
  keys_.erase(keys_.begin() + 1);  // m1
  keys_.insert(keys_.begin(), "new");
  rows_.overrides["new"] = std::string(300, 'y');  // taller than m1: nothing new slides into range
  apply({.inserted = {"new"}, .removed = {"m1"}});
  EXPECT_EQ(rows_.binds, (std::map<std::string, int>{{"new", 1}}));
  EXPECT_EQ(controller_.rowWidget("m1"), nullptr);
  EXPECT_TRUE(onScreen("new"));

  // A change set that does not lead to the keys given: the list follows the keys.
  keys_ = messageKeys(0, 50);
  apply({.inserted = {"m0"}});
  EXPECT_EQ(controller_.rowCount(), keys_.size());
  const auto m49 = static_cast<std::size_t>(std::find(keys_.begin(), keys_.end(), "m49") - keys_.begin());
  EXPECT_EQ(controller_.indexOf("m49"), std::optional<std::size_t>(m49));
  EXPECT_EQ(controller_.indexOf("m60"), std::nullopt);
}

// A change that keeps the row's height paints that row again, not the rows around it that did
// not change.
TEST_F(RecyclingListViewGuiTest, AChangedRowRepaintsOnlyItself) {
  build(messageKeys(0, 500));
  std::map<std::string, int> draws;
  std::vector<sigc::connection> counting;
  const auto shown = list_->visibleKeys();
  for (const auto& key : shown) {
    counting.push_back(controller_.rowWidget(key)->signal_draw().connect(
        [&draws, key](const Cairo::RefPtr<Cairo::Context>&) {
          ++draws[key];
          return false;
        },
        false));
  }
  ASSERT_GT(counting.size(), 4u);
  // One painted frame, asked for without invalidating anything.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(list_->gobj()));
  auto nextFrame = [clock] {
    int painted = 0;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &painted);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    const bool ok = pumpUntilDone([&] { return painted > 0; });
    g_signal_handler_disconnect(clock, handler);
    return ok;
  };
  // The window settles first (gaining the focus restyles and repaints every row).
  bool quiet = false;
  for (int frame = 0; frame < 100 && !quiet; ++frame) {
    draws.clear();
    ASSERT_TRUE(nextFrame());
    quiet = draws.empty();
  }
  ASSERT_TRUE(quiet) << "the rows kept repainting on their own";

  // Other test processes share the display: a disturbed sample is taken again.
  testsupport::ExposeWatch disturbances(*window_);
  const char* texts[] = {"Message four", "Message 4"};  // one line each, as before
  bool measured = false;
  for (int attempt = 0; attempt < 10 && !measured; ++attempt) {
    disturbances.reset();
    draws.clear();
    rows_.overrides["m4"] = texts[attempt % 2];
    list_->applyChanges({.changed = {"m4"}}, ListKeys::of(keys_));
    ASSERT_TRUE(pumpUntilDone([&] { return draws["m4"] > 0; })) << "the changed row was not painted";
    ASSERT_TRUE(nextFrame());  // a paint of the whole list would have come by now
    if (!disturbances.cleanRound()) continue;
    measured = true;
    for (const auto& key : shown) {
      if (key == "m4") continue;
      EXPECT_EQ(draws[key], 0) << key << " was painted again";
    }
  }
  for (auto& c : counting) c.disconnect();
  EXPECT_TRUE(measured) << "every sample was disturbed by other windows";
  EXPECT_EQ(list_->visibleKeys(), shown);
}

// Rows bound beyond the viewport lie outside the list's own window. Were they part of the list's
// clip, every ancestor's clip would reach past the window and change whenever those rows move,
// and GTK would repaint everything around the list (on home: the whole window for each message).
TEST_F(RecyclingListViewGuiTest, RowsBeyondTheViewportNeverRepaintWhatIsBesideTheList) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto* beside = Gtk::make_managed<Gtk::DrawingArea>();
  beside->set_size_request(200, -1);
  int besideDraws = 0;
  beside->signal_draw().connect([&besideDraws](const Cairo::RefPtr<Cairo::Context>&) {
    ++besideDraws;
    return false;
  });
  keys_ = messageKeys(0, 500);
  list_ = Gtk::make_managed<RecyclingListView>(rows_, controller_);
  list_->setKeys(keys_);
  list_->set_hexpand(true);
  box->pack_start(*beside, Gtk::PACK_SHRINK);
  box->pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  window_->add(*box);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*list_));
  ASSERT_TRUE(pumpUntilDone([&] { return !list_->bindsPending(); })) << "the cache extent was never bound";
  ASSERT_GT(list_->boundRowCount(), list_->visibleKeys().size()) << "no rows are bound beyond the viewport";

  auto clipOf = [](Gtk::Widget& w) {
    GtkAllocation c;
    gtk_widget_get_clip(w.gobj(), &c);
    return c;
  };
  const auto listClip = clipOf(*list_);
  const auto listPlace = list_->get_allocation();
  EXPECT_EQ(listClip.y, listPlace.get_y());
  EXPECT_EQ(listClip.height, listPlace.get_height()) << "the bound rows beyond the viewport are in the list's clip";
  EXPECT_LE(clipOf(*box).height, window_->get_allocated_height());

  // Scrolling moves every bound row; only the list's own window is painted again. Disturbed
  // samples are taken again.
  testsupport::ExposeWatch disturbances(*window_);
  bool measured = false;
  for (int attempt = 0; attempt < 10 && !measured; ++attempt) {
    ASSERT_TRUE(pumpUntilDone([&] { return !list_->bindsPending(); }));
    disturbances.reset();
    besideDraws = 0;
    int listDraws = 0;
    auto counting = list_->signal_draw().connect([&listDraws](const Cairo::RefPtr<Cairo::Context>&) {
      ++listDraws;
      return false;
    }, false);
    controller_.jumpTo(controller_.offset() + 40);
    ASSERT_TRUE(pumpUntilDone([&] { return listDraws > 0 && !list_->bindsPending(); })) << "the list never repainted";
    ASSERT_TRUE(pumpUntilPainted(*list_));
    counting.disconnect();
    if (!disturbances.cleanRound()) continue;
    measured = true;
    EXPECT_EQ(besideDraws, 0) << "the widget beside the list was painted again as the list scrolled";
  }
  EXPECT_TRUE(measured) << "every sample was disturbed by other windows";
}

// Runs of `after` whose keys stood together, in order, in `before` too.
std::vector<std::pair<std::size_t, std::size_t>> keptRunsOf(const std::vector<std::string>& before,
                                                            const std::vector<std::string>& after) {
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < before.size(); ++i) at[before[i]] = i;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < after.size();) {
    if (!at.count(after[i])) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < after.size() && at.count(after[end]) && at[after[end]] == at[after[end - 1]] + 1) ++end;
    runs.emplace_back(i, end - i);
    i = end;
  }
  return runs;
}

// Random updates as a chat or the conversation list makes them (older pages under a loader that
// comes and goes, new rows at the bottom, deletes, rebinds, a row moving to the top), some with a
// change set that leaves a move out: whether the update checks every row or, given the runs that
// stayed together, only the rows between them, the list ends with the keys it was given, bound
// rows showing their own key.
TEST_F(RecyclingListViewGuiTest, RandomUpdatesEndWithTheirKeys) {
  build(messageKeys(0, 400));
  const std::string loader = "day:loader";
  std::mt19937 random(5);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int next = 400;
  for (int step = 0; step < 120; ++step) {
    const auto before = keys_;
    const bool loading = !keys_.empty() && keys_.back() == loader;
    ListChangeSet changes;
    switch (pick(7)) {
      case 0:  // the loader comes or goes
        if (loading) {
          keys_.pop_back();
          changes.removed.push_back(loader);
        } else {
          keys_.push_back(loader);
          changes.inserted.push_back(loader);
        }
        break;
      case 1:  // an older page, above the older rows and below the loader
        for (auto k = pick(60) + 1; k > 0; --k) {
          const std::string key = "m" + std::to_string(next++);
          keys_.insert(keys_.end() - (loading ? 1 : 0), key);
          changes.inserted.push_back(key);
        }
        break;
      case 2: {  // a new row at the bottom
        const std::string key = "m" + std::to_string(next++);
        keys_.insert(keys_.begin(), key);
        changes.inserted.push_back(key);
        break;
      }
      case 3: {  // a delete anywhere
        const auto i = pick(keys_.size() - (loading ? 1 : 0));
        changes.removed.push_back(keys_[i]);
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      case 4:  // a rebind, no structural change
        changes.changed.push_back(keys_[pick(keys_.size())]);
        break;
      case 5: {  // a row moves to the top as it changes (a conversation with a new message)
        const auto i = pick(keys_.size() - (loading ? 1 : 0));
        const std::string key = keys_[i];
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
        keys_.insert(keys_.begin(), key);
        changes.changed.push_back(key);
        break;
      }
      default: {  // two rows swap places unreported, while a new one arrives
        std::swap(keys_[10 + pick(keys_.size() - 20)], keys_[10 + pick(keys_.size() - 20)]);
        const std::string key = "m" + std::to_string(next++);
        keys_.insert(keys_.begin(), key);
        changes.inserted.push_back(key);
        break;
      }
    }
    auto keys = ListKeys::of(keys_);
    if (step % 3 != 0) {
      // Some of the runs, as a caller that knows only of some of them names them.
      keys.keptRuns.emplace();
      for (const auto& run : keptRunsOf(before, keys_))
        if (pick(2) == 0) keys.keptRuns->push_back(run);
    }
    list_->applyChanges(changes, keys);
    ASSERT_EQ(list_->layout().size(), keys_.size()) << "step " << step;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      ASSERT_EQ(list_->layout().keyAt(i), keys_[i]) << "step " << step << " row " << i;
      ASSERT_EQ(list_->layout().indexOf(keys_[i]), std::optional<std::size_t>(i)) << "step " << step;
    }
    if (step % 10 == 0) {
      controller_.jumpTo(static_cast<double>(pick(static_cast<std::size_t>(controller_.maxExtent()) + 1)));
      settle();
      for (const auto& key : controller_.visibleKeys()) {
        auto* label = dynamic_cast<Gtk::Label*>(controller_.rowWidget(key));
        ASSERT_NE(label, nullptr) << key;
        EXPECT_EQ(label->get_text(), rows_.textOf(key)) << "step " << step;
      }
    }
  }
}

// Rows that only moved, reported as changed or not at all: up, down, neighbours swapping, a
// few at once and more than a few (which the list takes as a new order). Each ends in the order
// given, the rows on screen showing their own key.
TEST_F(RecyclingListViewGuiTest, RowsThatOnlyMovedEndInTheirNewOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> moves;  // (from, to), one after the other
    bool named;
  };
  const std::vector<Case> cases = {
      {"the bottom row to the top", {{207, 0}}, true},
      {"a row on screen to the top", {{5, 0}}, true},
      {"the top row down", {{0, 150}}, true},
      {"neighbours swap", {{3, 4}}, false},
      {"three rows up and down", {{120, 1}, {2, 60}, {180, 0}}, true},
      {"twenty rows to the top", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (list_) window_->remove();
    build(messageKeys(0, 200));  // 208 rows with the day rows
    auto moves = c.moves;
    if (moves.empty())
      for (std::size_t k = 0; k < 20; ++k) moves.emplace_back(100 + 2 * k, 0);
    ListChangeSet changes;
    for (const auto& [from, to] : moves) {
      const std::string key = keys_[from];
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(from));
      keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(to), key);
      if (c.named) changes.changed.push_back(key);
    }
    apply(changes);
    ASSERT_EQ(list_->layout().size(), keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      ASSERT_EQ(list_->layout().keyAt(i), keys_[i]) << "row " << i;
      ASSERT_EQ(list_->layout().indexOf(keys_[i]), std::optional<std::size_t>(i));
    }
    for (const auto& key : controller_.visibleKeys()) {
      auto* label = dynamic_cast<Gtk::Label*>(controller_.rowWidget(key));
      ASSERT_NE(label, nullptr) << key;
      EXPECT_EQ(label->get_text(), rows_.textOf(key));
    }
  }
}

TEST_F(RecyclingListViewGuiTest, KeyboardWheelAndTouchpadScrollTheList) {
  build(messageKeys(0, 3000));
  list_->grab_focus();
  const double page = 0.9 * viewport();
  auto near = [&](double target) { return [&, target] { return std::abs(controller_.offset() - target) < 0.5; }; };
  // Page Up goes into history (up the screen), Page Down back.
  sendKey(GDK_KEY_Page_Up);
  ASSERT_TRUE(pumpUntilDone(near(page))) << controller_.offset();
  sendKey(GDK_KEY_Page_Up);
  ASSERT_TRUE(pumpUntilDone(near(2 * page))) << controller_.offset();
  sendKey(GDK_KEY_Page_Down);
  ASSERT_TRUE(pumpUntilDone(near(page))) << controller_.offset();
  // Arrows step by the wheel unit.
  const double unit = ScrollPhysics::wheelUnit(viewport());
  sendKey(GDK_KEY_Up);
  EXPECT_NEAR(controller_.offset(), page + unit, 0.5);
  sendKey(GDK_KEY_Down);
  EXPECT_NEAR(controller_.offset(), page, 0.5);
  // Home: the oldest row at the top; End: back at the newest.
  sendKey(GDK_KEY_Home);
  settle();
  EXPECT_TRUE(onScreen(keys_.back()));
  EXPECT_NEAR(controller_.offset(), controller_.maxExtent(), 0.5);
  sendKey(GDK_KEY_End);
  settle();
  EXPECT_EQ(controller_.offset(), 0);
  EXPECT_TRUE(onScreen("m0"));

  // A wheel notch up moves into history by one unit; down again back to the bottom.
  sendScroll(GDK_SCROLL_UP);
  EXPECT_NEAR(controller_.offset(), unit, 0.5);
  sendScroll(GDK_SCROLL_DOWN);
  EXPECT_NEAR(controller_.offset(), 0, 0.5);
  // A step never moves more than 240 px.
  sendScroll(GDK_SCROLL_SMOOTH, -50);
  EXPECT_NEAR(controller_.offset(), 240, 0.5);
  // Touchpad: steps move the list as they come; lifting the fingers lets it glide on.
  controller_.jumpTo(0);
  guint32 t = 1000;
  for (int i = 0; i < 6; ++i) sendScroll(GDK_SCROLL_SMOOTH, -0.2, false, t += 10);
  const double released = controller_.offset();
  EXPECT_NEAR(released, 6 * 0.2 * unit, 0.5);
  sendScroll(GDK_SCROLL_SMOOTH, 0, true, t);
  EXPECT_TRUE(controller_.isUserScrolling());
  ASSERT_TRUE(pumpUntilDone([&] { return !controller_.isUserScrolling(); })) << "the glide never ended";
  EXPECT_GT(controller_.offset(), released + 50) << "no glide after the release";
  settle();
  testsupport::screenshot(*window_, "recycling_list_after_glide", "list");
}

// Top-down, as the conversation list uses it: row 0 at the top, the wheel runs the other way,
// and the same rules keep a scrolled reader's place.
TEST_F(RecyclingListViewGuiTest, ATopDownListKeepsRowZeroAtTheTop) {
  build(messageKeys(1, 2000), {.reversed = false});
  EXPECT_EQ(placeOf("m1").get_y(), 8);
  const double unit = ScrollPhysics::wheelUnit(viewport());
  sendScroll(GDK_SCROLL_DOWN);
  EXPECT_NEAR(controller_.offset(), unit, 0.5);
  sendScroll(GDK_SCROLL_UP);
  EXPECT_EQ(controller_.offset(), 0);
  // At the top a new first row shows at once.
  keys_.insert(keys_.begin(), "m0");
  apply({.inserted = {"m0"}});
  EXPECT_EQ(placeOf("m0").get_y(), 8);
  // Scrolled down, rows arriving above keep what is read in place.
  controller_.jumpTo(900);
  settle();
  const auto visible = controller_.visibleKeys();
  ASSERT_FALSE(visible.empty());
  const std::string reading = visible.back();
  const int y = placeOf(reading).get_y();
  rows_.overrides["a"] = "A";
  rows_.overrides["b"] = "B";
  keys_.insert(keys_.begin(), {"a", "b"});
  apply({.inserted = {"a", "b"}});
  EXPECT_EQ(placeOf(reading).get_y(), y);
  // Home and End: the start and the end of the list.
  list_->grab_focus();
  sendKey(GDK_KEY_End);
  settle();
  EXPECT_TRUE(onScreen(keys_.back()));
  sendKey(GDK_KEY_Home);
  settle();
  EXPECT_EQ(controller_.offset(), 0);
}

TEST_F(RecyclingListViewGuiTest, AControllerWithoutAListAnswersAsAtTheNewestEnd) {
  ListScrollController alone;
  EXPECT_FALSE(alone.hasPosition());
  EXPECT_TRUE(alone.isNearLeadingEdge(120));
  EXPECT_EQ(alone.maxExtent(), 0);
  EXPECT_FALSE(alone.ensureVisible("m1"));
  alone.jumpTo(100);
  EXPECT_EQ(alone.offset(), 0);
  {
    TextRows rows;
    RecyclingListView list(rows, alone);
    list.setKeys(messageKeys(0, 10));
    EXPECT_TRUE(alone.hasPosition());
    EXPECT_EQ(alone.rowCount(), 10u);
  }
  EXPECT_FALSE(alone.hasPosition());
}

// Rows that count their own end.
class CountedRows : public RowFactory {
 public:
  struct Row : Gtk::Label {
    explicit Row(int* alive) : alive_(alive) { ++*alive_; }
    ~Row() override { --*alive_; }
    int* alive_;
  };
  Gtk::Widget* create(int) override { return Gtk::make_managed<Row>(&alive); }
  void bind(Gtk::Widget& row, const std::string& key) override { static_cast<Gtk::Label&>(row).set_text(key); }
  double estimateHeight(const std::string&) const override { return 30; }
  int alive = 0;
};

TEST_F(RecyclingListViewGuiTest, AListOpenedInAShownWindowPaintsOnlyItsScreenfulBeforeTheLoopIsIdle) {
  // A page opening in a window already on screen, as home does once the list arrives.
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  // Rows as tall as estimated: the first pass places every row where it stays.
  struct FixedRows : RowFactory {
    Gtk::Widget* create(int) override {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->set_size_request(-1, 40);
      return label;
    }
    void bind(Gtk::Widget& row, const std::string& key) override { static_cast<Gtk::Label&>(row).set_text(key); }
    double estimateHeight(const std::string&) const override { return 40; }
  } rows;
  keys_ = messageKeys(0, 400);
  list_ = Gtk::make_managed<RecyclingListView>(rows, controller_, RecyclingListView::Options{});
  list_->setKeys(keys_);
  // At each of the window's paints once the list has rows: rows bound, rows the viewport shows.
  std::vector<std::pair<std::size_t, std::size_t>> painted;
  auto onPaint = [&] {
    if (list_->boundRowCount() > 0) painted.emplace_back(list_->boundRowCount(), controller_.visibleKeys().size());
  };
  using OnPaint = decltype(onPaint);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_->gobj()));
  ASSERT_NE(clock, nullptr);
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](OnPaint* f) { (*f)(); }), &onPaint);
  window_->add(*list_);
  list_->show();
  const bool done = pumpUntilDone([&] { return !painted.empty() && cacheExtentBound(); });
  g_signal_handler_disconnect(clock, handler);
  ASSERT_FALSE(painted.empty()) << "the list never painted";
  // The first frame binds what it shows and nothing beyond it; the rest follows the idle loop.
  EXPECT_EQ(painted.front().first, painted.front().second)
      << painted.front().first << " rows bound for " << painted.front().second << " shown";
  EXPECT_TRUE(done) << "the rows beyond the viewport were never bound";
  EXPECT_GT(list_->boundRowCount(), controller_.visibleKeys().size());
  window_->remove();  // the list goes before the rows' factory
  list_ = nullptr;
}

TEST_F(RecyclingListViewGuiTest, TheRowsGoWithAListTheProgramDeletes) {
  CountedRows rows;
  ListScrollController controller;
  {
    // Owned by the program, not by a container: its destructor is what frees the rows.
    RecyclingListView list(rows, controller);
    list.setKeys(messageKeys(0, 200));
    window_->add(list);
    window_->show_all();
    ASSERT_TRUE(pumpUntilPainted(list));
    ASSERT_GT(rows.alive, 0);
    window_->remove();
  }
  EXPECT_EQ(rows.alive, 0);
}

TEST_F(RecyclingListViewGuiTest, UserScrollingReportsItsStepsAndItsEnd) {
  build(messageKeys(0, 400));
  double moved = 0;
  int ended = 0;
  controller_.signalUserScrolled().connect([&](double d) { moved += d; });
  controller_.signalScrollEnded().connect([&] { ++ended; });
  // A command is not the user's scrolling.
  controller_.jumpTo(300);
  settle();
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(ended, 0);
  // A wheel notch toward older rows (up the screen of a reversed list): a step, then its end.
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(list_->get_window()->gobj()));
  e->scroll.direction = GDK_SCROLL_UP;
  e->scroll.time = GDK_CURRENT_TIME;
  gtk_widget_event(GTK_WIDGET(list_->gobj()), e);
  gdk_event_free(e);
  EXPECT_GT(moved, 0);
  ASSERT_TRUE(pumpUntilDone([&] { return ended == 1; }));
  // Page Down (toward the newest end) glides and reports its end once it stops.
  list_->grab_focus();
  moved = 0;
  GdkEvent* k = gdk_event_new(GDK_KEY_PRESS);
  k->key.window = GDK_WINDOW(g_object_ref(list_->get_window()->gobj()));
  k->key.keyval = GDK_KEY_Page_Down;
  gtk_widget_event(GTK_WIDGET(list_->gobj()), k);
  gdk_event_free(k);
  ASSERT_TRUE(pumpUntilDone([&] { return ended == 2; }));
  EXPECT_LT(moved, 0);
}

// Whether every row on screen has the height it asks for at the list's width, each right above
// the one before it (row 0 at the bottom).
::testing::AssertionResult rowsLaidOut(RecyclingListView& list, ListScrollController& controller) {
  const int width = list.get_allocated_width();
  const auto keys = list.visibleKeys();
  int below = -1;
  for (const auto& key : keys) {
    auto* row = controller.rowWidget(key);
    if (!row) return ::testing::AssertionFailure() << key << " shows without a row";
    int minW = 0, natW = 0, minH = 0, natH = 0;
    row->get_preferred_width(minW, natW);
    row->get_preferred_height_for_width(std::max(width, minW), minH, natH);
    const auto a = row->get_allocation();
    const int top = a.get_y() - row->get_margin_top();
    const int height = a.get_height() + row->get_margin_top() + row->get_margin_bottom();
    if (height != natH) return ::testing::AssertionFailure() << key << " is " << height << " high, asks for " << natH;
    if (below >= 0 && top + height != below)
      return ::testing::AssertionFailure() << key << " ends at " << top + height << ", the row below starts at " << below;
    below = top;
  }
  return ::testing::AssertionSuccess();
}

// A layout pass measures the rows that were rebound, moved or asked for a new size, not every
// bound row; what shows stays laid out as the rows ask, also after the width changes and when a
// row grows without being rebound.
TEST_F(RecyclingListViewGuiTest, ALayoutPassMeasuresOnlyRowsThatMayHaveChanged) {
  build(messageKeys(0, 500));
  ASSERT_GT(list_->boundRowCount(), 10u);
  struct Case {
    const char* what;
    std::string key;
    std::string text;
    std::size_t mostMeasured;  // rows measured by the pass
  };
  const std::vector<Case> cases = {
      // One line as before: only the row itself, as it is rebound and where it is placed again.
      {"a rebind keeping the height", "m4", "Message four", 2},
      // Taller: the row and the rows above it that moved, not m0 to m2 beneath it.
      {"a rebind growing the row", "m3", std::string(600, 'x'), list_->boundRowCount() - 3},
  };
  for (const auto& c : cases) {
    const std::size_t before = list_->measureCount();
    rows_.overrides[c.key] = c.text;
    apply({.changed = {c.key}});
    const std::size_t measured = list_->measureCount() - before;
    EXPECT_GE(measured, 1u) << c.what;
    EXPECT_LE(measured, c.mostMeasured) << c.what << ": " << measured << " of " << list_->boundRowCount() << " bound rows measured";
    EXPECT_TRUE(rowsLaidOut(*list_, controller_)) << c.what;
  }
  // A pass that changes nothing measures nothing.
  const std::size_t idle = list_->measureCount();
  list_->queue_resize();
  settle();
  EXPECT_EQ(list_->measureCount(), idle) << "an unchanged layout measured rows again";

  // A row that grows by itself (its content set from outside the factory) is measured again.
  static_cast<Gtk::Label*>(controller_.rowWidget("m1"))->set_text(std::string(500, 'y'));
  ASSERT_TRUE(pumpUntilDone([&] { return rowsLaidOut(*list_, controller_); })) << rowsLaidOut(*list_, controller_);

  // A narrower list measures its rows again: the wrapped rows grow.
  const int wide = placeOf("m3").get_height();
  window_->resize(420, 640);
  ASSERT_TRUE(pumpUntilDone([&] { return list_->get_allocated_width() <= 420; }));
  settle();
  EXPECT_GT(placeOf("m3").get_height(), wide);
  EXPECT_TRUE(rowsLaidOut(*list_, controller_));
}

}  // namespace
