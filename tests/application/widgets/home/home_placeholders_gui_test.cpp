// The home's loading skeletons and the fade-in under a real display: row counts and their one
// ring, the pet card's bottom gap, the fade's once-only run, fading rows recycled and freed with
// their list, and how the skeletons look.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/widgets/home/home_loading_placeholder.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"
#include "application/widgets/shell/app_loader.h"
#include "support/gui_helpers.h"
#include "support/log_capture.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilPainted;

namespace {

template <class W>
int countOf(Gtk::Widget* root, const std::function<bool(W&)>& match = [](W&) { return true; }) {
  int n = 0;
  if (auto* w = dynamic_cast<W*>(root); w && match(*w)) ++n;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children()) n += countOf<W>(child, match);
  return n;
}

int named(Gtk::Widget* root, const std::string& name) {
  return countOf<Gtk::Widget>(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

class HomePlaceholderGuiTest : public testsupport::GuiTest {};

// Home sections as list rows: each a fade-in around a label.
class FadingRows : public RowFactory {
 public:
  int kindOf(const std::string&) const override { return 0; }
  Gtk::Widget* create(int) override { return Gtk::make_managed<HomeContentFadeIn>(Gtk::make_managed<Gtk::Label>()); }
  void bind(Gtk::Widget& row, const std::string& key) override {
    static_cast<Gtk::Label*>(static_cast<HomeContentFadeIn&>(row).child())->set_text(key);
  }
  double estimateHeight(const std::string&) const override { return 40; }
};

}  // namespace

TEST_F(HomePlaceholderGuiTest, ConversationRowsShareOneRingAndNoneShowNothing) {
  struct Case {
    int rows;
    int tiles, rings;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}};
  for (const auto& c : cases) {
    HomeConversationListPlaceholder p(c.rows);
    EXPECT_EQ(named(&p, "ConversationTilePlaceholder"), c.tiles) << c.rows;
    EXPECT_EQ(countOf<AppLoader>(&p), c.rings) << c.rows;
  }
}

TEST_F(HomePlaceholderGuiTest, EverySectionSkeletonCarriesItsOwnRing) {
  HomePeopleStripPlaceholder people;
  HomeStatsBarPlaceholder stats;
  HomeNewGroupActionPlaceholder group;
  HomeKittenCardPlaceholder kitten(false);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&people, &stats, &group, &kitten})
    EXPECT_EQ(countOf<AppLoader>(w), 1) << w->get_name();
  EXPECT_EQ(countOf<SkeletonBlock>(&people, [](SkeletonBlock& b) {
              int w = 0, h = 0;
              b.get_size_request(w, h);
              return w == 56 && h == 56;
            }),
            4)
      << "four person circles of 56";
  EXPECT_EQ(HomeKittenCardPlaceholder(true).get_margin_bottom(), 4) << "the weight card follows";
  EXPECT_EQ(HomeKittenCardPlaceholder(false).get_margin_bottom(), 8);
}

TEST_F(HomePlaceholderGuiTest, FadeInRunsOnceAndAgainOnlyForANewView) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  window_->add(*column);
  auto* fade = Gtk::make_managed<HomeContentFadeIn>(Gtk::make_managed<Gtk::Label>("People"));
  column->pack_start(*fade, Gtk::PACK_SHRINK);
  EXPECT_EQ(fade->get_opacity(), 0) << "starts transparent";
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return fade->faded(); }));
  EXPECT_EQ(fade->get_opacity(), 1);
  // New data in the same place: no blink.
  fade->setChild(Gtk::make_managed<Gtk::Label>("People again"));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(fade->fading());
  EXPECT_EQ(fade->get_opacity(), 1);
  // Removed and a new one inserted: it fades in again.
  column->remove(*fade);
  delete fade;
  auto* again = Gtk::make_managed<HomeContentFadeIn>(Gtk::make_managed<Gtk::Label>("People"));
  column->pack_start(*again, Gtk::PACK_SHRINK);
  again->show_all();
  EXPECT_LT(again->get_opacity(), 1);
  ASSERT_TRUE(pumpUntilDone([&] { return again->faded(); }));
  EXPECT_DOUBLE_EQ(HomeContentFadeIn::opacityAt(0), 0);
  EXPECT_DOUBLE_EQ(HomeContentFadeIn::opacityAt(1), 1);
  EXPECT_GT(HomeContentFadeIn::opacityAt(0.5), 0.5) << "ease-out: more than half way at half time";
}

// Rows recycled while they fade, then freed with their list while they still fade: GTK took each
// row's tick with the row, and nothing asks GTK to remove it from a widget that is gone. No frame
// runs in between (the layouts are done at once, as a frame would), so every fade is still on.
TEST_F(HomePlaceholderGuiTest, FadingRowsRecycledAndFreedWithTheirListLeaveNoCriticals) {
  LogCapture log;
  FadingRows rows;
  ListScrollController scroll;
  auto* list = Gtk::make_managed<RecyclingListView>(rows, scroll, RecyclingListView::Options{.reversed = false});
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) keys.push_back("row " + std::to_string(i));
  list->setKeys(keys);
  window_->add(*list);
  window_->show_all();  // a window shows laid out and mapped: its rows start their fades
  auto fading = [&](const std::string& key) {
    auto* row = dynamic_cast<HomeContentFadeIn*>(list->rowWidget(key));
    return row && row->fading();
  };
  ASSERT_TRUE(fading("row 0"));
  // Far down: the first rows go back to the pool mid-fade and are bound again further on.
  scroll.jumpTo(300 * 40);
  window_->check_resize();
  // Which row lands in view depends on the heights measured so far; some row far down does.
  int fadingFarDown = 0;
  for (int i = 200; i < 400; ++i) fadingFarDown += fading("row " + std::to_string(i));
  ASSERT_GT(fadingFarDown, 0);
  EXPECT_FALSE(list->rowWidget("row 0"));
  window_.reset();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(log.count("remove_tick_callback"), 0u);
}

TEST_F(HomePlaceholderGuiTest, SkeletonsLookRightLightAndDark) {
  window_->set_default_size(420, 640);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*Gtk::make_managed<HomePeopleStripPlaceholder>(), Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<HomeConversationListPlaceholder>(3), Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<HomeStatsBarPlaceholder>(), Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<HomeKittenCardPlaceholder>(true), Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<HomeNewGroupActionPlaceholder>(), Gtk::PACK_SHRINK);
  window_->add(*column);
  AppTheme::light(false).apply();
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "placeholders_light", "home");
  AppTheme::dark().apply();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  testsupport::screenshot(*window_, "placeholders_dark", "home");
  AppTheme::light(false).apply();
}
