#include "engine/inner_repaint.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "support/main_loop_pumps.h"
#include "support/surface_difference.h"

namespace {

constexpr int kWidth = 420, kHeight = 320;

gboolean paintStripes(GtkWidget* w, cairo_t* cr, gpointer colour) {
  const auto* c = static_cast<const double*>(colour);
  const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
  for (int x = -height; x < width; x += 9) {
    cairo_move_to(cr, x, height);
    cairo_line_to(cr, x + height, 0);
  }
  cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  return FALSE;
}

constexpr double kBlue[] = {0.1, 0.2, 0.9, 1}, kGreen[] = {0.1, 0.7, 0.2, 0.6}, kRed[] = {0.9, 0.1, 0.1, 1};

// A container of its own with a window, as a list is: its background, then its children where
// they were placed.
struct TestRows {
  GtkFixed parent;
};
struct TestRowsClass {
  GtkFixedClass parent_class;
};
G_DEFINE_TYPE(TestRows, test_rows, GTK_TYPE_FIXED)
gboolean testRowsDraw(GtkWidget* w, cairo_t* cr) {
  gtk_render_background(gtk_widget_get_style_context(w), cr, 0, 0, gtk_widget_get_allocated_width(w),
                        gtk_widget_get_allocated_height(w));
  return GTK_WIDGET_CLASS(test_rows_parent_class)->draw(w, cr);
}
void test_rows_class_init(TestRowsClass* c) { GTK_WIDGET_CLASS(c)->draw = testRowsDraw; }
void test_rows_init(TestRows* self) { gtk_widget_set_has_window(GTK_WIDGET(self), TRUE); }

// window > box "outer" (background, border, CSS margin) > overlay (a background, which an
// overlay does not paint) > stack "pages" (padding) > box "row" (gradient, rounded, a border) >
// two painted leaves; the overlay also holds a floating leaf in the top right corner, hidden
// unless a case shows it.
class InnerRepaintTest : public ::testing::Test {
 public:  // the cases below arrange and read the tree
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    css_ = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css_,
                                    ".outer { background-color: #204080; border: 3px solid #e04010; margin: 5px; }"
                                    ".floor { background-color: #306030; }"
                                    ".pages { padding: 4px; }"
                                    ".pages.painted { background-color: rgba(250, 230, 20, 0.5); }"
                                    ".row { background-image: linear-gradient(to right, #40c040, #4040c0);"
                                    " border-radius: 6px; border: 1px solid #101010; }"
                                    ".rows { background-color: rgba(208, 192, 160, 0.6); }"
                                    ".item { background-color: #6080f0; border: 2px solid #f0f0f0; margin: 3px;"
                                    " border-radius: 8px; padding: 5px; }"
                                    ".lit { background-color: #c03060; }"
                                    ".shadowed { box-shadow: inset 0 0 0 40px #f0c000; }"
                                    ".plain:hover { background-color: #30c0c0; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
    outer_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(outer_), "outer");
    overlay_ = gtk_overlay_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(overlay_), "floor");
    pages_ = gtk_stack_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(pages_), "pages");
    row_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(row_), "row");
    left_ = leaf(kBlue);
    right_ = leaf(kGreen);
    gtk_box_pack_start(GTK_BOX(row_), left_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row_), right_, TRUE, TRUE, 0);
    gtk_stack_add_named(GTK_STACK(pages_), row_, "row");
    gtk_stack_add_named(GTK_STACK(pages_), gtk_label_new("hidden page"), "other");
    gtk_container_add(GTK_CONTAINER(overlay_), pages_);
    floating_ = leaf(kRed);
    gtk_widget_set_size_request(floating_, 80, 60);
    gtk_widget_set_halign(floating_, GTK_ALIGN_END);
    gtk_widget_set_valign(floating_, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), floating_);
    gtk_box_pack_start(GTK_BOX(outer_), overlay_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), outer_);
    gtk_widget_show_all(window_);
    gtk_widget_set_no_show_all(floating_, TRUE);
    gtk_widget_hide(floating_);
    gtk_stack_set_visible_child_name(GTK_STACK(pages_), "row");
    settle();
  }

  void TearDown() override {
    if (window_) gtk_widget_destroy(std::exchange(window_, nullptr));
    if (css_) {
      gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_));
      g_object_unref(std::exchange(css_, nullptr));
    }
  }

  static GtkWidget* leaf(const double* colour) {
    GtkWidget* w = gtk_drawing_area_new();
    gtk_widget_set_size_request(w, 60, 40);
    g_signal_connect(w, "draw", G_CALLBACK(paintStripes), const_cast<double*>(colour));
    return w;
  }

  // Until a frame has laid out and drawn the window as it now is, `shown` (the row's left leaf
  // unless given) on screen.
  void settle(GtkWidget* shown = nullptr) {
    if (!shown) shown = left_;
    int frames = 0;
    const gulong id = g_signal_connect_after(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer n) {
                                               ++*static_cast<int*>(n);
                                               return FALSE;
                                             }),
                                             &frames);
    gtk_widget_queue_draw(window_);
    const bool drawn = testsupport::pumpUntilDone([&] { return frames > 0 && gtk_widget_get_mapped(shown); });
    g_signal_handler_disconnect(window_, id);
    ASSERT_TRUE(drawn) << "the window was never drawn";
  }

  GdkRectangle rectOf(GtkWidget* w) const {
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, window_, 0, 0, &x, &y);
    return {x, y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
  }

  // The window's content under `clip`, drawn the usual way or from the innermost widget.
  cairo_surface_t* render(const GdkRectangle& clip, bool inner, bool* tookInner = nullptr) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    gdk_cairo_rectangle(cr, &clip);
    cairo_clip(cr);
    bool took = inner && engine::drawFromInnermost(window_, cr);
    if (tookInner) *tookInner = took;
    if (!took) {
      const GdkRectangle r = rectOf(outer_);
      cairo_translate(cr, r.x, r.y);
      gtk_widget_draw(outer_, cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }

  // The first pixel where the two ways differ, or "" when they agree everywhere.
  std::string difference(const GdkRectangle& clip, bool* tookInner) {
    cairo_surface_t* usual = render(clip, false);
    cairo_surface_t* inner = render(clip, true, tookInner);
    bool painted = false;
    std::string where = testsupport::surfaceDifference(usual, inner, &painted);
    EXPECT_TRUE(painted) << "the usual way painted nothing under the clip";
    cairo_surface_destroy(usual);
    cairo_surface_destroy(inner);
    return where;
  }

  GtkCssProvider* css_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* outer_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* pages_ = nullptr;
  GtkWidget* row_ = nullptr;
  GtkWidget* left_ = nullptr;
  GtkWidget* right_ = nullptr;
  GtkWidget* floating_ = nullptr;
};

GdkRectangle inset(GdkRectangle r, int by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

GdkRectangle around(const GdkRectangle& a, const GdkRectangle& b) {
  GdkRectangle u;
  gdk_rectangle_union(&a, &b, &u);
  return u;
}

TEST_F(InnerRepaintTest, PaintsWhatTheWholePathPaints) {
  // Each case: the damage, a change to the tree before it, and whether a level is stepped over.
  struct Case {
    const char* name;
    std::function<void(InnerRepaintTest&)> arrange;
    std::function<GdkRectangle(InnerRepaintTest&)> damage;
    bool inner;
  };
  const Case cases[] = {
      {"inside one leaf", [](auto&) {}, [](auto& t) { return inset(t.rectOf(t.left_), 5); }, true},
      {"a whole leaf and the row's gap and border around it", [](auto&) {},
       [](auto& t) { return inset(t.rectOf(t.row_), 0); }, true},
      {"across both leaves", [](auto&) {},
       [](auto& t) { return around(inset(t.rectOf(t.left_), 8), inset(t.rectOf(t.right_), 8)); }, true},
      {"under a floating child", [](auto& t) { gtk_widget_show(t.floating_); },
       [](auto& t) { return inset(t.rectOf(t.right_), 2); }, true},
      {"a level with a draw handler of its own",
       [](auto& t) { g_signal_connect_after(t.overlay_, "draw", G_CALLBACK(paintStripes), const_cast<double*>(kRed)); },
       [](auto& t) { return inset(t.rectOf(t.left_), 5); }, true},
      {"a stack with a background of its own",
       [](auto& t) { gtk_style_context_add_class(gtk_widget_get_style_context(t.pages_), "painted"); },
       [](auto& t) { return inset(t.rectOf(t.row_), 0); }, true},
      {"a translucent top level", [](auto& t) { gtk_widget_set_opacity(t.outer_, 0.5); },
       [](auto& t) { return inset(t.rectOf(t.left_), 5); }, false},
      {"reaching past the top level",
       [](auto& t) { gtk_widget_set_margin_start(t.outer_, 20); },
       [](auto&) { return GdkRectangle{2, 40, 60, 30}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    settle();
    bool took = false;
    EXPECT_EQ(difference(c.damage(*this), &took), "");
    EXPECT_EQ(took, c.inner);
  }
}

// A page of rows, as a list holds them: its own container (marked), each row a button with a
// CSS box of its own around a leaf.
TEST_F(InnerRepaintTest, StepsIntoAListsRowAndItsButton) {
  GtkWidget* rows = GTK_WIDGET(g_object_new(test_rows_get_type(), nullptr));
  gtk_style_context_add_class(gtk_widget_get_style_context(rows), "rows");
  engine::markBackgroundUnderChildren(rows);
  GtkWidget* buttons[2];
  GtkWidget* leaves[2];
  for (int i = 0; i < 2; ++i) {
    buttons[i] = gtk_button_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons[i]), "item");
    leaves[i] = leaf(i == 0 ? kBlue : kGreen);
    gtk_container_add(GTK_CONTAINER(buttons[i]), leaves[i]);
    gtk_fixed_put(GTK_FIXED(rows), buttons[i], 20, 30 + 90 * i);
  }
  gtk_stack_add_named(GTK_STACK(pages_), rows, "rows");
  gtk_widget_show_all(rows);
  gtk_stack_set_visible_child_name(GTK_STACK(pages_), "rows");
  settle(leaves[0]);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<GdkRectangle()> damage;
  };
  const Case cases[] = {
      {"inside a row's leaf", [] {}, [&] { return inset(rectOf(leaves[1]), 6); }},
      {"a whole row, its border and margin", [] {}, [&] { return inset(rectOf(buttons[0]), 0); }},
      {"between the rows", [] {},
       [&] {
         const GdkRectangle a = rectOf(buttons[0]);
         return GdkRectangle{a.x, a.y + a.height + 4, a.width, 20};
       }},
      {"a row that has the focus ring",
       [&] {
         gtk_widget_grab_focus(buttons[1]);
         gtk_window_set_focus_visible(GTK_WINDOW(window_), TRUE);
       },
       [&] { return inset(rectOf(leaves[1]), 6); }},
      // The stack was read as painting nothing by the cases before: its new background still shows.
      {"a stack painted since the last repaint",
       [&] { gtk_style_context_add_class(gtk_widget_get_style_context(pages_), "painted"); },
       [&] { return inset(rectOf(buttons[0]), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    settle(leaves[0]);
    bool took = false;
    EXPECT_EQ(difference(c.damage(), &took), "");
    EXPECT_TRUE(took);
  }
}

TEST_F(InnerRepaintTest, ALevelThatPaintedNothingShowsWhatItsNewStyleOrStatePaints) {
  // The top level's box, seen between the leaf's stripes (the row paints nothing here): it paints
  // nothing at a first repaint (which is kept), then a style or state change gives it something
  // to paint, or takes it away.
  struct Case {
    const char* name;
    const char* before;  // the box's class at the first repaint
    std::function<void(GtkWidget*)> change;
  };
  const auto add = [](const char* cls) {
    return [cls](GtkWidget* w) { gtk_style_context_add_class(gtk_widget_get_style_context(w), cls); };
  };
  const Case cases[] = {
      {"gains a background", nullptr, add("lit")},
      {"gains only an inset shadow", nullptr, add("shadowed")},
      {"loses its background", "lit",
       [](GtkWidget* w) { gtk_style_context_remove_class(gtk_widget_get_style_context(w), "lit"); }},
      {"enters a state that paints", "plain",
       [](GtkWidget* w) { gtk_widget_set_state_flags(w, GTK_STATE_FLAG_PRELIGHT, FALSE); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    GtkStyleContext* style = gtk_widget_get_style_context(outer_);
    gtk_style_context_remove_class(style, "outer");
    gtk_style_context_remove_class(gtk_widget_get_style_context(row_), "row");
    if (c.before) gtk_style_context_add_class(style, c.before);
    settle();
    const GdkRectangle damage = inset(rectOf(left_), 5);
    bool took = false;
    cairo_surface_destroy(render(damage, true, &took));
    ASSERT_TRUE(took);
    c.change(outer_);
    settle();
    EXPECT_EQ(difference(damage, &took), "");
    EXPECT_TRUE(took);
  }
}

TEST_F(InnerRepaintTest, StepsOverMarkedContainersOnlyAsTheirBaseDraws) {
  // The mark only says that a subclass draws as its base does: a marked container of another
  // kind than a box, a stack, an overlay or a button is drawn whole, the levels above it stepped over.
  GtkWidget* grid = gtk_grid_new();
  engine::markPlainLayout(grid);
  g_object_ref(row_);
  gtk_container_remove(GTK_CONTAINER(pages_), row_);
  gtk_container_add(GTK_CONTAINER(grid), row_);
  g_object_unref(row_);
  gtk_stack_add_named(GTK_STACK(pages_), grid, "grid");
  gtk_widget_show_all(grid);
  gtk_stack_set_visible_child_name(GTK_STACK(pages_), "grid");
  settle();
  bool took = false;
  EXPECT_EQ(difference(inset(rectOf(left_), 5), &took), "");
  EXPECT_TRUE(took);
}

}  // namespace
