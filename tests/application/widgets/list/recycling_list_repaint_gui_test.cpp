// A small repaint inside the recycling list, drawn from the row that holds it, against the
// whole list's drawing: the list finds that row from where it placed its rows.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <string>

#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "engine/inner_repaint.h"
#include "support/gui_helpers.h"
#include "support/surface_difference.h"
#include "tests/application/widgets/list/text_rows.h"

using namespace vantrel;
using testsupport::pumpUntilPainted;

namespace {

class RecyclingListRepaintGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(".recycling-list { background-color: rgba(200, 180, 150, 0.7); }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Inset in the window, so that its rows are not placed in the window's coordinates; the
    // window's child, so that a repaint drawn from within starts at a row or not at all.
    list_ = Gtk::make_managed<RecyclingListView>(rows_, controller_);
    list_->set_margin_start(23);
    list_->set_margin_top(57);
    list_->setKeys(listtest::messageKeys(0, 400));
    window_->add(*list_);
    window_->show_all();
    ASSERT_TRUE(pumpUntilPainted(*list_)) << "the list never painted";
  }
  void TearDown() override {
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
    GuiTest::TearDown();
  }

  GdkRectangle rectOf(Gtk::Widget& w) const {
    int x = 0, y = 0;
    w.translate_coordinates(*window_, 0, 0, x, y);
    return {x, y, w.get_allocated_width(), w.get_allocated_height()};
  }
  // A row on screen, well inside the viewport.
  Gtk::Widget& middleRow() const {
    const auto keys = list_->visibleKeys();
    return *controller_.rowWidget(keys.at(keys.size() / 2));
  }

  cairo_surface_t* render(const GdkRectangle& clip, bool inner, bool* took) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window_->get_allocated_width(), window_->get_allocated_height());
    cairo_t* cr = cairo_create(s);
    gdk_cairo_rectangle(cr, &clip);
    cairo_clip(cr);
    *took = inner && engine::drawFromInnermost(GTK_WIDGET(window_->gobj()), cr);
    if (!*took) {
      const GdkRectangle r = rectOf(*list_);
      cairo_translate(cr, r.x, r.y);
      gtk_widget_draw(GTK_WIDGET(list_->gobj()), cr);
    }
    cairo_destroy(cr);
    return s;
  }
  std::string difference(const GdkRectangle& clip, bool* took) {
    bool unused = false;
    cairo_surface_t* usual = render(clip, false, &unused);
    cairo_surface_t* inner = render(clip, true, took);
    bool painted = false;
    std::string where = testsupport::surfaceDifference(usual, inner, &painted);
    EXPECT_TRUE(painted) << "the list painted nothing under the clip";
    cairo_surface_destroy(usual);
    cairo_surface_destroy(inner);
    return where;
  }

  Glib::RefPtr<Gtk::CssProvider> css_;
  listtest::TextRows rows_;
  ListScrollController controller_;
  RecyclingListView* list_ = nullptr;
};

GdkRectangle inset(GdkRectangle r, int by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

TEST_F(RecyclingListRepaintGuiTest, ARepaintInsideOneRowStartsThereAndAcrossRowsDrawsTheList) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<GdkRectangle()> damage;
    bool fromRow;
  };
  const Case cases[] = {
      {"inside a row", [] {}, [&] { return inset(rectOf(middleRow()), 3); }, true},
      {"a whole row", [] {}, [&] { return rectOf(middleRow()); }, true},
      // Its margins are the list's own background: drawn by the list.
      {"a row with its margins",
       [] {},
       [&] {
         const GdkRectangle r = rectOf(middleRow());
         return GdkRectangle{r.x - 16, r.y - 6, r.width + 32, r.height + 12};
       },
       false},
      {"across two rows",
       [] {},
       [&] {
         const GdkRectangle r = rectOf(middleRow());
         return GdkRectangle{r.x + 10, r.y + r.height - 4, 80, 20};
       },
       false},
      // Scrolled by a part of a row, far enough that rows were recycled and bound again elsewhere.
      {"inside a row after a scroll", [&] { controller_.jumpTo(4321); }, [&] { return inset(rectOf(middleRow()), 3); },
       true},
      {"across two rows after a scroll", [] {},
       [&] {
         const GdkRectangle r = rectOf(middleRow());
         return GdkRectangle{r.x + 10, r.y - 10, 80, 20};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ASSERT_TRUE(pumpUntilPainted(*list_));
    bool took = false;
    EXPECT_EQ(difference(c.damage(), &took), "");
    EXPECT_EQ(took, c.fromRow);
  }
}

}  // namespace
